// The message view's rows over a scanned chat: search words as alternatives,
// inclusive date bounds, day rows only over a shown message, the category mask
// and a search of spaces only; a chat longer than a slice of the filter's walk
// shown once the walk ends, a walk overtaken by the next change never shown.
// The rows are one level, each day followed by its shown messages: each maps to
// its source row and back, and a day's tick reaches its own shown messages only.

#include "QBaseTreeViewModel.h"
#include "QFileUtil.h"
#include "QMessageSearchText.h"
#include "QMessageTreeFilterModel.h"
#include "QWhatsappMessageNode.h"
#include "TKCheckState.h"
#include "ViewerBackup.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// A chat of days of messages, every message in category 1 and its text from
// its day and place.
QWhatsappMessageNode* chatOfDays(int days, int perDay, const std::function<std::string(int day, int message)>& text)
{
    // The chat, its days and its messages are all created with new, and the caller owns the tree
    // and frees it with QFileUtil::releaseAllItem. Day nodes are named by their index and messages
    // have empty names. Every node is in filter category 1, so any mask with bit 0 set keeps it.
    auto* chat = new QWhatsappMessageNode("Chat");
    chat->setFilterCategory(1);
    for (int d = 0; d < days; ++d) {
        auto* day = new QWhatsappMessageNode(std::to_string(d));
        day->setFilterCategory(1);
        chat->addChildren(day);
        for (int m = 0; m < perDay; ++m) {
            auto* message = new QWhatsappMessageNode(std::string());
            message->setIsFile(true);
            message->setFilterCategory(1);
            message->setMessage(text(d, m));
            day->addChildren(message);
        }
    }
    return chat;
}

// Which of the chat's messages are checked, "1" or "0" a message, a space between days.
QString checks(const QTreeNode& chat)
{
    // With three days of four messages in which the second and fourth of each are checked, the
    // result is "0101 0101 0101".
    QStringList days;
    for (const QTreeNode* day : chat.getChildrenList()) {
        QString messages;
        for (const QTreeNode* message : day->getChildrenList())
            messages += message->GetCheck() == TK_UI::Checked ? '1' : '0';
        days << messages;
    }
    return days.join(' ');
}

// Three days of four messages, the second and fourth of each saying "odd" and
// the others "even", shown through a model until it goes.
struct OddAndEvenChat
{
    // Message m of day d says "d odd" when m is 1 or 3 and "d even" otherwise, so a search for
    // "odd" keeps two messages per day. The destructor detaches the chat from the model before
    // releasing it, so the model never holds freed nodes.
    explicit OddAndEvenChat(QBaseTreeViewModel& model)
        : model(model)
        , chat(chatOfDays(3, 4, [](int d, int m) { return std::to_string(d) + (m % 2 ? " odd" : " even"); }))
    {
        model.setDatas(chat);
    }
    ~OddAndEvenChat()
    {
        model.setDatas(nullptr);
        QFileUtil::releaseAllItem(chat);
    }

    QBaseTreeViewModel& model;
    QWhatsappMessageNode* const chat;
};

} // namespace

class TestMessageTreeFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void search_data();
    void search();
    void searchWordsCompareAsQtDoes_data();
    void searchWordsCompareAsQtDoes();
    void dateBoundsAreInclusive_data();
    void dateBoundsAreInclusive();
    void dayRowsShowOnlyOverAShownMessage();
    void categoryMask_data();
    void categoryMask();
    void starredEntryRows();
    void aLongChatShowsTheRowsOfTheLastChangeOnly();
    void rowsMapToTheirSourceAndBack();
    void tickingADayReachesItsOwnShownMessagesOnly_data();
    void tickingADayReachesItsOwnShownMessagesOnly();

private:
    // The times of the visible messages, day by day.
    QStringList visibleTimes() const;
    QStringList visibleDays() const;
    void show(QWhatsappMessageNode* chat);

    QTemporaryDir m_work;
    ViewerBackup m_backup;
    QBaseTreeViewModel m_model;
    QMessageTreeFilterModel m_filter;
};

void TestMessageTreeFilter::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    QVERIFY2(m_backup.load(m_work.filePath("backup"), error), qPrintable(error));
    // The model gets a single column and the filter is placed over it once; every test then
    // changes only the data and the filter settings.
    m_model.setHeaderList({"1"});
    m_filter.setSourceModel(&m_model);
}

// Every test starts with no date filter, all category bits, no search and Anna's chat shown, so no
// earlier test's settings leak into it.
void TestMessageTreeFilter::init()
{
    m_filter.setIsFilterDate(false);
    m_filter.setFilterCatagory(~quint64(0));
    m_filter.setFilterRegExp(QRegExp());
    show(m_backup.chat(ViewerBackup::kAnna));
}

void TestMessageTreeFilter::show(QWhatsappMessageNode* chat)
{
    QVERIFY(chat);
    m_model.setDatas(chat);
}

// Walks the filter's flat rows, skips the day rows and reads each message's time through its node.
QStringList TestMessageTreeFilter::visibleTimes() const
{
    QStringList times;
    for (int row = 0; row < m_filter.rowCount(); ++row) {
        const QModelIndex index = m_filter.index(row, 0);
        if (!m_filter.isDayRow(index))
            times << QString::fromStdString(dynamic_cast<QMessageNode*>(QBaseTreeViewModel::dataForIndex(index))->getMSGTime());
    }
    return times;
}

// Reads the date of each day row that the filter keeps, in row order.
QStringList TestMessageTreeFilter::visibleDays() const
{
    QStringList days;
    for (int day = 0; day < m_filter.dayCount(); ++day) {
        const auto* node = dynamic_cast<QMessageNode*>(QBaseTreeViewModel::dataForIndex(m_filter.dayIndex(day)));
        days << QString::fromStdString(node->getMSGDate());
    }
    return days;
}

void TestMessageTreeFilter::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("times");
    // These are the times of all twelve messages in Anna's chat, in row order.
    const QStringList all = {"09:07", "09:08", "09:10", "09:11", "09:12", "09:13", "09:15",
                             "09:16", "09:17", "09:18", "09:20", "09:21"};
    QTest::newRow("no search") << QString() << all;
    QTest::newRow("spaces only are no search") << QString("   ") << all;
    QTest::newRow("message text, any case") << QString("ANNA!") << QStringList{"09:08"};
    QTest::newRow("time text") << QString("09:1") << QStringList{"09:10", "09:11", "09:12", "09:13", "09:15",
                                                                  "09:16", "09:17", "09:18"};
    // Search words are alternatives: the year matches every message, so all of them show even
    // though "zebra" matches none.
    QTest::newRow("a year and another word: the year is enough") << QString("2024 zebra") << all;
    // The double space still splits the text into two words; "sunset" finds 09:10 and "example"
    // finds 09:17.
    QTest::newRow("two words, each finds its own") << QString("sunset  example") << QStringList{"09:10", "09:17"};
    QTest::newRow("right-to-left text") << QString::fromUtf8(ViewerBackup::kRightToLeft) << QStringList{"09:18"};
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80") << QStringList{"09:07"};
    // As a fixed string the dot is a literal dot, so "h.llo" matches nothing.
    QTest::newRow("a fixed string, not an expression") << QString("h.llo") << QStringList();
}

void TestMessageTreeFilter::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, times);
    m_filter.setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    QCOMPARE(visibleTimes(), times);
}

void TestMessageTreeFilter::searchWordsCompareAsQtDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("found");
    // Each row is checked twice: once with QString::indexOf and once with QMessageSearchText on
    // the UTF-8 text, and both must give the expected result. The Kelvin sign rows need case
    // folding beyond ASCII to match a plain k, and "cafe" must not match "café". The "wawawater"
    // row needs the search to start again after a partial match.
    QTest::newRow("plain text, any case") << QString("Hello World") << QStringList{"wORLD"} << false << true;
    QTest::newRow("plain text, the case told") << QString("Hello World") << QStringList{"wORLD"} << true << false;
    QTest::newRow("one word of several") << QString("abc") << QStringList{"x", "B"} << false << true;
    QTest::newRow("a dot is a dot") << QString("abc") << QStringList{"a.c"} << false << false;
    QTest::newRow("a word longer than the text") << QString("ab") << QStringList{"abc"} << false << false;
    QTest::newRow("letters beyond ASCII, any case") << QString::fromUtf8("Gr\xC3\xBC\xC3\x9F""e")
                                                    << QStringList{QString::fromUtf8("GR\xC3\x9C")} << false << true;
    QTest::newRow("the Kelvin sign sought in plain text")
        << QString("k") << QStringList{QString(QChar(0x212A))} << false << true;
    QTest::newRow("plain k sought in the Kelvin sign") << QString(QChar(0x212A)) << QStringList{"K"} << false << true;
    QTest::newRow("plain text, a word beyond ASCII") << QString("cafe") << QStringList{QString::fromUtf8("caf\xC3\xA9")}
                                                     << false << false;
    QTest::newRow("the word at the very start") << QString("waterfall") << QStringList{"WATER"} << false << true;
    QTest::newRow("the word at the very end") << QString("fresh water") << QStringList{"water"} << true << true;
    QTest::newRow("the word once its start was met") << QString("wawawater") << QStringList{"wawater"} << false
                                                     << true;
    QTest::newRow("the word's last letter only in another case") << QString("wateR") << QStringList{"water"}
                                                                  << true << false;
    QTest::newRow("a long plain text, the word past its eighth byte")
        << QString("the quick brown fox jumps over the lazy dog") << QStringList{"LAZY"} << false << true;
    QTest::newRow("a long text with a letter beyond ASCII at its end")
        << QString::fromUtf8("the quick brown fox jumps over the lazy d\xC3\xB6g") << QStringList{"LAZY"} << false
        << true;
    QTest::newRow("the word's letters all there but not in a row") << QString("w a t e r") << QStringList{"water"}
                                                                   << false << false;
    QTest::newRow("a one-letter word") << QString("xyz") << QStringList{"Z"} << false << true;
}

void TestMessageTreeFilter::searchWordsCompareAsQtDoes()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, found);
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A word counts as found by Qt when indexOf finds it anywhere. The loop stops asking once one
    // word is found.
    bool byQt = false;
    for (const QString& word : words)
        byQt = byQt || text.indexOf(word, 0, sensitivity) >= 0;
    QCOMPARE(byQt, found);
    QCOMPARE(QMessageSearchText::Words(words, sensitivity).inUtf8(text.toStdString()), found);
}

void TestMessageTreeFilter::dateBoundsAreInclusive_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QStringList>("times");
    // These are local times on 2024-03-05, so the bounds land exactly on the messages at 09:10 and
    // 09:12. With both bounds inclusive, all three messages show; moving each bound one
    // millisecond inward leaves only 09:11.
    const qint64 ten = ViewerBackup::localMillis(2024, 3, 5, 9, 10);
    const qint64 twelve = ViewerBackup::localMillis(2024, 3, 5, 9, 12);
    QTest::newRow("both bounds on messages") << ten << twelve << QStringList{"09:10", "09:11", "09:12"};
    QTest::newRow("one millisecond inside") << ten + 1 << twelve - 1 << QStringList{"09:11"};
    // The range 0 to 1 lies at the start of the epoch, before every message.
    QTest::newRow("nothing in range") << qint64(0) << qint64(1) << QStringList();
}

void TestMessageTreeFilter::dateBoundsAreInclusive()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QStringList, times);
    m_filter.setIsFilterDate(true);
    m_filter.setFilterDateRange(from, to);
    QCOMPARE(visibleTimes(), times);
    // The flag alone waits for the next change.
    m_filter.setIsFilterDate(false);
    QCOMPARE(visibleTimes(), times);
    m_filter.setFilterRegExp(m_filter.filterRegExp());
    QCOMPARE(visibleTimes().size(), 12);
}

void TestMessageTreeFilter::dayRowsShowOnlyOverAShownMessage()
{
    // The family chat has two days with messages in both.
    show(m_backup.chat(ViewerBackup::kFamily));
    QCOMPARE(visibleDays(), QStringList({"2024/03/06", "2024/03/07"}));

    // A message that matches keeps its day; the other day goes.
    m_filter.setFilterRegExp(QRegExp("dinner", Qt::CaseInsensitive, QRegExp::FixedString));
    QCOMPARE(visibleDays(), QStringList({"2024/03/06"}));
    QCOMPARE(visibleTimes(), QStringList({"18:30"}));

    // A day whose own date matches keeps its messages, as long as they lie in
    // the date range; with none left the day goes too.
    m_filter.setFilterRegExp(QRegExp("2024/03/07", Qt::CaseInsensitive, QRegExp::FixedString));
    // The search matches the second day's own date, so that day keeps its message at 08:00 even
    // though the message text does not match.
    QCOMPARE(visibleTimes(), QStringList({"08:00"}));
    m_filter.setIsFilterDate(true);
    m_filter.setFilterDateRange(0, 1);
    QCOMPARE(visibleDays(), QStringList());

    // Without a search the date range alone decides, and no day is left empty.
    m_filter.setFilterRegExp(QRegExp());
    QCOMPARE(visibleDays(), QStringList());
    const qint64 evening = ViewerBackup::localMillis(2024, 3, 6, 18, 30);
    // A range of a single millisecond, the moment of the 18:30 message, keeps that message and its
    // day only.
    m_filter.setFilterDateRange(evening, evening);
    QCOMPARE(visibleDays(), QStringList({"2024/03/06"}));
    QCOMPARE(visibleTimes(), QStringList({"18:30"}));
}

void TestMessageTreeFilter::categoryMask_data()
{
    QTest::addColumn<quint64>("mask");
    QTest::addColumn<int>("days");
    QTest::newRow("none") << quint64(0) << 0;
    QTest::newRow("the chat's own bit") << quint64(1) << 1;
    QTest::newRow("another bit only") << quint64(2) << 0;
    QTest::newRow("every bit") << ~quint64(0) << 1;
}

void TestMessageTreeFilter::categoryMask()
{
    QFETCH(quint64, mask);
    QFETCH(int, days);
    // The chat's category is 1, so only masks that include bit 0 keep its single day; a mask of 0
    // or 2 leaves no day.
    QCOMPARE(m_backup.chat(ViewerBackup::kAnna)->getFilterCategory(), 1ULL);
    m_filter.setFilterCatagory(mask);
    QCOMPARE(m_filter.getFilterCatagory(), mask);
    QCOMPARE(m_filter.dayCount(), days);
}

void TestMessageTreeFilter::starredEntryRows()
{
    show(m_backup.starred());
    // The starred entry lists the family message at 18:30 before Anna's at 09:07.
    QCOMPARE(visibleTimes(), QStringList({"18:30", "09:07"}));
    m_filter.setFilterRegExp(QRegExp("DINNER", Qt::CaseInsensitive, QRegExp::FixedString));
    QCOMPARE(visibleTimes(), QStringList({"18:30"}));
}

void TestMessageTreeFilter::aLongChatShowsTheRowsOfTheLastChangeOnly()
{
    // Two days of 10,000 messages: more than a slice of the walk. Every
    // message says "plain", one in ten "lucky" too.
    constexpr int kPerDay = 10000;
    // A walk takes milliseconds; a loaded machine is given minutes.
    constexpr int kWalkMs = 5 * 60 * 1000;
    // Message m says "plain lucky" when m % 10 is 0, so 1,000 of each day's 10,000 messages match
    // "lucky".
    QWhatsappMessageNode* chat
        = chatOfDays(2, kPerDay, [](int, int m) { return m % 10 == 0 ? "plain lucky" : "plain"; });
    QSignalSpy filtered(&m_filter, &QMessageTreeFilterModel::emitFiltered);
    m_model.setDatas(chat);
    // New data starts a walk rather than filtering at once, so until emitFiltered arrives the
    // filter shows no rows and reports that it is not filtered.
    QVERIFY(!m_filter.isFiltered());
    QCOMPARE(m_filter.rowCount(), 0);
    QVERIFY2(filtered.wait(kWalkMs), "the rows of the chat");
    QCOMPARE(m_filter.dayCount(), 2);
    // There are 2 day rows and 20,000 message rows. The second day's row follows the first day and
    // its 10,000 messages, at row 10,001.
    QCOMPARE(m_filter.rowCount(), 2 + 2 * kPerDay);
    QCOMPARE(m_filter.dayIndex(1).row(), 1 + kPerDay);

    // Until the walk ends the rows stay whole; the first search is overtaken.
    filtered.clear();
    // The second search overtakes the first, whose result is never shown, and the rows stay at
    // their old count until the walk ends. Only one emitFiltered follows.
    m_filter.setFilterRegExp(QRegExp("absent", Qt::CaseInsensitive, QRegExp::FixedString));
    m_filter.setFilterRegExp(QRegExp("lucky", Qt::CaseInsensitive, QRegExp::FixedString));
    QCOMPARE(m_filter.rowCount(), 2 + 2 * kPerDay);
    QVERIFY2(filtered.wait(kWalkMs), "the rows of the second search");
    QCOMPARE(filtered.count(), 1);
    QCOMPARE(m_filter.dayCount(), 2);
    // With 1,000 shown messages per day, the second day's row is at 1,001 and there are 2,002 rows
    // in all.
    QCOMPARE(m_filter.dayIndex(1).row(), 1 + kPerDay / 10);
    QCOMPARE(m_filter.rowCount(), 2 + 2 * kPerDay / 10);

    // A chat let go mid-walk takes its walk with it.
    m_filter.setFilterRegExp(QRegExp());
    QVERIFY(!m_filter.isFiltered());
    m_model.setDatas(nullptr);
    QVERIFY(m_filter.isFiltered());
    QCOMPARE(m_filter.rowCount(), 0);
    QFileUtil::releaseAllItem(chat);
}

void TestMessageTreeFilter::rowsMapToTheirSourceAndBack()
{
    // The search keeps the second and fourth message of each day.
    OddAndEvenChat fixture(m_model);
    // With "odd", each day keeps its messages 1 and 3, so each day takes 3 rows: day d at row 3d,
    // followed by its two shown messages.
    m_filter.setFilterRegExp(QRegExp("odd", Qt::CaseInsensitive, QRegExp::FixedString));
    QCOMPARE(m_filter.rowCount(), 3 * 3);
    for (int d = 0; d < 3; ++d) {
        const QModelIndex sourceDay = m_model.index(d, 0);
        const QModelIndex day = m_filter.mapFromSource(sourceDay);
        QCOMPARE(day.row(), 3 * d);
        QVERIFY(m_filter.isDayRow(day));
        QCOMPARE(m_filter.dayIndex(d), day);
        QCOMPARE(m_filter.mapToSource(day), sourceDay);
        for (int m = 0; m < 4; ++m) {
            const QModelIndex source = m_model.index(m, 0, sourceDay);
            const QModelIndex row = m_filter.mapFromSource(source);
            QCOMPARE(row.isValid(), m % 2 == 1);
            if (!row.isValid())
                continue;
            // Message 1 maps to row 3d + 1 and message 3 to row 3d + 2, because m / 2 is 0 and 1.
            QCOMPARE(row.row(), 3 * d + 1 + m / 2);
            QVERIFY(!m_filter.isDayRow(row));
            QCOMPARE(m_filter.mapToSource(row), source);
        }
    }
    // Every row is a top-level row without rows under it.
    for (int row = 0; row < m_filter.rowCount(); ++row) {
        const QModelIndex index = m_filter.index(row, 0);
        QVERIFY(!m_filter.parent(index).isValid());
        QVERIFY(!m_filter.hasChildren(index));
        QVERIFY(m_filter.flags(index).testFlag(Qt::ItemNeverHasChildren));
    }
    // A change of a day's every message reaches its shown ones, a change of the days every day.
    QSignalSpy changed(&m_filter, &QAbstractItemModel::dataChanged);
    // A change of all four messages of day 1 (source rows 0 to 3 under it) reaches only its shown
    // rows, 4 and 5. A change of days 0 to 2 spans from row 0 to the last day's row, 6.
    emit m_model.dataChanged(m_model.index(0, 0, m_model.index(1, 0)), m_model.index(3, 0, m_model.index(1, 0)));
    emit m_model.dataChanged(m_model.index(0, 0), m_model.index(2, 0));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 4);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), 5);
    QCOMPARE(changed.at(1).at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.at(1).at(1).toModelIndex().row(), 6);
}

void TestMessageTreeFilter::tickingADayReachesItsOwnShownMessagesOnly_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("ticked");
    // The ticked string shows each day's four messages in the format of checks(). With "odd", only
    // the shown second and fourth messages of the day are ticked.
    QTest::newRow("the first day, all shown") << QString() << 0 << "1111 0000 0000";
    QTest::newRow("the middle day, all shown") << QString() << 1 << "0000 1111 0000";
    QTest::newRow("the last day, all shown") << QString() << 2 << "0000 0000 1111";
    QTest::newRow("the first day, half shown") << "odd" << 0 << "0101 0000 0000";
    QTest::newRow("the middle day, half shown") << "odd" << 1 << "0000 0101 0000";
    QTest::newRow("the last day, half shown") << "odd" << 2 << "0000 0000 0101";
}

void TestMessageTreeFilter::tickingADayReachesItsOwnShownMessagesOnly()
{
    QFETCH(QString, search);
    QFETCH(int, day);
    QFETCH(QString, ticked);
    OddAndEvenChat fixture(m_model);
    const QTreeNode& chat = *fixture.chat;
    m_filter.setFilterRegExp(QRegExp(search, Qt::CaseInsensitive, QRegExp::FixedString));
    // Reads the check state stored on the node behind a filter row.
    const auto stateOf = [](const QModelIndex& index) { return QBaseTreeViewModel::dataForIndex(index)->GetCheck(); };
    // A day shows all 4 of its messages without a search, and 2 of them with "odd".
    const int shown = search.isEmpty() ? 4 : 2;
    QSignalSpy changed(&m_filter, &QAbstractItemModel::dataChanged);

    const QModelIndex dayRow = m_filter.dayIndex(day);
    // Ticking a day row checks only that day's shown messages and the day itself. One dataChanged
    // runs from the day row to its last shown message, at the day row plus the number shown.
    m_filter.itemCheckStateChanged(dayRow, TK_UI::Checked);
    QCOMPARE(checks(chat), ticked);
    QCOMPARE(stateOf(dayRow), int(TK_UI::Checked));
    // One change over the day's row and its messages.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), dayRow);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), dayRow.row() + shown);
    for (int other = 0; other < 3; ++other) {
        if (other != day)
            QCOMPARE(stateOf(m_filter.dayIndex(other)), int(TK_UI::Unchecked));
    }

    // A message's tick sets its own day's row, not the next day's.
    changed.clear();
    // Unticking the day's last shown message leaves the day partly checked and the next day
    // untouched. For the last day dayIndex(day + 1) is invalid, so that check is skipped.
    const QModelIndex last = m_filter.index(dayRow.row() + shown, 0);
    m_filter.itemCheckStateChanged(last, TK_UI::Unchecked);
    QCOMPARE(stateOf(dayRow), int(TK_UI::PartlyChecked));
    const QModelIndex next = m_filter.dayIndex(day + 1);
    if (next.isValid())
        QCOMPARE(stateOf(next), int(TK_UI::Unchecked));
    // Two changes follow: first the message row, then its day's row.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), last);
    QCOMPARE(changed.at(1).at(0).toModelIndex(), dayRow);

    // Ticking all reaches every shown message, in one change.
    changed.clear();
    // Hidden messages stay unchecked, and the single change ends at the filter's last row.
    m_filter.setAllItemCheck(TK_UI::Checked);
    QCOMPARE(checks(chat), search.isEmpty() ? "1111 1111 1111" : "0101 0101 0101");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), m_filter.rowCount() - 1);
}

QTEST_MAIN(TestMessageTreeFilter)
#include "tst_messagetreefilter.moc"
