// The message viewer page fed with the chats of a real scan: the starred
// entry's date span, the layout by number of accounts, ticks on chats and
// messages, the search and the empty view, counts and sizes, the search and
// date filters over a group and a one-to-one chat, repaints on scrolling, the
// sender's name.

#include "ClubBackup.h"
#include "EventWait.h"
#include "QAppMessageWgt.h"
#include "QFileUtil.h"
#include "QCategoryToolWgt.h"
#include "QMessageToolWgt.h"
#include "QBaseIOSFileNode.h"
#include "QMessageTreeView.h"
#include "QRangeCalendar.h"
#include "QRangeCalendarDlg.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"
#include "QTKLineEdit.h"
#include "QTKViewRowData.h"
#include "QTestInterfaceLanguage.h"
#include "QMsgTableView.h"
#include "QScanDataEmptyWgt.h"
#include "QWhatsappMessageNode.h"
#include "TKCheckState.h"
#include "ViewerBackup.h"

#include <QLabel>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// Exercises the message page that the display factory builds, through Qt Test, using chat trees
// from two backups loaded once into a temporary directory and a large tree built in memory. Each
// test gets a fresh 1000×700 page from init, with the export view on and the chat table and
// message tree found among its children; cleanup destroys it. Data always reaches the page as
// scanningSet, then addDataNode for each chat, then scanFinishedSet, and a chat is chosen by
// setting the chat table's current index, which the message tree then shows. The backups' nodes
// outlive every page, so init clears the ticks on the first backup's chats, and a borrowed tree
// must outlive the page that holds it.
constexpr int kMessages = 1;
// A tick walks a category of hundreds of thousands of nodes from the event loop.
constexpr int kTickWaitMs = 5 * 60 * 1000;

// The rows a view measures, through the delegate that measures and paints them.
class MeasureCounter : public QAbstractItemDelegate
{
public:
    // Only forwards to the wrapped delegate, which it neither owns nor deletes, so that delegate
    // must stay alive while the counter is installed.
    explicit MeasureCounter(QAbstractItemDelegate* inner)
        : m_inner(inner)
    {
    }
    // Painting is passed through unchanged, so the view looks the same and only measuring is
    // counted.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_inner->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Every call counts, whether or not the row is then painted, so a view that measured each
        // row again on every change would push this past the row count.
        ++measured;
        return m_inner->sizeHint(option, index);
    }
    // Mutable so the const sizeHint can count; the test sets it to zero before each step.
    mutable qint64 measured = 0;

private:
    QAbstractItemDelegate* m_inner;
};

// 200 chats of 1,000 messages, two a day, and the starred entry holding 1,800
// starred messages, each in its wrapper, as the scan builds them.
class LargeBackup
{
public:
    // With 1,000 messages at two a day, each chat has 500 day nodes, and the page counts 200 ×
    // 1,000 + 1,800 = 201,800 files.
    static constexpr int kChats = 200;
    static constexpr int kMessages = 1000;
    static constexpr int kStarred = 1800;

    // All dates start at local midnight on 1 January 2020, and every starred message falls on that
    // one day.
    LargeBackup()
    {
        const qint64 firstDay = ViewerBackup::localMillis(2020, 1, 1, 0, 0);
        // Made through chat(), so it is the first entry in chats, is fed first, and is released
        // with the others.
        starred = chat("Starred Messages");
        starred->setIsStarred(true);
        // Each starred message gets its own wrapper, so the starred entry has 1,800 children over
        // 1,800 messages, 3,600 rows in the message tree.
        for (int i = 0; i < kStarred; ++i) {
            auto* wrapper = new QWhatsappMessageNode("Starred Messages");
            wrapper->setIsStarred(true);
            wrapper->setFilterCategory(1);
            wrapper->addChildren(message(QString("starred %1").arg(i), firstDay));
            starred->addChildren(wrapper);
        }
        for (int c = 0; c < kChats; ++c) {
            QWhatsappMessageNode* one = chat(QString("chat %1").arg(c).toStdString());
            QWhatsappMessageNode* day = nullptr;
            for (int m = 0; m < kMessages; ++m) {
                // m / 2 puts messages 0 and 1 on day 0 and messages 998 and 999 on day 499; the
                // product is taken in qint64 because 499 × 86,400,000 ms is far beyond an int.
                const qint64 date = firstDay + qint64(m / 2) * 86400000;
                // A day node opens on each even m, and m starts at 0, so day is set before any
                // message is added to it.
                if (m % 2 == 0) {
                    day = new QWhatsappMessageNode(std::to_string(m / 2));
                    day->setMsgDateValue(date);
                    day->setFilterCategory(1);
                    one->addChildren(day);
                }
                day->addChildren(message(QString("message %1 of chat %2").arg(m).arg(c), date));
            }
        }
    }
    // Calls releaseAllItem on each top node that chat() recorded, the starred entry included; no
    // other pointer to the nodes below is kept.
    ~LargeBackup()
    {
        for (QWhatsappMessageNode* one : chats)
            QFileUtil::releaseAllItem(one);
    }

    // Every top node in creation order: the starred entry, then "chat 0" to "chat 199", so back()
    // is "chat 199".
    std::vector<QWhatsappMessageNode*> chats;
    QWhatsappMessageNode* starred = nullptr;

private:
    // The name is also set as the message name, which is what chatRow matches.
    QWhatsappMessageNode* chat(const std::string& name)
    {
        auto* node = new QWhatsappMessageNode(name);
        node->setMessageName(name);
        node->setFilterCategory(1);
        chats.push_back(node);
        return node;
    }
    // Marked as a file, which is what the page's file count and the message rows in shownIds go
    // by.
    static QWhatsappMessageNode* message(const QString& text, qint64 date)
    {
        auto* node = new QWhatsappMessageNode(std::string());
        node->setIsFile(true);
        node->setMessage(text.toStdString());
        node->setMsgDateValue(date);
        node->setFilterCategory(1);
        return node;
    }
};

// The rectangles painted in a widget.
class PaintRecorder : public QObject
{
public:
    // The recorder has no parent; the widget it filters must still exist when it is destroyed.
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QList<QRect> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Keeps the rectangle of each paint event, so a repaint of the whole viewport shows up as
        // its full rect.
        if (event->type() == QEvent::Paint)
            painted << static_cast<QPaintEvent*>(event)->rect();
        // Returning false lets the widget still paint.
        return false;
    }
};
} // namespace

class TestMessageViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void factoryMakesTheMessageView();
    void firstChatIsShownAfterTheScan();
    void chatListStartsBelowTheAccountRow_data();
    void chatListStartsBelowTheAccountRow();
    void tickingTheCurrentChatReachesOnlyVisibleMessages();
    void tickingAnotherChatReachesItsWholeTree();
    void tickingAMessageUpdatesItsChat();
    void searchWithoutChatsShowsTheEmptyView();
    void searchResultsAreTickedTogether();
    void dateCheckStateFollowsTheShownDays();
    void countsSizesAndExportMarks();
    void filtersShowExactlyTheMatchingMessages_data();
    void filtersShowExactlyTheMatchingMessages();
    void aWheelScrollRepaintsTheWholeView();
    void anotherChatOpensAtItsStart_data();
    void anotherChatOpensAtItsStart();
    void theCalendarReopensOverTheWholeChat();
    void resetThenOkLeavesNoDateFilter();
    void tickingTwoHundredThousandMessagesMeasuresNoRowAgain();
    void numberNameNamesTheSender_data();
    void numberNameNamesTheSender();
    void groupHeaderNamesYouInTheInterfaceLanguage_data();
    void groupHeaderNamesYouInTheInterfaceLanguage();

private:
    // Feeds every chat of the first backup in the order a scan uses.
    void feed(QBaseDisplayWgt& page);
    // Finds a chat row by its message name, passing over the starred entry; gives an invalid index
    // when no row matches, for instance when a search hides the chat.
    QModelIndex chatRow(const std::string& name) const;
    // The ids of the messages the message view shows, day by day; empty days are counted apart.
    QStringList shownIds(int& emptyDays) const;
    // The club's chats fed and shown in a page of that height, the chat chosen.
    void showClub(int height, const char* chat);

    // Holds both backups for the whole run and is removed with the test object.
    QTemporaryDir m_work;
    // Loaded once and shared by all tests, so ticks set on its nodes carry into the next test
    // unless init clears them.
    ViewerBackup m_backup;
    // Loaded once as well; init does not clear its ticks.
    ClubBackup m_club;
    // Owns the page; cleanup resets it, and tests that lend it nodes reset it themselves before
    // those nodes go.
    std::unique_ptr<QBaseDisplayWgt> m_page;
    // Both views are children of m_page and valid only while it lives.
    QMsgTableView* m_chats = nullptr;
    QMessageTreeView* m_messages = nullptr;
};

// Each load reports its reason through error, which becomes the failure message.
void TestMessageViewer::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    QVERIFY2(m_backup.load(m_work.filePath("backup"), error), qPrintable(error));
    QVERIFY2(m_club.load(m_work.filePath("club"), error), qPrintable(error));
}

void TestMessageViewer::init()
{
    // Unticks every chat and its whole-chat flag, undoing what an earlier test left on the shared
    // nodes.
    for (QWhatsappMessageNode* chat : m_backup.chats()) {
        chat->SetCheck(0);
        chat->setCheckAllItem(false);
    }
    // No parent is given, so the unique_ptr alone owns the page.
    m_page.reset(QBaseDisplayWgt::DisplayWgtFactory(kMessages, nullptr));
    QVERIFY(m_page);
    m_page->resize(1000, 700);
    m_page->showExportView(true);
    // findChild returns the first match, so each view type is assumed to occur once on the page.
    m_chats = m_page->findChild<QMsgTableView*>();
    m_messages = m_page->findChild<QMessageTreeView*>();
    QVERIFY(m_chats && m_messages);
}

void TestMessageViewer::cleanup() { m_page.reset(); }

void TestMessageViewer::feed(QBaseDisplayWgt& page)
{
    // The page is only filled between these two calls; the tests below rely on this order.
    page.scanningSet();
    for (QWhatsappMessageNode* chat : m_backup.chats())
        page.addDataNode(chat);
    page.scanFinishedSet();
}

QModelIndex TestMessageViewer::chatRow(const std::string& name) const
{
    // Walks the rows in their current, possibly filtered, order.
    for (int row = 0; row < m_chats->model()->rowCount(); ++row) {
        const QModelIndex index = m_chats->model()->index(row, 0);
        // The row holds a void* that was an IBaseChunk*, so it is cast back to that type first;
        // casting the void* straight to the node type would be wrong if the base is not at offset
        // zero.
        const auto* chat = static_cast<QWhatsappMessageNode*>(
            static_cast<IBaseChunk*>(index.data(Qt::UserRole + 3).value<void*>()));
        // The starred entry is skipped, so it is never returned even if its message name matched.
        if (chat->getMessageName() == name && !chat->getIsStarred())
            return index;
    }
    return QModelIndex();
}

void TestMessageViewer::factoryMakesTheMessageView()
{
    QVERIFY(dynamic_cast<QAppMessageWgt*>(m_page.get()));
    QCOMPARE(m_page->getType(), kMessages);
    // Types 0, 3 and 1024 give no page, while 512 gives a page that is not a message page.
    for (int type : {0, 3, 1024})
        QVERIFY(!QBaseDisplayWgt::DisplayWgtFactory(type, nullptr));
    std::unique_ptr<QBaseDisplayWgt> plain(QBaseDisplayWgt::DisplayWgtFactory(512, nullptr));
    QVERIFY(plain);
    QVERIFY(!dynamic_cast<QBaseMessageWgt*>(plain.get()));
}

void TestMessageViewer::firstChatIsShownAfterTheScan()
{
    feed(*m_page);
    // The starred entry stands first and is shown.
    QCOMPARE(m_chats->currentIndex().row(), 0);
    const auto* shown = static_cast<QWhatsappMessageNode*>(
        static_cast<IBaseChunk*>(m_chats->currentIndex().data(Qt::UserRole + 3).value<void*>()));
    QVERIFY(shown->getIsStarred());
    QVERIFY(m_messages->model()->rowCount() > 0);
    // Choosing a chat replaces the tree's rows with that chat's days and messages.
    m_chats->setCurrentIndex(chatRow(ViewerBackup::kFamily));
    // Two days, each over one message.
    QCOMPARE(m_messages->model()->rowCount(), 4);
}

void TestMessageViewer::chatListStartsBelowTheAccountRow_data()
{
    QTest::addColumn<QList<unsigned long long>>("categories");
    QTest::addColumn<int>("top");
    // The chat list moves down by 107 − 61 = 46 when a second account is shown, leaving a height
    // of 639 for one account and 593 for two.
    QTest::newRow("one account") << QList<unsigned long long>{1} << 61;
    QTest::newRow("two accounts") << QList<unsigned long long>{1, 2} << 107;
}

void TestMessageViewer::chatListStartsBelowTheAccountRow()
{
    QFETCH(QList<unsigned long long>, categories);
    QFETCH(int, top);
    feed(*m_page);
    m_page->setDataCatagorys(categories);
    // The chat list keeps a width of 346 while the message tree stays at top 61 whatever the
    // number of accounts; the empty view spans the whole width below the account row.
    QCOMPARE(m_chats->geometry(), QRect(0, top, 346, 700 - top));
    QCOMPARE(m_messages->geometry(), QRect(346, 61, 1000 - 346, 700 - 61));
    QCOMPARE(m_page->findChild<QScanDataEmptyWgt*>()->geometry(), QRect(0, top, 1000, 700 - top));
}

void TestMessageViewer::tickingTheCurrentChatReachesOnlyVisibleMessages()
{
    auto* page = static_cast<QBaseMessageWgt*>(m_page.get());
    feed(*m_page);
    QWhatsappMessageNode* anna = m_backup.chat(ViewerBackup::kAnna);
    m_chats->setCurrentIndex(chatRow(ViewerBackup::kAnna));
    // A one-minute range on 5 March 2024, from 09:07 to 09:08, set before the spy so that only the
    // tick's signals are counted.
    page->OnSetDateRange(ViewerBackup::localMillis(2024, 3, 5, 9, 7), ViewerBackup::localMillis(2024, 3, 5, 9, 8));
    QSignalSpy states(m_page.get(), &QBaseDisplayWgt::emitItemCheckState);
    page->clickTableViewItemCheck(chatRow(ViewerBackup::kAnna), TK_UI::Checked);
    // Only the two messages inside the range are ticked although the chat holds more files, so the
    // single state signal reports the chat as partly ticked.
    QCOMPARE(anna->getCheckCount(), 2);
    QVERIFY(anna->getFileCount() > 2);
    QCOMPARE(states.count(), 1);
    QCOMPARE(states.at(0).at(0).toInt(), int(TK_UI::PartlyChecked));
}

void TestMessageViewer::tickingAnotherChatReachesItsWholeTree()
{
    auto* page = static_cast<QBaseMessageWgt*>(m_page.get());
    feed(*m_page);
    m_chats->setCurrentIndex(chatRow(ViewerBackup::kAnna));
    QWhatsappMessageNode* family = m_backup.chat(ViewerBackup::kFamily);
    // Family is not the shown chat, so its tick reaches every message whatever filter the shown
    // chat has, and Anna stays untouched.
    page->clickTableViewItemCheck(chatRow(ViewerBackup::kFamily), TK_UI::Checked);
    QCOMPARE(family->getCheckCount(), family->getFileCount());
    QCOMPARE(m_backup.chat(ViewerBackup::kAnna)->getCheckCount(), 0);
    page->clickTableViewItemCheck(chatRow(ViewerBackup::kFamily), TK_UI::Unchecked);
    QCOMPARE(family->getCheckCount(), 0);
}

void TestMessageViewer::tickingAMessageUpdatesItsChat()
{
    feed(*m_page);
    m_page->show();
    // The page must be exposed so that visualRect and the mouse press use real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_chats->setCurrentIndex(chatRow(ViewerBackup::kFamily));
    QWhatsappMessageNode* family = m_backup.chat(ViewerBackup::kFamily);
    QWhatsappMessageNode* dinner = ViewerBackup::messageAt(family, "18:30");
    // Dinner is Carl's, so its box stands on the left.
    // The first day's row, then its message.
    const QModelIndex message = m_messages->model()->index(1, 0);
    // The box spans (11, 20) to (26, 35) inside the row, so the press lands at its centre, (18,
    // 27) from the row's top left.
    const QRect box = QRect(QPoint(11, 20), QPoint(26, 35)).translated(m_messages->visualRect(message).topLeft());
    QTest::mousePress(m_messages->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QCOMPARE(dinner->GetCheck(), int(TK_UI::Checked));
    QCOMPARE(family->GetCheck(), int(TK_UI::PartlyChecked));
    // One ticked message leaves its chat partly ticked and the page counting one checked file.
    QCOMPARE(m_page->getFileCheckedCount(), 1);
}

void TestMessageViewer::searchWithoutChatsShowsTheEmptyView()
{
    feed(*m_page);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    auto* empty = m_page->findChild<QScanDataEmptyWgt*>();
    QVERIFY(!empty->isVisible());
    // A search that matches no chat hides both views and shows the empty view in their place.
    m_page->OnSearchChange("no chat holds this");
    QVERIFY(!m_chats->isVisible());
    QVERIFY(!m_messages->isVisible());
    QVERIFY(empty->isVisible());
    // Text made only of spaces counts as no search, so the views come back.
    m_page->OnSearchChange("   ");
    QVERIFY(m_chats->isVisible());
    QVERIFY(m_messages->isVisible());
    QVERIFY(!empty->isVisible());
}

void TestMessageViewer::searchResultsAreTickedTogether()
{
    auto* page = static_cast<QBaseMessageWgt*>(m_page.get());
    auto* bar = m_page->findChild<QCategoryToolWgt*>();
    feed(*m_page);
    m_chats->setCurrentIndex(chatRow(ViewerBackup::kAnna));
    QCOMPARE(bar->getSearchCheckState(), Qt::Unchecked);
    // March finds every chat but the trip of February, through the dates.
    bar->searchEdit()->setText("2024/03");
    QCOMPARE(m_chats->model()->rowCount(), 4);
    // Created after the search so that only the changes caused by the tick are counted.
    QSignalSpy listChanges(m_chats->model(), &QAbstractItemModel::dataChanged);
    bar->onClickSearchCheck(true);
    // The found chats, then one change for the list and one for the shown chat's row.
    QVERIFY2(listChanges.count() <= 2, qPrintable(QString::number(listChanges.count())));
    for (const char* name : {ViewerBackup::kAnna, ViewerBackup::kFamily, ViewerBackup::kZoe}) {
        QWhatsappMessageNode* chat = m_backup.chat(name);
        QCOMPARE(chat->getCheckCount(), chat->getFileCount());
    }
    QCOMPARE(m_backup.chat(ViewerBackup::kTrip)->getCheckCount(), 0);
    QCOMPARE(bar->getSearchCheckState(), Qt::Checked);
    // A refresh computes the state again and must agree with the one set by the click.
    page->refreshSearchCheckState();
    QCOMPARE(bar->getSearchCheckState(), Qt::Checked);
    // A search that finds no chat counts every row it shows as ticked.
    bar->searchEdit()->setText("no chat holds this");
    QCOMPARE(bar->getSearchCheckState(), Qt::Checked);
    // Cleared, the search shows Trip too, which is not ticked, so the box becomes partly checked.
    bar->searchEdit()->setText(QString());
    QCOMPARE(bar->getSearchCheckState(), Qt::PartiallyChecked);
}

void TestMessageViewer::dateCheckStateFollowsTheShownDays()
{
    auto* page = static_cast<QBaseMessageWgt*>(m_page.get());
    auto* bar = m_page->findChild<QMessageToolWgt*>();
    feed(*m_page);
    m_chats->setCurrentIndex(chatRow(ViewerBackup::kFamily));
    QWhatsappMessageNode* family = m_backup.chat(ViewerBackup::kFamily);
    const qint64 march6 = ViewerBackup::localMillis(2024, 3, 6, 0, 0);
    // 86,399,999 ms is one day less a millisecond, so the range ends at the last millisecond of 6
    // March and holds that one day.
    page->OnSetDateRange(march6, march6 + 86399999);
    QCOMPARE(bar->getDateCheckState(), Qt::Unchecked);
    bar->onClickDateCheck(true);
    // Only the shown day's message is ticked, and it is all the range holds.
    QCOMPARE(family->getCheckCount(), 1);
    QCOMPARE(ViewerBackup::messageAt(family, "18:30")->GetCheck(), int(TK_UI::Checked));
    page->refreshDateCheckState();
    QCOMPARE(bar->getDateCheckState(), Qt::Checked);
    // Without the date filter, once the rows are filtered again, every day counts.
    page->OnSetIsFilterDate(false);
    // An empty search is what runs the row filter again here, now without dates.
    page->OnSearchChange(QString());
    page->refreshDateCheckState();
    QCOMPARE(bar->getDateCheckState(), Qt::PartiallyChecked);
}

void TestMessageViewer::countsSizesAndExportMarks()
{
    feed(*m_page);
    QWhatsappMessageNode* anna = m_backup.chat(ViewerBackup::kAnna);
    QWhatsappMessageNode* document = ViewerBackup::messageAt(anna, "09:13");
    QWhatsappMessageNode* photo = ViewerBackup::messageAt(anna, "09:10");
    QVERIFY(document->getFileSize() > 0 && photo->getFileSize() > 0);
    // Sums the file size of every message two levels down, chat to day to message, independently
    // of the page.
    auto sizeOf = [](const QTreeNode* chat) {
        long long size = 0;
        for (QTreeNode* day : chat->getChildrenList()) {
            for (QTreeNode* message : day->getChildrenList())
                size += static_cast<QBaseIOSFileNode*>(message)->getFileSize();
        }
        return size;
    };
    long long total = 0;
    for (QWhatsappMessageNode* chat : m_backup.chats())
        total += sizeOf(chat);
    QCOMPARE(m_page->getFileSize(), total);
    // Nothing is ticked yet, so the checked size starts at zero.
    QCOMPARE(m_page->getFileCheckedSize(), 0LL);
    auto* page = static_cast<QBaseMessageWgt*>(m_page.get());
    m_chats->setCurrentIndex(chatRow(ViewerBackup::kFamily));
    // Family is shown, so ticking Anna reaches her whole tree rather than only shown messages.
    page->clickTableViewItemCheck(chatRow(ViewerBackup::kAnna), TK_UI::Checked);
    document->SetCheck(TK_UI::Unchecked);
    // A check set on the node itself reaches the kept size on the next refresh.
    m_page->refreshCheckedSize();
    QCOMPARE(m_page->getFileCheckedSize(), sizeOf(anna) - document->getFileSize());
    // The returned root is not used; the call is made for the export marks it sets, which the
    // checks below read.
    m_page->getValidRootNode();
    QVERIFY(anna->getIsExport());
    QVERIFY(!m_backup.chat(ViewerBackup::kFamily)->getIsExport());
    QVERIFY(!document->getIsExport());
    // The photo stays ticked under Anna, so it is marked for export while the unticked document is
    // not.
    QVERIFY(photo->getIsExport());
}

QStringList TestMessageViewer::shownIds(int& emptyDays) const
{
    QStringList ids;
    emptyDays = 0;
    const QAbstractItemModel* model = m_messages->model();
    // dynamic_cast yields null for a row whose node is not a QMessageNode.
    const auto nodeAt = [model](int row) {
        return dynamic_cast<const QMessageNode*>(QTKViewRowData::node(model->index(row, 0)));
    };
    for (int row = 0; row < model->rowCount(); ++row) {
        const QMessageNode* node = nodeAt(row);
        // Message rows give their ids in shown order; any other row counts as a day.
        if (node && node->isFile()) {
            ids << ClubBackup::idOf(node);
            continue;
        }
        // A day's messages are the rows after it.
        const QMessageNode* next = nodeAt(row + 1);
        // At the last row the index past the end is invalid, so a day at the bottom, like a day
        // followed by another day, counts as empty.
        emptyDays += next && next->isFile() ? 0 : 1;
    }
    return ids;
}

void TestMessageViewer::filtersShowExactlyTheMatchingMessages_data()
{
    // Each row names the chat, whether 8 to 27 January is chosen, the texts typed one after
    // another, and the ids expected in shown order.
    QTest::addColumn<QString>("chat");
    QTest::addColumn<bool>("january8to27");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("ids");
    const QString club = ClubBackup::kClub;
    const QString mia = ClubBackup::kMia;
    // The club messages that fall between 8 and 27 January.
    const QStringList clubInRange{"c3", "c4", "c5", "c6"};
    QTest::newRow("group: search") << club << false << QStringList{"river"} << QStringList{"c2", "c4", "c7"};
    QTest::newRow("group: search cleared")
        << club << false << QStringList{"river", ""} << QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7"};
    QTest::newRow("group: date range") << club << true << QStringList() << clubInRange;
    // "RIVER" finds c4 just as "river" does, so the search ignores case; c2 and c7 match the text
    // but lie outside the range.
    QTest::newRow("group: date range and search") << club << true << QStringList{"RIVER"} << QStringList{"c4"};
    // Clearing a search that found nothing leaves the date range in force.
    QTest::newRow("group: nothing found, cleared, range on") << club << true << QStringList{"zzz", ""} << clubInRange;
    QTest::newRow("one-to-one: search") << mia << false << QStringList{"river"} << QStringList{"m2", "m4"};
    QTest::newRow("one-to-one: search cleared")
        << mia << false << QStringList{"river", ""} << QStringList{"m1", "m2", "m3", "m4"};
    QTest::newRow("one-to-one: date range") << mia << true << QStringList() << QStringList{"m2"};
    // "see" finds nothing within the range, so no message is shown.
    QTest::newRow("one-to-one: date range and search") << mia << true << QStringList{"see"} << QStringList();
    QTest::newRow("one-to-one: nothing found, cleared, range on")
        << mia << true << QStringList{"zzz", ""} << QStringList{"m2"};
}

void TestMessageViewer::filtersShowExactlyTheMatchingMessages()
{
    QFETCH(QString, chat);
    QFETCH(bool, january8to27);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, ids);
    m_page->scanningSet();
    for (QWhatsappMessageNode* node : m_club.chats())
        m_page->addDataNode(node);
    m_page->scanFinishedSet();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_chats->setCurrentIndex(chatRow(chat.toStdString()));
    auto* dates = m_page->findChild<QMessageToolWgt*>();
    if (january8to27) {
        // The first click sets the start of the range, the second its end, and Ok applies it.
        dates->onBtnRange();
        dates->calendar()->calendar()->onClickedDate(QDate(2024, 1, 8));
        dates->calendar()->calendar()->onClickedDate(QDate(2024, 1, 27));
        dates->calendar()->onBtnOk();
    }
    auto* search = m_page->findChild<QCategoryToolWgt*>()->searchEdit();
    // Each setText runs its own search, so only the last text decides what is shown.
    for (const QString& text : typed)
        search->setText(text);

    int emptyDays = 0;
    QCOMPARE(shownIds(emptyDays), ids);
    // No day row may be left without messages under any filter.
    QCOMPARE(emptyDays, 0);
    // The chat stays the one chosen, with its range.
    const auto* shown = static_cast<QWhatsappMessageNode*>(
        static_cast<IBaseChunk*>(m_chats->currentIndex().data(Qt::UserRole + 3).value<void*>()));
    QCOMPARE(QString::fromStdString(shown->getMessageName()), chat);
    QCOMPARE(dates->isFilterByDate(), january8to27);
}

void TestMessageViewer::aWheelScrollRepaintsTheWholeView()
{
    // A one-to-one chat of text only: its first row, a day, takes no height,
    // and no picture arrives to repaint the view by chance.
    m_page->scanningSet();
    for (QWhatsappMessageNode* node : m_club.chats())
        m_page->addDataNode(node);
    m_page->scanFinishedSet();
    // At a height of 240 Mia's messages overflow, so the wheel has something to scroll.
    m_page->resize(1000, 240);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_chats->setCurrentIndex(chatRow(ClubBackup::kMia));
    QVERIFY(m_messages->verticalScrollBar()->maximum() > 0);
    QWidget* viewport = m_messages->viewport();
    PaintRecorder recorder(viewport);
    EventWait::letStraysShow(50);
    // Cleared after the wait so that only paints caused by the wheel are recorded.
    recorder.painted.clear();
    const QPoint middle = viewport->rect().center();
    // An angle delta of −120 is one wheel notch toward the end of the list.
    QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    // A moved scroll bar proves the wheel scrolled before the repaint is awaited.
    QVERIFY(m_messages->verticalScrollBar()->value() > 0);
    // Passes only once a paint covering the whole viewport arrives.
    WAIT_FOR(recorder.painted.contains(viewport->rect()));
}

void TestMessageViewer::showClub(int height, const char* chat)
{
    m_page->scanningSet();
    for (QWhatsappMessageNode* node : m_club.chats())
        m_page->addDataNode(node);
    m_page->scanFinishedSet();
    m_page->resize(1000, height);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_chats->setCurrentIndex(chatRow(chat));
    // Lets the message tree lay out the chosen chat before the test reads its geometry.
    QCoreApplication::processEvents();
}

void TestMessageViewer::anotherChatOpensAtItsStart_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("first");
    QTest::newRow("plain") << QString() << "c1";
    // "river" first matches c2 in the club, so that is where the chat must open.
    QTest::newRow("from a search result") << "river" << "c2";
}

// Read to its end, a chat leaves the next one chosen at its start, or under a
// search at its first match; the same chat shown again stays where it was.
void TestMessageViewer::anotherChatOpensAtItsStart()
{
    QFETCH(QString, search);
    QFETCH(QString, first);
    // At a height of 200 Mia's messages fill more than the view.
    showClub(200, ClubBackup::kMia);
    // The search is set before Mia is chosen again, so she is read under the same filter the club
    // then opens with.
    m_page->findChild<QCategoryToolWgt*>()->searchEdit()->setText(search);
    m_chats->setCurrentIndex(chatRow(ClubBackup::kMia));
    QCoreApplication::processEvents();
    QScrollBar* bar = m_messages->verticalScrollBar();
    QVERIFY2(bar->maximum() > 0, "Mia's messages fill more than the view");
    bar->setValue(bar->maximum());

    m_chats->setCurrentIndex(chatRow(ClubBackup::kClub));
    QCoreApplication::processEvents();
    const auto* shown = static_cast<QWhatsappMessageNode*>(
        static_cast<IBaseChunk*>(m_chats->currentIndex().data(Qt::UserRole + 3).value<void*>()));
    QCOMPARE(shown->getMessageName(), std::string(ClubBackup::kClub));
    // The club opens scrolled to its top, not at Mia's position.
    QCOMPARE(bar->value(), 0);
    // The row after the first day's.
    const QModelIndex firstMessage = m_messages->model()->index(1, 0);
    QCOMPARE(ClubBackup::idOf(dynamic_cast<const QMessageNode*>(QTKViewRowData::node(firstMessage))), first);
    QVERIFY(m_messages->viewport()->rect().intersects(m_messages->visualRect(firstMessage)));

    // The same chat given again, as each chat of a running scan does, keeps its place.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    // Read back after setValue, since the bar may clamp the value.
    const int read = bar->value();
    // A null node is given while the club is shown; after the events run the scroll position must
    // be unchanged.
    m_page->addDataNode(nullptr);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), read);
}

void TestMessageViewer::theCalendarReopensOverTheWholeChat()
{
    showClub(700, ClubBackup::kClub);
    auto* dates = m_page->findChild<QMessageToolWgt*>();
    QRangeCalendar* calendar = dates->calendar()->calendar();
    dates->onBtnRange();
    calendar->onClickedDate(QDate(2024, 1, 14));
    calendar->onClickedDate(QDate(2024, 1, 20));
    dates->calendar()->onBtnOk();
    // The button shows the chosen range as yyyy/MM/dd-yyyy/MM/dd.
    QCOMPARE(dates->rangeButton()->text(), QStringLiteral("2024/01/14-2024/01/20"));
    // What the window's deactivation does once the calendar is closed.
    dates->resetCalendarDlg();

    // Opened again: the chosen days stand inside the chat's whole span, every day of which can be chosen.
    dates->onBtnRange();
    QVERIFY(dates->calendar()->isVisible());
    QDate from;
    QDate to;
    dates->calendar()->getSelectedRangeDate(from, to);
    QCOMPARE(from, QDate(2024, 1, 14));
    QCOMPARE(to, QDate(2024, 1, 20));
    QCOMPARE(dates->calendar()->monthTitle(), QStringLiteral("Jan 2024"));
    // Every day from 5 January to 2 February 2024 must be selectable.
    for (QDate day(2024, 1, 5); day <= QDate(2024, 2, 2); day = day.addDays(1))
        QVERIFY2(calendar->getDateType(day) != QRangeCalendar::OutsideSpan, qPrintable(day.toString()));
    // Widened without Reset: a day after the range extends it.
    calendar->onClickedDate(QDate(2024, 1, 28));
    dates->calendar()->onBtnOk();
    // The start stays at 14 January and only the end moves.
    QCOMPARE(dates->rangeButton()->text(), QStringLiteral("2024/01/14-2024/01/28"));
    int emptyDays = 0;
    // Between 14 and 28 January the club holds c4, c5 and c6.
    QCOMPARE(shownIds(emptyDays), (QStringList{"c4", "c5", "c6"}));
}

void TestMessageViewer::resetThenOkLeavesNoDateFilter()
{
    showClub(700, ClubBackup::kClub);
    auto* dates = m_page->findChild<QMessageToolWgt*>();
    dates->onBtnRange();
    dates->calendar()->calendar()->onClickedDate(QDate(2024, 1, 14));
    dates->calendar()->calendar()->onClickedDate(QDate(2024, 1, 20));
    dates->calendar()->onBtnOk();
    QVERIFY(dates->isFilterByDate());

    dates->onBtnRange();
    QTKBaseButton* reset = nullptr;
    // The button is found by its English text; if several matched, the last would be kept.
    for (QTKBaseButton* button : dates->calendar()->findChildren<QTKBaseButton*>()) {
        if (button->text() == QStringLiteral("Reset"))
            reset = button;
    }
    QVERIFY(reset);
    QTest::mouseClick(reset, Qt::LeftButton);
    dates->calendar()->onBtnOk();
    // After Reset and Ok the button shows its plain label and the date filter is off, so all seven
    // club messages return.
    QCOMPARE(dates->rangeButton()->text(), QStringLiteral("Date"));
    QVERIFY(!dates->isFilterByDate());
    int emptyDays = 0;
    QCOMPARE(shownIds(emptyDays), (QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7"}));
}

void TestMessageViewer::tickingTwoHundredThousandMessagesMeasuresNoRowAgain()
{
    // Declared before the guard, so it is destroyed after the guard has reset the page.
    LargeBackup backup;
    // The page goes before the chats it borrows, also when a check fails.
    const auto release = qScopeGuard([this] { m_page.reset(); });
    auto* page = static_cast<QBaseMessageWgt*>(m_page.get());
    auto* bar = m_page->findChild<QMessageToolWgt*>();
    page->scanningSet();
    for (QWhatsappMessageNode* chat : backup.chats)
        page->addDataNode(chat);
    page->scanFinishedSet();
    const int files = page->getFileCount();
    // 201,800 files: every chat message and every starred message.
    QCOMPARE(files, LargeBackup::kChats * LargeBackup::kMessages + LargeBackup::kStarred);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // Wraps the view's own delegate after the page is shown, so every measure from now on is
    // counted.
    MeasureCounter counter(m_messages->itemDelegate());
    m_messages->setItemDelegate(&counter);
    QCoreApplication::processEvents();

    struct Step
    {
        const char* name;
        std::function<void()> act;
        int expected;
    };
    // The starred entry, shown first: its rows are wrappers without height,
    // each over one message. Then a chat whose days take no height either.
    for (QWhatsappMessageNode* shown : {backup.starred, backup.chats.back()}) {
        // The starred entry stands first.
        m_chats->setCurrentIndex(shown == backup.starred ? m_chats->model()->index(0, 0)
                                                         : chatRow(shown->getMessageName()));
        // 1,800 wrappers and 1,800 messages give 3,600 rows for the starred entry; 500 days and
        // 1,000 messages give 1,500 for "chat 199".
        const int rows = shown->getChildrenCount() + shown->getFileCount();
        QCOMPARE(m_messages->model()->rowCount(), rows);
        QCoreApplication::processEvents();
        const int mine = shown->getFileCount();
        const QModelIndex chatIndex = m_chats->currentIndex();
        // Each step pairs an action with the checked file count it must leave: every file for the
        // category tick, only the shown entry's files for the chat and the select-all box.
        const std::vector<Step> steps{
            {"category ticked", [&] { m_page->setCheckAllNode(true); }, files},
            {"category unticked", [&] { m_page->setCheckAllNode(false); }, 0},
            {"chat ticked", [&] { page->clickTableViewItemCheck(chatIndex, TK_UI::Checked); }, mine},
            {"chat unticked", [&] { page->clickTableViewItemCheck(chatIndex, TK_UI::Unchecked); }, 0},
            {"select all ticked", [&] { bar->dateCheckBox()->click(); }, mine},
            {"select all unticked", [&] { bar->dateCheckBox()->click(); }, 0},
        };
        for (const Step& step : steps) {
            counter.measured = 0;
            // Made before the action so that a signal sent at once is not missed.
            QSignalSpy walked(page, &QBaseDisplayWgt::emitItemCheckState);
            step.act();
            // A category tick may run on from the event loop; the step then waits up to five
            // minutes for its state signal.
            if (page->checkAllUnderWay())
                QVERIFY2(walked.wait(kTickWaitMs), "the category's tick over every node");
            QCoreApplication::processEvents();
            const QByteArray what = QByteArray(step.name) + " over " + QByteArray::number(rows) + " rows: "
                + QByteArray::number(counter.measured) + " measured";
            QCOMPARE(page->getFileCheckedCount(), step.expected);
            QCOMPARE(shown->getCheckCount(), step.expected == 0 ? 0 : mine);
            // The select-all box follows whatever ticked or unticked the chat.
            QCOMPARE(bar->getDateCheckState(), step.expected == 0 ? Qt::Unchecked : Qt::Checked);
            // What is painted is measured; never the whole chat again for each row.
            QVERIFY2(counter.measured <= rows, what.constData());
        }
    }
}

void TestMessageViewer::numberNameNamesTheSender_data()
{
    QTest::addColumn<bool>("broadcast");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("app");
    QTest::newRow("ordinary chat") << false << "4917011111111" << "4917011111111" << "4917011111111";
    // A broadcast chat makes the page name the sender with the number in brackets, while the base
    // version still gives only the number.
    QTest::newRow("broadcast chat") << true << "4917011111111" << "4917011111111" << "Carl(4917011111111)";
    // Without a number the page says "Unknown" where the base version gives an empty string.
    QTest::newRow("no number") << false << "" << "" << "Unknown";
}

void TestMessageViewer::numberNameNamesTheSender()
{
    QFETCH(bool, broadcast);
    QFETCH(QString, number);
    QFETCH(QString, base);
    QFETCH(QString, app);
    // All three nodes live on the stack, so the page is dropped and the children lists are emptied
    // before they go out of scope.
    QWhatsappMessageNode chat("chat");
    chat.setIsBroadcast(broadcast);
    chat.setFilterCategory(1);
    QWhatsappMessageNode day("day");
    QWhatsappMessageNode message("message");
    message.setIsFile(true);
    message.setMessageName("Carl");
    message.setNumber(number.toStdString());
    day.addChildren(&message);
    chat.addChildren(&day);
    // The scan is never finished; the names are asked while it is still running.
    m_page->scanningSet();
    m_page->addDataNode(&chat);
    auto* page = static_cast<QBaseMessageWgt*>(m_page.get());
    QCOMPARE(page->getNumberName(&message), app);
    // The qualified call skips the page's override and runs the base version.
    QCOMPARE(page->QBaseMessageWgt::getNumberName(&message), base);
    QCOMPARE(page->getNumberName(nullptr), QString());
    m_page.reset();
    chat.removeAllchildren();
    day.removeAllchildren();
}

void TestMessageViewer::groupHeaderNamesYouInTheInterfaceLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("you");
    QTest::newRow("English") << int(TK_PRO::LANG_ENGLISH) << "You";
    QTest::newRow("German") << int(TK_PRO::LANG_GERMAN) << "Du";
    QTest::newRow("French") << int(TK_PRO::LANG_FRENCH) << "Vous";
}

// A group's header lists its members, the user among them, in the language of the page.
void TestMessageViewer::groupHeaderNamesYouInTheInterfaceLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, you);
    // The language object lives only for this test.
    QTestInterfaceLanguage interfaceLanguage;
    QVERIFY(interfaceLanguage.isLoaded());
    interfaceLanguage.use(TK_PRO::LanguageType(language));
    feed(*m_page);
    m_chats->setCurrentIndex(chatRow(ViewerBackup::kFamily));
    QStringList names;
    for (const QLabel* label : m_page->findChild<QMessageToolWgt*>()->findChildren<QLabel*>()) {
        // The header label is the one ending in the member count, "(2)" for Family.
        if (label->text().endsWith(QLatin1String("(2)")))
            names << label->text();
    }
    QCOMPARE(names.size(), 1);
    // chopped(3) removes "(2)", the names are split on bare commas and sorted, so their order does
    // not matter.
    QStringList members = names.first().chopped(3).split(QLatin1Char(','));
    members.sort();
    QStringList expected{QStringLiteral("Carl"), you};
    expected.sort();
    QCOMPARE(members, expected);
}

// QTEST_MAIN creates the application and runs every private slot in declaration order.
QTEST_MAIN(TestMessageViewer)
#include "tst_messageviewer.moc"
