// The message viewer over a chat of half a million messages, as a heavy user's
// backup holds: the search finds and filters exactly the matching messages (a
// search overtaken by the next one never shows), the date filter keeps one day,
// ticking the category or the shown chat ticks every message, and the counts
// follow; chats let go are freed while the page is used.

#include "QBaseMessageWgt.h"
#include "QBaseTreeViewModel.h"
#include "QCategoryToolWgt.h"
#include "QFileUtil.h"
#include "QMessageSortModel.h"
#include "QMessageToolWgt.h"
#include "QMessageTreeFilterModel.h"
#include "QMessageTreeView.h"
#include "QMessageTreeViewDelegate.h"
#include "QMsgTableView.h"
#include "QTKCheckBox.h"
#include "QTKLineEdit.h"
#include "QTreeRelease.h"
#include "QWhatsappMessageNode.h"
#include "TKCheckState.h"
#include "ViewerBackup.h"

#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {

constexpr int kMessagesCategory = 1;
constexpr int kMessages = 500000;
constexpr int kPerDay = 100;
constexpr qint64 kDayMs = 86400000;
// A walk over the long chat takes a fraction of a second; a loaded machine is given minutes.
constexpr int kWalkMs = 5 * 60 * 1000;

// A chat of the messages, kPerDay a day from the first day on; one message in
// ten holds the word "lucky", the others "plain". Made in memory, as the scan
// hands it over.
QWhatsappMessageNode* makeChat(const std::string& name, int messages, qint64 firstDay)
{
    auto* chat = new QWhatsappMessageNode(name);
    chat->setMessageName(name);
    chat->setFilterCategory(1);
    QWhatsappMessageNode* day = nullptr;
    for (int m = 0; m < messages; ++m) {
        const qint64 date = firstDay + qint64(m / kPerDay) * kDayMs + m % kPerDay;
        if (m % kPerDay == 0) {
            day = new QWhatsappMessageNode(std::to_string(m / kPerDay));
            day->setMsgDateValue(date);
            day->setFilterCategory(1);
            chat->addChildren(day);
        }
        auto* message = new QWhatsappMessageNode(std::string());
        message->setIsFile(true);
        message->setMessage(std::to_string(m) + (m % 10 == 7 ? " lucky" : " plain"));
        message->setMsgDateValue(date);
        message->setFilterCategory(1);
        day->addChildren(message);
    }
    chat->setMsgMinDate(firstDay);
    chat->setMsgMaxDate(firstDay + qint64((messages + kPerDay - 1) / kPerDay) * kDayMs);
    return chat;
}

// The chat of kMessages messages the tests share.
struct LongChat
{
    LongChat()
        : firstDay(ViewerBackup::localMillis(2020, 1, 1, 12, 0))
        , chat(makeChat("Long chat", kMessages, firstDay))
    {
    }
    ~LongChat() { QFileUtil::releaseAllItem(chat); }

    const qint64 firstDay;
    QWhatsappMessageNode* const chat;
};

} // namespace

class TestLongChat : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchFindsAndFiltersTheMatchingMessages();
    void dateFilterKeepsOneDay();
    void aSearchOvertakenByTheNextShowsOnlyTheNext();
    void tickingTheCategoryTicksEveryMessage();
    void aBoxClickedWhileTheCategoryIsTickedStaysAndTheTickWalksOn();
    void aPressThatChangesNoCheckLeavesTheTickWalking();
    void aChatUntickedInTheListWhileTheCategoryIsTickedStaysUnticked();
    void tickingTheShownChatTicksEveryMessage();
    void aSearchWhileTheLastChatsAreFreedFindsTheNewOnes();

private:
    // Waits for the chats of the last search and the messages of the last
    // change of filter or chat: a long chat's walks end after the call that
    // started them.
    static bool waitForRows(const QBaseMessageWgt& page);
    static const QMessageTreeFilterModel& rowsOf(const QMessageTreeView& view);
    // A page that owns the long chat and a shorter one after it, the long one shown.
    struct TwoChats
    {
        std::unique_ptr<QBaseMessageWgt> page;
        QWhatsappMessageNode* longChat;
        QWhatsappMessageNode* shortChat;
        QMessageTreeView* messages;
    };
    bool showTwoChats(TwoChats& shown) const;
    // The chat list's row of a chat; invalid when it is not listed.
    static QModelIndex chatRowOf(const QBaseMessageWgt& page, const QTreeNode* chat);
    // The messages the view shows, and whether each holds the word, under its own day.
    static int shownMessages(const QMessageTreeView& view, const char* word, bool& allHoldIt);
    int shownMessages(const char* word, bool& allHoldIt) const { return shownMessages(*m_messages, word, allHoldIt); }

    std::unique_ptr<LongChat> m_chat;
    std::unique_ptr<QBaseMessageWgt> m_page;
    QMessageTreeView* m_messages = nullptr;
};

void TestLongChat::initTestCase()
{
    m_chat = std::make_unique<LongChat>();
    m_page.reset(static_cast<QBaseMessageWgt*>(QBaseDisplayWgt::DisplayWgtFactory(kMessagesCategory, nullptr)));
    QVERIFY(m_page);
    m_page->resize(1000, 700);
    m_page->showExportView(true);
    m_page->scanningSet();
    m_page->addDataNode(m_chat->chat);
    m_page->scanFinishedSet();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_messages = m_page->findChild<QMessageTreeView*>();
    QVERIFY(m_messages);
    QVERIFY(waitForRows(*m_page));
    // The only chat is shown once the scan ends: each day's row, then its messages.
    QCOMPARE(rowsOf(*m_messages).dayCount(), kMessages / kPerDay);
    QCOMPARE(m_messages->model()->rowCount(), kMessages / kPerDay + kMessages);
    QCOMPARE(m_page->getFileCount(), kMessages);
}

void TestLongChat::cleanupTestCase()
{
    // The page goes before the chat it borrows.
    m_page.reset();
    m_chat.reset();
}

bool TestLongChat::waitForRows(const QBaseMessageWgt& page)
{
    auto* chats = page.findChild<QMsgTableView*>();
    auto* searched = chats ? qobject_cast<QMessageSortModel*>(chats->model()) : nullptr;
    auto* messages = page.findChild<QMessageTreeView*>();
    auto* rows = messages ? qobject_cast<QMessageTreeFilterModel*>(messages->model()) : nullptr;
    if (!searched || !rows)
        return false;
    QSignalSpy found(searched, &QMessageSortModel::emitSearched);
    if (!searched->isSearched() && !found.wait(kWalkMs))
        return false;
    QSignalSpy filtered(rows, &QMessageTreeFilterModel::emitFiltered);
    return rows->isFiltered() || filtered.wait(kWalkMs);
}

const QMessageTreeFilterModel& TestLongChat::rowsOf(const QMessageTreeView& view)
{
    return *qobject_cast<QMessageTreeFilterModel*>(view.model());
}

int TestLongChat::shownMessages(const QMessageTreeView& view, const char* word, bool& allHoldIt)
{
    const QMessageTreeFilterModel& model = rowsOf(view);
    int shown = 0;
    allHoldIt = true;
    const QTreeNode* day = nullptr;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (model.isDayRow(index)) {
            // A day row shows only over a message that shows: the next row is one.
            allHoldIt = allHoldIt && row + 1 < model.rowCount() && !model.isDayRow(model.index(row + 1, 0));
            day = QBaseTreeViewModel::dataForIndex(index);
            continue;
        }
        const auto* message = dynamic_cast<const QWhatsappMessageNode*>(QBaseTreeViewModel::dataForIndex(index));
        allHoldIt = allHoldIt && message && day && message->getParent() == day
                    && message->getMessage().find(word) != std::string::npos;
        ++shown;
    }
    return shown;
}

void TestLongChat::searchFindsAndFiltersTheMatchingMessages()
{
    auto* search = m_page->findChild<QCategoryToolWgt*>();
    QVERIFY(search);
    QTest::keyClicks(search->searchEdit(), "lucky");
    QVERIFY2(waitForRows(*m_page), "the rows of the search");
    bool allHoldIt = false;
    QCOMPARE(shownMessages("lucky", allHoldIt), kMessages / 10);
    QVERIFY(allHoldIt);
    QCOMPARE(rowsOf(*m_messages).dayCount(), kMessages / kPerDay);
    search->searchEdit()->clear();
    QVERIFY2(waitForRows(*m_page), "the rows of the cleared search");
    QCOMPARE(shownMessages("", allHoldIt), kMessages);
    QVERIFY(allHoldIt);
    // Every message comes back, down to the last one, which the view reaches.
    const QAbstractItemModel* model = m_messages->model();
    const QModelIndex lastMessage = model->index(model->rowCount() - 1, 0);
    const QTreeNode* lastDay = m_chat->chat->getChildrenList().back();
    QCOMPARE(QBaseTreeViewModel::dataForIndex(lastMessage), lastDay->getChildrenList().back());
    m_messages->scrollTo(lastMessage);
    QVERIFY(m_messages->viewport()->rect().intersects(m_messages->visualRect(lastMessage)));
}

void TestLongChat::dateFilterKeepsOneDay()
{
    const qint64 second = m_chat->firstDay + kDayMs;
    m_page->OnSetDateRange(second, second + kDayMs - 1);
    QVERIFY2(waitForRows(*m_page), "the rows of the day");
    bool allHoldIt = false;
    QCOMPARE(shownMessages("", allHoldIt), kPerDay);
    QVERIFY(allHoldIt);
    QCOMPARE(rowsOf(*m_messages).dayCount(), 1);
    m_page->OnSetDateRange(m_chat->chat->getMsgMinDate(), m_chat->chat->getMsgMaxDate());
    m_page->OnSetIsFilterDate(false);
    QVERIFY2(waitForRows(*m_page), "the rows of the whole chat");
    QCOMPARE(shownMessages("", allHoldIt), kMessages);
}

void TestLongChat::aSearchOvertakenByTheNextShowsOnlyTheNext()
{
    auto* search = m_page->findChild<QCategoryToolWgt*>();
    QVERIFY(search);
    auto* rows = qobject_cast<QMessageTreeFilterModel*>(m_messages->model());
    QVERIFY(rows);
    QSignalSpy filtered(rows, &QMessageTreeFilterModel::emitFiltered);
    search->searchEdit()->setText("lucky");
    search->searchEdit()->setText("plain");
    // Until the walk ends the view keeps the rows it had, whole.
    QVERIFY(!rows->isFiltered());
    bool allHoldIt = false;
    QCOMPARE(shownMessages("", allHoldIt), kMessages);
    QVERIFY2(filtered.wait(kWalkMs), "the rows of the second search");
    QCOMPARE(filtered.count(), 1);
    QCOMPARE(shownMessages("plain", allHoldIt), kMessages - kMessages / 10);
    QVERIFY(allHoldIt);
    search->searchEdit()->clear();
    QVERIFY2(waitForRows(*m_page), "the rows of the cleared search");
    QCOMPARE(shownMessages("", allHoldIt), kMessages);
}

void TestLongChat::tickingTheCategoryTicksEveryMessage()
{
    auto* bar = m_page->findChild<QMessageToolWgt*>();
    QVERIFY(bar);
    // Each message's own state and each day's count, not only the totals.
    const auto messagesIn = [this](int state) {
        int count = 0;
        for (const QTreeNode* day : m_chat->chat->getChildrenList()) {
            if (day->getCheckCount() != (state == TK_UI::Checked ? day->getChildrenCount() : 0))
                return -1;
            for (const QTreeNode* message : day->getChildrenList())
                count += message->GetCheck() == state ? 1 : 0;
        }
        return count;
    };
    // The count is the tick's at once; the nodes are set a slice at a time,
    // the category's state told once the last is.
    QSignalSpy walked(m_page.get(), &QBaseDisplayWgt::emitItemCheckState);
    m_page->setCheckAllNode(true);
    QCOMPARE(m_page->getFileCheckedCount(), kMessages);
    QVERIFY2(walked.wait(kWalkMs), "the tick's walk over the chat");
    QCOMPARE(walked.last().at(0).toInt(), int(TK_UI::Checked));
    QCOMPARE(m_page->getFileCheckedCount(), kMessages);
    QCOMPARE(m_chat->chat->getCheckCount(), kMessages);
    QCOMPARE(messagesIn(TK_UI::Checked), kMessages);
    QCOMPARE(bar->getDateCheckState(), Qt::Checked);
    // Unticked while the tick still walks: the untick holds for every node.
    m_page->setCheckAllNode(true);
    m_page->setCheckAllNode(false);
    QCOMPARE(m_page->getFileCheckedCount(), 0);
    QVERIFY2(walked.wait(kWalkMs), "the untick's walk over the chat");
    QCOMPARE(walked.last().at(0).toInt(), int(TK_UI::Unchecked));
    QCOMPARE(m_chat->chat->getCheckCount(), 0);
    QCOMPARE(messagesIn(TK_UI::Unchecked), kMessages);
    QCOMPARE(bar->getDateCheckState(), Qt::Unchecked);
}

bool TestLongChat::showTwoChats(TwoChats& shown) const
{
    shown.page.reset(static_cast<QBaseMessageWgt*>(QBaseDisplayWgt::DisplayWgtFactory(kMessagesCategory, nullptr)));
    shown.page->setOwnsData(true);
    shown.page->resize(1000, 700);
    shown.page->showExportView(true);
    shown.page->scanningSet();
    shown.longChat = makeChat("Long chat", kMessages, m_chat->firstDay);
    shown.shortChat = makeChat("Short chat", kMessages / 5, m_chat->firstDay);
    shown.page->addDataNode(shown.longChat);
    shown.page->addDataNode(shown.shortChat);
    shown.page->scanFinishedSet();
    shown.page->show();
    if (!QTest::qWaitForWindowExposed(shown.page.get()))
        return false;
    auto* chats = shown.page->findChild<QMsgTableView*>();
    shown.messages = shown.page->findChild<QMessageTreeView*>();
    const QModelIndex longRow = chatRowOf(*shown.page, shown.longChat);
    if (!chats || !shown.messages || !longRow.isValid())
        return false;
    chats->setCurrentIndex(longRow);
    return waitForRows(*shown.page) && rowsOf(*shown.messages).rowCount() == kMessages / kPerDay + kMessages;
}

QModelIndex TestLongChat::chatRowOf(const QBaseMessageWgt& page, const QTreeNode* chat)
{
    auto* chats = page.findChild<QMsgTableView*>();
    auto* proxy = chats ? qobject_cast<QSortFilterProxyModel*>(chats->model()) : nullptr;
    for (int row = 0; proxy && row < proxy->rowCount(); ++row) {
        const QModelIndex index = proxy->index(row, 0);
        if (static_cast<IBaseChunk*>(proxy->mapToSource(index).internalPointer()) == chat)
            return index;
    }
    return QModelIndex();
}

void TestLongChat::aBoxClickedWhileTheCategoryIsTickedStaysAndTheTickWalksOn()
{
    // A message unticked by a click on its box while the tick walks stays
    // unticked: its chat takes the tick first; the other chat is left to the walk.
    TwoChats shown;
    QVERIFY(showTwoChats(shown));
    QBaseMessageWgt& page = *shown.page;
    QMessageTreeView& view = *shown.messages;
    const int total = kMessages + kMessages / 5;
    QSignalSpy states(&page, &QBaseDisplayWgt::emitItemCheckState);
    page.setCheckAllNode(true);
    QVERIFY(page.checkAllUnderWay());
    QCOMPARE(shown.shortChat->getCheckCount(), 0);
    // The first day's first message, the row after the day's, pressed on its box.
    const QModelIndex first = view.model()->index(1, 0);
    QTreeNode* message = shown.longChat->getChildren(0)->getChildren(0);
    QCOMPARE(rowsOf(view).mapToSource(first).internalPointer(), static_cast<void*>(message));
    QCOMPARE(message->GetCheck(), int(TK_UI::Checked));
    auto* delegate = qobject_cast<QMessageTreeViewDelegate*>(view.itemDelegate());
    QVERIFY(delegate);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualRect(first);
    option.font = view.font();
    const QRect box = delegate->getMsgCheckboxRect(option, first);
    QVERIFY(view.viewport()->rect().contains(box));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QCOMPARE(message->GetCheck(), int(TK_UI::Unchecked));
    QCOMPARE(shown.longChat->getCheckCount(), kMessages - 1);
    QVERIFY2(page.checkAllUnderWay(), "the tick walks on over the other chat");
    QVERIFY(shown.shortChat->getCheckCount() < kMessages / 5);
    QCOMPARE(page.getFileCheckedCount(), total - 1);
    // The walk's end tells the category partly ticked, the message left as clicked.
    states.clear();
    QVERIFY2(states.wait(kWalkMs), "the tick's walk over the other chat");
    QVERIFY(!page.checkAllUnderWay());
    QCOMPARE(states.last().at(0).toInt(), int(TK_UI::PartlyChecked));
    QCOMPARE(message->GetCheck(), int(TK_UI::Unchecked));
    QCOMPARE(shown.longChat->getCheckCount(), kMessages - 1);
    QCOMPARE(shown.longChat->getChildren(0)->getCheckCount(), kPerDay - 1);
    QCOMPARE(shown.shortChat->getCheckCount(), kMessages / 5);
    QCOMPARE(shown.shortChat->GetCheck(), int(TK_UI::Checked));
    QCOMPARE(page.getFileCheckedCount(), total - 1);
    shown.page.reset();
    QTreeRelease::waitForAll();
}

void TestLongChat::aPressThatChangesNoCheckLeavesTheTickWalking()
{
    // A press on the messages' scroll bar sets no node: the tick goes on a
    // slice at a time and ends as a tick of every message.
    TwoChats shown;
    QVERIFY(showTwoChats(shown));
    QBaseMessageWgt& page = *shown.page;
    QScrollBar* bar = shown.messages->verticalScrollBar();
    // The bar shows once the view has laid out the rows it was handed.
    QCoreApplication::processEvents();
    QVERIFY(bar->isVisible());
    QSignalSpy states(&page, &QBaseDisplayWgt::emitItemCheckState);
    page.setCheckAllNode(true);
    const int setBefore = page.rootNode()->getCheckCount();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() - bar->width() * 2));
    QVERIFY2(bar->value() > 0, "the press moved the view");
    QVERIFY2(page.checkAllUnderWay(), "the tick walks on after the press");
    QCOMPARE(page.rootNode()->getCheckCount(), setBefore);
    QVERIFY2(states.wait(kWalkMs), "the tick's walk over both chats");
    QCOMPARE(states.last().at(0).toInt(), int(TK_UI::Checked));
    QCOMPARE(page.getFileCheckedCount(), kMessages + kMessages / 5);
    QCOMPARE(page.rootNode()->getCheckCount(), kMessages + kMessages / 5);
    shown.page.reset();
    QTreeRelease::waitForAll();
}

void TestLongChat::aChatUntickedInTheListWhileTheCategoryIsTickedStaysUnticked()
{
    // The short chat, not shown and not yet reached by the tick, unticked by a
    // click on its box in the chat list: the walk leaves it and goes on.
    TwoChats shown;
    QVERIFY(showTwoChats(shown));
    QBaseMessageWgt& page = *shown.page;
    auto* chats = page.findChild<QMsgTableView*>();
    QVERIFY(chats);
    QSignalSpy states(&page, &QBaseDisplayWgt::emitItemCheckState);
    page.setCheckAllNode(true);
    const QModelIndex shortRow = chatRowOf(page, shown.shortChat);
    QCOMPARE(shown.shortChat->GetCheck(), int(TK_UI::Checked));
    QTest::mouseClick(chats->viewport(), Qt::LeftButton, Qt::NoModifier, chats->visualRect(shortRow).center());
    QCOMPARE(shown.shortChat->GetCheck(), int(TK_UI::Unchecked));
    QCOMPARE(shown.shortChat->getCheckCount(), 0);
    QVERIFY2(page.checkAllUnderWay(), "the tick walks on over the long chat");
    QVERIFY(shown.longChat->getCheckCount() < kMessages);
    QCOMPARE(page.getFileCheckedCount(), kMessages);
    states.clear();
    QVERIFY2(states.wait(kWalkMs), "the tick's walk over the long chat");
    QVERIFY(!page.checkAllUnderWay());
    QCOMPARE(states.last().at(0).toInt(), int(TK_UI::PartlyChecked));
    QCOMPARE(shown.shortChat->getCheckCount(), 0);
    QCOMPARE(shown.shortChat->GetCheck(), int(TK_UI::Unchecked));
    QCOMPARE(shown.longChat->getCheckCount(), kMessages);
    QCOMPARE(shown.longChat->GetCheck(), int(TK_UI::Checked));
    QCOMPARE(page.getFileCheckedCount(), kMessages);
    shown.page.reset();
    QTreeRelease::waitForAll();
}

void TestLongChat::tickingTheShownChatTicksEveryMessage()
{
    auto* bar = m_page->findChild<QMessageToolWgt*>();
    QVERIFY(bar);
    QSignalSpy states(m_page.get(), &QBaseDisplayWgt::emitItemCheckState);
    bar->dateCheckBox()->click();
    QCOMPARE(m_page->getFileCheckedCount(), kMessages);
    QCOMPARE(m_chat->chat->GetCheck(), int(TK_UI::Checked));
    QVERIFY(!states.isEmpty());
    QCOMPARE(states.last().at(0).toInt(), int(TK_UI::Checked));
    // Unticking one message leaves the chat partly ticked, with the count right.
    // The first day's first message, the row after the day's.
    emit m_messages->emitCheckStateChange(m_messages->model()->index(1, 0), TK_UI::Unchecked);
    QCOMPARE(m_page->getFileCheckedCount(), kMessages - 1);
    QCOMPARE(states.last().at(0).toInt(), int(TK_UI::PartlyChecked));
}

void TestLongChat::aSearchWhileTheLastChatsAreFreedFindsTheNewOnes()
{
    // A page that owns its chats, as the preview's do, lets the long one go
    // with a new scan, freed beside the GUI thread, and is searched at once.
    std::unique_ptr<QBaseMessageWgt> page(
        static_cast<QBaseMessageWgt*>(QBaseDisplayWgt::DisplayWgtFactory(kMessagesCategory, nullptr)));
    page->setOwnsData(true);
    page->resize(1000, 700);
    page->scanningSet();
    page->addDataNode(makeChat("Long chat", kMessages, m_chat->firstDay));
    page->scanFinishedSet();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    const std::weak_ptr<QBaseIOSFileNode> last = page->shareRootNode();

    page->scanningSet();
    QVERIFY(last.expired());
    constexpr int kNewMessages = 1000;
    page->addDataNode(makeChat("New chat", kNewMessages, m_chat->firstDay));
    page->scanFinishedSet();
    auto* search = page->findChild<QCategoryToolWgt*>();
    QVERIFY(search);
    QTest::keyClicks(search->searchEdit(), "lucky");
    auto* messages = page->findChild<QMessageTreeView*>();
    QVERIFY(messages);
    bool allHoldIt = false;
    QCOMPARE(shownMessages(*messages, "lucky", allHoldIt), kNewMessages / 10);
    QVERIFY(allHoldIt);
    QCOMPARE(page->getFileCount(), kNewMessages);
    // The page closed goes on to free the new chat the same way.
    page.reset();
    QTreeRelease::waitForAll();
}

QTEST_MAIN(TestLongChat)
#include "tst_longchat.moc"
