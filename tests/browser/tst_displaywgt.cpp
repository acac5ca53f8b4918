// The category view base over the chats of a real scan: the check state it
// reports, the search check box rule, the empty view, counts, sizes and export
// marks, and the tool bars it keeps.

#include "QBaseDisplayWgt.h"
#include "QBasePreviewToolWgt.h"
#include <QLabel>
#include "QScanDataEmptyWgt.h"
#include "QTKCheckBox.h"
#include "QWhatsappMessageNode.h"
#include "TKCheckState.h"
#include "ViewerBackup.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Category code given to both DisplayWgtFactory and the constructor in toolBarsNeedAFirstOne, so
// every view here is built for the same category.
constexpr int kMessageAttachments = 512;
}

// The backup is loaded once and its nodes are shared by every test. init clears their check marks
// and builds a new view with a tool bar, and cleanup destroys it.
class TestDisplayWgt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reportedCheckState_data();
    void reportedCheckState();
    void searchCheckBoxFollowsTheCheckedCount_data();
    void searchCheckBoxFollowsTheCheckedCount();
    void emptyViewAfterAScanWithoutData();
    void countsSizesAndExportMarks();
    void toolBarsNeedAFirstOne();

private:
    void feed();

    QTemporaryDir m_work;
    ViewerBackup m_backup;
    std::unique_ptr<QBaseDisplayWgt> m_view;
    // Parented to the view, so it is deleted with m_view. It is never deleted through this
    // pointer.
    QBasePreviewToolWgt* m_tool = nullptr;
};

void TestDisplayWgt::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    QVERIFY2(m_backup.load(m_work.filePath("backup"), error), qPrintable(error));
}

void TestDisplayWgt::init()
{
    for (QWhatsappMessageNode* chat : m_backup.chats()) {
        chat->SetCheck(TK_UI::Unchecked);
        chat->setCheckAllItem(false);
    }
    // The factory's raw pointer is taken over by the unique_ptr.
    m_view.reset(QBaseDisplayWgt::DisplayWgtFactory(kMessageAttachments, nullptr));
    m_view->resize(800, 600);
    m_tool = new QBasePreviewToolWgt(m_view.get());
    m_view->setToolWgt(m_tool, nullptr);
}

void TestDisplayWgt::cleanup() { m_view.reset(); }

void TestDisplayWgt::feed()
{
    // Same order as a real scan: start, add every chat node, finish.
    m_view->scanningSet();
    for (QWhatsappMessageNode* chat : m_backup.chats())
        m_view->addDataNode(chat);
    m_view->scanFinishedSet();
}

void TestDisplayWgt::reportedCheckState_data()
{
    QTest::addColumn<QString>("ticked");
    QTest::addColumn<int>("state");
    QTest::newRow("every item") << "all" << int(TK_UI::Checked);
    QTest::newRow("no item") << "none" << int(TK_UI::Unchecked);
    QTest::newRow("one message") << "one" << int(TK_UI::PartlyChecked);
    // Without feed() the view has no items, and a category with none reports Checked.
    QTest::newRow("a category without items") << "empty" << int(TK_UI::Checked);
}

void TestDisplayWgt::reportedCheckState()
{
    QFETCH(QString, ticked);
    QFETCH(int, state);
    if (ticked != "empty")
        feed();
    m_view->setCheckAllNode(ticked == "all");
    if (ticked == "one")
        ViewerBackup::messageAt(m_backup.chat(ViewerBackup::kAnna), "09:07")->SetCheck(TK_UI::Checked);
    // The spy is attached after all ticking, so only the emission of the itemCheckChange call
    // below is counted, and there must be exactly one.
    QSignalSpy states(m_view.get(), &QBaseDisplayWgt::emitItemCheckState);
    m_view->itemCheckChange();
    QCOMPARE(states.count(), 1);
    QCOMPARE(states.at(0).at(0).toInt(), state);
}

void TestDisplayWgt::searchCheckBoxFollowsTheCheckedCount_data()
{
    QTest::addColumn<int>("checkedChats");
    QTest::addColumn<int>("state");
    QTest::newRow("none") << 0 << int(Qt::Unchecked);
    QTest::newRow("some") << 2 << int(Qt::PartiallyChecked);
    QTest::newRow("all") << -1 << int(Qt::Checked);
}

void TestDisplayWgt::searchCheckBoxFollowsTheCheckedCount()
{
    QFETCH(int, checkedChats);
    QFETCH(int, state);
    feed();
    const QList<QWhatsappMessageNode*> chats = m_backup.chats();
    // -1 stands for every chat. 2 ticks the first two, which gives the partly checked box.
    const int count = checkedChats < 0 ? chats.size() : checkedChats;
    for (int i = 0; i < count; ++i)
        chats[i]->SetCheck(TK_UI::Checked);
    m_view->itemCheckChange();
    QCOMPARE(m_view->getFileCheckedCount(), count);
    QCOMPARE(int(m_tool->getSearchCheckState()), state);
}

void TestDisplayWgt::emptyViewAfterAScanWithoutData()
{
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    auto* empty = m_view->findChild<QScanDataEmptyWgt*>();
    QVERIFY(empty && !empty->isVisible());
    m_view->scanningSet();
    QVERIFY(empty->isVisible());
    m_view->scanFinishedSet();
    QVERIFY(empty->isVisible());
    QCOMPARE(m_view->getFileCount(), 0);
    QCOMPARE(empty->findChild<QLabel*>()->text(), QString("No data found."));
    // The empty view starts 61 pixels down and fills the rest of the 800 x 600 view.
    QCOMPARE(empty->geometry(), QRect(0, 61, 800, 600 - 61));
    feed();
    QVERIFY(!empty->isVisible());
}

void TestDisplayWgt::countsSizesAndExportMarks()
{
    feed();
    const QList<QWhatsappMessageNode*> chats = m_backup.chats();
    QCOMPARE(m_view->getFileCount(), chats.size());
    long long size = 0;
    for (QWhatsappMessageNode* chat : chats)
        size += chat->getFileSize();
    QCOMPARE(m_view->getFileSize(), size);
    QWhatsappMessageNode* anna = m_backup.chat(ViewerBackup::kAnna);
    // A partly checked chat counts as checked: count 1, and its full file size as the checked
    // size.
    anna->SetCheck(TK_UI::PartlyChecked);
    m_view->refreshCheckedSize();
    QCOMPARE(m_view->getFileCheckedCount(), 1);
    QCOMPARE(m_view->getFileCheckedSize(), anna->getFileSize());
    QCOMPARE(m_view->getValidRootNode()->getChildrenCount(), chats.size());
    // After refreshCheckedSize only the checked chat carries the export mark.
    for (QWhatsappMessageNode* chat : chats)
        QCOMPARE(chat->getIsExport(), chat == anna);
    // Leaves every chat marked for export for the tests that follow.
    for (QWhatsappMessageNode* chat : chats)
        chat->setIsExport(true);
}

void TestDisplayWgt::toolBarsNeedAFirstOne()
{
    QBaseDisplayWgt view(kMessageAttachments);
    auto* second = new QBasePreviewToolWgt(&view);
    // Given only as the second tool bar, it is not kept, and its check box stays hidden.
    view.setToolWgt(nullptr, second);
    view.showExportView(true);
    QVERIFY(view.isExportView());
    // Not kept: the view shows no check box on it.
    QVERIFY(!second->findChild<QTKCheckBox*>()->isVisibleTo(second));
    // Once given as the first tool bar, showExportView shows its check box.
    view.setToolWgt(second, nullptr);
    view.showExportView(true);
    QVERIFY(second->findChild<QTKCheckBox*>()->isVisibleTo(second));
}

QTEST_MAIN(TestDisplayWgt)
#include "tst_displaywgt.moc"
