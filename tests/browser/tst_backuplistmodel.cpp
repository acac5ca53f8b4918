/*
 * Tests the backup list's table model and its sort proxy on records built in memory, without any
 * scan. addRecord owns each QBackupChunk through m_owned and hands its raw pointer to m_rows,
 * which each test passes to the model through setDatas. cleanup empties both between tests. The
 * tests then read cells by role, or sort through QBackupFileSortModel and read the name column
 * back in proxy order.
 */
#include "QBackupChunk.h"
#include "QBackupFileSortModel.h"
#include "QFileModel.h"
#include "QInitCtrlStyle.h"

#include <QBrush>
#include <QFont>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// The fields a record needs for the list. Date and size each come twice, as the text shown and as
// the value used for sorting, so a test can make the two disagree.
struct RecordFacts
{
    const char* name;
    const char* model;
    const char* date;
    long long dateValue;
    const char* size;
    long long bytes;
    long long insertTime;
};

// Seven headers, one per model column; the first and last are empty, and those are the icon and
// actions columns whose display text the display test expects to be empty.
const QStringList kHeaders{"", "Name", "Model", "Version", "Backup Date", "Size", ""};

} // namespace

// The backup list's model texts and roles, and the orders of its sort proxy.
class TestBackupListModel : public QObject
{
    Q_OBJECT

private:
    std::vector<std::unique_ptr<QBackupChunk>> m_owned;
    std::vector<IBaseChunk*> m_rows;

    // The version and image path are the same for every record; the image path is what the
    // UserRole check reads back from column 0.
    QBackupChunk* addRecord(const RecordFacts& facts)
    {
        auto record = std::make_unique<QBackupChunk>();
        record->setName(facts.name);
        record->setModel(facts.model);
        record->setIOSVersion("17.5.1");
        record->setDateTime(facts.date);
        record->setDateTimeValue(facts.dateValue);
        record->setSize(facts.size);
        record->setSizeValue(facts.bytes);
        record->setInsertTime(facts.insertTime);
        record->setImage("/res/image/MainWgt/Backup/icon_iphone.png");
        // The raw pointer goes to m_rows and the owner to m_owned, so both stay valid until
        // cleanup.
        m_rows.push_back(record.get());
        m_owned.push_back(std::move(record));
        return m_owned.back().get();
    }

    // The names in the proxy's order.
    static QStringList namesInOrder(const QBackupFileSortModel& proxy)
    {
        QStringList names;
        for (int row = 0; row < proxy.rowCount(); ++row)
            names << proxy.index(row, QFileModel::ColumnName).data().toString();
        return names;
    }

private slots:
    // m_rows is cleared before m_owned frees the records, so the row list never holds freed
    // pointers.
    void cleanup()
    {
        m_rows.clear();
        m_owned.clear();
    }

    void displayRoleGivesTheRecordsTextsAsUtf8_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("icon") << 0 << QString();
        QTest::newRow("name") << 1 << QString::fromUtf8("Zoë's iPhone 日本");
        QTest::newRow("model") << 2 << QString::fromUtf8("iPhone 13 mini");
        QTest::newRow("version") << 3 << QStringLiteral("17.5.1");
        QTest::newRow("date") << 4 << QStringLiteral("2024-03-09 14:05");
        QTest::newRow("size") << 5 << QStringLiteral("9.00 MB");
        QTest::newRow("actions") << 6 << QString();
    }

    void displayRoleGivesTheRecordsTextsAsUtf8()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        addRecord({"Zoë's iPhone 日本", "iPhone 13 mini", "2024-03-09 14:05", 1709993100, "9.00 MB", 9437184, 1});
        QFileModel model;
        model.setDatas(&m_rows);
        QCOMPARE(model.index(0, column).data(Qt::DisplayRole).toString(), text);
    }

    void lookRolesFollowTheModel()
    {
        addRecord({"a", "m", "d", 1, "1 B", 1, 1});
        addRecord({"b", "m", "d", 1, "1 B", 1, 2});
        QFileModel model;
        model.setDatas(&m_rows);
        model.setItemTextColor(Qt::blue, Qt::green);
        model.setHoverBgColor(Qt::white, Qt::red);
        model.setItemSize(QSize(120, 54));
        model.setHoverRow(1);

        const QFont font = model.index(0, 1).data(Qt::FontRole).value<QFont>();
        QCOMPARE(font.family(), QStringLiteral("helvetica neue"));
        QCOMPARE(font.pixelSize(), 14);
        // With row 1 hovered, row 0's foreground is green and row 1's is red; once the hover is
        // cleared below, row 1 turns blue.
        QCOMPARE(model.index(0, 2).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::green));
        QCOMPARE(model.index(1, 2).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        model.setHoverRow(-1);
        QCOMPARE(model.index(1, 2).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
        // No check state role: the icon column shows no check box.
        QVERIFY(!model.index(0, 0).data(Qt::CheckStateRole).isValid());
        QCOMPARE(model.index(0, 3).data(Qt::SizeHintRole).toSize(), QSize(120, 54));
        QCOMPARE(model.index(0, 0).data(Qt::UserRole).toString(),
                 QStringLiteral("/res/image/MainWgt/Backup/icon_iphone.png"));
        // UserRole + 3 hands back the record itself as a void pointer, the same object the test
        // put into m_rows.
        QCOMPARE(model.index(0, 4).data(Qt::UserRole + 3).value<void*>(), static_cast<void*>(m_rows.at(0)));
    }

    void everyCellIsSelectableEditableAndEnabled()
    {
        addRecord({"a", "m", "d", 1, "1 B", 1, 1});
        QFileModel model;
        model.setDatas(&m_rows);
        for (int column = 0; column < QFileModel::ColumnCount; ++column)
            QCOMPARE(int(model.flags(model.index(0, column))), 35);
    }

    void columnsSortByTheirValues_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        // Each column's value order differs from its text order and from the insertion order.
        // The icon column: the backup's date, not when it was listed.
        QTest::newRow("icon by date") << 0 << QStringList{"gamma", "beta", "alpha"};
        QTest::newRow("name as text") << 1 << QStringList{"alpha", "beta", "gamma"};
        // The model texts compare as plain strings, giving gamma, alpha, beta.
        QTest::newRow("model as text") << 2 << QStringList{"gamma", "alpha", "beta"};
        // From the records below: the date values run gamma 1600000000 < beta 1700000000 < alpha
        // 1800000000. The date texts would order alpha, gamma, beta, and the insert times would
        // order beta, gamma, alpha.
        QTest::newRow("date value") << 4 << QStringList{"gamma", "beta", "alpha"};
        // Bytes run alpha 9437184 < gamma 536870912 < beta 10737418240; sorted as text, "10.00 GB"
        // would come first.
        QTest::newRow("size in bytes") << 5 << QStringList{"alpha", "gamma", "beta"};
    }

    void columnsSortByTheirValues()
    {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        // Date texts in an order the values contradict: a wrongly kept clock, an imported record.
        addRecord({"alpha", "iPhone 12", "2023-01-01 10:00", 1800000000, "9.00 MB", 9437184, 300});
        addRecord({"beta", "iPhone 15", "2025-06-01 10:00", 1700000000, "10.00 GB", 10737418240LL, 100});
        addRecord({"gamma", "iPad", "2024-01-01 10:00", 1600000000, "512.00 MB", 536870912, 200});
        QFileModel model;
        model.setHeaderList(kHeaders);
        model.setDatas(&m_rows);
        QBackupFileSortModel proxy;
        proxy.setSourceModel(&model);

        // Both sorts run on the same proxy, so the descending case is checked as the exact reverse
        // of the ascending list.
        proxy.sort(column, Qt::AscendingOrder);
        QCOMPARE(namesInOrder(proxy), ascending);
        proxy.sort(column, Qt::DescendingOrder);
        std::reverse(ascending.begin(), ascending.end());
        QCOMPARE(namesInOrder(proxy), ascending);
    }

    // Backups of one date are told apart by their folders, whatever order they
    // were listed or found in; a column whose cells are equal keeps that order too.
    void theListOpensByDateThenFolder()
    {
        addRecord({"copy", "m", "d", 5, "1 B", 1, 1000})->setBackupPath("/backups/b");
        addRecord({"newest", "m", "d", 9, "1 B", 1, 500})->setBackupPath("/backups/a");
        addRecord({"first", "m", "d", 5, "1 B", 1, 3000})->setBackupPath("/backups/a");
        addRecord({"oldest", "m", "d", 1, "1 B", 1, 2000})->setBackupPath("/backups/c");
        QFileModel model;
        model.setHeaderList(kHeaders);
        QBackupFileSortModel proxy;
        // InitTkSortModel is applied before any source or data, and the expected opening order is
        // by date value. The two records of value 5 are told apart by folder, /backups/a ("first")
        // before /backups/b ("copy"), even though their insert times (3000 and 1000) and their
        // listing order say otherwise.
        QInitCtrlStyle::InitTkSortModel(&proxy);
        proxy.setSourceModel(&model);
        model.setDatas(&m_rows);
        QCOMPARE(namesInOrder(proxy), (QStringList{"oldest", "first", "copy", "newest"}));
        // Every model text is "m" and every size is 1, so these sorts see only ties; the check is
        // that ties keep the date-then-folder order.
        proxy.sort(QFileModel::ColumnModel, Qt::AscendingOrder);
        QCOMPARE(namesInOrder(proxy), (QStringList{"oldest", "first", "copy", "newest"}));
        proxy.sort(QFileModel::ColumnSize, Qt::AscendingOrder);
        QCOMPARE(namesInOrder(proxy), (QStringList{"oldest", "first", "copy", "newest"}));
    }

    // A backup the scan found damaged says so in its size cell, in the warning colour.
    void aDamagedBackupShowsItsStateForItsSize()
    {
        addRecord({"sound", "m", "d", 1, "2.00 MB", 2097152, 1});
        addRecord({"damaged", "m", "d", 1, "2.00 MB", 2097152, 2})->setIsDamaged(true);
        QFileModel model;
        model.setHeaderList(kHeaders);
        model.setDatas(&m_rows);
        // Both records have the same size text and value; only the damaged flag differs.
        QCOMPARE(model.index(0, QFileModel::ColumnSize).data().toString(), QStringLiteral("2.00 MB"));
        QCOMPARE(model.index(1, QFileModel::ColumnSize).data().toString(), QStringLiteral("Damaged"));
        QCOMPARE(model.index(1, QFileModel::ColumnSize).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(255, 82, 9));
        // Only the size cell changes colour: the two name cells' foregrounds are equal.
        QCOMPARE(model.index(1, QFileModel::ColumnName).data(Qt::ForegroundRole),
                 model.index(0, QFileModel::ColumnName).data(Qt::ForegroundRole));
        // The list paints what its proxy gives, which colours its rows: the state keeps its colour.
        QBackupFileSortModel proxy;
        QInitCtrlStyle::InitTkSortModel(&proxy);
        proxy.setSourceModel(&model);
        // Descending by name puts "sound" at row 0 and "damaged" at row 1, so the checks read the
        // damaged record through the proxy's own rows.
        proxy.sort(QFileModel::ColumnName, Qt::DescendingOrder);
        QCOMPARE(proxy.index(1, QFileModel::ColumnSize).data().toString(), QStringLiteral("Damaged"));
        QCOMPARE(proxy.index(1, QFileModel::ColumnSize).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(255, 82, 9));
        QVERIFY(proxy.index(0, QFileModel::ColumnSize).data(Qt::ForegroundRole).value<QBrush>().color()
                != QColor(255, 82, 9));
    }
};

QTEST_MAIN(TestBackupListModel)
#include "tst_backuplistmodel.moc"
