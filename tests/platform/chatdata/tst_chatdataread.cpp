// A released chat's messages read again through devdata_chat_read_messages,
// for every app: whole and in stretches as the first read gave them, from
// the file the parse held, never by a name.

#include "AppChatFixture.h"
#include "BackupDamage.h"
#include "ChatDataSnapshot.h"
#include "ravel_chat_data.h"

#include <sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

Q_DECLARE_METATYPE(devdata_data_category_t)

namespace {

const devdata_data_category_t kAllApps = DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS
    | DEVDATA_CATEGORY_KIK | DEVDATA_CATEGORY_VIBER | DEVDATA_CATEGORY_LINE;

// Copies of the one-to-one chat's first text: every third without a date,
// every third on the date of the text it copies, every third without words
// (no message), so that a chat has more rows than a read asks its stop about;
// one in 250 with words longer than a block of a chat's texts; a few, dated
// and with words, filed under a chat the database lacks.
constexpr int kCopies = 1100;
constexpr int kLongTextEvery = 250;
constexpr int kLongTextBytes = 300000;

// The app whose message table a database has: the table, its words, its
// dates and what else a copy of a row changes.
struct MessageTable
{
    const char* table;
    const char* words;
    const char* dates;  // "ZTIMESTAMP = NULL"
    const char* more;   // more of the copies' SET, or ""
    // Files a few copies, dated and with words, under a missing chat.
    const char* chatless;
};

const MessageTable kTables[] = {
    {"ZWAMESSAGE", "ZTEXT", "ZMESSAGEDATE = NULL", "",
     "UPDATE ZWAMESSAGE SET ZCHATSESSION = 999999 WHERE Z_PK > (SELECT key FROM first) AND Z_PK % 150 = 1"},
    // LINE's id is its ZID, or its row key without one.
    {"ZMESSAGE", "ZTEXT", "ZTIMESTAMP = NULL", ", ZID = CASE WHEN Z_PK % 2 = 0 THEN NULL ELSE 'copy-' || Z_PK END",
     "UPDATE ZMESSAGE SET ZCHAT = 999999 WHERE Z_PK > (SELECT key FROM first) AND Z_PK % 150 = 1"},
    {"ZVIBERMESSAGE", "ZTEXT", "ZDATE = NULL", "",
     "UPDATE ZVIBERMESSAGE SET ZCONVERSATION = 999999 WHERE Z_PK > (SELECT key FROM first) AND Z_PK % 150 = 1"},
    {"ZKIKMESSAGE", "ZBODY", "ZTIMESTAMP = NULL, ZRECEIVEDTIMESTAMP = NULL", "",
     "UPDATE Z_3MESSAGES SET Z_3CHAT = 999999 WHERE Z_5MESSAGES > (SELECT key FROM first) AND Z_5MESSAGES % 150 = 1"},
};

bool execute(sqlite3* database, const std::string& sql)
{
    return sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool hasTable(sqlite3* database, const char* table)
{
    return execute(database, std::string("SELECT 1 FROM ") + table + " LIMIT 1");
}

// Whether the database at path held messages to copy.
bool crowd(const std::string& path)
{
    sqlite3* database = nullptr;
    if (sqlite3_open(path.c_str(), &database) != SQLITE_OK) {
        sqlite3_close(database);
        return false;
    }
    bool crowded = false;
    for (const MessageTable& t : kTables) {
        if (!hasTable(database, t.table))
            continue;
        crowded = true;
        const std::string table = t.table;
        const std::string source = "(SELECT MIN(Z_PK) FROM " + table + " WHERE " + t.words + " = '"
            + AppChatFixture::kHtmlText + "')";
        const std::string last = "(SELECT MAX(Z_PK) FROM " + table + ")";
        execute(database, "CREATE TEMP TABLE copied AS SELECT * FROM " + table + " WHERE Z_PK = " + source
                              + "; UPDATE copied SET Z_PK = NULL; CREATE TEMP TABLE first AS SELECT " + last
                              + " AS key;");
        execute(database, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                              + std::to_string(kCopies) + ") INSERT INTO " + table
                              + " SELECT copied.* FROM copied, n;");
        // Kik files a message under its chats in a table of pairs.
        if (table == "ZKIKMESSAGE")
            execute(database, "INSERT INTO Z_3MESSAGES (Z_3CHAT, Z_5MESSAGES) SELECT j.Z_3CHAT, m.Z_PK FROM"
                              " ZKIKMESSAGE m, Z_3MESSAGES j WHERE m.Z_PK > (SELECT key FROM first) AND j.Z_5MESSAGES = "
                                  + source + ";");
        execute(database, "UPDATE " + table + " SET " + t.words + " = CASE WHEN Z_PK % 3 = 2 THEN ''"
                              + " WHEN Z_PK % " + std::to_string(kLongTextEvery) + " = 0 THEN 'copy ' || Z_PK || "
                              + "replace(hex(zeroblob(" + std::to_string(kLongTextBytes / 2) + ")), '0', 'w')"
                              + " ELSE 'copy ' || Z_PK END" + t.more + " WHERE Z_PK > (SELECT key FROM first);"
                              + " UPDATE " + table + " SET " + t.dates
                              + " WHERE Z_PK > (SELECT key FROM first) AND Z_PK % 3 = 0;");
        execute(database, t.chatless);
    }
    sqlite3_close(database);
    return crowded;
}

const std::pair<const char*, devdata_data_category_t> kApps[] = {
    {"WhatsApp", DEVDATA_CATEGORY_WHATSAPP}, {"WhatsApp Business", DEVDATA_CATEGORY_WHATSAPP_BUSINESS},
    {"LINE", DEVDATA_CATEGORY_LINE},         {"Viber", DEVDATA_CATEGORY_VIBER},
    {"Kik", DEVDATA_CATEGORY_KIK}};

void addAppRows()
{
    QTest::addColumn<devdata_data_category_t>("app");
    for (const auto& app : kApps)
        QTest::newRow(app.first) << app.second;
}

// A parse whose results are held until the end of the test, each with what
// its first read gave.
class HeldParse
{
public:
    explicit HeldParse(const std::string& folder, devdata_data_category_t apps,
                       devdata_chat_read_callback_t chatRead = nullptr, void* context = nullptr)
    {
        devdata_parser_t* parser = devdata_parser_new(1);
        devdata_parser_set_chat_read_callback(parser, chatRead, context);
        started = devdata_parser_start_parse_data(parser, folder.c_str(), apps, 0, &HeldParse::keep, this);
        devdata_parser_release(parser);
    }
    ~HeldParse()
    {
        for (const parse_result& result : results)
            devdata_parser_release_parse_result(result);
    }
    HeldParse(const HeldParse&) = delete;
    HeldParse& operator=(const HeldParse&) = delete;

    // The chat of the app's partner, and what the first read gave of it.
    Chat* partnerChat(devdata_data_category_t app, SnapshotChat* first = nullptr) const
    {
        const std::string name = AppChatFixture::peopleOf(app).partner.name;
        for (std::size_t r = 0; r < results.size(); ++r) {
            if (results[r].category != app)
                continue;
            for (std::size_t c = 0; c < firstReads[r].chats.size(); ++c) {
                Chat* chat = nullptr;
                if (firstReads[r].chats[c].name == name
                    && devdata_chat_data_get_chat_index_at(results[r].data, static_cast<uint32_t>(c), &chat)) {
                    if (first)
                        *first = firstReads[r].chats[c];
                    return chat;
                }
            }
        }
        return nullptr;
    }

    bool started = false;
    std::vector<parse_result> results;
    std::vector<SnapshotResult> firstReads;

private:
    static void keep(parse_result result, void* context)
    {
        auto* self = static_cast<HeldParse*>(context);
        if (result.category == 0)
            return;
        self->results.push_back(result);
        self->firstReads.push_back(ChatDataSnapshot::take(result.data, result.category));
    }
};

// The app's one-to-one chat of a parse held for the test, and its first read.
struct PartnerChat
{
    PartnerChat(const std::string& folder, devdata_data_category_t app)
        : parse(folder, app)
        , chat(parse.partnerChat(app, &first))
    {
    }

    HeldParse parse;
    SnapshotChat first;
    Chat* chat;
};

uint32_t messageCount(const Chat* chat)
{
    uint32_t count = 0;
    return devdata_chat_get_message_count(chat, &count) ? count : 0;
}

// A stop that says yes from its first question on, counting them.
bool stopAtOnce(void* context)
{
    ++*static_cast<int*>(context);
    return true;
}

bool neverStop(void* context)
{
    ++*static_cast<int*>(context);
    return false;
}

// The chat read callback's chats, kept lent until given back (before their
// results are released, which waits for them).
struct LentChats
{
    void giveBack()
    {
        for (Chat* chat : chats)
            devdata_chat_release_messages(chat);
        chats.clear();
    }
    static void keep(devdata_data_category_t, Chat* chat, void* context)
    {
        static_cast<LentChats*>(context)->chats.push_back(chat);
    }
    std::vector<Chat*> chats;
};

// What a pass through the message table gave, by chat.
struct Passed
{
    std::map<const Chat*, std::vector<SnapshotMessage>> messages;
    // Visits come one at a time, the stop is asked from any thread.
    std::atomic<std::size_t> visits{0};
    // A chat passed by once it gave this many, the pass ended or stopped
    // after this many messages in all; 0: never.
    std::size_t pastAfter = 0;
    std::size_t endAfter = 0;
    std::size_t stopAfter = 0;

    static int visit(Chat* chat, const Chat* holding, uint32_t index, void* context)
    {
        auto* passed = static_cast<Passed*>(context);
        const std::size_t visits = ++passed->visits;
        ChatMessage* message = nullptr;
        std::vector<SnapshotMessage>& mine = passed->messages[chat];
        if (devdata_chat_get_message_index_at(holding, index, &message))
            mine.push_back(ChatDataSnapshot::takeMessage(message));
        if (passed->endAfter > 0 && visits >= passed->endAfter)
            return DEVDATA_VISIT_END;
        return passed->pastAfter > 0 && mine.size() >= passed->pastAfter ? DEVDATA_VISIT_PAST_CHAT : DEVDATA_VISIT_ON;
    }
    static bool stopped(void* context)
    {
        const auto* passed = static_cast<Passed*>(context);
        return passed->stopAfter > 0 && passed->visits >= passed->stopAfter;
    }
};

// The messages a pass made only in part, and a sift that wants made whole
// those whose row key is odd; asked from several threads at once.
struct Sifted
{
    std::mutex lock;
    std::map<const Chat*, std::vector<SnapshotMessage>> sketches;
    // The messages visited whole.
    Passed wanted;

    static bool sift(Chat* chat, const Chat* holding, uint32_t index, void* context)
    {
        auto* sifted = static_cast<Sifted*>(context);
        ChatMessage* message = nullptr;
        if (!devdata_chat_get_message_index_at(holding, index, &message))
            return false;
        SnapshotMessage sketch = ChatDataSnapshot::takeMessage(message);
        const bool odd = !sketch.id.empty() && (sketch.id.back() - '0') % 2 == 1;
        const std::lock_guard<std::mutex> locked(sifted->lock);
        sifted->sketches[chat].push_back(std::move(sketch));
        return odd;
    }
    static int visit(Chat* chat, const Chat* holding, uint32_t index, void* context)
    {
        return Passed::visit(chat, holding, index, &static_cast<Sifted*>(context)->wanted);
    }
};

// Messages in an order of their own, to compare those read in any order.
std::vector<SnapshotMessage> sorted(std::vector<SnapshotMessage> messages)
{
    std::sort(messages.begin(), messages.end(), [](const SnapshotMessage& a, const SnapshotMessage& b) {
        return std::tie(a.id, a.text, a.realDate) < std::tie(b.id, b.text, b.realDate);
    });
    return messages;
}

// The chats of a held parse's one result.
std::vector<Chat*> chatsOf(const HeldParse& parse)
{
    std::vector<Chat*> chats(parse.firstReads.at(0).chats.size(), nullptr);
    for (std::size_t c = 0; c < chats.size(); ++c)
        devdata_chat_data_get_chat_index_at(parse.results[0].data, static_cast<uint32_t>(c), &chats[c]);
    return chats;
}

} // namespace

class TestChatDataRead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsEveryChatAgainAsItsFirstRead_data() { addAppRows(); }
    void readsEveryChatAgainAsItsFirstRead();
    void readsInStretches_data();
    void readsInStretches();
    void readsTheChatlessChatAgain_data() { addAppRows(); }
    void readsTheChatlessChatAgain();
    void stretchesHeldKeepTheirTexts_data() { addAppRows(); }
    void stretchesHeldKeepTheirTexts();
    void stopEndsTheReadWithNothing_data() { addAppRows(); }
    void stopEndsTheReadWithNothing();
    void readsTheHeldFileWhateverIsAtItsName_data();
    void readsTheHeldFileWhateverIsAtItsName();
    void readsAnIdAsAKeyOnly_data();
    void readsAnIdAsAKeyOnly();
    void refusesALentChat_data() { addAppRows(); }
    void refusesALentChat();
    void readsChatsAtOnceOnReadersOfTheirOwn_data();
    void readsChatsAtOnceOnReadersOfTheirOwn();
    void readsOneChatTwiceAtOnceInTurn_data() { addAppRows(); }
    void readsOneChatTwiceAtOnceInTurn();
    void aReadWaitingForAnotherEndsAtItsStop();
    void recordsMakeEachMessageAgain_data() { addAppRows(); }
    void recordsMakeEachMessageAgain();
    void aRecordCutOrLongerIsRefused_data();
    void aRecordCutOrLongerIsRefused();
    void readsChatsThroughAsTheirReadsAgain_data() { addAppRows(); }
    void readsChatsThroughAsTheirReadsAgain();
    void aPassThroughEndsAtItsStopAtOnce();
    void aSiftedPassMakesWholeOnlyTheMessagesWanted();
    void aSiftedPassLogsAPathDroppedOnceAMessage();

private:
    QTemporaryDir m_work;
    std::string m_backup;
};

void TestChatDataRead::initTestCase()
{
    QVERIFY(m_work.isValid());
    devdata_set_log_callback([](const char* text, void*) { qInfo("%s", text); }, nullptr);
    m_backup = m_work.filePath("backup").toStdString();
    std::string error;
    QVERIFY2(AppChatFixture::write(m_backup, kAllApps, nullptr, error, &crowd), error.c_str());
}

void TestChatDataRead::readsEveryChatAgainAsItsFirstRead()
{
    QFETCH(devdata_data_category_t, app);
    HeldParse parse(m_backup, app);
    QVERIFY(parse.started);
    QCOMPARE(parse.results.size(), size_t(1));
    ChatData* data = parse.results[0].data;
    const SnapshotResult& first = parse.firstReads[0];
    QVERIFY(first.chats.size() >= 2);
    for (std::size_t c = 0; c < first.chats.size(); ++c) {
        Chat* chat = nullptr;
        QVERIFY(devdata_chat_data_get_chat_index_at(data, static_cast<uint32_t>(c), &chat));
        devdata_chat_release_messages(chat);
        QCOMPARE(messageCount(chat), 0u);
        QVERIFY(devdata_chat_read_messages(chat, 0, nullptr, 0, nullptr, nullptr));
        QVERIFY(ChatDataSnapshot::takeChat(chat) == first.chats[c]);
        // Read again over what it holds: the same, not twice as much.
        QVERIFY(devdata_chat_read_messages(chat, 0, "", 0, nullptr, nullptr));
        QVERIFY(ChatDataSnapshot::takeChat(chat) == first.chats[c]);
    }
    // The result's files are listed once, by the first read.
    QVERIFY(ChatDataSnapshot::take(data, app) == first);
    // Once let go, its chats read again as before.
    devdata_chat_data_release_files(data);
    uint32_t files = 1;
    QVERIFY(devdata_chat_data_get_file_count(data, &files));
    QCOMPARE(files, 0u);
    Chat* chat = nullptr;
    QVERIFY(devdata_chat_data_get_chat_index_at(data, 0, &chat));
    QVERIFY(devdata_chat_read_messages(chat, 0, nullptr, 0, nullptr, nullptr));
    QVERIFY(ChatDataSnapshot::takeChat(chat) == first.chats[0]);
}

void TestChatDataRead::readsInStretches_data()
{
    QTest::addColumn<devdata_data_category_t>("app");
    QTest::addColumn<uint32_t>("stretch");
    // A read a stretch, each after the last one's message, or one read handing them on.
    QTest::addColumn<bool>("oneRead");
    for (const auto& app : kApps) {
        for (uint32_t stretch : {1u, 2u, 7u})
            QTest::addRow("%s by %u", app.first, stretch) << app.second << stretch << false;
        for (uint32_t stretch : {0u, 7u, 1000u, 100000u})
            QTest::addRow("%s by %u in one read", app.first, stretch) << app.second << stretch << true;
    }
}

namespace {

// What devdata_chat_read_messages_in_stretches hands on, and after how many a stretch is refused.
struct HandedOn
{
    std::vector<SnapshotMessage> read;
    std::vector<std::size_t> sizes;
    std::size_t refuseAfter = 0;
    bool stop = false;
    int asked = 0;
    // The chat each stretch names.
    std::string chatId;

    static bool stopped(void* context)
    {
        auto* handed = static_cast<HandedOn*>(context);
        ++handed->asked;
        return handed->stop;
    }
    static bool take(Chat* chat, void* context)
    {
        auto* handed = static_cast<HandedOn*>(context);
        const SnapshotChat part = ChatDataSnapshot::takeChat(chat);
        devdata_chat_release_stretch(chat);
        handed->chatId = part.id;
        handed->sizes.push_back(part.messages.size());
        handed->read.insert(handed->read.end(), part.messages.begin(), part.messages.end());
        return handed->refuseAfter == 0 || handed->sizes.size() < handed->refuseAfter;
    }
};

} // namespace

void TestChatDataRead::readsInStretches()
{
    QFETCH(devdata_data_category_t, app);
    QFETCH(uint32_t, stretch);
    QFETCH(bool, oneRead);
    PartnerChat partner(m_backup, app);
    Chat* chat = partner.chat;
    const SnapshotChat& first = partner.first;
    QVERIFY(chat);
    // The copies: some without a date, some sharing one, some making no message.
    QVERIFY(first.messages.size() > std::size_t(kCopies / 2));
    const auto undated = std::count_if(first.messages.begin(), first.messages.end(),
                                       [](const SnapshotMessage& m) { return m.date.empty(); });
    QVERIFY(undated >= kCopies / 3);

    HandedOn handed;
    if (oneRead) {
        QVERIFY(devdata_chat_read_messages_in_stretches(chat, stretch, &HandedOn::take, &HandedOn::stopped, &handed));
        QVERIFY2(handed.asked > 0, "the stop was never asked");
        QCOMPARE(handed.chatId, first.id);
        QCOMPARE(messageCount(chat), 0u);
    } else {
        double afterDate = 0;
        std::string afterId;
        for (;;) {
            QVERIFY(devdata_chat_read_messages(chat, afterDate, afterId.c_str(), stretch, nullptr, nullptr));
            const SnapshotChat part = ChatDataSnapshot::takeChat(chat);
            if (part.messages.empty())
                break;
            handed.sizes.push_back(part.messages.size());
            QVERIFY2(handed.read.size() + part.messages.size() <= first.messages.size(),
                     "more messages than the chat has");
            handed.read.insert(handed.read.end(), part.messages.begin(), part.messages.end());
            afterDate = part.messages.back().realDate;
            afterId = part.messages.back().id;
        }
    }
    const std::vector<SnapshotMessage>& read = handed.read;
    const std::vector<std::size_t>& sizes = handed.sizes;
    QCOMPARE(read.size(), first.messages.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        QVERIFY2(read[i] == first.messages[i], qPrintable(QString("message %1 differs").arg(i)));
    // Every stretch but the last is full, though rows without a message lie between.
    const std::size_t full = std::max<uint32_t>(stretch, 1);
    QVERIFY(!sizes.empty());
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
        QCOMPARE(sizes[i], full);
    QVERIFY(sizes.back() <= full);
}

// The chat of the messages whose own chat is missing reads again as its
// first read gave it: whole, a stretch after another's last message, and in
// stretches handed on.
void TestChatDataRead::readsTheChatlessChatAgain()
{
    QFETCH(devdata_data_category_t, app);
    HeldParse parse(m_backup, app);
    QCOMPARE(parse.results.size(), size_t(1));
    const SnapshotResult& first = parse.firstReads[0];
    QVERIFY(!first.chats.empty());
    const SnapshotChat& chatless = first.chats.back();
    QCOMPARE(chatless.id, std::string(DEVDATA_CHATLESS_CHAT_ID));
    QVERIFY(chatless.messages.size() >= 5);
    Chat* chat = nullptr;
    QVERIFY(devdata_chat_data_get_chat_index_at(parse.results[0].data, uint32_t(first.chats.size() - 1), &chat));
    QVERIFY(devdata_chat_read_messages(chat, 0, nullptr, 0, nullptr, nullptr));
    QVERIFY(ChatDataSnapshot::takeChat(chat) == chatless);
    std::vector<SnapshotMessage> read;
    std::string afterId;
    double afterDate = 0;
    for (;;) {
        QVERIFY(devdata_chat_read_messages(chat, afterDate, afterId.c_str(), 2, nullptr, nullptr));
        const SnapshotChat part = ChatDataSnapshot::takeChat(chat);
        if (part.messages.empty())
            break;
        QVERIFY(read.size() + part.messages.size() <= chatless.messages.size());
        read.insert(read.end(), part.messages.begin(), part.messages.end());
        afterDate = part.messages.back().realDate;
        afterId = part.messages.back().id;
    }
    QVERIFY(read == chatless.messages);
    HandedOn handed;
    QVERIFY(devdata_chat_read_messages_in_stretches(chat, 3, &HandedOn::take, nullptr, &handed));
    QCOMPARE(handed.chatId, chatless.id);
    QVERIFY(handed.read == chatless.messages);
}

// Each stretch owns its messages' texts: those held past the read, and past
// the next read of the chat, still read as the first read gave them.
void TestChatDataRead::stretchesHeldKeepTheirTexts()
{
    QFETCH(devdata_data_category_t, app);
    PartnerChat partner(m_backup, app);
    QVERIFY(partner.chat);
    const std::vector<SnapshotMessage>& first = partner.first.messages;
    const auto longTexts = std::count_if(first.begin(), first.end(), [](const SnapshotMessage& m) {
        return m.text.size() > std::size_t(kLongTextBytes);
    });
    QVERIFY(longTexts >= 2);
    struct Held
    {
        std::vector<Chat*> stretches;
        static bool take(Chat* stretch, void* context)
        {
            static_cast<Held*>(context)->stretches.push_back(stretch);
            return true;
        }
        ~Held()
        {
            for (Chat* stretch : stretches)
                devdata_chat_release_stretch(stretch);
        }
    } held;
    QVERIFY(devdata_chat_read_messages_in_stretches(partner.chat, 7, &Held::take, nullptr, &held));
    QVERIFY(devdata_chat_read_messages(partner.chat, 0, nullptr, 0, nullptr, nullptr));
    devdata_chat_release_messages(partner.chat);
    std::vector<SnapshotMessage> read;
    for (Chat* stretch : held.stretches) {
        const SnapshotChat part = ChatDataSnapshot::takeChat(stretch);
        read.insert(read.end(), part.messages.begin(), part.messages.end());
    }
    QCOMPARE(read.size(), first.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        QVERIFY2(read[i] == first[i], qPrintable(QString("message %1 differs").arg(i)));
}

void TestChatDataRead::stopEndsTheReadWithNothing()
{
    QFETCH(devdata_data_category_t, app);
    PartnerChat partner(m_backup, app);
    Chat* chat = partner.chat;
    const SnapshotChat& first = partner.first;
    QVERIFY(chat);
    int asked = 0;
    QVERIFY(devdata_chat_read_messages(chat, 0, nullptr, 0, &neverStop, &asked));
    QVERIFY2(asked > 0, "the stop was never asked");
    QCOMPARE(std::size_t(messageCount(chat)), first.messages.size());

    asked = 0;
    QVERIFY(!devdata_chat_read_messages(chat, 0, nullptr, 0, &stopAtOnce, &asked));
    QCOMPARE(asked, 1);
    QCOMPARE(messageCount(chat), 0u);

    // Read in stretches handed on: a refused stretch ends the read as a stop does.
    HandedOn refusing;
    refusing.refuseAfter = 2;
    QVERIFY(!devdata_chat_read_messages_in_stretches(chat, 5, &HandedOn::take, &HandedOn::stopped, &refusing));
    QCOMPARE(refusing.sizes, (std::vector<std::size_t>{5, 5}));
    QCOMPARE(messageCount(chat), 0u);
    HandedOn stopped;
    stopped.stop = true;
    QVERIFY(!devdata_chat_read_messages_in_stretches(chat, 5, &HandedOn::take, &HandedOn::stopped, &stopped));
    QVERIFY(stopped.asked > 0);
    QVERIFY(stopped.read.size() < first.messages.size());
    QCOMPARE(messageCount(chat), 0u);
    // The connection reads on after a stop.
    QVERIFY(devdata_chat_read_messages(chat, 0, nullptr, 0, nullptr, nullptr));
    QVERIFY(ChatDataSnapshot::takeChat(chat) == first);
}

void TestChatDataRead::readsTheHeldFileWhateverIsAtItsName_data()
{
    QTest::addColumn<devdata_data_category_t>("app");
    QTest::addColumn<bool>("renameFolder");
    QTest::addColumn<bool>("withLog");  // read from the parse's private copy
    for (const auto& app : kApps) {
        for (bool withLog : {false, true}) {
            const char* from = withLog ? ", with a -wal" : "";
            QTest::addRow("%s%s, the backup's folder renamed", app.first, from) << app.second << true << withLog;
            QTest::addRow("%s%s, its databases replaced", app.first, from) << app.second << false << withLog;
        }
    }
}

void TestChatDataRead::readsTheHeldFileWhateverIsAtItsName()
{
    QFETCH(devdata_data_category_t, app);
    QFETCH(bool, renameFolder);
    QFETCH(bool, withLog);
    QTemporaryDir work;
    const QString folder = work.filePath("backup");
    bool logged = false;
    const auto edit = [&](const std::string& path) {
        if (crowd(path) && withLog)
            logged = BackupDamage::spoilDatabase(QString::fromStdString(path), QString(), BackupDamage::SoundLog);
    };
    std::string error;
    QVERIFY2(AppChatFixture::write(folder.toStdString(), app, nullptr, error, edit), error.c_str());
    QCOMPARE(logged, withLog);
    HeldParse parse(folder.toStdString(), app);
    QCOMPARE(parse.results.size(), size_t(1));
    if (renameFolder) {
        QVERIFY(QDir().rename(folder, work.filePath("moved")));
    } else {
        // Each database of the backup: a new file at its name, not a database.
        int replaced = 0;
        for (QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
            const QString path = files.next();
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            if (!file.read(16).startsWith("SQLite format 3"))
                continue;
            file.close();
            QFile other(path + ".new");
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write(QByteArray(8192, 'x'));
            other.close();
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(path + ".new", path));
            ++replaced;
        }
        QVERIFY(replaced >= 1);
    }
    const SnapshotResult& first = parse.firstReads[0];
    for (std::size_t c = 0; c < first.chats.size(); ++c) {
        Chat* chat = nullptr;
        QVERIFY(devdata_chat_data_get_chat_index_at(parse.results[0].data, static_cast<uint32_t>(c), &chat));
        devdata_chat_release_messages(chat);
        QVERIFY(devdata_chat_read_messages(chat, 0, nullptr, 0, nullptr, nullptr));
        QVERIFY(ChatDataSnapshot::takeChat(chat) == first.chats[c]);
    }
}

void TestChatDataRead::readsAnIdAsAKeyOnly_data()
{
    QTest::addColumn<devdata_data_category_t>("app");
    QTest::addColumn<QString>("id");
    for (const auto& app : kApps) {
        QTest::addRow("%s, 1 OR 1=1", app.first) << app.second << "1 OR 1=1";
        QTest::addRow("%s, quotes", app.first) << app.second << "' OR ''='";
        QTest::addRow("%s, a statement after", app.first) << app.second << "1; DROP TABLE ZCHAT; --";
        // A message of another chat places nothing in this one.
        QTest::addRow("%s, another chat's message", app.first) << app.second << "<group>";
    }
}

void TestChatDataRead::readsAnIdAsAKeyOnly()
{
    QFETCH(devdata_data_category_t, app);
    QFETCH(QString, id);
    PartnerChat partner(m_backup, app);
    Chat* chat = partner.chat;
    const SnapshotChat& first = partner.first;
    QVERIFY(chat);
    std::string afterId = id.toStdString();
    if (id == "<group>") {
        const SnapshotChat* group = nullptr;
        for (const SnapshotChat& other : partner.parse.firstReads[0].chats)
            group = other.name == AppChatFixture::peopleOf(app).groupName ? &other : group;
        QVERIFY(group && !group->messages.empty());
        afterId = group->messages.front().id;
    }
    QVERIFY(!devdata_chat_read_messages(chat, 0, afterId.c_str(), 0, nullptr, nullptr));
    QCOMPARE(messageCount(chat), 0u);
    // A real id reads on from its message, and the tables are whole.
    QVERIFY(devdata_chat_read_messages(chat, first.messages[0].realDate, first.messages[0].id.c_str(), 0, nullptr,
                                       nullptr));
    QCOMPARE(std::size_t(messageCount(chat)), first.messages.size() - 1);
    QVERIFY(devdata_chat_read_messages(chat, 0, nullptr, 0, nullptr, nullptr));
    QVERIFY(ChatDataSnapshot::takeChat(chat) == first);
}

void TestChatDataRead::refusesALentChat()
{
    QFETCH(devdata_data_category_t, app);
    LentChats lent;
    HeldParse parse(m_backup, app, &LentChats::keep, &lent);
    // Declared after the parse: given back before its results are released.
    struct GiveBack
    {
        LentChats& lent;
        ~GiveBack() { lent.giveBack(); }
    } giveBack{lent};
    QCOMPARE(parse.results.size(), size_t(1));
    SnapshotChat first;
    Chat* chat = parse.partnerChat(app, &first);
    QVERIFY(std::find(lent.chats.begin(), lent.chats.end(), chat) != lent.chats.end());
    // Still lent after its result arrived: read where it went, left as it is.
    QVERIFY(!devdata_chat_read_messages(chat, 0, nullptr, 0, nullptr, nullptr));
    QVERIFY(ChatDataSnapshot::takeChat(chat) == first);
    lent.giveBack();
    QVERIFY(devdata_chat_read_messages(chat, 0, nullptr, 0, nullptr, nullptr));
    QVERIFY(ChatDataSnapshot::takeChat(chat) == first);
}

void TestChatDataRead::readsChatsAtOnceOnReadersOfTheirOwn_data()
{
    QTest::addColumn<devdata_data_category_t>("app");
    QTest::addColumn<bool>("withLog");  // read from the parse's private copy
    // Readers the result has: WhatsApp's reader has twins, the others none.
    QTest::addColumn<uint32_t>("readers");
    QTest::addColumn<bool>("stop");
    for (const auto& app : kApps) {
        const uint32_t readers = app.second & (DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS) ? 3 : 1;
        for (bool withLog : {false, true}) {
            const char* from = withLog ? ", with a -wal" : "";
            QTest::addRow("%s%s", app.first, from) << app.second << withLog << readers << false;
            QTest::addRow("%s%s, stopped", app.first, from) << app.second << withLog << readers << true;
        }
    }
}

namespace {

// Holds each read at its first stretch until as many reads have one: they
// read at once, or the wait ends (minutes) and says so.
class FirstStretches
{
public:
    explicit FirstStretches(std::size_t reads)
        : m_reads(reads)
    {
    }
    bool arrive()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_arrived;
        m_changed.notify_all();
        return m_changed.wait_for(lock, std::chrono::minutes(5), [this] { return m_arrived >= m_reads; });
    }

private:
    const std::size_t m_reads;
    std::size_t m_arrived = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// One chat's read on a thread of its own.
struct ReadAtOnce
{
    Chat* chat = nullptr;
    FirstStretches* first = nullptr;
    HandedOn handed;
    // Stopped once every read has its first stretch.
    bool stopAfterFirst = false;
    bool arrivedTogether = true;
    bool read = false;

    static bool take(Chat* stretch, void* context)
    {
        auto* self = static_cast<ReadAtOnce*>(context);
        if (self->handed.sizes.empty()) {
            self->arrivedTogether = self->first->arrive();
            self->handed.stop = self->stopAfterFirst;
        }
        return HandedOn::take(stretch, &self->handed);
    }
    static bool stopped(void* context) { return HandedOn::stopped(&static_cast<ReadAtOnce*>(context)->handed); }
};

} // namespace

void TestChatDataRead::readsChatsAtOnceOnReadersOfTheirOwn()
{
    QFETCH(devdata_data_category_t, app);
    QFETCH(bool, withLog);
    QFETCH(uint32_t, readers);
    QFETCH(bool, stop);
    QTemporaryDir work;
    const QString folder = work.filePath("backup");
    const auto edit = [&](const std::string& path) {
        if (crowd(path) && withLog)
            BackupDamage::spoilDatabase(QString::fromStdString(path), QString(), BackupDamage::SoundLog);
    };
    std::string error;
    QVERIFY2(AppChatFixture::write(folder.toStdString(), app, nullptr, error, edit), error.c_str());
    HeldParse parse(folder.toStdString(), app);
    QCOMPARE(parse.results.size(), size_t(1));
    const SnapshotResult& first = parse.firstReads[0];
    // The chats with messages, each read on a thread of its own, as many at once as the result has readers.
    std::vector<std::unique_ptr<ReadAtOnce>> reads;
    for (std::size_t c = 0; c < first.chats.size(); ++c) {
        auto read = std::make_unique<ReadAtOnce>();
        QVERIFY(devdata_chat_data_get_chat_index_at(parse.results[0].data, static_cast<uint32_t>(c), &read->chat));
        devdata_chat_release_messages(read->chat);
        read->stopAfterFirst = stop;
        if (!first.chats[c].messages.empty())
            reads.push_back(std::move(read));
    }
    QVERIFY(reads.size() >= 2);
    uint32_t had = 0;
    QVERIFY(devdata_chat_open_readers(reads[0]->chat, 3, &had));
    QCOMPARE(had, readers);
    // Asked again, it has them already.
    QVERIFY(devdata_chat_open_readers(reads[0]->chat, 3, &had));
    QCOMPARE(had, readers);
    FirstStretches together(std::min<std::size_t>(readers, reads.size()));
    std::vector<std::thread> threads;
    for (const std::unique_ptr<ReadAtOnce>& read : reads) {
        read->first = &together;
        ReadAtOnce* one = read.get();
        threads.emplace_back([one] {
            one->read =
                devdata_chat_read_messages_in_stretches(one->chat, 7, &ReadAtOnce::take, &ReadAtOnce::stopped, one);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    int stopped = 0;
    for (const std::unique_ptr<ReadAtOnce>& read : reads) {
        QVERIFY2(read->arrivedTogether, "waited minutes for the other reads' first stretch");
        QCOMPARE(messageCount(read->chat), 0u);
        SnapshotChat whole;
        for (const SnapshotChat& chat : first.chats)
            whole = chat.id == read->handed.chatId ? chat : whole;
        // Each chat's own rows in its order: all of them, or those before a stop.
        const std::vector<SnapshotMessage>& rows = read->handed.read;
        QVERIFY(rows.size() <= whole.messages.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            QVERIFY2(rows[i] == whole.messages[i], qPrintable(QString("message %1 differs").arg(i)));
        // A read whose last stretch was its first ends whole even when stopped.
        QVERIFY(read->read ? rows.size() == whole.messages.size() : stop);
        stopped += read->read ? 0 : 1;
    }
    // The long chat is asked again after its first stretch.
    QCOMPARE(stopped > 0, stop);
    // Every reader reads on after a stop.
    for (const std::unique_ptr<ReadAtOnce>& read : reads) {
        QVERIFY(devdata_chat_read_messages(read->chat, 0, nullptr, 0, nullptr, nullptr));
        QVERIFY(ChatDataSnapshot::takeChat(read->chat).messages.size() > 0);
    }
}

// A chat's read refills the chat: a second read of it at the same time, on
// a reader of its own, waits for the first, and both give it whole.
void TestChatDataRead::readsOneChatTwiceAtOnceInTurn()
{
    QFETCH(devdata_data_category_t, app);
    PartnerChat partner(m_backup, app);
    QVERIFY(partner.chat);
    uint32_t readers = 0;
    QVERIFY(devdata_chat_open_readers(partner.chat, 3, &readers));
    HandedOn reads[2];
    bool read[2] = {false, false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            read[i] = devdata_chat_read_messages_in_stretches(partner.chat, 7, &HandedOn::take, &HandedOn::stopped,
                                                              &reads[i]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 2; ++i) {
        QVERIFY(read[i]);
        QCOMPARE(reads[i].read.size(), partner.first.messages.size());
        for (std::size_t m = 0; m < reads[i].read.size(); ++m)
            QVERIFY2(reads[i].read[m] == partner.first.messages[m], qPrintable(QString("message %1 differs").arg(m)));
    }
}

// A read of a chat another read holds waits for it, but not past its stop: a
// caller that lets its read go (a page shown another chat) is not held by the other.
void TestChatDataRead::aReadWaitingForAnotherEndsAtItsStop()
{
    PartnerChat partner(m_backup, DEVDATA_CATEGORY_WHATSAPP);
    QVERIFY(partner.chat);
    // The first read holds its first stretch until let go.
    struct Holding
    {
        std::promise<void> holds;
        std::promise<void> letGo;
        std::shared_future<void> go{letGo.get_future().share()};
        std::size_t messages = 0;
        bool first = true;
    } holding;
    const auto hold = [](Chat* stretch, void* context) {
        auto* held = static_cast<Holding*>(context);
        uint32_t count = 0;
        devdata_chat_get_message_count(stretch, &count);
        held->messages += count;
        devdata_chat_release_stretch(stretch);
        if (std::exchange(held->first, false)) {
            held->holds.set_value();
            held->go.wait();
        }
        return true;
    };
    std::future<bool> first = std::async(std::launch::async, [&] {
        return devdata_chat_read_messages_in_stretches(partner.chat, 3, hold, nullptr, &holding);
    });
    QVERIFY(holding.holds.get_future().wait_for(std::chrono::minutes(5)) == std::future_status::ready);
    struct Waiting
    {
        std::atomic<bool> stop{false};
        std::atomic<int> taken{0};
    } waiting;
    std::future<bool> second = std::async(std::launch::async, [&] {
        return devdata_chat_read_messages_in_stretches(
            partner.chat, 3,
            [](Chat* stretch, void* context) {
                ++static_cast<Waiting*>(context)->taken;
                devdata_chat_release_stretch(stretch);
                return true;
            },
            [](void* context) { return static_cast<Waiting*>(context)->stop.load(); }, &waiting);
    });
    // Its stop ends its wait, the first read still holding the chat.
    waiting.stop = true;
    const bool ended = second.wait_for(std::chrono::minutes(5)) == std::future_status::ready;
    holding.letGo.set_value();
    QVERIFY2(ended, "the second read still waits for the first");
    QVERIFY(!second.get());
    QCOMPARE(waiting.taken.load(), 0);
    QVERIFY(first.get());
    QCOMPARE(holding.messages, partner.first.messages.size());
}

// One pass over the message table gives each chat asked the messages a read
// again gives it (in an order of the table's); a chat not asked gives none, a
// chat passed by no more. Apps whose chats are read one by one are not read so.
void TestChatDataRead::readsChatsThroughAsTheirReadsAgain()
{
    QFETCH(devdata_data_category_t, app);
    HeldParse parse(m_backup, app);
    QCOMPARE(parse.results.size(), size_t(1));
    const SnapshotResult& first = parse.firstReads[0];
    std::vector<Chat*> chats = chatsOf(parse);
    QVERIFY(chats.size() >= 3);
    QVERIFY(std::find(chats.begin(), chats.end(), nullptr) == chats.end());
    const bool whatsApp = app == DEVDATA_CATEGORY_WHATSAPP || app == DEVDATA_CATEGORY_WHATSAPP_BUSINESS;
    bool through = !whatsApp;
    QVERIFY(devdata_chat_get_reads_through(chats[0], &through));
    QCOMPARE(through, whatsApp);
    Passed all;
    const bool read = devdata_chats_read_through(chats.data(), uint32_t(chats.size()), nullptr, &Passed::visit, nullptr, &all);
    QCOMPARE(read, whatsApp);
    if (!whatsApp) {
        QCOMPARE(all.visits.load(), std::size_t(0));
        return;
    }
    // The chatless chat's rows among them.
    QCOMPARE(first.chats.back().id, std::string(DEVDATA_CHATLESS_CHAT_ID));
    for (std::size_t c = 0; c < chats.size(); ++c)
        QVERIFY2(sorted(all.messages[chats[c]]) == sorted(first.chats[c].messages), first.chats[c].name.c_str());

    SnapshotChat partnerFirst;
    Chat* partner = parse.partnerChat(app, &partnerFirst);
    QVERIFY(partner && partnerFirst.messages.size() >= 2);
    Passed alone;
    QVERIFY(devdata_chats_read_through(&partner, 1, nullptr, &Passed::visit, nullptr, &alone));
    QCOMPARE(alone.messages.size(), std::size_t(1));
    QVERIFY(sorted(alone.messages[partner]) == sorted(partnerFirst.messages));
    Passed passedBy;
    passedBy.pastAfter = 1;
    QVERIFY(devdata_chats_read_through(chats.data(), uint32_t(chats.size()), nullptr, &Passed::visit, nullptr, &passedBy));
    for (std::size_t c = 0; c < chats.size(); ++c)
        QCOMPARE(passedBy.messages[chats[c]].size(), std::min<std::size_t>(first.chats[c].messages.size(), 1));
    // No chats where some are counted are refused.
    QVERIFY(!devdata_chats_read_through(nullptr, 1, nullptr, &Passed::visit, nullptr, &alone));
}

// A stop, or a visit that ends the pass, ends it at once: no message is
// visited after; the next pass reads everything again.
void TestChatDataRead::aPassThroughEndsAtItsStopAtOnce()
{
    HeldParse parse(m_backup, DEVDATA_CATEGORY_WHATSAPP);
    QCOMPARE(parse.results.size(), size_t(1));
    std::vector<Chat*> chats = chatsOf(parse);
    std::size_t messages = 0;
    for (const SnapshotChat& chat : parse.firstReads[0].chats)
        messages += chat.messages.size();
    QVERIFY(messages > 600);
    Passed stopped;
    stopped.stopAfter = 300;
    QVERIFY(!devdata_chats_read_through(chats.data(), uint32_t(chats.size()), nullptr, &Passed::visit, &Passed::stopped,
                                        &stopped));
    QCOMPARE(stopped.visits.load(), std::size_t(300));
    Passed ended;
    ended.endAfter = 3;
    QVERIFY(!devdata_chats_read_through(chats.data(), uint32_t(chats.size()), nullptr, &Passed::visit, nullptr, &ended));
    QCOMPARE(ended.visits.load(), std::size_t(3));
    Passed all;
    QVERIFY(devdata_chats_read_through(chats.data(), uint32_t(chats.size()), nullptr, &Passed::visit, nullptr, &all));
    QCOMPARE(all.visits.load(), messages);
}

// A pass with a sift makes each message first in part (its texts and what
// its attachment is, without its sender, date or files on this computer) and
// visits, whole, only those the sift wants.
void TestChatDataRead::aSiftedPassMakesWholeOnlyTheMessagesWanted()
{
    HeldParse parse(m_backup, DEVDATA_CATEGORY_WHATSAPP);
    QCOMPARE(parse.results.size(), size_t(1));
    const SnapshotResult& first = parse.firstReads[0];
    std::vector<Chat*> chats = chatsOf(parse);
    Sifted sifted;
    Passed& wanted = sifted.wanted;
    QVERIFY(devdata_chats_read_through(chats.data(), uint32_t(chats.size()), &Sifted::sift, &Sifted::visit, nullptr,
                                       &sifted));
    std::size_t whole = 0;
    std::size_t sketchedFiles = 0;
    for (std::size_t c = 0; c < chats.size(); ++c) {
        const std::vector<SnapshotMessage> made = sorted(first.chats[c].messages);
        const std::vector<SnapshotMessage> sketches = sorted(sifted.sketches[chats[c]]);
        QCOMPARE(sketches.size(), made.size());
        std::vector<SnapshotMessage> odd;
        for (std::size_t m = 0; m < made.size(); ++m) {
            const SnapshotMessage& sketch = sketches[m];
            QCOMPARE(sketch.id, made[m].id);
            QCOMPARE(sketch.text, made[m].text);
            QCOMPARE(sketch.hasAttachment, made[m].hasAttachment);
            QCOMPARE(sketch.attachment.type, made[m].attachment.type);
            QCOMPARE(sketch.attachment.content, made[m].attachment.content);
            QCOMPARE(sketch.attachment.relativePath, made[m].attachment.relativePath);
            QCOMPARE(sketch.attachment.thumbnailRelativePath, made[m].attachment.thumbnailRelativePath);
            QVERIFY(sketch.contactName.empty() && sketch.avatar.empty() && sketch.date.empty());
            sketchedFiles += !made[m].attachment.localPath.empty() && sketch.attachment.localPath.empty();
            if ((made[m].id.back() - '0') % 2 == 1)
                odd.push_back(made[m]);
        }
        QVERIFY2(sorted(wanted.messages[chats[c]]) == odd, first.chats[c].name.c_str());
        whole += odd.size();
    }
    QCOMPARE(wanted.visits.load(), whole);
    QVERIFY(whole > 0);
    // Files on this computer were there to look up, and were not.
    QVERIFY(sketchedFiles > 0);
}

// A message made in part and then whole logs a path that leaves the backup
// once, as a pass without a sift does; the fixture has one such path.
void TestChatDataRead::aSiftedPassLogsAPathDroppedOnceAMessage()
{
    HeldParse parse(m_backup, DEVDATA_CATEGORY_WHATSAPP);
    QCOMPARE(parse.results.size(), size_t(1));
    std::vector<Chat*> chats = chatsOf(parse);
    static std::atomic<int> dropped;
    devdata_set_log_callback(
        [](const char* text, void*) {
            if (std::strstr(text, "leaves the backup"))
                ++dropped;
        },
        nullptr);
    const auto droppedIn = [&chats](devdata_chat_sift_callback_t sift) {
        dropped = 0;
        Passed all;
        const bool read =
            devdata_chats_read_through(chats.data(), uint32_t(chats.size()), sift, &Passed::visit, nullptr, &all);
        return read ? dropped.load() : -1;
    };
    const int unsifted = droppedIn(nullptr);
    const int sifted = droppedIn([](Chat*, const Chat*, uint32_t, void*) { return true; });
    devdata_set_log_callback([](const char* text, void*) { qInfo("%s", text); }, nullptr);
    QVERIFY(unsifted > 0);
    QCOMPARE(sifted, unsifted);
}

QTEST_GUILESS_MAIN(TestChatDataRead)

namespace {

// The message's record, as a caller keeps it aside.
QByteArray recordOf(const ChatMessage* message)
{
    uint32_t size = 0;
    if (!devdata_message_get_record(message, nullptr, 0, &size))
        return QByteArray();
    QByteArray record(static_cast<int>(size), Qt::Uninitialized);
    uint32_t written = 0;
    if (!devdata_message_get_record(message, record.data(), size, &written) || written != size)
        return QByteArray();
    return record;
}

} // namespace

// Each message of every chat, kept as a record and made again in a stretch
// of its chat, is the message the first read gave: texts, attachment, names.
void TestChatDataRead::recordsMakeEachMessageAgain()
{
    QFETCH(devdata_data_category_t, app);
    HeldParse parse(m_backup, app);
    QVERIFY(parse.started);
    QCOMPARE(parse.results.size(), size_t(1));
    const SnapshotResult& first = parse.firstReads[0];
    QVERIFY(first.chats.size() >= 2);
    for (std::size_t c = 0; c < first.chats.size(); ++c) {
        Chat* chat = nullptr;
        QVERIFY(devdata_chat_data_get_chat_index_at(parse.results[0].data, static_cast<uint32_t>(c), &chat));
        Chat* stretch = devdata_chat_new_stretch(chat);
        QVERIFY(stretch);
        for (uint32_t i = 0; i < messageCount(chat); ++i) {
            ChatMessage* message = nullptr;
            QVERIFY(devdata_chat_get_message_index_at(chat, i, &message));
            const QByteArray record = recordOf(message);
            QVERIFY(!record.isEmpty());
            QVERIFY(devdata_chat_add_message_record(stretch, record.constData(), static_cast<uint32_t>(record.size())));
        }
        // The chat's own messages go first: the stretch's are its own.
        devdata_chat_release_messages(chat);
        const bool same = ChatDataSnapshot::takeChat(stretch) == first.chats[c];
        devdata_chat_release_stretch(stretch);
        QVERIFY2(same, first.chats[c].name.c_str());
    }
}

void TestChatDataRead::aRecordCutOrLongerIsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("cut short anywhere") << "cut";
    QTest::newRow("a byte after its end") << "longer";
    QTest::newRow("a text longer than the record") << "long text";
}

// Bytes that are no whole record make no message, and nothing is read past them.
void TestChatDataRead::aRecordCutOrLongerIsRefused()
{
    QFETCH(QString, change);
    PartnerChat partner(m_backup, DEVDATA_CATEGORY_WHATSAPP);
    QVERIFY(partner.chat);
    // A message with an attachment: every field of a record.
    QByteArray record;
    for (uint32_t i = 0; i < messageCount(partner.chat) && record.isEmpty(); ++i) {
        ChatMessage* message = nullptr;
        ChatAttachment* attachment = nullptr;
        QVERIFY(devdata_chat_get_message_index_at(partner.chat, i, &message));
        if (devdata_message_get_attachment(message, &attachment) && attachment)
            record = recordOf(message);
    }
    QVERIFY(!record.isEmpty());
    std::vector<QByteArray> refused;
    if (change == "cut") {
        for (int size = 0; size < record.size(); ++size)
            refused.push_back(record.left(size));
    } else if (change == "longer") {
        refused.push_back(record + '\0');
    } else {
        // The id's length, after the flags, the date and the date's text.
        QByteArray spoilt = record;
        const uint32_t length = 0x7ffffff0;
        std::memcpy(spoilt.data() + 1 + 8 + 20, &length, sizeof(length));
        refused.push_back(spoilt);
    }
    Chat* stretch = devdata_chat_new_stretch(partner.chat);
    QVERIFY(stretch);
    for (const QByteArray& bytes : refused) {
        // Bytes of their own: nothing past them is there to be read.
        const std::vector<char> own(bytes.begin(), bytes.end());
        QVERIFY(!devdata_chat_add_message_record(stretch, own.data(), static_cast<uint32_t>(own.size())));
    }
    const uint32_t made = messageCount(stretch);
    // The record itself makes its message.
    const bool whole =
        devdata_chat_add_message_record(stretch, record.constData(), static_cast<uint32_t>(record.size()));
    const uint32_t after = messageCount(stretch);
    devdata_chat_release_stretch(stretch);
    QCOMPARE(made, 0u);
    QVERIFY(whole);
    QCOMPARE(after, 1u);
}

#include "tst_chatdataread.moc"
