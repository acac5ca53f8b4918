// The file and content table pages of the category views, fed with the nodes
// of a real scan: columns and header texts, search over every column, check
// boxes while scanning, check counts and the size order, the check boxes of
// the search and of the header.

#include "QAppFileModel.h"
#include "QAppFileNode.h"
#include "QBaseAppFileWgt.h"
#include "QBaseContentWgt.h"
#include "QBaseDetailsModel.h"
#include "QBaseIOSFileNode.h"
#include "QBasePreviewToolWgt.h"
#include "QCheckHeaderView.h"
#include "QRecoveryDelegate.h"
#include "QScanDataEmptyWgt.h"
#include "QSortHeadView.h"
#include "QTKBaseSortModel.h"
#include "QTKCheckBox.h"
#include "QTKLineEdit.h"
#include "QTKTableView.h"
#include "QTestInterfaceLanguage.h"
#include "TKCheckState.h"
#include "ViewerBackup.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int kContacts = 2;
constexpr int kDocuments = 32;
constexpr int kLinks = 128;
constexpr int kOthers = 256;

// Reads the horizontal header text of every column, in column order. The two leading columns have
// empty header texts, which is why each expected list starts with two empty strings.
QStringList headerTexts(const QAbstractItemModel* model)
{
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->headerData(column, Qt::Horizontal).toString();
    return texts;
}

// One column's display text per row, in the model's row order, so on a sort model it gives the
// sorted order.
QStringList columnTexts(const QAbstractItemModel* model, int column)
{
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, column).data().toString();
    return texts;
}
// True when the page's empty-data widget is hidden; the tests expect it hidden whenever the shown
// table has rows.
bool emptyHidden(const QWidget* page) { return page->findChild<QScanDataEmptyWgt*>()->isHidden(); }
} // namespace

class TestTablePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void factoryMakesTablePages_data();
    void factoryMakesTablePages();
    void linkHeadersAreTranslated();
    void rowsFromTheScan();
    void searchMatchesEveryColumn_data();
    void searchMatchesEveryColumn();
    void noCheckBoxWhileScanning();
    void rowCheckReachesTheNodeAndTheCount();
    void partlyCheckedContactCountsAndHasNoSize();
    void hiddenPageTicksThroughItsTree();
    void sizeColumnOrdersByBytes();
    void exportViewShowsTheCheckColumn();
    void contactWithoutPictureShowsTheDefaultHead();
    void searchAndHeaderChecksReachTheShownRows();

private:
    // Replaces m_page with a new page of that type, so a pointer returned by an earlier call no
    // longer points to a live page.
    QBaseTableDisplayWgt* page(int type);

    QTemporaryDir m_work;
    // Loaded once for the whole run. Its nodes are shared by every test, so cleanup() must clear
    // the checks that a test leaves on them.
    ViewerBackup m_backup;
    std::unique_ptr<QBaseDisplayWgt> m_page;
};

void TestTablePages::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    // A failed load stops the run and reports the loader's own error text.
    QVERIFY2(m_backup.load(m_work.filePath("backup"), error), qPrintable(error));
    // Later tests take first() of these lists, and they need it to exist.
    QVERIFY(!m_backup.nodesOf(kDocuments).isEmpty());
    QVERIFY(!m_backup.nodesOf(kContacts).isEmpty());
    QVERIFY(!m_backup.nodesOf(kLinks).isEmpty());
}

void TestTablePages::cleanup()
{
    m_page.reset();
    // Every test starts from unchecked nodes; partlyCheckedContactCountsAndHasNoSize, for one,
    // expects a count of 0 at its start.
    for (int type : {kDocuments, kContacts, kLinks}) {
        for (QTreeNode* node : m_backup.nodesOf(type))
            node->SetCheck(TK_UI::Unchecked);
    }
}

// A page of the category as the preview page makes it, fed with the scan's nodes.
QBaseTableDisplayWgt* TestTablePages::page(int type)
{
    // The factory runs before reset() deletes the previous page, so for a moment both pages exist.
    m_page.reset(QBaseDisplayWgt::DisplayWgtFactory(type, nullptr));
    auto* table = qobject_cast<QBaseTableDisplayWgt*>(m_page.get());
    // qobject_cast gives null for a page type that is not a table page, and callers QVERIFY the
    // result.
    if (!table)
        return nullptr;
    table->resize(900, 500);
    // Nodes are fed between scanningSet() and scanFinishedSet(), as a scan feeds them. The page's
    // check boxes stay off until scanFinishedSet() runs.
    table->scanningSet();
    for (QTreeNode* node : m_backup.nodesOf(type))
        table->addDataNode(node);
    table->scanFinishedSet();
    return table;
}

void TestTablePages::factoryMakesTablePages_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("headers");
    // The two leading columns carry no header text.
    QTest::newRow("documents") << kDocuments << "QDocumentFileWgt" << QStringList{"", "", "Name", "Type", "Size"};
    QTest::newRow("others") << kOthers << "QOtherFileWgt" << QStringList{"", "", "Name", "Type", "Size"};
    QTest::newRow("contacts") << kContacts << "QAppContactsWgt" << QStringList{"", "", "Name", "Account"};
    // Name2 and Account2 are source texts. Once the interface language loads, they read "Link" and
    // "Sender" (see linkHeadersAreTranslated).
    QTest::newRow("links") << kLinks << "QAppLinkWgt" << QStringList{"", "", "Name2", "Account2"};
}

void TestTablePages::factoryMakesTablePages()
{
    QFETCH(int, type);
    QFETCH(QString, className);
    QFETCH(QStringList, headers);
    QBaseTableDisplayWgt* table = page(type);
    QVERIFY(table);
    QCOMPARE(QString(table->metaObject()->className()), className);
    QCOMPARE(table->getType(), type);
    QCOMPARE(headerTexts(table->sortModel()), headers);
    // The page's header() is the very object the view uses as its horizontal header.
    QCOMPARE(table->tableView()->horizontalHeader(), static_cast<QHeaderView*>(table->header()));
    // The links page gives column 1 zero width, and every other page gives it 40.
    QCOMPARE(table->tableView()->columnWidth(1), type == kLinks ? 0 : 40);
}

void TestTablePages::linkHeadersAreTranslated()
{
    QTestInterfaceLanguage language;
    QVERIFY(language.isLoaded());
    QBaseTableDisplayWgt* links = page(kLinks);
    const QStringList english = headerTexts(links->sortModel());
    QCOMPARE(english.mid(2), (QStringList{"Link", "Sender"}));
    language.use(TK_PRO::LANG_GERMAN);
    // The new language reaches the headers only through retranslateUi(). "Link" reads the same in
    // German, while "Sender" becomes "Absender".
    links->retranslateUi();
    QCOMPARE(headerTexts(links->sortModel()).at(2), QString("Link"));
    QCOMPARE(headerTexts(links->sortModel()).at(3), QString("Absender"));
}

void TestTablePages::rowsFromTheScan()
{
    QBaseTableDisplayWgt* documents = page(kDocuments);
    const QList<QTreeNode*> files = m_backup.nodesOf(kDocuments);
    // One row per scanned node.
    QCOMPARE(documents->sortModel()->rowCount(), files.size());
    auto* file = dynamic_cast<QAppFileNode*>(files.first());
    QVERIFY(file);
    // On the source model, row 0 is the first node fed in, since page() adds the nodes in
    // nodesOf() order.
    const QModelIndex first = documents->model()->index(0, QAppFileModel::ColumnName);
    QCOMPARE(first.data().toString(), QString::fromStdString(file->getItemName()));
    QCOMPARE(first.siblingAtColumn(QAppFileModel::ColumnType).data().toString(), QString("pdf"));
    // The size text carries a unit; a file this small shows in bytes.
    QVERIFY(first.siblingAtColumn(QAppFileModel::ColumnSize).data().toString().endsWith(" B"));
    // The model exposes no check state through Qt::CheckStateRole.
    QVERIFY(!first.data(Qt::CheckStateRole).isValid());
    QVERIFY(emptyHidden(documents));

    QBaseTableDisplayWgt* contacts = page(kContacts);
    // The backup holds a single contact, and column 2 carries its name.
    QCOMPARE(columnTexts(contacts->model(), 2), QStringList{"Bob Stone"});
}

void TestTablePages::searchMatchesEveryColumn_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    // "PDF" finds the type "pdf", so the search ignores case.
    QTest::newRow("type column, other case") << kDocuments << "PDF" << 1;
    QTest::newRow("nothing matches") << kDocuments << "no such file" << 0;
    QTest::newRow("contact name") << kContacts << "bob" << 1;
    QTest::newRow("contact account") << kContacts << "151 999" << 1;
    QTest::newRow("link address") << kLinks << "example.org/ferry" << 1;
}

void TestTablePages::searchMatchesEveryColumn()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(int, rows);
    QBaseTableDisplayWgt* table = page(type);
    table->show();
    emit table->findChild<QBasePreviewToolWgt*>()->emitSearchTextChange(text);
    QCOMPARE(table->sortModel()->rowCount(), rows);
    QCOMPARE(emptyHidden(table), rows > 0);
    // An empty search text brings back every row and hides the empty widget again.
    emit table->findChild<QBasePreviewToolWgt*>()->emitSearchTextChange(QString());
    QCOMPARE(table->sortModel()->rowCount(), m_backup.nodesOf(type).size());
    QVERIFY(emptyHidden(table));
}

void TestTablePages::noCheckBoxWhileScanning()
{
    QBaseTableDisplayWgt* documents = page(kDocuments);
    // scanningSet() on a finished page turns the check boxes of the delegate and of the header off
    // again, until scanFinishedSet() runs.
    documents->scanningSet();
    documents->addDataNode(m_backup.nodesOf(kDocuments).first());
    QVERIFY(!documents->delegate()->checkboxEnable());
    QVERIFY(!documents->header()->checkboxEnable());
    documents->scanFinishedSet();
    QVERIFY(documents->delegate()->checkboxEnable());
    QVERIFY(documents->header()->checkboxEnable());
}

void TestTablePages::rowCheckReachesTheNodeAndTheCount()
{
    QBaseTableDisplayWgt* contacts = page(kContacts);
    contacts->showExportView(true);
    QSignalSpy states(contacts, &QBaseDisplayWgt::emitItemCheckState);
    // Row 0 of the sort model here maps to the backup's first contact, so the delegate's check
    // reaches that node.
    emit contacts->delegate()->emitCheckStateChange(contacts->sortModel()->index(0, 0), TK_UI::Checked);
    QCOMPARE(m_backup.nodesOf(kContacts).first()->GetCheck(), int(TK_UI::Checked));
    QCOMPARE(contacts->getFileCheckedCount(), 1);
    QCOMPARE(states.count(), 1);
    QCOMPARE(states.at(0).at(0).toInt(), int(TK_UI::Checked));
    // With every shown row checked, the search bar's box reads Checked.
    QCOMPARE(contacts->findChild<QBasePreviewToolWgt*>()->getSearchCheckState(), Qt::Checked);
}

void TestTablePages::partlyCheckedContactCountsAndHasNoSize()
{
    QBaseTableDisplayWgt* contacts = page(kContacts);
    QCOMPARE(contacts->getFileCheckedCount(), 0);
    // A partly checked node counts as checked.
    m_backup.nodesOf(kContacts).first()->SetCheck(TK_UI::PartlyChecked);
    QCOMPARE(contacts->getFileCheckedCount(), 1);
    contacts->setCheckAllNode(true);
    QCOMPARE(contacts->getFileCheckedCount(), m_backup.nodesOf(kContacts).size());
    // Contacts carry no file size, so even all checked they add up to 0 bytes.
    QCOMPARE(contacts->getFileCheckedSize(), 0LL);
}

void TestTablePages::hiddenPageTicksThroughItsTree()
{
    // The category is ticked through its tree, shown or not; the totals
    // follow without a walk of the rows.
    QBaseTableDisplayWgt* documents = page(kDocuments);
    documents->hide();
    documents->setCheckAllNode(true);
    QCOMPARE(documents->header()->getCheckState(), Qt::Checked);
    for (QTreeNode* node : m_backup.nodesOf(kDocuments))
        QCOMPARE(node->GetCheck(), int(TK_UI::Checked));
    QCOMPARE(documents->getFileCheckedCount(), m_backup.nodesOf(kDocuments).size());
    QVERIFY(documents->getFileSize() > 0);
    // With every document checked, the checked size equals the page's total size.
    QCOMPARE(documents->getFileCheckedSize(), documents->getFileSize());
    documents->show();
    documents->setCheckAllNode(false);
    QCOMPARE(documents->header()->getCheckState(), Qt::Unchecked);
    QCOMPARE(m_backup.nodesOf(kDocuments).first()->GetCheck(), int(TK_UI::Unchecked));
    QCOMPARE(documents->getFileCheckedCount(), 0);
    QCOMPARE(documents->getFileCheckedSize(), 0LL);
}

void TestTablePages::sizeColumnOrdersByBytes()
{
    QBaseTableDisplayWgt* documents = page(kDocuments);
    // Sizes whose texts order differently from their values.
    std::vector<std::unique_ptr<QAppFileNode>> files;
    // These values order differently as text and as numbers. 9437185 B shows as "9.00 MB", 10241 B
    // as "10.00 KB" and 900 B as "900 B". As text they sort "10.00 KB", "9.00 MB", "900 B"; as
    // bytes they sort 900, 10241, 9437185.
    for (long long bytes : {9LL * 1024 * 1024 + 1, 10LL * 1024 + 1, 900LL}) {
        files.push_back(std::make_unique<QAppFileNode>(QAppFileNode::AppFileDocument, std::to_string(bytes)));
        files.back()->setFileSize(bytes);
        documents->addDataNode(files.back().get());
    }
    documents->sortModel()->sort(QAppFileModel::ColumnSize, Qt::AscendingOrder);
    const QStringList sizes = columnTexts(documents->sortModel(), QAppFileModel::ColumnSize);
    // The three added files are the largest, so they close the ascending order; this holds only
    // while every backup document is smaller than 900 bytes.
    QCOMPARE(sizes.mid(sizes.size() - 3), (QStringList{"900 B", "10.00 KB", "9.00 MB"}));
    // Drops the rows before `files` frees their nodes at return.
    documents->resetData();
}

void TestTablePages::exportViewShowsTheCheckColumn()
{
    QBaseTableDisplayWgt* documents = page(kDocuments);
    // The check column is 10 wide in the normal view and 36 in the export view.
    QCOMPARE(documents->tableView()->columnWidth(0), 10);
    documents->showExportView(true);
    QCOMPARE(documents->tableView()->columnWidth(0), 36);
    documents->showExportView(false);
    QCOMPARE(documents->tableView()->columnWidth(0), 10);
}

void TestTablePages::contactWithoutPictureShowsTheDefaultHead()
{
    QBaseTableDisplayWgt* contacts = page(kContacts);
    const QModelIndex icon = contacts->sortModel()->index(0, QRecoveryDelegate::kIconColumn);
    const auto* contact = dynamic_cast<QBaseIOSFileNode*>(m_backup.nodesOf(kContacts).first());
    // A contact without a thumbnail shows the default head picture; otherwise its icon path is the
    // thumbnail's path.
    if (contact->getThumbnailImage().empty())
        QVERIFY(QRecoveryDelegate::iconPath(icon).endsWith("/image/MainWgt/Recovery/head1.png"));
    else
        QCOMPARE(QRecoveryDelegate::iconPath(icon), QString::fromStdString(contact->getThumbnailImage()));
}

void TestTablePages::searchAndHeaderChecksReachTheShownRows()
{
    QBaseTableDisplayWgt* links = page(kLinks);
    links->showExportView(true);
    const QList<QTreeNode*> nodes = m_backup.nodesOf(kLinks);
    QCOMPARE(nodes.size(), 2);
    auto* bar = links->findChild<QBasePreviewToolWgt*>();
    QSignalSpy states(links, &QBaseDisplayWgt::emitItemCheckState);
    // Setting the edit's text filters the rows at once, without a signal emitted by the test.
    bar->searchEdit()->setText("ferry");
    QCOMPARE(links->sortModel()->rowCount(), 1);
    // The row's node pointer sits under Qt::UserRole + 3 as a void*.
    const auto* ferry = static_cast<IBaseChunk*>(links->sortModel()->index(0, 0).data(Qt::UserRole + 3).value<void*>());

    // The search bar's check reaches only the rows the search shows.
    bar->onClickSearchCheck(true);
    for (const QTreeNode* node : nodes)
        QCOMPARE(node->GetCheck(), node == ferry ? int(TK_UI::Checked) : int(TK_UI::Unchecked));
    QCOMPARE(links->getFileCheckedCount(), 1);
    // One of the two links is checked, so the page reports PartlyChecked.
    QCOMPARE(states.last().at(0).toInt(), int(TK_UI::PartlyChecked));

    // The header's box, with the search still on, reaches the shown row only.
    QTKCheckBox* headerBox = links->header()->checkBox();
    // Two clicks check and then uncheck. Each round reads the box's own state back, so the test
    // does not depend on which state the first click sets.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(headerBox, Qt::LeftButton);
        const int state = headerBox->isChecked() ? TK_UI::Checked : TK_UI::Unchecked;
        QCOMPARE(ferry->GetCheck(), state);
        QCOMPARE(links->getFileCheckedCount(), state == TK_UI::Checked ? 1 : 0);
    }
    // Without the search it reaches every row.
    bar->searchEdit()->clear();
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(headerBox, Qt::LeftButton);
        const int state = headerBox->isChecked() ? TK_UI::Checked : TK_UI::Unchecked;
        for (const QTreeNode* node : nodes)
            QCOMPARE(node->GetCheck(), state);
        // Without a search, the state the page emits and the search bar's box both follow the
        // header's box.
        QCOMPARE(states.last().at(0).toInt(), state);
        QCOMPARE(bar->getSearchCheckState(), Qt::CheckState(state));
    }
}

QTEST_MAIN(TestTablePages)
#include "tst_tablepages.moc"
