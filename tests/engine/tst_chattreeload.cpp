// A preview's scan whose chats are read later: each chat comes as its outline
// with a node standing for its rows, the category pages' files and the starred
// node as nodes, and a chat's days and messages built again off the GUI thread
// are those the whole scan built; a load let go stops, and a read that fails
// says so.

#include "ChatBackupFixture.h"
#include "EventWait.h"
#include "LongChatFixture.h"
#include "ParseRecorder.h"
#include "QChatRowsToCome.h"
#include "QChatTreeLoad.h"
#include "QDataParserObject.h"
#include "QFileUtil.h"
#include "QHeldChatRows.h"
#include "WhatsAppBackupWriter.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sqlite3.h>
#include <unistd.h>

namespace {

using ravel::fixtures::ChatStorageBuilder;

// Message count handed to LongChatFixture for Lena and the span Max's loop walks;
// theRowsTakeTheStateOfTheirChat only asks that Lena's scanned rows exceed half of it.
constexpr int kLongChat = 25000;

// Lena's long chat beside Max's short one.
void fillLongChat(ChatStorageBuilder& db)
{
    LongChatFixture::addLena(db, kLongChat);
    const auto max = db.addChat("491577@s.whatsapp.net", "Max");
    // Max gets one message every 500 steps, 25000 / 500 = 50 in all, and i / 1000 puts two on each
    // day: i = 0 and 500 on 1 February, up to i = 24000 and 24500 on 25 February.
    for (int i = 0; i < kLongChat; i += 500) {
        ChatStorageBuilder::Message message;
        message.text = "max " + std::to_string(i);
        message.date = ChatStorageBuilder::appleTime(2024, 2, 1 + i / 1000, 9, 0);
        db.addMessage(max, message);
    }
}

// The stored file's name is the SHA-1 hex digest of the domain, a dash and the relative path,
// inside a folder named by the digest's first two characters; scannedLena uses it to reach the
// chat database on disk.
QString storagePath(const QString& backup, const QString& path)
{
    const QString id = QString::fromLatin1(QCryptographicHash::hash(
        (QString::fromLatin1(ChatBackupFixture::kWhatsAppDomain) + '-' + path).toUtf8(), QCryptographicHash::Sha1)
                                               .toHex());
    return backup + '/' + id.left(2) + '/' + id;
}

// A node's fields the pages show, a line a node, its subtree indented below it.
void describe(const QTreeNode* node, int depth, QStringList& lines)
{
    // Only message nodes get the message columns; any other node is described by its name and
    // check columns alone.
    const auto* message = dynamic_cast<const QWhatsappMessageNode*>(node);
    QString line = QString(depth * 2, ' ') + QString::fromStdString(node->getItemName());
    if (message) {
        line += QStringLiteral("|%1|%2|%3|%4|%5|%6|%7|%8")
                    .arg(QString::fromStdString(message->getMessage()))
                    .arg(message->getMsgDateValue())
                    .arg(message->getSortValue())
                    .arg(message->getIsStarred())
                    .arg(message->getIsFileMsg())
                    .arg(message->getFileSize())
                    .arg(QString::fromStdString(message->getSourceFilePath()))
                    .arg(QString::fromStdString(message->getContactName()));
    }
    // Every node ends with its check state and its checked/file counts, so two trees compare equal
    // only when their ticks and counts agree too.
    line += QStringLiteral("|%1|%2/%3").arg(node->GetCheck()).arg(node->getCheckCount()).arg(node->getFileCount());
    lines << line;
    for (const QTreeNode* child : node->getChildrenList())
        describe(child, depth + 1, lines);
}

// The sizes of a built chat's rows, summed.
long long sizesOf(const QTreeNode& chat)
{
    // Sums only the grandchildren, the rows under each day; the total is compared with what an
    // outline reports before it is built.
    long long bytes = 0;
    for (const QTreeNode* day : chat.getChildrenList()) {
        for (const QTreeNode* row : day->getChildrenList())
            bytes += static_cast<const QBaseIOSFileNode*>(row)->getFileSize();
    }
    return bytes;
}

QStringList described(const QTreeNode* node)
{
    QStringList lines;
    if (node)
        describe(node, 0, lines);
    return lines;
}

// One scan of a backup, whole or with its chats read later, and its nodes.
struct Scan
{
    // True leaves chats as outlines to load later; false builds every chat during the scan.
    explicit Scan(bool readLater)
    {
        parser.setChatsReadLater(readLater);
    }
    bool run(const QString& backup)
    {
        // Both WhatsApp apps and every recovery kind; the last argument false turns quick mode
        // off. A refused start is a failed run.
        if (!parser.startParser(Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness, backup, Wat_Ui::Recovery_All, false))
            return false;
        // Waits until the recorder has seen one finish; a timeout is a failed run.
        if (!EVENTUALLY(recorder.finishes == 1))
            return false;
        // Taken only after the finish: a whole scan hands back none, a read-later one the set its
        // outlines read from.
        held = parser.takeHeldChats();
        // Finishing is not enough: a finish that reports failure also makes run return false.
        return recorder.lastFinishOk;
    }
    // What a load of the chat delivers, moved under it; false when it failed.
    static bool load(QWhatsappMessageNode* chat, bool checked = false)
    {
        // A chat already built, or a node that never was an outline, has no rows to come, so there
        // is nothing to load.
        const QChatRowsToCome* come = QChatRowsToCome::of(*chat);
        if (!come)
            return false;
        // checked is the state the load is asked to give the rows; the chat's own tick still
        // decides, as theRowsTakeTheStateOfTheirChat shows.
        QChatTreeLoad load(*come, checked);
        QWhatsappMessageNode* days = nullptr;
        QObject::connect(&load, &QChatTreeLoad::emitLoaded, [&days](QWhatsappMessageNode* loaded) { days = loaded; });
        QSignalSpy failed(&load, &QChatTreeLoad::emitFailed);
        // Either signal ends the wait; a timeout, or a failure with no days delivered, gives false
        // and leaves the chat an outline.
        if (!EVENTUALLY(days || failed.count() > 0) || !days)
            return false;
        // Moving the days under the chat turns the outline into a built chat, after which
        // QChatRowsToCome::of returns null for it.
        QChatTreeLoad::moveDays(days, *chat);
        return true;
    }

    // Declared before recorder, so it is built first and recorder's pointer to it is valid from
    // the start.
    QDataParserObject parser;
    ParseRecorder recorder{&parser};
    // Null after a whole scan; kept here so the held chats outlive run and later loads can read
    // from them.
    std::shared_ptr<QHeldChats> held;
};

} // namespace

class TestChatTreeLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aChatReadLaterLoadsAsTheWholeScanBuiltIt_data();
    void aChatReadLaterLoadsAsTheWholeScanBuiltIt();
    void pagesAndStarredNodeComeAsNodes();
    void theRowsTakeTheStateOfTheirChat_data();
    void theRowsTakeTheStateOfTheirChat();
    void aLoadLetGoStopsAndTheChatLoadsAgain();
    void aDatabaseCutShortAfterTheScanIsReported();
    void aChatGrownAfterTheScanHandsOnNoRowPastItsCount();

private:
    // Lena's chat of a long backup named name, scanned by later; *database
    // the backup's chat database.
    QWhatsappMessageNode* scannedLena(const QString& name, Scan& later, QString* database);

    QTemporaryDir m_work;
    QString m_fixture;
    QString m_long;
};

void TestChatTreeLoad::initTestCase()
{
    QVERIFY(m_work.isValid());
    std::string error;
    m_fixture = m_work.filePath("fixture");
    QVERIFY2(ChatBackupFixture::write(m_fixture.toStdString(), nullptr, error), error.c_str());
    m_long = m_work.filePath("long");
    // Built by fillLongChat and carrying Lena's pictures; scannedLena writes its own copies
    // without the pictures.
    QVERIFY2(WhatsAppBackupWriter::write(m_long.toStdString(), &fillLongChat, LongChatFixture::lenaPictures(), nullptr,
                                         error),
             error.c_str());
}

void TestChatTreeLoad::aChatReadLaterLoadsAsTheWholeScanBuiltIt_data()
{
    QTest::addColumn<QString>("backup");
    QTest::newRow("fixture") << QStringLiteral("fixture");
    QTest::newRow("long chat") << QStringLiteral("long");
}

void TestChatTreeLoad::aChatReadLaterLoadsAsTheWholeScanBuiltIt()
{
    QFETCH(QString, backup);
    const QString folder = backup == "fixture" ? m_fixture : m_long;
    Scan whole(false);
    Scan later(true);
    QVERIFY(whole.run(folder));
    QVERIFY(later.run(folder));
    // A whole scan holds no chats back; a read-later one must, or no outline could load.
    QVERIFY(!whole.held);
    QVERIFY(later.held);
    int chats = 0;
    long long sizes = 0;
    for (const ParseRecorder::Result& result : later.recorder.results) {
        auto* chat = dynamic_cast<QWhatsappMessageNode*>(result.node);
        // Only message-page results (classify 1) that are chats and not the starred node are
        // loaded; the starred node comes built.
        if (result.classify != 1 || !chat || chat->getIsStarred())
            continue;
        const QWhatsappMessageNode* built = whole.recorder.chat(chat->getMessageName());
        QVERIFY(built);
        // The outline counts the rows the whole chat holds before any is built, and their files.
        const QChatRowsToCome* come = QChatRowsToCome::of(*chat);
        QVERIFY(come);
        QCOMPARE(chat->getFileCount(), built->getFileCount());
        QCOMPARE(come->getFileSize(), sizesOf(*built));
        sizes += come->getFileSize();
        QVERIFY2(Scan::load(chat), qPrintable(QString::fromStdString(chat->getMessageName())));
        QVERIFY(!QChatRowsToCome::of(*chat));
        // Compares the whole subtree: the fields, ticks and counts of every day and row.
        QCOMPARE(described(chat), described(built));
        ++chats;
    }
    // As many chats loaded as the whole scan built for WhatsApp (1) and WhatsApp Business (2)
    // together, so none was skipped.
    QCOMPARE(chats, whole.recorder.chats(1).size() + whole.recorder.chats(2).size());
    // Without chats or file bytes, every comparison above would pass with nothing checked.
    QVERIFY(chats > 0);
    QVERIFY(sizes > 0);
}

void TestChatTreeLoad::pagesAndStarredNodeComeAsNodes()
{
    Scan whole(false);
    Scan later(true);
    QVERIFY(whole.run(m_fixture));
    QVERIFY(later.run(m_fixture));
    QStringList wholeOrder;
    QStringList laterOrder;
    for (const ParseRecorder::Result& result : whole.recorder.results)
        wholeOrder << QString::number(result.classify);
    for (const ParseRecorder::Result& result : later.recorder.results)
        laterOrder << QString::number(result.classify);
    // Both scans deliver the same kinds of result in the same order, an outline standing where a
    // built chat stood.
    QCOMPARE(laterOrder, wholeOrder);
    // Every page but the messages gets the same nodes; the starred node its copies.
    for (int classify : {2, 4, 8, 16, 32, 64, 128}) {
        QStringList wholeNodes;
        QStringList laterNodes;
        for (QTreeNode* node : whole.recorder.nodesOf(classify))
            wholeNodes << described(node);
        for (QTreeNode* node : later.recorder.nodesOf(classify))
            laterNodes << described(node);
        QCOMPARE(laterNodes, wholeNodes);
    }
    // The described tree of the first starred chat among the message-page nodes, or an empty list
    // when there is none.
    const auto starredOf = [](const Scan& scan) {
        for (QTreeNode* node : scan.recorder.nodesOf(1)) {
            auto* chat = dynamic_cast<QWhatsappMessageNode*>(node);
            if (chat && chat->getIsStarred())
                return described(chat);
        }
        return QStringList();
    };
    // Without a starred node in the whole scan, two empty lists would compare equal and prove
    // nothing.
    QVERIFY(!starredOf(whole).isEmpty());
    QCOMPARE(starredOf(later), starredOf(whole));
}

void TestChatTreeLoad::theRowsTakeTheStateOfTheirChat_data()
{
    // asked is the checked value passed to the load; ticked is the tick set on the chat before
    // loading; the rows where they differ show which one wins.
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("ticked, asked so") << true << true;
    QTest::newRow("unticked, asked so") << false << false;
    QTest::newRow("ticked while read") << false << true;
    QTest::newRow("unticked while read") << true << false;
}

void TestChatTreeLoad::theRowsTakeTheStateOfTheirChat()
{
    QFETCH(bool, asked);
    QFETCH(bool, ticked);
    Scan later(true);
    QVERIFY(later.run(m_long));
    QWhatsappMessageNode* lena = later.recorder.chat("Lena");
    QVERIFY(lena);
    const int rows = lena->getFileCount();
    // More than 12500 rows, half of kLongChat, all counted by the outline before any row is built.
    QVERIFY(rows > kLongChat / 2);
    // The rows to come carry the chat's tick: all its rows or none.
    lena->setCheckAllItem(true);
    QCOMPARE(lena->getCheckCount(), rows);
    lena->setCheckAllItem(false);
    QCOMPARE(lena->getCheckCount(), 0);
    lena->setCheckAllItem(ticked);
    QVERIFY(Scan::load(lena, asked));
    QVERIFY(!QChatRowsToCome::of(*lena));
    QCOMPARE(lena->getFileCount(), rows);
    // The checked count follows ticked, whatever asked was, in all four rows.
    QCOMPARE(lena->getCheckCount(), ticked ? rows : 0);
    // Flips the first row of the first day: SetCheck(0) unticks it in a ticked chat, SetCheck(2)
    // ticks it in an unticked one.
    lena->getChildren(0)->getChildren(0)->SetCheck(ticked ? 0 : 2);
    // The chat's count follows its rows: one untick in a ticked chat leaves rows - 1, one tick in
    // an unticked chat gives 1.
    QCOMPARE(lena->getCheckCount(), ticked ? rows - 1 : 1);
}

void TestChatTreeLoad::aLoadLetGoStopsAndTheChatLoadsAgain()
{
    Scan later(true);
    QVERIFY(later.run(m_long));
    QWhatsappMessageNode* lena = later.recorder.chat("Lena");
    QVERIFY(lena);
    const QChatRowsToCome* come = QChatRowsToCome::of(*lena);
    QVERIFY(come);
    const int rows = lena->getFileCount();
    // Let go while it reads: it stops and gives the chat's reader back.
    for (int round = 0; round < 3; ++round)
        std::make_unique<QChatTreeLoad>(*come, false).reset();
    // Lets any queued signal of the three dropped loads arrive; none may touch the chat.
    EventWait::letStraysShow(50);
    QVERIFY(QChatRowsToCome::of(*lena));
    // A fresh load still runs to the end and delivers the same number of rows.
    QVERIFY(Scan::load(lena));
    QCOMPARE(lena->getFileCount(), rows);
}

QWhatsappMessageNode* TestChatTreeLoad::scannedLena(const QString& name, Scan& later, QString* database)
{
    // Each name gets its own backup, so damaging its database leaves m_long untouched for the
    // other tests.
    const QString backup = m_work.filePath(name);
    std::string error;
    // Written without pictures; a failed write or scan gives null and leaves database unset.
    if (!WhatsAppBackupWriter::write(backup.toStdString(), &fillLongChat, {}, nullptr, error) || !later.run(backup))
        return nullptr;
    *database = storagePath(backup, "ChatStorage.sqlite");
    return later.recorder.chat("Lena");
}

void TestChatTreeLoad::aDatabaseCutShortAfterTheScanIsReported()
{
    Scan later(true);
    QString database;
    QWhatsappMessageNode* lena = scannedLena("cut", later, &database);
    QVERIFY(lena);
    QVERIFY(QFileInfo(database).size() > 0);
    // Empties the file after the scan has counted its rows; truncate returns 0 on success.
    QCOMPARE(::truncate(QFile::encodeName(database).constData(), 0), 0);
    const QChatRowsToCome* come = QChatRowsToCome::of(*lena);
    QVERIFY(come);
    QChatTreeLoad load(*come, false);
    bool loaded = false;
    // Should days arrive anyway, they are released, since nothing moves them under a chat; loaded
    // records that they came.
    connect(&load, &QChatTreeLoad::emitLoaded, this, [&loaded](QWhatsappMessageNode* days) {
        loaded = true;
        QFileUtil::releaseAllItem(days);
    });
    QSignalSpy failed(&load, &QChatTreeLoad::emitFailed);
    QVERIFY(EVENTUALLY(failed.count() == 1));
    // The signal's first argument is the reason, Unreadable.
    QCOMPARE(failed.at(0).at(0).toInt(), int(QChatTreeLoad::Unreadable));
    QVERIFY(!loaded);
    // The chat stays an outline: its rows still counted, none shown.
    QVERIFY(QChatRowsToCome::of(*lena));
}

// Rows added to a chat after its scan are no rows of the chat it counted:
// its read hands on no more rows than the scan counted, and says it is
// unreadable.
void TestChatTreeLoad::aChatGrownAfterTheScanHandsOnNoRowPastItsCount()
{
    Scan later(true);
    QString database;
    QWhatsappMessageNode* lena = scannedLena("grown", later, &database);
    QVERIFY(lena);
    const QChatRowsToCome* come = QChatRowsToCome::of(*lena);
    QVERIFY(come);
    // Lena's last three rows again, under other keys.
    const QByteArray lastRows = "SELECT Z_PK FROM ZWAMESSAGE WHERE ZCHATSESSION = (SELECT Z_PK FROM ZWACHATSESSION"
                                " WHERE ZPARTNERNAME = 'Lena') ORDER BY Z_PK DESC LIMIT 3";
    // Copies those rows to a temporary table, moves their keys up by 1000000 so that they clash
    // with no row present, and inserts them back: Lena's chat gains three rows the scan never
    // counted.
    const QByteArray grow = "CREATE TEMP TABLE spare AS SELECT * FROM ZWAMESSAGE WHERE Z_PK IN (" + lastRows
                            + "); UPDATE spare SET Z_PK = Z_PK + 1000000; INSERT INTO ZWAMESSAGE SELECT * FROM spare;";
    sqlite3* opened = nullptr;
    const bool grown = sqlite3_open(QFile::encodeName(database).constData(), &opened) == SQLITE_OK
                       && sqlite3_exec(opened, grow.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closed whether or not the statements ran; SQLite treats closing a null handle as a no-op.
    sqlite3_close(opened);
    QVERIFY(grown);

    // Never set, so the read goes on until it ends or fails by itself.
    const std::atomic<bool> stopped{false};
    int handedOn = 0;
    // Reads the held rows of the scanned chat directly, with no QChatTreeLoad; each batch handed
    // on adds its file count and is released, since nothing keeps it.
    const QHeldChatRows::Read read
        = QHeldChatRows::Reader(stopped).read(*come->held(), come->chat(), [&handedOn](QWhatsappMessageNode* rows) {
              handedOn += rows->getFileCount();
              QFileUtil::releaseAllItem(rows);
              return true;
          });
    QVERIFY2(handedOn <= come->chat().rows, qPrintable(QString("%1 rows of %2").arg(handedOn).arg(come->chat().rows)));
    // The rows past the count make the read end Unreadable.
    QCOMPARE(int(read), int(QHeldChatRows::Read::Unreadable));
}

QTEST_MAIN(TestChatTreeLoad)
#include "tst_chattreeload.moc"
