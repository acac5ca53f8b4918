// What a preview scan makes of backups written by the backup writer: the order
// of the nodes, the tree of each chat, the starred messages and the file nodes.

#include "ChatBackupFixture.h"
#include "EventWait.h"
#include "ParseRecorder.h"
#include "QChatTreeBuilder.h"
#include "QChatTreeWorkers.h"
#include "QFileUtil.h"
#include "QAppFileNode.h"
#include "QScanContentNode.h"
#include "QRecordText.h"
#include "QScanManager.h"
#include "QTKTranslator.h"
#include "QTKProjectPath.h"
#include "WhatsAppBackupWriter.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>

namespace {

using ravel::fixtures::ChatStorageBuilder;

// The resource folder that every expected picture path in these tests is prefixed with.
QString resources()
{
    return QTKProjectPath::getResourcePath();
}

// Unchecked static_cast of the index-th child. The caller must know the child is a message node,
// which holds for chats, days and starred nodes here.
QWhatsappMessageNode* child(QTreeNode* node, int index)
{
    return static_cast<QWhatsappMessageNode*>(node->getChildren(static_cast<unsigned int>(index)));
}

// Sorted so that comparisons do not depend on the order in which the builder gathered the senders.
QStringList contactsOf(const QWhatsappMessageNode* chat)
{
    QStringList contacts;
    chat->getContactList(contacts);
    contacts.sort();
    return contacts;
}

// Milliseconds since the epoch for a wall-clock time in the machine's time zone. Expected values
// thus follow the same local clock that the tree's day and time strings are checked against.
qint64 localMillis(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

// A real, decodable 4×4 PNG. Media that the app leaves untyped can then be recognised from its
// bytes instead of its name.
QByteArray pngBytes()
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A chat of one person with an undated message, a starred message of the
// owner, documents named in capitals and without suffix, and a picture whose
// kind the app does not tell.
void fillEdgeChats(ChatStorageBuilder& db)
{
    const auto zoe = db.addChat("4915199999999@s.whatsapp.net", "Zoe");
    ChatStorageBuilder::Message message;
    // A NaN date marks a message with no date. The tree is expected to give it a day node with an
    // empty date and the time "Unknown".
    message.date = NAN;
    message.text = "When was this?";
    db.addMessage(zoe, message);
    message.date = ChatStorageBuilder::appleTime(2024, 5, 1, 8, 0);
    message.text = "Morning!";
    message.fromMe = true;
    message.starred = true;
    db.addMessage(zoe, message);
    message.date = ChatStorageBuilder::appleTime(2024, 5, 1, 9, 30);
    message.text = "Same day";
    // The one Message value is reused, so fromMe and starred from the previous message must be
    // reset or they would carry over.
    message.fromMe = false;
    message.starred = false;
    db.addMessage(zoe, message);
    ChatStorageBuilder::Message document;
    // Both documents share one Message value and only the path changes. The second differs only in
    // having no suffix.
    document.type = 8;
    document.date = ChatStorageBuilder::appleTime(2024, 5, 2, 10, 0);
    document.mediaPath = "Media/zoe/REPORT.PDF";
    db.addMessage(zoe, document);
    document.mediaPath = "Media/zoe/notes";
    db.addMessage(zoe, document);
    ChatStorageBuilder::Message untold;
    // A type the tree is expected to reclassify from the file's PNG bytes.
    // datesAndDocumentsOfTheEdgeBackup checks that it ends up as kind 8.
    untold.type = 42;
    untold.date = ChatStorageBuilder::appleTime(2024, 5, 2, 11, 0);
    untold.mediaPath = "Media/zoe/picture.png";
    db.addMessage(zoe, untold);
}

// Chats built side by side must still come in the chats' order: the first
// chats are the longest, so that they are done last. Every chat has starred
// messages of its own. Newest chat first, as the app lists them.
constexpr int kManyChats = 24;

// A descending count: chat 0 has 300 messages and chat 23 has 24. In total that is 24 × 300 − 12 ×
// (0 + … + 23) = 7200 − 3312 = 3888 messages.
int messagesOfChat(int chat)
{
    return 300 - chat * 12;
}

void fillManyChats(ChatStorageBuilder& db)
{
    for (int chat = 0; chat < kManyChats; ++chat) {
        const auto id = db.addChat(std::to_string(4915100000000LL + chat) + "@s.whatsapp.net",
                                   "Chat " + std::to_string(chat));
        // Chat c starts (24 − c) days after 1 January 2024 at 9:00. Chat 0 is therefore the newest
        // and chat 23 the oldest.
        const double start = ChatStorageBuilder::appleTime(2024, 1, 1, 9, 0) + (kManyChats - chat) * 86400.0;
        for (int i = 0; i < messagesOfChat(chat); ++i) {
            ChatStorageBuilder::Message message;
            // One minute apart: chat 0's 300 messages run from 9:00 to 13:59. Each chat therefore
            // fits in one day node.
            message.date = start + i * 60.0;
            message.text = std::to_string(chat) + "." + std::to_string(i);
            // Alternating senders, so both sides appear in every chat.
            message.fromMe = i % 2 == 1;
            // Stars the messages at i = 5, 42, 79, …. Chat 0 gets 8 of them, from 5 up to 264, and
            // chat 23 with 24 messages gets only i = 5.
            message.starred = i % 37 == 5;
            db.addMessage(id, message);
        }
    }
}

// Chats whose outline (rows counted, senders, dates, last row) is easy to get
// wrong: rows of the same time, days that sort otherwise than they are read,
// starred files and deleted messages.
constexpr double kAppleEpochInUnix = 978307200.0;

// The Same minute chat has one message on 1 June and four at the same minute on 2 June. Only
// "second" is starred and only "third" is the owner's. Its expected last row is "fourth", so equal
// times keep the order in which they were added.
void fillOutlineChats(ChatStorageBuilder& db)
{
    ChatStorageBuilder::Message message;
    const auto minute = db.addChat("4915100000101@s.whatsapp.net", "Same minute");
    message.date = ChatStorageBuilder::appleTime(2024, 6, 1, 12, 0);
    message.text = "the day before";
    db.addMessage(minute, message);
    message.date = ChatStorageBuilder::appleTime(2024, 6, 2, 12, 0);
    for (const char* text : {"first", "second", "third", "fourth"}) {
        message.text = text;
        // Both flags are recomputed on every pass, so exactly one message of the four is starred
        // and one is from the owner.
        message.starred = message.text == "second";
        message.fromMe = message.text == "third";
        db.addMessage(minute, message);
    }

    // Undated rows come first, then the dates before 1970, then the first
    // second of 1970: its day sorts as the undated one, after it.
    const auto epoch = db.addChat("4915100000102@s.whatsapp.net", "Before 1970");
    // Reset to a default Message so that nothing from the previous chat carries over.
    message = ChatStorageBuilder::Message();
    message.date = NAN;
    message.text = "undated";
    db.addMessage(epoch, message);
    // Apple times count seconds from 2001. Subtracting kAppleEpochInUnix gives the first second of
    // 1970, and another 200 × 86,400 s places this row 200 days before it.
    message.date = -kAppleEpochInUnix - 86400.0 * 200;
    message.type = 10;  // a line of the app's own, before 1970
    message.text = "system";
    db.addMessage(epoch, message);
    // The type is reset so that only the pre-1970 row carries it.
    message.type = 0;
    // Exactly Unix time 0, the row that datesAndDocuments-style sorting puts after the undated
    // one.
    message.date = -kAppleEpochInUnix;
    message.text = "at 0";
    message.fromMe = true;
    db.addMessage(epoch, message);

    const auto undated = db.addChat("4915100000103@s.whatsapp.net", "Only undated");
    message = ChatStorageBuilder::Message();
    message.date = NAN;
    message.type = 6;  // a group event: abnormal
    message.text = "undated event";
    db.addMessage(undated, message);
    message.type = 0;
    message.text = "undated text";
    db.addMessage(undated, message);

    // A starred photo with a title, an unstarred photo whose file is not written, a starred text,
    // and last a type-14 row with no text. The outline data expects that last row to read "This
    // message was deleted".
    const auto files = db.addChat("4915100000104@s.whatsapp.net", "Starred files");
    message = ChatStorageBuilder::Message();
    message.date = ChatStorageBuilder::appleTime(2024, 7, 1, 8, 0);
    message.type = 1;
    message.mediaPath = "Media/files/beach.jpg";
    message.title = "beach";
    message.starred = true;
    db.addMessage(files, message);
    message.date = ChatStorageBuilder::appleTime(2024, 7, 1, 8, 1);
    message.mediaPath = "Media/files/gone.jpg";  // not in the backup
    // The title is cleared so the missing photo does not inherit "beach".
    message.title.clear();
    message.starred = false;
    db.addMessage(files, message);
    message = ChatStorageBuilder::Message();
    message.date = ChatStorageBuilder::appleTime(2024, 7, 1, 8, 2);
    message.text = "starred text";
    message.starred = true;
    db.addMessage(files, message);
    message.date = ChatStorageBuilder::appleTime(2024, 7, 2, 9, 0);
    message.type = 14;
    message.text.clear();
    db.addMessage(files, message);
}

} // namespace

// initTestCase writes four backups and scans two of them once. The slots then read the recorded
// nodes of those shared scans, so no slot may free them. Qt runs the slots in declaration order.
// recordTexts… changes the language and restores German before returning.
class TestChatTree : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void resultsComeChatsThenStarredThenFiles();
    void chatTreeHoldsDaysMessagesAndAttachments();
    void attachmentsOfEveryKind();
    void groupAndEmptyChats();
    void starredMessagesAreCopied();
    void fileNodesByCategory();
    void datesAndDocumentsOfTheEdgeBackup();
    void recordTextsStayInEnglishAndShowInTheLanguageOfTheMoment();
    void manyChatsKeepTheirOrderAndStarredCopies();
    void stoppedWorkersHandOverTheFirstChatsOnly();
    void chatsLentInStretchesAreOutlinedAsWhole();
    void outlineIsTheTreeWithoutItsMessages_data();
    void outlineIsTheTreeWithoutItsMessages();

private:
    // Finds the message of Anna's only day whose time string equals time. It returns null when
    // Anna, the day or the time is absent.
    QTreeNode* attachmentAt(const QString& time) const;
    // The library's chat of the backup (fixture, edge or outline) named name,
    // from a parse held until the test case ends; null when there is none.
    Chat* parsedChat(const QString& backup, const QString& name);
    // chat's outline made of its messages read again in stretches of limit,
    // as the library lends a long chat, then of the chat itself.
    QWhatsappMessageNode* outlineInStretches(QChatTreeBuilder& builder, Chat* chat, uint32_t limit,
                                             std::vector<QWhatsappMessageNode*>& starred, int& rows);

    // Holds the four written backups for the whole run and is removed with the fixture.
    QTemporaryDir m_work;
    // Installed for the whole run, so the scans below parse while the translator is set to German.
    QTKTranslator m_translator;
    QString m_fixture;
    QString m_edge;
    QString m_outline;
    QString m_many;
    // Parses of the backups by name, their results held to the end.
    QMap<QString, std::vector<parse_result>> m_parses;
    // Each recorder is built from scanFileObject of the scan manager declared just before it.
    // Members initialise in declaration order, so the scans must stay declared ahead of the
    // recorders.
    QScanManager m_fixtureScan;
    QScanManager m_edgeScan;
    ParseRecorder m_fixtureNodes{m_fixtureScan.scanFileObject()};
    ParseRecorder m_edgeNodes{m_edgeScan.scanFileObject()};
};

// Writes the fixture, edge, outline and many backups, then starts the fixture and edge scans and
// waits for both to finish. Every slot depends on what is set up here.
void TestChatTree::initTestCase()
{
    QVERIFY(m_work.isValid());
    // The parse runs while the interface speaks German.
    QVERIFY(m_translator.loadFile(QTKProjectPath::getResourcePath() + "/Language/Translate.xml"));
    m_translator.setCurLanCode("de");
    QCoreApplication::installTranslator(&m_translator);
    m_fixture = m_work.filePath("fixture");
    std::string error;
    // No extra callback is passed. On failure, error holds the message that QVERIFY2 shows.
    QVERIFY2(ChatBackupFixture::write(m_fixture.toStdString(), nullptr, error), error.c_str());
    m_edge = m_work.filePath("edge");
    // Media path to file bytes. "%PDF report" is 11 bytes, the size
    // datesAndDocumentsOfTheEdgeBackup expects for REPORT.PDF.
    const std::map<std::string, std::string> media = {
        {"Media/zoe/REPORT.PDF", "%PDF report"},
        {"Media/zoe/notes", "some notes"},
        {"Media/zoe/picture.png", pngBytes().toStdString()},
    };
    QVERIFY2(WhatsAppBackupWriter::write(m_edge.toStdString(), &fillEdgeChats, media, nullptr, error), error.c_str());
    m_outline = m_work.filePath("outline");
    QVERIFY2(WhatsAppBackupWriter::write(m_outline.toStdString(), &fillOutlineChats,
                                         {{"Media/files/beach.jpg", pngBytes().toStdString()}}, nullptr, error),
             error.c_str());
    // The many backup has no media and is not scanned here. The many-chats, stopped-workers and
    // stretches slots each parse it themselves.
    m_many = m_work.filePath("many");
    QVERIFY2(WhatsAppBackupWriter::write(m_many.toStdString(), &fillManyChats, {}, nullptr, error), error.c_str());

    // The spies exist before startScan, so a finish signal that comes early is still counted.
    QSignalSpy fixtureDone(&m_fixtureScan, &QScanManager::emitScanFinish);
    QSignalSpy edgeDone(&m_edgeScan, &QScanManager::emitScanFinish);
    // The fixture is scanned for both apps so that results of both arrive, the WhatsApp ones
    // first. The edge backup is scanned for WhatsApp only.
    QVERIFY(m_fixtureScan.startScan(Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness, m_fixture, QString(), QString(),
                                    Wat_Ui::Recovery_All, true));
    QVERIFY(m_edgeScan.startScan(Wat_Ui::WhatsApp, m_edge, QString(), QString(), Wat_Ui::Recovery_All, true));
    // Waits until each scan has finished exactly once before any slot reads the recorders.
    WAIT_FOR_COMPARE(fixtureDone.count(), 1);
    WAIT_FOR_COMPARE(edgeDone.count(), 1);
    QVERIFY(!m_fixtureNodes.receivedElsewhere);
}

// Recorders are cleared first, then every held parse result is released through the library.
// Clearing the map afterwards means a second cleanup would release nothing twice.
void TestChatTree::cleanupTestCase()
{
    m_fixtureNodes.clear();
    m_edgeNodes.clear();
    for (const std::vector<parse_result>& results : qAsConst(m_parses)) {
        for (const parse_result& result : results)
            devdata_parser_release_parse_result(result);
    }
    m_parses.clear();
}

// Parses a backup lazily, once per name, and keeps its results in m_parses. Any name other than
// "fixture" or "edge" maps to the outline folder. The first chat with a matching name across all
// results wins.
Chat* TestChatTree::parsedChat(const QString& backup, const QString& name)
{
    if (!m_parses.contains(backup)) {
        const QString folder = backup == "fixture" ? m_fixture : backup == "edge" ? m_edge : m_outline;
        // The map entry is created before the parse so that the callback pushes straight into the
        // vector that is kept. Nothing else is inserted into the map while the parse runs.
        std::vector<parse_result>& results = m_parses[backup];
        devdata_parser_t* parser = devdata_parser_new(1);
        devdata_parser_start_parse_data(
            parser, folder.toUtf8().constData(), DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS, 0,
            [](parse_result result, void* context) {
                static_cast<std::vector<parse_result>*>(context)->push_back(result);
            },
            &results);
        // The loop below reads the results straight away, so it relies on the callbacks having run
        // by the time the start call returns.
        devdata_parser_release(parser);
    }
    for (const parse_result& result : m_parses[backup]) {
        uint32_t count = 0;
        // Results without data, or whose chat count cannot be read, are skipped rather than
        // failing the lookup.
        if (!result.data || !devdata_chat_data_get_chat_count(result.data, &count))
            continue;
        for (uint32_t i = 0; i < count; ++i) {
            Chat* chat = nullptr;
            const char* chatName = nullptr;
            // Each call must succeed and give a non-null chat and name before the names are
            // compared as UTF-8.
            if (devdata_chat_data_get_chat_index_at(result.data, i, &chat) && chat
                && devdata_chat_get_name(chat, &chatName) && chatName && name == QString::fromUtf8(chatName))
                return chat;
        }
    }
    return nullptr;
}

// Has the library lend the chat's messages in stretches, then outlines them in order followed by
// the chat itself. The chat's finished outline node is returned. The stretches are freed, and the
// chat is read whole again for the later cases.
QWhatsappMessageNode* TestChatTree::outlineInStretches(QChatTreeBuilder& builder, Chat* chat, uint32_t limit,
                                                      std::vector<QWhatsappMessageNode*>& starred, int& rows)
{
    std::vector<Chat*> stretches;
    // Collects each lent stretch. Returning true lets the library go on lending.
    const auto keep = [](Chat* stretch, void* context) {
        static_cast<std::vector<Chat*>*>(context)->push_back(stretch);
        return true;
    };
    QWhatsappMessageNode* session = nullptr;
    if (devdata_chat_read_messages_in_stretches(chat, limit, keep, nullptr, &stretches)) {
        // The chat itself last, its messages all in the stretches.
        stretches.push_back(chat);
        // Begun from the first part. When no stretch was lent, front() is the chat itself, so the
        // outline still covers the whole chat.
        QChatTreeBuilder::OutlinePtr outline = builder.beginOutline(stretches.front(), true);
        for (Chat* part : stretches) {
            // If beginOutline gave null, no part is outlined and the session below stays null.
            if (outline)
                builder.outlineMessages(*outline, part);
        }
        session = outline ? builder.finishOutline(*outline, chat, &starred, &rows) : nullptr;
        // The chat is removed again so the release loop only frees stretches the library lent, not
        // the chat held by the parse.
        stretches.pop_back();
    }
    // This also runs when the read failed, freeing whatever stretches had been lent before the
    // failure.
    for (Chat* stretch : stretches)
        devdata_chat_release_stretch(stretch);
    // Whole again for the cases after.
    devdata_chat_read_messages(chat, 0, nullptr, 0, nullptr, nullptr);
    return session;
}

// Each entry is the classify value and the filter category, and for message nodes a name: the
// starred node's item name, a chat's message name. File nodes fail the dynamic_cast and add no
// name.
void TestChatTree::resultsComeChatsThenStarredThenFiles()
{
    QStringList order;
    for (const ParseRecorder::Result& result : m_fixtureNodes.results) {
        auto* node = static_cast<QBaseIOSFileNode*>(result.node);
        const auto* chat = dynamic_cast<QWhatsappMessageNode*>(node);
        QString entry = QString::number(result.classify) + ":" + QString::number(node->getFilterCategory());
        if (chat)
            entry += ":" + QString::fromStdString(chat->getIsStarred() ? chat->getItemName() : chat->getMessageName());
        order << entry;
    }
    // WhatsApp, the first result of the run, then WhatsApp Business, the second.
    const QStringList expected = {
        "1:1:Family", "1:1:Anna", "1:1:Eve", "1:1:Starred Messages",
        "4:1", "8:1", "16:1", "32:1", "64:1", "2:1", "128:1", "4:1",
        "1:2:Corner Shop",
    };
    QCOMPARE(order, expected);
}

// Checks Anna's tree: one day node with 14 rows in time order, and the chat's time, span, senders
// and head image taken from those rows.
void TestChatTree::chatTreeHoldsDaysMessagesAndAttachments()
{
    QWhatsappMessageNode* anna = m_fixtureNodes.chat("Anna");
    QVERIFY(anna);
    QCOMPARE(anna->getItemName(), std::string());  // no text on the last message, a call
    // A one-to-one chat's number is the phone number of its id, not its name.
    QCOMPARE(anna->getNumber(), std::string("4915112345678"));
    QVERIFY(!anna->getIsBroadcast());
    QCOMPARE(anna->getDataCategory(), 0x8000ULL);
    // The chat's time, its maximum and its date value are all those of the last message at 09:21.
    // The minimum is the first message at 09:07.
    QCOMPARE(anna->getMSGTime(), std::string("09:21"));
    QCOMPARE(anna->getMsgMinDate(), localMillis(2024, 3, 5, 9, 7));
    QCOMPARE(anna->getMsgMaxDate(), localMillis(2024, 3, 5, 9, 21));
    QCOMPARE(anna->getMsgDateValue(), localMillis(2024, 3, 5, 9, 21));
    QCOMPARE(contactsOf(anna), QStringList({"Anna", "You"}));
    // The head image lies inside the backup folder, and the source and thumbnail paths are the
    // same string.
    QVERIFY(QString::fromStdString(anna->getHeadImageThumbnail()).startsWith(m_fixture + "/"));
    QCOMPARE(anna->getHeadImageSource(), anna->getHeadImageThumbnail());

    QCOMPARE(anna->getChildrenCount(), 1);
    QWhatsappMessageNode* day = child(anna, 0);
    // A day node has an empty item name, its date as text, and a date value at that day's local
    // midnight.
    QCOMPARE(day->getItemName(), std::string());
    QCOMPARE(day->getMSGDate(), std::string("2024/03/05"));
    QCOMPARE(day->getMsgDateValue(), localMillis(2024, 3, 5, 0, 0));
    QCOMPARE(anna->getDataNode("2024/03/05"), day);
    QCOMPARE(day->getChildrenCount(), 14);
    // Rows must not decrease in sort value, so rows with equal values are allowed in either order.
    for (int i = 1; i < day->getChildrenCount(); ++i)
        QVERIFY(child(day, i - 1)->getSortValue() <= child(day, i)->getSortValue());
    // Every message counts as a file of the chat.
    QCOMPARE(anna->getFileCount(), 14);

    QWhatsappMessageNode* first = child(day, 0);
    QCOMPARE(first->getMessage(), std::string(ChatBackupFixture::kHtmlText));
    QCOMPARE(first->getContactName(), std::string("Anna"));
    QCOMPARE(first->getMSGTime(), std::string("09:07"));
    QVERIFY(first->isFile());
    QVERIFY(!first->getIsFileMsg());
    QVERIFY(!first->getIsStarred());  // its starred copy is under "Starred Messages"
    // The sort value is in seconds, as a double, while the date values are in milliseconds.
    QCOMPARE(first->getSortValue(), localMillis(2024, 3, 5, 9, 7) / 1000.0);
    QWhatsappMessageNode* reply = child(day, 1);
    // A message sent by the owner is flagged self-sent and carries no contact name.
    QVERIFY(reply->getIsSelfSeed());
    QCOMPARE(reply->getContactName(), std::string());
    // Row 12 is the deleted message. It is marked abnormal and shows the placeholder text in place
    // of its content.
    QWhatsappMessageNode* deleted = child(day, 12);
    QVERIFY(deleted->getIsAbnormal());
    QCOMPARE(deleted->getMessage(), std::string("This message was deleted"));

    // A minute before midnight on the machine's clock is still that day.
    QWhatsappMessageNode* shop = m_fixtureNodes.chat("Corner Shop");
    QVERIFY(shop);
    // 23:59 local time must stay on 31 January. Both the day and its midnight value follow the
    // machine's clock, as localMillis does.
    QCOMPARE(child(shop, 0)->getMSGDate(), std::string("2024/01/31"));
    QCOMPARE(child(shop, 0)->getMsgDateValue(), localMillis(2024, 1, 31, 0, 0));
    QCOMPARE(child(child(shop, 0), 0)->getMSGTime(), std::string("23:59"));
    QCOMPARE(shop->getMsgMaxDate(), localMillis(2024, 1, 31, 23, 59));
}

// Only Anna's first day is searched. The first message whose time matches is returned.
QTreeNode* TestChatTree::attachmentAt(const QString& time) const
{
    QWhatsappMessageNode* anna = m_fixtureNodes.chat("Anna");
    QTreeNode* day = anna ? anna->getChildren(0u) : nullptr;
    for (int i = 0; day && i < day->getChildrenCount(); ++i) {
        auto* message = child(day, i);
        if (message->getMSGTime() == time.toStdString())
            return message;
    }
    return nullptr;
}

// Every attachment row of Anna's day is checked against its kind, text, content, file name,
// playability, picture and source file. The contact and link rows then get extra checks.
void TestChatTree::attachmentsOfEveryKind()
{
    struct Expected
    {
        const char* time;
        int kind;
        const char* text;
        const char* content;
        const char* fileName;
        const char* stored;   // the fixture file at the source path, null for none
        const char* picture;  // below the resource folder
        bool playable;
    };
    // For the PDF the displayed name and the stored file differ: the row shows "Report 2024.pdf"
    // while the fixture holds the file as 4f1c.pdf.
    const Expected expected[] = {
        {"09:10", 8, "Sunset", "", "photo.jpg", "photo.jpg", "/image/icon/message/photo_icon.png", false},
        {"09:11", 6, "", "", "clip.mp4", "clip.mp4", "/image/icon/message/video_icon.png", true},
        {"09:12", 2, "", "7''", "voice.opus", "voice.opus", "/image/icon/file/voice_chat.png", true},
        {"09:13", 10, "", "", "Report 2024.pdf", "4f1c.pdf", "/image/icon/file/pdf.png", false},
        {"09:14", 8, "", "", "sticker.webp", "sticker.webp", "/image/icon/message/photo_icon.png", false},
        {"09:15", 11, "", "+49 151 999", "Bob Stone", nullptr, "/image/icon/file/head.png", false},
        {"09:16", 12, "", "Brandenburg Gate\n52.516275, 13.377704", "", nullptr, "/image/icon/file/location.png", false},
        {"09:17", 9, "Look: https://example.org/page", "", "Example page", nullptr, "", false},
        {"09:18", 8, "", "", "missing.jpg", nullptr, "/image/icon/message/photo_icon.png", false},
        {"09:19", 8, "climbing", "", "", nullptr, "/image/icon/message/photo_icon.png", false},
        {"09:21", 4, "", "Voice call starts", "", nullptr, "/image/icon/file/voice_call.png", false},
    };
    for (const Expected& e : expected) {
        auto* node = static_cast<QWhatsappMessageNode*>(attachmentAt(e.time));
        QVERIFY2(node, e.time);
        QCOMPARE(static_cast<int>(node->getAttachmentType()), e.kind);
        QCOMPARE(node->getMessage(), std::string(e.text));
        QCOMPARE(node->getAttachmentContent(), std::string(e.content));
        QCOMPARE(node->getFileName(), std::string(e.fileName));
        QCOMPARE(node->getIsPlayFile(), e.playable);
        QVERIFY(node->getIsFileMsg());
        QVERIFY(node->isFile());
        QCOMPARE(node->getContactName(), std::string("Anna"));
        QCOMPARE(node->getMSGDate(), std::string("2024/03/05"));
        // An empty picture column means no thumbnail at all, as for the link row. It does not mean
        // the bare resource folder.
        const QString picture = *e.picture ? resources() + e.picture : QString();
        QCOMPARE(QString::fromStdString(node->getThumbnailImage()), picture);
        // With a stored file, the source path lies in the fixture folder and the size matches the
        // fixture bytes. Otherwise both are empty or zero, including missing.jpg, which has a name
        // but no file.
        if (e.stored) {
            QVERIFY(QString::fromStdString(node->getSourceFilePath()).startsWith(m_fixture + "/"));
            QCOMPARE(node->getFileSize(), qint64(ChatBackupFixture::mediaBytes(e.stored).size()));
        } else {
            QCOMPARE(node->getSourceFilePath(), std::string());
            QCOMPARE(node->getFileSize(), 0LL);
        }
    }
    auto* contact = static_cast<QWhatsappMessageNode*>(attachmentAt("09:15"));
    QCOMPARE(contact->getAttachmentName(), std::string("Bob Stone"));
    QCOMPARE(contact->getAttachmentIcon(), std::string());
    auto* link = static_cast<QWhatsappMessageNode*>(attachmentAt("09:17"));
    // The link row's file data type is expected to be 4.
    QCOMPARE(link->getFileDataType(), 4ULL);
}

// A group is flagged broadcast. Its senders are only the others, Carl and Dora. Its summary is the
// last event's text. Its number is the chat name, not a phone number as for Anna.
void TestChatTree::groupAndEmptyChats()
{
    QWhatsappMessageNode* family = m_fixtureNodes.chat("Family");
    QVERIFY(family);
    QVERIFY(family->getIsBroadcast());
    QCOMPARE(contactsOf(family), QStringList({"Carl", "Dora"}));
    QCOMPARE(family->getChildrenCount(), 1);
    QWhatsappMessageNode* day = child(family, 0);
    QCOMPARE(day->getChildrenCount(), 3);
    QCOMPARE(child(day, 0)->getContactName(), std::string("Carl"));
    QVERIFY(child(day, 2)->getIsAbnormal());
    QCOMPARE(family->getMessage(), std::string("Carl added Dora"));
    QCOMPARE(family->getNumber(), std::string("Family"));

    // A chat without messages is still there, with its deleted flag and no dates.
    QWhatsappMessageNode* eve = m_fixtureNodes.chat("Eve");
    QVERIFY(eve);
    QCOMPARE(eve->getChildrenCount(), 0);
    QVERIFY(eve->isDeleted());
    QVERIFY(contactsOf(eve).isEmpty());
    QCOMPARE(eve->getMsgMinDate(), 0LL);
    QCOMPARE(eve->getMsgMaxDate(), 0LL);
    // A chat with no messages also has no number.
    QCOMPARE(eve->getNumber(), std::string());
}

// Finds the one starred node among the classify-1 results and checks its name, picture, copies and
// span.
void TestChatTree::starredMessagesAreCopied()
{
    const QList<QTreeNode*> messages = m_fixtureNodes.nodesOf(1);
    QWhatsappMessageNode* starred = nullptr;
    for (QTreeNode* node : messages) {
        auto* chat = static_cast<QWhatsappMessageNode*>(node);
        if (chat->getIsStarred())
            starred = chat;
    }
    QVERIFY(starred);
    QCOMPARE(starred->getItemName(), std::string("Starred Messages"));
    QCOMPARE(starred->getMessageName(), std::string("Starred Messages"));
    QCOMPARE(starred->getContactName(), std::string("Starred Messages"));
    QCOMPARE(QString::fromStdString(starred->getHeadImageThumbnail()),
             resources() + "/image/MainWgt/Recovery/head_Starred.png");
    // Two copies, each a child node holding one message. Both the child count and the file count
    // must be 2.
    QCOMPARE(starred->getChildrenCount(), 2);
    QCOMPARE(starred->getFileCount(), 2);
    // Its span, as a chat's, comes with it: the page walks none of its copies.
    const qint64 first = child(starred, 0)->getMsgDateValue();
    const qint64 second = child(starred, 1)->getMsgDateValue();
    QCOMPARE(starred->getMsgMinDate(), std::min(first, second));
    QCOMPARE(starred->getMsgMaxDate(), std::max(first, second));

    // The group's copy comes first. Its contact reads "sender -> chat", so a group message becomes
    // "Carl -> Family".
    QWhatsappMessageNode* fromGroup = child(starred, 0);
    QCOMPARE(fromGroup->getItemName(), std::string("Starred Messages"));
    QVERIFY(fromGroup->getIsStarred());
    QCOMPARE(fromGroup->getMsgDateValue(), localMillis(2024, 3, 6, 18, 30));
    QCOMPARE(fromGroup->getChildrenCount(), 1);
    QCOMPARE(child(fromGroup, 0)->getMessage(), std::string("Dinner at 8?"));
    QCOMPARE(child(fromGroup, 0)->getContactName(), std::string("Carl -> Family"));
    QCOMPARE(child(fromGroup, 0)->getMSGTime(), std::string("18:30"));
    QWhatsappMessageNode* fromAnna = child(child(starred, 1), 0);
    QCOMPARE(fromAnna->getMessage(), std::string(ChatBackupFixture::kHtmlText));
    QCOMPARE(fromAnna->getContactName(), std::string("Anna -> You"));
    // The copy keeps the WhatsApp filter category of the message it was made from.
    QCOMPARE(fromAnna->getFilterCategory(), 1ULL);

    // The owner's starred message of the edge backup.
    QWhatsappMessageNode* edgeStarred = nullptr;
    for (QTreeNode* node : m_edgeNodes.nodesOf(1)) {
        if (static_cast<QWhatsappMessageNode*>(node)->getIsStarred())
            edgeStarred = static_cast<QWhatsappMessageNode*>(node);
    }
    QVERIFY(edgeStarred);
    // The owner's message in a one-to-one chat reads "You -> Zoe" and is still flagged self-sent.
    QCOMPARE(child(child(edgeStarred, 0), 0)->getContactName(), std::string("You -> Zoe"));
    QVERIFY(child(child(edgeStarred, 0), 0)->getIsSelfSeed());
    // The business chat has no starred message, so its result brings no starred node.
    int starredNodes = 0;
    for (QTreeNode* node : messages)
        starredNodes += static_cast<QWhatsappMessageNode*>(node)->getIsStarred() ? 1 : 0;
    // Exactly one starred node across both apps' results.
    QCOMPARE(starredNodes, 1);
}

// File nodes are grouped by classify value: two photos (present, then missing), one each of video,
// audio and sticker, one document, a contact and a link. Every result's data category is also
// checked.
void TestChatTree::fileNodesByCategory()
{
    const QList<QTreeNode*> photos = m_fixtureNodes.nodesOf(4);
    QCOMPARE(photos.size(), 2);
    auto* photo = static_cast<QAppFileNode*>(photos[0]);
    QCOMPARE(photo->getAppFileType(), QAppFileNode::AppFileImage);
    QCOMPARE(photo->getItemName(), std::string("photo.jpg"));
    QCOMPARE(photo->getFileSize(), qint64(ChatBackupFixture::mediaBytes("photo.jpg").size()));
    // For file nodes the file path and the source path are the same string.
    QCOMPARE(photo->getFilePath(), photo->getSourceFilePath());
    // The player opens sound and moving pictures only.
    QVERIFY(!photo->getIsPlayFile());
    QCOMPARE(QString::fromStdString(photo->getThumbnailImage()), resources() + "/image/MainWgt/Recovery/def_image.png");
    QCOMPARE(photo->getAppName(), std::string());
    // The photo missing from the backup: no size, the default picture all the same.
    auto* missing = static_cast<QAppFileNode*>(photos[1]);
    QCOMPARE(missing->getItemName(), std::string("missing.jpg"));
    QCOMPARE(missing->getFileSize(), 0LL);
    QCOMPARE(missing->getThumbnailImage(), photo->getThumbnailImage());

    struct Media
    {
        int classify;
        QAppFileNode::appFileType kind;
        const char* picture;
        bool playable;
    };
    // Classify value, app file type, default picture and playability. Only video and audio are
    // playable, and the sticker shares the image picture.
    const Media media[] = {
        {8, QAppFileNode::AppFileVideo, "def_video.png", true},
        {16, QAppFileNode::AppFileAudio, "def_audio.png", true},
        {64, QAppFileNode::AppFileSticker, "def_image.png", false},
    };
    for (const Media& row : media) {
        const QList<QTreeNode*> nodes = m_fixtureNodes.nodesOf(row.classify);
        QCOMPARE(nodes.size(), 1);
        auto* file = static_cast<QAppFileNode*>(nodes[0]);
        QCOMPARE(file->getAppFileType(), row.kind);
        QCOMPARE(QString::fromStdString(file->getThumbnailImage()),
                 resources() + "/image/MainWgt/Recovery/" + row.picture);
        QCOMPARE(file->getIsPlayFile(), row.playable);
    }

    // value(0) gives null on an empty list, so an absent document fails the QVERIFY below instead
    // of indexing out of range.
    auto* document = static_cast<QAppFileNode*>(m_fixtureNodes.nodesOf(32).value(0));
    QVERIFY(document);
    // The file node is named by its stored file, 4f1c.pdf, not by the title the message shows. Its
    // type is the stored name's suffix as written.
    QCOMPARE(document->getItemName(), std::string("4f1c.pdf"));
    QCOMPARE(document->getFileType(), std::string("pdf"));
    QVERIFY(!document->getIsPlayFile());

    auto* contact = static_cast<QScanContentNode*>(m_fixtureNodes.nodesOf(2).value(0));
    QVERIFY(contact);
    QCOMPARE(contact->getItemName(), std::string("Bob Stone"));
    QCOMPARE(contact->GetTitle(), std::string("Bob Stone"));
    QCOMPARE(contact->getAccount(), std::string("+49 151 999"));
    // A contact node's file data type is expected to be 3, and it counts as a file.
    QCOMPARE(contact->getFileDataType(), 3ULL);
    QVERIFY(contact->isFile());
    auto* link = static_cast<QScanContentNode*>(m_fixtureNodes.nodesOf(128).value(0));
    QVERIFY(link);
    QCOMPARE(link->getAccount(), std::string("https://example.org/page"));
    // No result may have data-category bits outside the mask 0x18000. The check is that ANDing
    // with the mask changes nothing.
    for (const ParseRecorder::Result& result : m_fixtureNodes.results)
        QCOMPARE(static_cast<QBaseIOSFileNode*>(result.node)->getDataCategory() & 0x18000ULL,
                 static_cast<QBaseIOSFileNode*>(result.node)->getDataCategory());
}

void TestChatTree::datesAndDocumentsOfTheEdgeBackup()
{
    QWhatsappMessageNode* zoe = m_edgeNodes.chat("Zoe");
    QVERIFY(zoe);
    QCOMPARE(zoe->getChildrenCount(), 3);
    // The undated message has its own day node, with an empty day.
    QWhatsappMessageNode* undated = child(zoe, 0);
    QCOMPARE(undated->getMSGDate(), std::string());
    QCOMPARE(undated->getChildrenCount(), 1);
    // The time is stored as the English "Unknown". The translation is only applied when shown, as
    // recordTexts checks.
    QCOMPARE(child(undated, 0)->getMSGTime(), std::string("Unknown"));
    QCOMPARE(child(undated, 0)->getMsgDateValue(), 0LL);
    QCOMPARE(zoe->getDataNode(""), undated);
    // Two messages of one day share its node.
    QWhatsappMessageNode* mayFirst = child(zoe, 1);
    QCOMPARE(mayFirst->getMSGDate(), std::string("2024/05/01"));
    QCOMPARE(mayFirst->getChildrenCount(), 2);
    // The undated message's value 0 is not taken as the chat's minimum. The span runs from 1 May
    // 08:00 to 2 May 11:00.
    QCOMPARE(zoe->getMsgMinDate(), localMillis(2024, 5, 1, 8, 0));
    QCOMPARE(zoe->getMsgMaxDate(), localMillis(2024, 5, 2, 11, 0));

    QWhatsappMessageNode* maySecond = child(zoe, 2);
    QCOMPARE(maySecond->getChildrenCount(), 3);
    // The capitalised REPORT.PDF still gets the PDF icon, and the suffix-less notes gets the
    // unknown icon.
    QCOMPARE(QString::fromStdString(child(maySecond, 0)->getThumbnailImage()), resources() + "/image/icon/file/pdf.png");
    QCOMPARE(QString::fromStdString(child(maySecond, 1)->getThumbnailImage()), resources() + "/image/icon/file/unkown.png");
    // A picture whose kind the app does not tell is recognised by the codec.
    QCOMPARE(static_cast<int>(child(maySecond, 2)->getAttachmentType()), 8);

    const QList<QTreeNode*> documents = m_edgeNodes.nodesOf(32);
    QCOMPARE(documents.size(), 2);
    auto* capitals = static_cast<QAppFileNode*>(documents[0]);
    QCOMPARE(capitals->getItemName(), std::string("REPORT.PDF"));
    QCOMPARE(capitals->getFileType(), std::string("PDF"));
    QCOMPARE(QString::fromStdString(capitals->getThumbnailImage()), resources() + "/image/icon/file/pdf.png");
    // 11 bytes, the length of "%PDF report" written for this file.
    QCOMPARE(capitals->getFileSize(), 11LL);
    auto* bare = static_cast<QAppFileNode*>(documents[1]);
    QCOMPARE(bare->getFileType(), std::string());
    QCOMPARE(QString::fromStdString(bare->getThumbnailImage()), resources() + "/image/icon/file/unkown.png");
    // The untyped PNG counts as the edge backup's only photo node.
    QCOMPARE(m_edgeNodes.nodesOf(4).size(), 1);
}

void TestChatTree::recordTextsStayInEnglishAndShowInTheLanguageOfTheMoment()
{
    QWhatsappMessageNode* starred = nullptr;
    for (QTreeNode* node : m_fixtureNodes.nodesOf(1)) {
        if (static_cast<QWhatsappMessageNode*>(node)->getIsStarred())
            starred = static_cast<QWhatsappMessageNode*>(node);
    }
    QVERIFY(starred);
    QWhatsappMessageNode* anna = m_fixtureNodes.chat("Anna");
    QVERIFY(anna);
    struct Shown
    {
        std::string stored;
        QString german;
        QString french;
    };
    // Pairs of a stored English text with how it must show in German and in French.
    std::vector<Shown> texts = {
        {starred->getItemName(), "Markierte Nachrichten", "Messages importants"},
        {starred->getMessageName(), "Markierte Nachrichten", "Messages importants"},
        {"You", "Du", "Vous"},
    };
    QStringList copies;
    for (int i = 0; i < starred->getChildrenCount(); ++i)
        copies << QString::fromStdString(child(child(starred, i), 0)->getContactName());
    QCOMPARE(copies, QStringList({"Carl -> Family", "Anna -> You"}));
    texts.push_back({"Anna -> You", "Anna -> Du", "Anna -> Vous"});
    // Sender and chat names pass through unchanged. Only "You" and the fixed texts of the app are
    // translated, so "Carl -> Family" reads the same in both languages.
    texts.push_back({"Carl -> Family", "Carl -> Family", "Carl -> Family"});
    // youTo builds the stored form. Shown, only its "You" part is translated.
    texts.push_back({QRecordText::youTo("Family"), "Du -> Family", "Vous -> Family"});
    QWhatsappMessageNode* zoe = m_edgeNodes.chat("Zoe");
    QVERIFY(zoe);
    QWhatsappMessageNode* undatedDay = static_cast<QWhatsappMessageNode*>(zoe->getDataNode(std::string()));
    QVERIFY(undatedDay);
    texts.push_back({child(undatedDay, 0)->getMSGTime(), "Unbekannt", "Inconnu"});
    QStringList senders;
    anna->getContactList(senders);
    // Anna's senders hold the English "You" even though the parse ran in German.
    QVERIFY(senders.contains("You"));
    QVERIFY(attachmentAt("09:21"));
    texts.push_back({static_cast<QWhatsappMessageNode*>(attachmentAt("09:21"))->getAttachmentContent(),
                     "Sprachanruf beginnt", "Début de l'appel vocal"});
    // The stored call text is confirmed to be English before the translations are checked.
    QCOMPARE(texts.back().stored, std::string("Voice call starts"));
    // The chat-data library's name of the chat of messages whose own chat is missing.
    texts.push_back({QRecordText::kChatless, "Nachrichten ohne Chat", "Messages sans discussion"});

    // The records hold the English texts although the parse ran in German.
    QCOMPARE(starred->getItemName(), std::string("Starred Messages"));
    for (const Shown& text : texts)
        QCOMPARE(QRecordText::shown(text.stored), text.german);
    // Switches the language after the parse. The same stored texts must now show in French without
    // the nodes changing.
    m_translator.setCurLanCode("fr");
    for (const Shown& text : texts)
        QCOMPARE(QRecordText::shown(text.stored), text.french);
    // Back to German so later slots see the language that initTestCase set.
    m_translator.setCurLanCode("de");
    QCOMPARE(starred->getItemName(), std::string("Starred Messages"));
    // Other texts show as they are.
    QCOMPARE(QRecordText::shown(std::string("Anna")), QString("Anna"));
    QCOMPARE(QRecordText::shown(std::string("Bob -> Carol")), QString("Bob -> Carol"));
}

// Scans the many backup with its own manager and recorder. It holds no media, so every result must
// be a message node of classify 1.
void TestChatTree::manyChatsKeepTheirOrderAndStarredCopies()
{
    QScanManager scan;
    ParseRecorder nodes(scan.scanFileObject());
    QSignalSpy done(&scan, &QScanManager::emitScanFinish);
    QVERIFY(scan.startScan(Wat_Ui::WhatsApp, m_many, QString(), QString(), Wat_Ui::Recovery_All, false));
    WAIT_FOR_COMPARE(done.count(), 1);

    QStringList chats;
    QStringList expectedChats;
    QStringList starred;
    QStringList expectedStarred;
    for (int chat = 0; chat < kManyChats; ++chat) {
        expectedChats << QStringLiteral("Chat %1").arg(chat);
        // The expected starred ids are "chat.i" for i = 5, 42, … below the chat's count. Chat 23,
        // with 24 messages, gives only "23.5".
        for (int i = 5; i < messagesOfChat(chat); i += 37)
            expectedStarred << QStringLiteral("%1.%2").arg(chat).arg(i);
    }
    for (const ParseRecorder::Result& result : nodes.results) {
        auto* chat = static_cast<QWhatsappMessageNode*>(result.node);
        QCOMPARE(result.classify, 1);
        if (chat->getIsStarred()) {
            for (int i = 0; i < chat->getChildrenCount(); ++i)
                starred << QString::fromStdString(child(child(chat, i), 0)->getMessage());
            continue;
        }
        chats << QString::fromStdString(chat->getMessageName());
        // Each chat holds its own messages, every one, in order.
        const int number = chats.size() - 1;
        int next = 0;
        // Walks the days, then the rows, counting every message. Each must read "number.next",
        // with none skipped or repeated.
        for (int day = 0; day < chat->getChildrenCount(); ++day) {
            QWhatsappMessageNode* dayNode = child(chat, day);
            for (int i = 0; i < dayNode->getChildrenCount(); ++i, ++next)
                QCOMPARE(child(dayNode, i)->getMessage(), QStringLiteral("%1.%2").arg(number).arg(next).toStdString());
        }
        QCOMPARE(next, messagesOfChat(number));
    }
    QCOMPARE(chats, expectedChats);
    QCOMPARE(starred, expectedStarred);
    // The starred node comes after every chat.
    QVERIFY(static_cast<QWhatsappMessageNode*>(nodes.results.last().node)->getIsStarred());
}

// The workers asked to stop part way: they end, and what comes out is the
// first chats in order, none after the stop; the rest built is freed.
void TestChatTree::stoppedWorkersHandOverTheFirstChatsOnly()
{
    // The path filter for the many folder, plus the indices delivered, in order of arrival.
    struct Run
    {
        QResultPathFilter paths;
        QList<uint32_t> delivered;
    } run;
    run.paths.setFolders({m_many});
    const auto buildWithStop = [](parse_result result, void* context) {
        auto* run = static_cast<Run*>(context);
        if (result.category == DEVDATA_CATEGORY_WHATSAPP) {
            QChatTreeWorkers::Options options;
            options.category = result.category;
            // The stop callback answers false for its first 2000 calls and true from then on. The
            // counter is atomic so that calls from more than one thread still count correctly.
            std::atomic<int> asked{0};
            QChatTreeWorkers workers(run->paths, options, [&asked] { return ++asked > 2000; });
            // Records each delivered index, then frees the session and its starred copies, since
            // this test keeps no nodes.
            workers.build(result.data, [run](uint32_t index, QWhatsappMessageNode* session, int, QOutlineFiles&,
                                             const std::vector<QWhatsappMessageNode*>& starred) {
                run->delivered << index;
                QFileUtil::releaseAllItem(session);
                for (QWhatsappMessageNode* copy : starred)
                    QFileUtil::releaseAllItem(copy);
            });
        }
        // Every result is released, of any category, whether or not it was built.
        devdata_parser_release_parse_result(result);
    };
    devdata_parser_t* parser = devdata_parser_new(1);
    QVERIFY(devdata_parser_start_parse_data(parser, m_many.toUtf8().constData(), DEVDATA_CATEGORY_WHATSAPP, 0,
                                            buildWithStop, &run));
    devdata_parser_release(parser);
    // The chats hold 3,888 messages: the stop comes before the last is built.
    QVERIFY(run.delivered.size() < kManyChats);
    // The indices must be exactly 0, 1, 2, … with no gap. Only a leading run of chats may come
    // out, in order.
    for (int i = 0; i < run.delivered.size(); ++i)
        QCOMPARE(run.delivered[i], uint32_t(i));
}

// Outlined as an export's scan outlines them, the chats lent in stretches
// come out as those lent whole: rows, summary, senders, dates and starred copies.
void TestChatTree::chatsLentInStretchesAreOutlinedAsWhole()
{
    // Bundles never-stopping workers with the summaries they deliver. One instance is passed as
    // the context of all three parser callbacks.
    struct Outlined
    {
        Outlined(const QResultPathFilter& paths, const QChatTreeWorkers::Options& options)
            : workers(paths, options, [] { return false; })
        {
        }
        QChatTreeWorkers workers;
        QStringList chats;
    };
    QResultPathFilter paths;
    paths.setFolders({m_many});
    QChatTreeWorkers::Options options;
    options.category = DEVDATA_CATEGORY_WHATSAPP;
    options.outline = true;
    // One full parse of the many backup, with the chats in their order. Whole chats go to add,
    // lent stretches to addStretch, and the finished outlines are turned into summary strings.
    const auto outlineAll = [&](uint32_t stretch) {
        Outlined outlined(paths, options);
        devdata_parser_t* parser = devdata_parser_new(1);
        // The chats come in their order, so the summaries of two runs can be compared list against
        // list.
        devdata_parser_set_chats_in_their_order(parser, true);
        devdata_parser_set_chat_read_callback(
            parser, [](devdata_data_category_t, Chat* chat, void* context) {
                static_cast<Outlined*>(context)->workers.add(chat);
            },
            &outlined);
        devdata_parser_set_chat_stretch_read_callback(
            parser, stretch, [](devdata_data_category_t, Chat* chat, Chat* part, void* context) {
                static_cast<Outlined*>(context)->workers.addStretch(chat, part);
            },
            &outlined);
        const auto build = [](parse_result result, void* context) {
            auto* outlined = static_cast<Outlined*>(context);
            if (result.category == DEVDATA_CATEGORY_WHATSAPP) {
                outlined->workers.build(result.data, [outlined](uint32_t, QWhatsappMessageNode* session, int rows,
                                                                QOutlineFiles&,
                                                                const std::vector<QWhatsappMessageNode*>& starred) {
                    QStringList copies;
                    for (QWhatsappMessageNode* copy : starred) {
                        copies << QString::fromStdString(child(copy, 0)->getMessage());
                        QFileUtil::releaseAllItem(copy);
                    }
                    // The name, row count, last text, minimum, maximum, senders and starred
                    // copies, joined with '|'. Comparing the strings compares all seven at once.
                    outlined->chats << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                           .arg(QString::fromStdString(session->getMessageName()))
                                           .arg(rows)
                                           .arg(QString::fromStdString(session->getMessage()))
                                           .arg(session->getMsgMinDate())
                                           .arg(session->getMsgMaxDate())
                                           .arg(contactsOf(session).join(QLatin1Char(',')), copies.join(QLatin1Char(',')));
                    // Freed once summarised. Only the string is kept.
                    QFileUtil::releaseAllItem(session);
                });
            }
            devdata_parser_release_parse_result(result);
        };
        devdata_parser_start_parse_data(parser, m_many.toUtf8().constData(), DEVDATA_CATEGORY_WHATSAPP, 0, build,
                                        &outlined);
        devdata_parser_release(parser);
        return outlined.chats;
    };
    // A stretch length of 0 is the baseline, with every chat lent whole.
    const QStringList whole = outlineAll(0);
    QCOMPARE(whole.size(), kManyChats);
    // Stretches shorter than every chat, and than some.
    QCOMPARE(outlineAll(1), whole);
    // At 50, chats 0 to 20 (60 messages or more) exceed one stretch, while chats 21 to 23 (48, 36
    // and 24 messages) do not.
    QCOMPARE(outlineAll(50), whole);
}

// Each row names a backup and a chat, the text of the chat's last row, and the number of message
// rows its tree holds.
void TestChatTree::outlineIsTheTreeWithoutItsMessages_data()
{
    QTest::addColumn<QString>("backup");
    QTest::addColumn<QString>("chat");
    // The text of the chat's last row, the summary both take.
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("rows");
    // Anna ends in a call with no text, so the summary is empty. She has 14 rows, as the tree test
    // counts.
    QTest::newRow("every kind of attachment, a file missing, a deleted message, a call last")
        << "fixture" << "Anna" << "" << 14;
    QTest::newRow("a group ending in an event") << "fixture" << "Family" << "Carl added Dora" << 3;
    QTest::newRow("no messages") << "fixture" << "Eve" << "" << 0;
    QTest::newRow("the business app's chat") << "fixture" << "Corner Shop" << "Your order has shipped" << 1;
    // Zoe has three texts, two documents and one picture: 6 rows.
    QTest::newRow("undated, starred, documents, a picture of an untold kind") << "edge" << "Zoe" << "" << 6;
    // One message the day before plus the four of the same minute: 5 rows.
    QTest::newRow("rows of the same minute") << "outline" << "Same minute" << "fourth" << 5;
    QTest::newRow("undated, before 1970 and at 0") << "outline" << "Before 1970" << "at 0" << 3;
    QTest::newRow("only undated") << "outline" << "Only undated" << "undated text" << 2;
    QTest::newRow("starred files, a file missing, deleted last")
        << "outline" << "Starred files" << "This message was deleted" << 4;
}

// The export's scan outlines each chat without a node a message: its rows (the
// pages count on them), its summary, senders, dates and starred copies are
// those of the chat's whole tree.
void TestChatTree::outlineIsTheTreeWithoutItsMessages()
{
    // Builds the chat's full tree as the reference, then outlines the same chat whole and in
    // stretches of 1 to 3. Each outline must match the tree field by field without holding a
    // child.
    QFETCH(QString, backup);
    QFETCH(QString, chat);
    QFETCH(QString, last);
    QFETCH(int, rows);
    Chat* source = parsedChat(backup, chat);
    QVERIFY(source);
    QResultPathFilter paths;
    paths.setFolders({backup == "fixture" ? m_fixture : backup == "edge" ? m_edge : m_outline});
    const auto never = [] { return false; };
    // The never callback means the builder is never asked to stop.
    QChatTreeBuilder treeBuilder(paths, false, false, DEVDATA_CATEGORY_WHATSAPP, 1, never);
    std::vector<QWhatsappMessageNode*> treeStarred;
    QWhatsappMessageNode* tree = treeBuilder.parserSessionData(source, &treeStarred);
    QVERIFY(tree);
    // The tree's rows are the messages summed over its day nodes.
    int treeRows = 0;
    for (int day = 0; day < tree->getChildrenCount(); ++day)
        treeRows += tree->getChildren(static_cast<unsigned int>(day))->getChildrenCount();
    QCOMPARE(treeRows, rows);
    QCOMPARE(QString::fromStdString(tree->getMessage()), last);

    // The chat whole, then lent in stretches of one message and more, as
    // the library lends a long chat: each part's rows, days and last row
    // carried into the next.
    for (uint32_t stretch = 0; stretch <= 3; ++stretch) {
        QChatTreeBuilder outlineBuilder(paths, false, false, DEVDATA_CATEGORY_WHATSAPP, 1, never);
        std::vector<QWhatsappMessageNode*> outlineStarred;
        // Starts at -1 so that a builder which never sets the row count fails the compare.
        int outlineRows = -1;
        // Stretch 0 outlines the chat whole through parserSessionOutline. 1 to 3 go through
        // outlineInStretches.
        QWhatsappMessageNode* outline =
            stretch == 0 ? outlineBuilder.parserSessionOutline(source, &outlineStarred, &outlineRows)
                         : outlineInStretches(outlineBuilder, source, stretch, outlineStarred, outlineRows);
        QVERIFY2(outline, qPrintable(QStringLiteral("stretches of %1").arg(stretch)));
        QCOMPARE(outlineRows, treeRows);
        // The outline keeps no day or message nodes, only the chat's own fields.
        QCOMPARE(outline->getChildrenCount(), 0);
        QCOMPARE(outline->getMessage(), tree->getMessage());
        QCOMPARE(outline->getMessageName(), tree->getMessageName());
        QCOMPARE(outline->getNumber(), tree->getNumber());
        QCOMPARE(outline->getMSGDate(), tree->getMSGDate());
        QCOMPARE(outline->getMSGTime(), tree->getMSGTime());
        QCOMPARE(outline->isDeleted(), tree->isDeleted());
        QCOMPARE(outline->getSortValue(), tree->getSortValue());
        QCOMPARE(outline->getMsgDateValue(), tree->getMsgDateValue());
        QCOMPARE(outline->getMsgMinDate(), tree->getMsgMinDate());
        QCOMPARE(outline->getMsgMaxDate(), tree->getMsgMaxDate());
        QCOMPARE(contactsOf(outline), contactsOf(tree));
        QCOMPARE(outline->getHeadImageSource(), tree->getHeadImageSource());
        QCOMPARE(outline->getDataCategory(), tree->getDataCategory());

        // Copies are matched by index, so the outline must give them in the tree's order.
        QCOMPARE(outlineStarred.size(), treeStarred.size());
        for (std::size_t i = 0; i < treeStarred.size(); ++i) {
            const QWhatsappMessageNode* treeCopy = child(treeStarred[i], 0);
            const QWhatsappMessageNode* outlineCopy = child(outlineStarred[i], 0);
            QCOMPARE(outlineCopy->getMessage(), treeCopy->getMessage());
            QCOMPARE(outlineCopy->getContactName(), treeCopy->getContactName());
            QCOMPARE(outlineCopy->getMSGDate(), treeCopy->getMSGDate());
            QCOMPARE(outlineCopy->getMSGTime(), treeCopy->getMSGTime());
            QCOMPARE(outlineCopy->getMsgDateValue(), treeCopy->getMsgDateValue());
            QCOMPARE(outlineCopy->getFilterCategory(), treeCopy->getFilterCategory());
        }
        // Each pass frees its own outline and copies. The reference tree is freed after the loop.
        QFileUtil::releaseAllItem(outline);
        for (QWhatsappMessageNode* copy : outlineStarred)
            QFileUtil::releaseAllItem(copy);
    }
    QFileUtil::releaseAllItem(tree);
    for (QWhatsappMessageNode* copy : treeStarred)
        QFileUtil::releaseAllItem(copy);
}

QTEST_GUILESS_MAIN(TestChatTree)
#include "tst_chattree.moc"
