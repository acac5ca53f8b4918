/*
 * Drives QTKBaseSortModel over a TitleModel<QBaseDetailsModel> whose rows live in a ChunkRows
 * list, checking filtering by text, by the deleted flag and by a filter-id set, text sorting,
 * check-state aggregation and the colours it reports. SortFixture builds the shared four-row
 * setup; each test makes its own, changes the chunks or the proxy, then reads the proxy's column 0
 * in proxy order. Changes to the chunk list reach the proxy only after the model is told, through
 * insertRefeshLastRow or refresh.
 */
#include "ChunkRows.h"
#include "QBaseDetailsModel.h"
#include "QTKBaseSortModel.h"
#include "TitleModel.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Rows "alpha", "beta", "gamma", "delta" with filter ids "11", "2", "", "34";
// "beta" and "delta" are deleted.
struct SortFixture
{
    // The source model reads chunks.rows through a pointer, so the chunks must live as long as the
    // model, which the member order below ensures.
    SortFixture()
    {
        const char* titles[] = { "alpha", "beta", "gamma", "delta" };
        const char* ids[] = { "11", "2", "", "34" };
        for (int i = 0; i < 4; ++i)
            chunks.add(titles[i])->SetFilterId(ids[i]);
        chunks[1]->setIsDeleted(true);
        chunks[3]->setIsDeleted(true);
        model.setHeaderList({ "title", "other" });
        model.setDatas(&chunks.rows);
        proxy.setSourceModel(&model);
    }

    // Titles of the rows the proxy shows, in its sorted and filtered order.
    QStringList visible() const
    {
        QStringList titles;
        for (int row = 0; row < proxy.rowCount(); ++row)
            titles << proxy.index(row, 0).data().toString();
        return titles;
    }

    // Destroyed in reverse order: proxy first, then the model, then the rows it points at.
    ChunkRows chunks;
    TitleModel<QBaseDetailsModel> model;
    QTKBaseSortModel proxy;
};

} // namespace

class TestSortModel : public QObject
{
    Q_OBJECT

private slots:
    void staysConsistentThroughFiltersSortsAndResets()
    {
        SortFixture f;
        // The tester checks the proxy's model invariants after every change below and fails on the
        // first break.
        QAbstractItemModelTester tester(&f.proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.proxy.sort(0, Qt::DescendingOrder);
        // All four titles end in a, so the regexp keeps them all and the delete filter alone drops
        // the deleted beta and delta.
        f.proxy.setFilterRegExp(QRegExp("a$"));
        f.proxy.setDeleteFilter(QTKBaseSortModel::HideDeleted);
        // Omega ends in a and is not deleted, so once insertRefeshLastRow reports it, descending
        // order gives omega, gamma, alpha.
        f.chunks.add("omega");
        f.model.insertRefeshLastRow();
        QCOMPARE(f.visible(), (QStringList { "omega", "gamma", "alpha" }));
        // Alpha's id 11 is in the set and hides it; popping omega and refreshing then leaves gamma
        // alone.
        f.proxy.setFilterIdSet("11");
        f.proxy.setCustomFilterFixedString(QString());
        f.chunks.rows.pop_back();
        f.model.refresh();
        QCOMPARE(f.visible(), (QStringList { "gamma" }));
    }

    void filtersRows_data()
    {
        // deleteMode goes straight into FilterDeleteMode: the expected lists show 0 keeping
        // deleted rows, 1 keeping only deleted rows and 2 hiding them.
        QTest::addColumn<int>("deleteMode");
        QTest::addColumn<QString>("idSet");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Qt's filter alone keeps deleted rows") << 0 << "" << "l" << QStringList { "alpha", "delta" };
        QTest::newRow("hide deleted, even when matching") << 2 << "" << "l" << QStringList { "alpha" };
        QTest::newRow("only deleted") << 1 << "" << "" << QStringList { "beta", "delta" };
        QTest::newRow("only deleted, then Qt's filter") << 1 << "" << "^d" << QStringList { "delta" };
        QTest::newRow("only deleted, then the id set") << 1 << "34" << "" << QStringList { "beta" };
        // Ids are looked up as text in the set string: with 11;34 alpha and delta go, and with 123
        // beta's id 2 is found inside it while 11 and 34 are not.
        QTest::newRow("id set hides whole ids") << 0 << "11;34" << "" << QStringList { "beta", "gamma" };
        QTest::newRow("id set hides ids inside longer ones") << 0 << "123" << "" << QStringList { "alpha", "gamma", "delta" };
        // 1123434 contains 11, 2 and 34, hiding every row with an id; gamma's empty id keeps it
        // visible.
        QTest::newRow("empty id never hidden") << 0 << "1123434" << "" << QStringList { "gamma" };
        QTest::newRow("id set is case-sensitive text") << 0 << "x" << "" << QStringList { "alpha", "beta", "gamma", "delta" };
    }

    void filtersRows()
    {
        QFETCH(int, deleteMode);
        QFETCH(QString, idSet);
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        SortFixture f;
        f.proxy.setDeleteFilter(QTKBaseSortModel::FilterDeleteMode(deleteMode));
        f.proxy.setFilterIdSet(idSet);
        f.proxy.setFilterRegExp(QRegExp(pattern));
        QCOMPARE(f.visible(), expected);
    }

    // Each setter resets once when its value changes: two distinct changes give exactly 2 resets
    // and the repeated calls add none.
    void anUnchangedFilterDoesNotReset()
    {
        SortFixture f;
        QSignalSpy resets(&f.proxy, &QAbstractItemModel::modelReset);
        f.proxy.setFilterIdSet("11");
        f.proxy.setFilterIdSet("11");
        f.proxy.setDeleteFilter(QTKBaseSortModel::HideDeleted);
        f.proxy.setDeleteFilter(QTKBaseSortModel::HideDeleted);
        QCOMPARE(resets.count(), 2);
        QCOMPARE(f.proxy.getFilterIdSet(), QString("11"));
    }

    void sortsNumbersAsText()
    {
        // As text, 10 sorts before 2 because 1 precedes 2, and 2 before 9, giving 10, 2, 9 rather
        // than numeric order.
        ChunkRows chunks { "9", "10", "2" };
        TitleModel<QBaseDetailsModel> model;
        model.setHeaderList({ "n" });
        model.setDatas(&chunks.rows);
        QTKBaseSortModel proxy;
        proxy.setSourceModel(&model);
        // Registered so the spy can store the signal's Qt::SortOrder argument.
        qRegisterMetaType<Qt::SortOrder>();
        QSignalSpy sorted(&proxy, &QTKBaseSortModel::emitSort);
        proxy.sort(0, Qt::AscendingOrder);
        QStringList order;
        for (int row = 0; row < proxy.rowCount(); ++row)
            order << proxy.index(row, 0).data().toString();
        QCOMPARE(order, (QStringList { "10", "2", "9" }));
        QCOMPARE(sorted.count(), 1);
        QCOMPARE(sorted.at(0).at(0).toInt(), 0);
    }

    void checksReachOnlyVisibleRows()
    {
        SortFixture f;
        QSignalSpy states(&f.proxy, &QTKBaseSortModel::itemCheckChange);
        // The filter ^[ab] leaves alpha and beta visible and sends one aggregate of 0, none
        // checked.
        f.proxy.setFilterRegExp(QRegExp("^[ab]"));
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.last().at(0).toInt(), 0);

        // Only the two visible rows become checked; gamma stays 0, the aggregate reads 2 and this
        // call sends no signal.
        f.proxy.setAllItemCheck(true);
        QCOMPARE(states.count(), 1);
        QCOMPARE(f.chunks[0]->GetCheck(), 2);
        QCOMPARE(f.chunks[1]->GetCheck(), 2);
        QCOMPARE(f.chunks[2]->GetCheck(), 0);
        QCOMPARE(f.proxy.getItemChangeState(), 2);

        // With all four rows visible and two of them checked, the aggregate is 1, partly checked.
        f.proxy.setFilterRegExp(QRegExp());
        QCOMPARE(states.last().at(0).toInt(), 1);

        // A row whose check is disabled keeps its state; the aggregate is still sent.
        f.chunks[3]->setCheckEnable(false);
        const QModelIndex delta = f.proxy.index(3, 0);
        // Delta refuses the change, yet a third signal still carries the aggregate; an invalid
        // index afterwards sends nothing.
        f.proxy.itemCheckStateChanged(delta, 2);
        QCOMPARE(f.chunks[3]->GetCheck(), 0);
        QCOMPARE(states.count(), 3);
        QCOMPARE(states.last().at(0).toInt(), 1);
        f.proxy.itemCheckStateChanged(QModelIndex(), 2);
        QCOMPARE(states.count(), 3);
    }

    void nothingVisibleMeansNoSignalAndState0()
    {
        SortFixture f;
        // Every row is hidden before the spy starts; none of the three calls then sends a signal
        // or changes a chunk, and the aggregate stays 0.
        f.proxy.setFilterRegExp(QRegExp("zzz"));
        QSignalSpy states(&f.proxy, &QTKBaseSortModel::itemCheckChange);
        f.proxy.OnItemStateChange();
        f.proxy.refreshCheckState();
        f.proxy.setAllItemCheck(2);
        QCOMPARE(states.count(), 0);
        QCOMPARE(f.proxy.getItemChangeState(), 0);
        for (size_t i = 0; i < 4; ++i)
            QCOMPARE(f.chunks[i]->GetCheck(), 0);
    }

    void otherColumnsGoToTheSourceModel()
    {
        SortFixture f;
        QSignalSpy sourceStates(&f.model, &QBaseDetailsModel::itemCheckChange);
        // Column 1 is refused until the source model makes it its check column; then setData
        // passes through and the source sends its own signal.
        QVERIFY(!f.proxy.setData(f.proxy.index(0, 1), 2, Qt::CheckStateRole));
        QCOMPARE(f.chunks[0]->GetCheck(), 0);
        f.model.setCheckInColumn(1);
        QVERIFY(f.proxy.setData(f.proxy.index(0, 1), 2, Qt::CheckStateRole));
        QCOMPARE(f.chunks[0]->GetCheck(), 2);
        QCOMPARE(sourceStates.count(), 1);
        // Column 0 is the proxy's own check column: the source's count stays out.
        QVERIFY(f.proxy.setData(f.proxy.index(1, 0), 2, Qt::CheckStateRole));
        QCOMPARE(f.chunks[1]->GetCheck(), 2);
        QCOMPARE(sourceStates.count(), 1);
    }

    void stripesAndHoverFollowTheVisibleOrder()
    {
        SortFixture f;
        f.proxy.setItemBgColor(Qt::white, Qt::gray);
        f.proxy.setItemTextColor(Qt::red, Qt::blue);
        // ^[bg] keeps beta and gamma as proxy rows 0 and 1, so the stripes follow the visible
        // rows: white, then gray.
        f.proxy.setFilterRegExp(QRegExp("^[bg]"));
        auto color = [&f](int row, int role) { return f.proxy.index(row, 0).data(role).value<QBrush>().color(); };
        QCOMPARE(color(0, Qt::BackgroundRole), QColor(Qt::white));
        QCOMPARE(color(1, Qt::BackgroundRole), QColor(Qt::gray));
        QCOMPARE(color(0, Qt::ForegroundRole), QColor(255, 140, 71)); // "beta" is deleted
        QCOMPARE(color(1, Qt::ForegroundRole), QColor(Qt::red));

        f.proxy.setHoverRow(1);
        // Hover colours replace both the stripe and the text colour on the hover row; set to
        // transparent they are ignored and the row shows its stripe and text colours again.
        f.proxy.setHoverBgColor(Qt::black, Qt::green);
        QCOMPARE(color(1, Qt::BackgroundRole), QColor(Qt::black));
        QCOMPARE(color(1, Qt::ForegroundRole), QColor(Qt::green));
        f.proxy.setHoverBgColor(Qt::transparent, Qt::transparent);
        QCOMPARE(color(1, Qt::BackgroundRole), QColor(Qt::gray));
        QCOMPARE(color(1, Qt::ForegroundRole), QColor(Qt::red));
        // An invalid index yields no colour at all.
        QVERIFY(!f.proxy.data(QModelIndex(), Qt::BackgroundRole).isValid());
    }
};

// Only models are involved, so the test runs under a core application without widgets.
QTEST_GUILESS_MAIN(TestSortModel)
#include "tst_sortmodel.moc"
