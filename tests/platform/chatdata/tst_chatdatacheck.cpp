// The restore's check and the preview say the same of an app's chat data:
// damage either one finds, the other finds too, whatever account, database
// or table it lies in, and a stop ends the check as unchecked.
#include "AppChatFixture.h"
#include "BackupDamage.h"
#include "BackupDecryption.h"
#include "ChatDataCases.h"
#include "ChatDataSnapshot.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_METATYPE(devdata_data_category_t)

namespace {

using State = ravel::ChatDatabaseState;

using App = ChatDataApp;

const App& kLine = ChatDataCases::kLine;
const App& kKik = ChatDataCases::kKik;
const App& kViber = ChatDataCases::kViber;
const App& kWhatsApp = ChatDataCases::kWhatsApp;
const App& kWhatsAppBusiness = ChatDataCases::kWhatsAppBusiness;
const App kApps[] = {kLine, kKik, kViber, kWhatsApp};
const std::vector<App>& kEveryApp = ChatDataCases::everyApp();

const App& appOf(devdata_data_category_t category) { return ChatDataCases::appOf(category); }

// What is done to the backup before it is checked and previewed.
enum Damage {
    SecondAccountSound,
    SecondAccountMissing,
    SecondAccountCutShort,
    SecondAccountLogMissing,   // its database reads whole without it
    SecondAccountLogCutShort,
    GroupsScrambled,       // LINE's UnifiedGroup.sqlite
    GroupsJunkLog,         // a -wal of random bytes beside it
    GroupsScrambledBesideANewerVersion,  // and Line.sqlite's message table renamed: no reader reads it
    TableRowsUnreadable,   // the row's table: BackupDamage::RowsUnreadable
    TableOfNoModule,       // BackupDamage::OfNoModule
    MediaListUnreadable,   // the media domain's rows in Manifest.db
    DatabaseGrown,         // the chat database stored pages longer than Manifest.db records, sound
    GroupsGrown,           // the same of LINE's UnifiedGroup.sqlite
    DatabaseListedTwice,   // a second Manifest.db row for its path, under another file id, of random bytes
    DatabaseListedTwiceAliased  // the same under the path spelt with "./": it names the same file
};

// What a second process racing the program puts at a stored database's name
// once the program has opened it.
enum Swap {
    LinkOutside,            // a link to a file of the same size elsewhere on the computer
    LinkIntoAnotherBackup,  // a link to another backup's stored database, scrambled
    Renamed,                // a regular file of random bytes renamed over it
    Fifo                    // a FIFO: an open for reading would wait for a writer for good
};

const char* const kSwapNames[] = {"a link outside", "a link into another backup", "a file renamed over it",
                                  "a FIFO"};

// The second account's database, as the fixture names it, for BackupDamage::spoil.
QString secondAccountFile(const App& app)
{
    const QString account = QString::fromLatin1(AppChatFixture::kSecondAccount);
    return app.category == DEVDATA_CATEGORY_LINE ? "P_" + account + "/Messages/Line.sqlite" : account + "/kik.sqlite";
}

} // namespace

class TestChatDataCheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_temporary;  // the process's TMPDIR, where the check's copies go
    QTemporaryDir m_work;
    int m_backups = 0;

    const ravel::BackupEncryption m_encryption{"open sesame", 1000, 10};

    // A backup of the app whose chat database went through edit before it was
    // backed up; with encrypted, the preview reads its decrypted copy as the
    // program does.
    struct Written
    {
        QString backup;
        QString previewed;  // the plain backup the preview parses
        std::string password;
    };
    bool writeEdited(const App& app, bool encrypted, const std::function<bool(const QString&)>& edit, Written& written)
    {
        written.backup = m_work.filePath(QStringLiteral("edited-%1").arg(++m_backups));
        written.previewed = written.backup;
        written.password = encrypted ? m_encryption.password : std::string();
        bool edited = false;
        const auto onDatabase = [&](const std::string& path) {
            const QString file = QString::fromStdString(path);
            if (file.endsWith("/" + QString::fromLatin1(app.database)))
                edited = edit(file);
        };
        std::string error;
        if (!AppChatFixture::write(written.backup.toStdString(), app.category, encrypted ? &m_encryption : nullptr,
                                   error, onDatabase)
            || !edited)
            return false;
        if (!encrypted)
            return true;
        written.previewed = written.backup + "-decrypted";
        return BackupDecryption::run(written.backup.toStdString(), written.password, written.previewed.toStdString(),
                                     app.category);
    }

    // Something else put at stored's name, as swap says.
    bool swapStored(const QString& stored, Swap swap)
    {
        const qint64 size = QFileInfo(stored).size();
        QString other = m_work.filePath(QStringLiteral("elsewhere-%1").arg(++m_backups));
        if (swap == LinkIntoAnotherBackup) {
            const QString another = m_work.filePath(QStringLiteral("another-%1").arg(m_backups));
            std::string error;
            if (!AppChatFixture::write(another.toStdString(), DEVDATA_CATEGORY_WHATSAPP, nullptr, error))
                return false;
            other = BackupDamage::storedFile(another, QString::fromLatin1(kWhatsApp.domain),
                                             QString::fromLatin1(kWhatsApp.database));
            if (!BackupDamage::spoil(another, QString::fromLatin1(kWhatsApp.domain),
                                     QString::fromLatin1(kWhatsApp.database), BackupDamage::Scrambled))
                return false;
        } else {
            QFile file(other);
            if (!file.open(QIODevice::WriteOnly) || file.write(BackupDamage::randomBytes(int(size))) != size)
                return false;
        }
        const QByteArray name = QFile::encodeName(stored);
        switch (swap) {
        case Renamed:
            return ::rename(QFile::encodeName(other).constData(), name.constData()) == 0;
        case Fifo:
            return ::unlink(name.constData()) == 0 && ::mkfifo(name.constData(), 0600) == 0;
        default:
            return ::unlink(name.constData()) == 0 && ::symlink(QFile::encodeName(other).constData(), name.constData()) == 0;
        }
    }

    // Each message the preview shows, by its chat (withChat), id, date and
    // side, sorted: a row read twice shows twice.
    static QStringList messagesRead(const ChatDataSnapshot& preview, devdata_data_category_t app, bool withChat = true)
    {
        QStringList messages;
        if (!preview.result(app))
            return messages;
        for (const SnapshotChat& chat : preview.result(app)->chats) {
            for (const SnapshotMessage& message : chat.messages)
                messages << QStringLiteral("%1 #%2 at %3%4")
                                .arg(withChat ? QString::fromStdString(chat.id) : QString(),
                                     QString::fromStdString(message.id))
                                .arg(qint64(message.realDate))
                                .arg(message.fromMe ? QStringLiteral(" from me") : QString());
        }
        messages.sort();
        return messages;
    }

    // Each chat the preview shows, by its id, name and number of messages, sorted.
    static QStringList chatsRead(const ChatDataSnapshot& preview, devdata_data_category_t app)
    {
        QStringList chats;
        for (const SnapshotChat& chat : preview.result(app)->chats)
            chats << QStringLiteral("%1 (%2): %3")
                         .arg(QString::fromStdString(chat.id), QString::fromStdString(chat.name))
                         .arg(chat.messages.size());
        chats.sort();
        return chats;
    }

    // A data row for each app, named by it.
    static void rowPerApp()
    {
        QTest::addColumn<devdata_data_category_t>("app");
        for (const App& app : kEveryApp)
            QTest::newRow(app.bundleId) << app.category;
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QStringList copies() const
    {
        return QDir(m_temporary.path()).entryList({QStringLiteral("ravel-chat-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_temporary.isValid());
        QVERIFY(m_work.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
    }

    void aFileOfAnotherSizeThanRecordedEndsTheCheckBeforeAnyRead_data()
    {
        QTest::addColumn<devdata_data_category_t>("app");
        for (const App& app : {kLine, kKik})
            QTest::addRow("%s", app.bundleId) << app.category;
    }

    // A second account's database stored longer than recorded is found before
    // the first account is read: the check asks no question of its caller's
    // stop, where reading a first account of hundreds of megabytes would.
    void aFileOfAnotherSizeThanRecordedEndsTheCheckBeforeAnyRead()
    {
        QFETCH(devdata_data_category_t, app);
        const App& chatApp = appOf(app);
        const QString backup = m_work.filePath(QStringLiteral("located-%1").arg(++m_backups));
        std::string error;
        QVERIFY2(AppChatFixture::write(backup.toStdString(), app, nullptr, error, nullptr, true), error.c_str());
        QVERIFY(BackupDamage::spoil(backup, QString::fromLatin1(chatApp.domain), secondAccountFile(chatApp),
                                    BackupDamage::Grown));
        ravel::BackupReader reader;
        QVERIFY(reader.open(backup.toStdString()));
        int asked = 0;
        QCOMPARE(int(reader.checkChatDatabase(chatApp.bundleId, [&asked] { return ++asked > 0; })),
                 int(State::Damaged));
        QCOMPARE(asked, 0);
    }

    void checkAndPreviewAgree_data()
    {
        QTest::addColumn<devdata_data_category_t>("app");
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("database");  // the file a table damage spoils
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("state");
        const auto add = [](const App& app, Damage damage, const char* name, State state,
                            const char* database = "", const char* table = "") {
            QTest::addRow("%s, %s", app.bundleId, name)
                << app.category << int(damage) << QString::fromLatin1(database) << QString::fromLatin1(table)
                << int(state);
        };
        for (const App& app : {kLine, kKik}) {
            add(app, SecondAccountSound, "a sound second account", State::Sound);
            add(app, SecondAccountMissing, "a second account missing", State::Damaged);
            add(app, SecondAccountCutShort, "a second account stored short", State::Damaged);
            add(app, SecondAccountLogMissing, "a second account's -wal missing", State::Damaged);
            add(app, SecondAccountLogCutShort, "a second account's -wal stored short", State::Damaged);
        }
        add(kLine, GroupsScrambled, "UnifiedGroup.sqlite scrambled", State::Damaged);
        add(kLine, GroupsJunkLog, "UnifiedGroup.sqlite with a -wal of junk", State::Damaged);
        // The app reads it beside chats of a version no reader reads: damage all the same.
        add(kLine, GroupsScrambledBesideANewerVersion, "UnifiedGroup.sqlite scrambled beside a newer version",
            State::Damaged);
        // The tables of people and groups each reader reads before the messages.
        const struct
        {
            const App& app;
            const char* database;
            const char* table;
        } tables[] = {
            {kLine, "Line.sqlite", "ZUSER"},
            {kLine, "Line.sqlite", "Z_1MEMBERS"},
            {kLine, "UnifiedGroup.sqlite", "ZUNIFIEDGROUP"},
            {kKik, "kik.sqlite", "ZKIKUSER"},
            {kViber, "Contacts.data", "ZMEMBER"},
            {kWhatsApp, "ChatStorage.sqlite", "ZWAPROFILEPUSHNAME"},
            {kWhatsApp, "ChatStorage.sqlite", "ZWAGROUPMEMBER"},
            // A table the app's store needs: one SQLite cannot list is damage, not another version.
            {kWhatsApp, "ChatStorage.sqlite", "ZWACHATSESSION"},
        };
        for (const auto& row : tables) {
            const QByteArray rows = QByteArray(row.table) + " rows unreadable";
            const QByteArray module = QByteArray(row.table) + " of no module";
            add(row.app, TableRowsUnreadable, rows.constData(), State::Damaged, row.database, row.table);
            add(row.app, TableOfNoModule, module.constData(), State::Damaged, row.database, row.table);
        }
        for (const App& app : {kLine, kViber})
            add(app, MediaListUnreadable, "the media files not listable", State::Damaged);
        // Read whole where it lies, it would be sound; a restore copies the recorded size.
        for (const App& app : kEveryApp)
            add(app, DatabaseGrown, "the chat database stored longer than recorded", State::Damaged);
        add(kLine, GroupsGrown, "UnifiedGroup.sqlite stored longer than recorded", State::Damaged);
        for (const App& app : {kWhatsApp, kKik})
            add(app, DatabaseListedTwice, "the chat database listed twice", State::Damaged);
        // WhatsApp's reader finds no file by the alias: the check reads the one file, a restore refuses
        // the pair. Kik's finds its accounts by a pattern the alias matches: a damaged second account.
        add(kWhatsApp, DatabaseListedTwiceAliased, "the chat database listed again as ./", State::Sound);
        add(kKik, DatabaseListedTwiceAliased, "the chat database listed again as ./", State::Damaged);
    }

    // The check says the state; the preview shows the app's chats when it is
    // sound and flags the app unreadable when it is not.
    void checkAndPreviewAgree()
    {
        QFETCH(devdata_data_category_t, app);
        QFETCH(int, damage);
        QFETCH(QString, database);
        QFETCH(QString, table);
        QFETCH(int, state);
        const App& chatApp = appOf(app);
        const QString backup = m_work.filePath(QStringLiteral("agree-%1").arg(++m_backups));
        const QString domain = QString::fromLatin1(chatApp.domain);
        const bool withLog = damage == SecondAccountLogMissing || damage == SecondAccountLogCutShort;
        const bool newerVersion = damage == GroupsScrambledBesideANewerVersion;
        bool edited = damage != GroupsJunkLog && damage != TableRowsUnreadable && damage != TableOfNoModule && !withLog
            && !newerVersion;
        const auto edit = [&](const std::string& path) {
            const QString file = QString::fromStdString(path);
            if (withLog && file.endsWith("/" + QString::fromLatin1(chatApp.database)))
                edited = BackupDamage::spoilDatabase(file, QString(), BackupDamage::SoundLog);
            if (newerVersion && file.endsWith(QLatin1String("/Line.sqlite")))
                edited = BackupDamage::renameInSchema(file, QStringLiteral("ZMESSAGE"));
            QFile log(file + "-wal");
            if (damage == GroupsJunkLog && file.endsWith(QLatin1String("/UnifiedGroup.sqlite")))
                edited = log.open(QIODevice::WriteOnly) && log.write(BackupDamage::randomBytes(8192 + 32)) == 8192 + 32;
            if ((damage == TableRowsUnreadable || damage == TableOfNoModule) && file.endsWith("/" + database))
                edited = BackupDamage::spoilTable(file, table, BackupDamage::TableDamage(damage - TableRowsUnreadable));
        };
        std::string error;
        const bool secondAccount = damage <= SecondAccountLogCutShort;
        QVERIFY2(AppChatFixture::write(backup.toStdString(), app, nullptr, error, edit, secondAccount), error.c_str());
        QVERIFY(edited);
        switch (damage) {
        case SecondAccountMissing:
        case SecondAccountCutShort:
            QVERIFY(BackupDamage::spoil(backup, domain, secondAccountFile(chatApp),
                                        damage == SecondAccountMissing ? BackupDamage::Missing : BackupDamage::CutShort));
            break;
        case SecondAccountLogMissing:
        case SecondAccountLogCutShort:
            QVERIFY(BackupDamage::spoil(backup, domain, secondAccountFile(chatApp) + "-wal",
                                        damage == SecondAccountLogMissing ? BackupDamage::Missing
                                                                          : BackupDamage::CutShort));
            break;
        case GroupsScrambled:
        case GroupsScrambledBesideANewerVersion:
            QVERIFY(BackupDamage::spoil(backup, domain, QStringLiteral("UnifiedGroup.sqlite"), BackupDamage::Scrambled));
            break;
        case MediaListUnreadable:
            QVERIFY(BackupDamage::spoilManifestRows(backup, QString::fromLatin1(chatApp.mediaDomain)));
            break;
        case DatabaseGrown:
        case GroupsGrown:
            QVERIFY(BackupDamage::spoil(backup, domain,
                                        damage == GroupsGrown ? QStringLiteral("UnifiedGroup.sqlite")
                                                              : QString::fromLatin1(chatApp.database),
                                        BackupDamage::Grown));
            break;
        case DatabaseListedTwice:
        case DatabaseListedTwiceAliased:
            QVERIFY(BackupDamage::listTwice(backup, domain, QString::fromLatin1(chatApp.database),
                                            damage == DatabaseListedTwiceAliased));
            break;
        default: break;
        }

        ravel::BackupReader reader;
        QVERIFY(reader.open(backup.toStdString()));
        QCOMPARE(int(reader.checkChatDatabase(chatApp.bundleId, [] { return true; })), state);
        QCOMPARE(reader.errorText().empty(), state == int(State::Sound));

        const ChatDataSnapshot preview = ChatDataSnapshot::parse(backup.toStdString(), app);
        QVERIFY(preview.started);
        QVERIFY(preview.finished);
        const bool sound = state == int(State::Sound);
        QCOMPARE(preview.result(app) != nullptr, sound);
        QCOMPARE((preview.unreadable & app) != 0, !sound);
        QCOMPARE(copies(), QStringList());
    }

    // The caller's stop ends the check as unchecked, never sound, with its
    // copy gone, whether it comes at the first question the check asks or at
    // the last, once every row has been read.
    void aStopEndsTheCheck_data()
    {
        QTest::addColumn<devdata_data_category_t>("app");
        QTest::addColumn<bool>("withLog");  // read from a copy rather than where it lies
        QTest::addColumn<bool>("atTheLast");
        for (const App& app : kApps) {
            for (bool withLog : {false, true}) {
                for (bool atTheLast : {false, true})
                    QTest::addRow("%s%s, at the %s question", app.bundleId, withLog ? ", from a copy" : "",
                                  atTheLast ? "last" : "first")
                        << app.category << withLog << atTheLast;
            }
        }
    }

    void aStopEndsTheCheck()
    {
        QFETCH(devdata_data_category_t, app);
        QFETCH(bool, withLog);
        QFETCH(bool, atTheLast);
        const App& chatApp = appOf(app);
        const QString backup = m_work.filePath(QStringLiteral("stop-%1").arg(++m_backups));
        const QString database = QString::fromLatin1(chatApp.database);
        // A sound log SQLite wrote with a change of its own: the database is read from a copy.
        const auto edit = [&](const std::string& path) {
            if (withLog && QString::fromStdString(path).endsWith("/" + database))
                BackupDamage::spoilDatabase(QString::fromStdString(path), QString(), BackupDamage::SoundLog);
        };
        std::string error;
        QVERIFY2(AppChatFixture::write(backup.toStdString(), app, nullptr, error, edit), error.c_str());
        ravel::BackupReader reader;
        QVERIFY(reader.open(backup.toStdString()));

        // The questions the check asks on its own thread; a thread that
        // watches SQLite asks too, as often as time allows.
        const std::thread::id checking = std::this_thread::get_id();
        int questions = 0;
        std::atomic<bool> stopped{false};
        const auto count = [&] {
            if (std::this_thread::get_id() == checking)
                ++questions;
            return true;
        };
        QCOMPARE(int(reader.checkChatDatabase(chatApp.bundleId, count)), int(State::Sound));
        QVERIFY(copies().isEmpty());
        const int stopAt = atTheLast ? questions : 1;
        questions = 0;
        const auto keepGoing = [&] {
            if (std::this_thread::get_id() == checking && ++questions >= stopAt)
                stopped = true;
            return !stopped;
        };
        QCOMPARE(int(reader.checkChatDatabase(chatApp.bundleId, keepGoing)), int(State::Unchecked));
        QVERIFY(stopped);
        QVERIFY2(QString::fromStdString(reader.errorText()).contains(QStringLiteral("stopped")),
                 reader.errorText().c_str());
        QCOMPARE(copies(), QStringList());
    }

    void aSwapAfterTheOpenChangesNothingCheckedOrRestored_data()
    {
        QTest::addColumn<devdata_data_category_t>("app");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<int>("swap");
        for (const App& app : kEveryApp) {
            for (const bool encrypted : {false, true}) {
                for (const Swap swap : {LinkOutside, LinkIntoAnotherBackup, Renamed, Fifo})
                    QTest::addRow("%s%s, %s", app.bundleId, encrypted ? ", encrypted" : "", kSwapNames[swap])
                        << app.category << encrypted << int(swap);
            }
        }
    }

    // The check opens the stored database once and the backup holds that open
    // file: what another process puts at its name once the check has begun
    // changes nothing the check reads, nor what a restore then copies out
    // (the bytes checked), and a FIFO blocks nothing. A later open of the
    // backup opens what lies there now, and finds it damaged.
    void aSwapAfterTheOpenChangesNothingCheckedOrRestored()
    {
        QFETCH(devdata_data_category_t, app);
        QFETCH(bool, encrypted);
        QFETCH(int, swap);
        const App& chatApp = appOf(app);
        const QString backup = m_work.filePath(QStringLiteral("swap-%1").arg(++m_backups));
        const std::string password = encrypted ? m_encryption.password : std::string();
        std::string error;
        QVERIFY2(AppChatFixture::write(backup.toStdString(), app, encrypted ? &m_encryption : nullptr, error),
                 error.c_str());
        const QString stored = BackupDamage::storedFile(backup, QString::fromLatin1(chatApp.domain),
                                                        QString::fromLatin1(chatApp.database),
                                                        QString::fromStdString(password));
        QVERIFY(!stored.isEmpty());
        const QString expected = m_work.filePath(QStringLiteral("expected-%1").arg(m_backups));
        ravel::BackupEntry entry;
        {
            ravel::BackupReader before;
            QVERIFY(before.open(backup.toStdString(), password));
            QVERIFY(BackupDamage::entryOf(backup, QString::fromLatin1(chatApp.domain),
                                          QString::fromLatin1(chatApp.database), QString::fromStdString(password),
                                          entry));
            QVERIFY(before.extract(entry, expected.toStdString()));
        }

        ravel::BackupReader reader;
        QVERIFY(reader.open(backup.toStdString(), password));
        std::once_flag once;
        std::atomic<bool> swapped{false};
        const auto keepGoing = [&] {
            std::call_once(once, [&] { swapped = swapStored(stored, Swap(swap)); });
            return true;
        };
        QCOMPARE(int(reader.checkChatDatabase(chatApp.bundleId, keepGoing)), int(State::Sound));
        QVERIFY(swapped);
        const QString restored = m_work.filePath(QStringLiteral("restored-%1").arg(m_backups));
        QVERIFY2(reader.extract(entry, restored.toStdString(), [] { return true; }), reader.errorText().c_str());
        QVERIFY(bytesOf(restored) == bytesOf(expected));

        ravel::BackupReader later;
        QVERIFY(later.open(backup.toStdString(), password));
        QCOMPARE(int(later.checkChatDatabase(chatApp.bundleId, [] { return true; })), int(State::Damaged));
        // A link or a FIFO is not even copied; random bytes are, and the check refused them.
        QCOMPARE(later.extract(entry, restored.toStdString(), [] { return true; }), swap == Renamed);
        QCOMPARE(copies(), QStringList());
    }

    void aSwapWhileThePreviewReadsChangesNothing_data()
    {
        QTest::addColumn<devdata_data_category_t>("app");
        QTest::addColumn<int>("swap");
        for (const App& app : kEveryApp) {
            for (const Swap swap : {LinkOutside, LinkIntoAnotherBackup, Renamed, Fifo})
                QTest::addRow("%s, %s", app.bundleId, kSwapNames[swap]) << app.category << int(swap);
        }
    }

    // The same while the preview reads the chats (a plain backup: an encrypted
    // one is previewed from the program's own decrypted copy): the swap comes
    // once the reader reads messages, as the check beside it may just be
    // opening its own connection. What is shown is what lay there before.
    void aSwapWhileThePreviewReadsChangesNothing()
    {
        QFETCH(devdata_data_category_t, app);
        QFETCH(int, swap);
        const App& chatApp = appOf(app);
        const QString backup = m_work.filePath(QStringLiteral("preview-swap-%1").arg(++m_backups));
        std::string error;
        QVERIFY2(AppChatFixture::write(backup.toStdString(), app, nullptr, error), error.c_str());
        const ChatDataSnapshot before = ChatDataSnapshot::parse(backup.toStdString(), app);
        QVERIFY(before.result(app));
        const QString stored = BackupDamage::storedFile(backup, QString::fromLatin1(chatApp.domain),
                                                        QString::fromLatin1(chatApp.database));
        QVERIFY(!stored.isEmpty());

        // Messages are being read when the fixture's path that climbs out of
        // the backup is logged, or a media file's kind is asked (Kik).
        static struct Swapper
        {
            TestChatDataCheck* test = nullptr;
            QString stored;
            Swap swap = LinkOutside;
            bool swapped = false;
            void now()
            {
                if (!swapped)
                    swapped = test->swapStored(stored, swap);
            }
        } swapper;
        swapper = Swapper{this, stored, Swap(swap), false};
        devdata_set_log_callback(
            [](const char* text, void*) {
                if (std::strstr(text, "leaves the backup"))
                    swapper.now();
            },
            nullptr);
        devdata_set_file_type_parse_callback(
            [](const char*) {
                swapper.now();
                return DEVDATA_MEDIA_NONE;
            },
            nullptr);
        const ChatDataSnapshot during = ChatDataSnapshot::parse(backup.toStdString(), app);
        devdata_set_log_callback(nullptr, nullptr);
        devdata_set_file_type_parse_callback(nullptr, nullptr);
        QVERIFY(swapper.swapped);
        QCOMPARE(during.unreadable, devdata_data_category_t(0));
        QVERIFY(during.result(app));
        QVERIFY(*during.result(app) == *before.result(app));
    }

    void messageDatesAreReadOrNamed_data()
    {
        QTest::addColumn<devdata_data_category_t>("app");
        QTest::addColumn<QString>("value");  // an SQL literal every message's date is set to
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("seconds");  // since 1970, as read: when Sound
        for (const App& app : kEveryApp) {
            for (const ChatDataDate& date : ChatDataCases::dates())
                QTest::addRow("%s, %s", app.bundleId, date.name)
                    << app.category << QString::fromLatin1(date.value) << int(date.state) << date.seconds;
        }
    }

    // A date column holding what a number of the app's own count is not:
    // ISO text is read as the date it names, anything else (words, a date no
    // calendar reaches) is another version of the app, named on every road,
    // never a message dated 2001-01-01 or one without its date.
    void messageDatesAreReadOrNamed()
    {
        QFETCH(devdata_data_category_t, app);
        QFETCH(QString, value);
        QFETCH(int, state);
        QFETCH(qint64, seconds);
        const App& chatApp = appOf(app);
        Written written;
        QVERIFY(writeEdited(chatApp, false, [&](const QString& file) {
            return ChatDataCases::runSql(file, QStringLiteral("UPDATE %1 SET %2 = %3").arg(QString::fromLatin1(chatApp.messageTable),
                                                                            QString::fromLatin1(chatApp.dateColumn),
                                                                            value), true);
        }, written));

        ravel::BackupReader reader;
        QVERIFY(reader.open(written.backup.toStdString()));
        QCOMPARE(int(reader.checkChatDatabase(chatApp.bundleId, [] { return true; })), state);
        const ChatDataSnapshot preview = ChatDataSnapshot::parse(written.previewed.toStdString(), app);
        QVERIFY(preview.finished);
        QCOMPARE(preview.unreadable, devdata_data_category_t(0));
        if (state == int(State::UnknownVersion)) {
            QVERIFY2(QString::fromStdString(reader.errorText()).contains(QStringLiteral("version")),
                     reader.errorText().c_str());
            QCOMPARE(preview.unknownVersion, app);
            QVERIFY(!preview.result(app));
            return;
        }
        QVERIFY(preview.result(app));
        int messages = 0;
        for (const SnapshotChat& chat : preview.result(app)->chats) {
            for (const SnapshotMessage& message : chat.messages) {
                QCOMPARE(qRound64(message.realDate), seconds);
                QVERIFY(!message.date.empty());
                ++messages;
            }
        }
        QVERIFY(messages > 0);
    }

    // The private copy a check reads lies in a folder only its user can open,
    // from the moment it is made until it is removed.
    void theCopyFolderIsPrivateWhileTheCheckHoldsIt()
    {
        const QString backup = m_work.filePath(QStringLiteral("private"));
        const auto edit = [](const std::string& path) {
            if (QString::fromStdString(path).endsWith(QLatin1String("/ChatStorage.sqlite")))
                BackupDamage::spoilDatabase(QString::fromStdString(path), QString(), BackupDamage::SoundLog);
        };
        std::string error;
        QVERIFY2(AppChatFixture::write(backup.toStdString(), DEVDATA_CATEGORY_WHATSAPP, nullptr, error, edit),
                 error.c_str());
        ravel::BackupReader reader;
        QVERIFY(reader.open(backup.toStdString()));
        // Asked from the check's thread and from the one that watches SQLite.
        std::mutex seen;
        QStringList modes;
        const auto keepGoing = [&] {
            const std::lock_guard<std::mutex> lock(seen);
            for (const QString& copy : copies()) {
                struct stat info {};
                if (lstat(QFile::encodeName(m_temporary.filePath(copy)).constData(), &info) == 0)
                    modes << QString::number(info.st_mode & 07777, 8);
            }
            return true;
        };
        QCOMPARE(int(reader.checkChatDatabase(kWhatsApp.bundleId, keepGoing)), int(State::Sound));
        QVERIFY2(!modes.isEmpty(), "the check was never asked while it held its copy");
        modes.removeDuplicates();
        QCOMPARE(modes, QStringList{QStringLiteral("700")});
        QCOMPARE(copies(), QStringList());
    }

    void aRestartedLogIsReadAsSQLiteReadsIt_data()
    {
        QTest::addColumn<devdata_data_category_t>("app");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<int>("damage");
        for (const App& app : kEveryApp) {
            for (const bool encrypted : {false, true}) {
                for (const auto damage : {BackupDamage::CheckpointedLogRestarted, BackupDamage::UnappliedLogRestarted})
                    QTest::addRow("%s%s, %s", app.bundleId, encrypted ? ", encrypted" : "",
                                  qPrintable(BackupDamage::databaseDamageNames().at(damage)))
                        << app.category << encrypted << int(damage);
            }
        }
    }

    // SQLite restarts a log only once every frame of it is in the database:
    // one restarted before its first new frame holds copies the database
    // has, and SQLite reads the database alone. The check and the preview
    // read it so; a restarted log whose changes the database lacks is damage.
    void aRestartedLogIsReadAsSQLiteReadsIt()
    {
        QFETCH(devdata_data_category_t, app);
        QFETCH(bool, encrypted);
        QFETCH(int, damage);
        const App& chatApp = appOf(app);
        const auto damageOf = [&](BackupDamage::DatabaseDamage kind) {
            return [&chatApp, kind](const QString& file) {
                return BackupDamage::spoilDatabase(file, QString::fromLatin1(chatApp.messageTable), kind);
            };
        };
        Written withLog;
        QVERIFY(writeEdited(chatApp, encrypted, damageOf(BackupDamage::DatabaseDamage(damage)), withLog));
        const bool sound = BackupDamage::isSound(BackupDamage::DatabaseDamage(damage));

        ravel::BackupReader reader;
        QVERIFY(reader.open(withLog.backup.toStdString(), withLog.password));
        QCOMPARE(int(reader.checkChatDatabase(chatApp.bundleId, [] { return true; })),
                 int(sound ? State::Sound : State::Damaged));
        QVERIFY2(sound || QString::fromStdString(reader.errorText()).contains(QStringLiteral("-wal")),
                 reader.errorText().c_str());
        const ChatDataSnapshot preview = ChatDataSnapshot::parse(withLog.previewed.toStdString(), app);
        QVERIFY(preview.finished);
        QCOMPARE((preview.unreadable & app) != 0, !sound);
        QCOMPARE(copies(), QStringList());
        if (!sound)
            return;
        // What SQLite reads: the same database with the log taken away.
        Written alone;
        QVERIFY(writeEdited(chatApp, false, [&](const QString& file) {
            return damageOf(BackupDamage::CheckpointedLogRestarted)(file) && QFile::remove(file + "-wal");
        }, alone));
        const ChatDataSnapshot expected = ChatDataSnapshot::parse(alone.previewed.toStdString(), app);
        QVERIFY(expected.result(app) && preview.result(app));
        QVERIFY(*preview.relativeTo(withLog.previewed.toStdString()).result(app)
                == *expected.relativeTo(alone.previewed.toStdString()).result(app));
    }

    void aNewerAppVersionIsNamedNotRead_data()
    {
        QTest::addColumn<devdata_data_category_t>("app");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");  // empty: the table renamed; several: comma-separated
        QTest::addColumn<QString>("then");    // SQL run once it is renamed
        QTest::addColumn<int>("state");
        // What a reader falls back on without a table or column of the app's
        // would lose rows, read one twice or lose their dates: named instead.
        const struct
        {
            const App& app;
            const char* name;
            const char* table;
            const char* column;
            const char* then;
        } named[] = {
            {kKik, "the table filing messages under chats", "Z_3MESSAGES", "", ""},
            {kKik, "both date columns", "ZKIKMESSAGE", "ZTIMESTAMP,ZRECEIVEDTIMESTAMP", ""},
            {kKik, "the date column", "ZKIKMESSAGE", "ZTIMESTAMP", ""},
            {kLine, "the message id column", "ZMESSAGE", "ZID", ""},
            {kViber, "the attachment table", "ZATTACHMENT", "", ""},
            {kViber, "the location table", "ZVIBERLOCATION", "", ""},
            {kWhatsApp, "a message with two media items, and the messages' media item column", "ZWAMESSAGE", "ZMEDIAITEM",
             "INSERT INTO ZWAMEDIAITEM (ZMESSAGE, ZTITLE) SELECT ZMESSAGE, 'again' FROM ZWAMEDIAITEM"},
            {kWhatsAppBusiness, "a message with two media items, and the messages' media item column",
             "ZWAMESSAGE", "ZMEDIAITEM", "INSERT INTO ZWAMEDIAITEM (ZMESSAGE, ZTITLE) SELECT ZMESSAGE, 'again' FROM ZWAMEDIAITEM"},
        };
        for (const App& app : kEveryApp) {
            for (const bool encrypted : {false, true}) {
                const char* tail = encrypted ? ", encrypted" : "";
                QTest::addRow("%s, its text column renamed%s", app.bundleId, tail)
                    << app.category << encrypted << app.messageTable << app.textColumn << QString()
                    << int(State::UnknownVersion);
                // Without its chats' or messages' table, or Core Data's own, no version of the app opens it.
                QTest::addRow("%s, its message table renamed%s", app.bundleId, tail)
                    << app.category << encrypted << app.messageTable << QString() << QString() << int(State::Damaged);
                QTest::addRow("%s, its chat table renamed%s", app.bundleId, tail)
                    << app.category << encrypted << app.chatTable << QString() << QString() << int(State::Damaged);
                for (const auto& row : named) {
                    if (row.app.category == app.category)
                        QTest::addRow("%s, %s renamed%s", app.bundleId, row.name, tail)
                            << app.category << encrypted << QString::fromLatin1(row.table)
                            << QString::fromLatin1(row.column) << QString::fromLatin1(row.then)
                            << int(State::UnknownVersion);
                }
            }
            for (const char* coreData : {"Z_METADATA", "Z_PRIMARYKEY"})
                QTest::addRow("%s, its text column and %s renamed", app.bundleId, coreData)
                    << app.category << false << QString::fromLatin1(coreData) << QString() << QString()
                    << int(State::Damaged);
            QTest::addRow("%s, an optional column renamed", app.bundleId)
                << app.category << false << app.messageTable << app.optionalColumn << QString() << int(State::Sound);
        }
    }

    // A database SQLite finds sound, still the app's store, but without a
    // table or column the reader needs is another version of the app: neither
    // damaged nor read in half. The check names the version (a restore goes
    // on with it: the app reads its own data) and the preview gives no chats
    // and no damage. One that is no store of the app any more is damage on
    // every road. One the reader does read is read row for row, each message
    // once with its date.
    void aNewerAppVersionIsNamedNotRead()
    {
        QFETCH(devdata_data_category_t, app);
        QFETCH(bool, encrypted);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, then);
        QFETCH(int, state);
        const App& chatApp = appOf(app);
        const bool coreData = table == QLatin1String("Z_METADATA") || table == QLatin1String("Z_PRIMARYKEY");
        Written written;
        QVERIFY(writeEdited(chatApp, encrypted, [&](const QString& file) {
            bool renamed = column.isEmpty() ? BackupDamage::renameInSchema(file, table) : true;
            for (const QString& name : column.split(QLatin1Char(','), Qt::SkipEmptyParts))
                renamed = renamed && BackupDamage::renameInSchema(file, table, name);
            return renamed && (then.isEmpty() || ChatDataCases::runSql(file, then, true))
                && (!coreData
                    || BackupDamage::renameInSchema(file, QString::fromLatin1(chatApp.messageTable),
                                                    QString::fromLatin1(chatApp.textColumn)));
        }, written));

        ravel::BackupReader reader;
        QVERIFY(reader.open(written.backup.toStdString(), written.password));
        QCOMPARE(int(reader.checkChatDatabase(chatApp.bundleId, [] { return true; })), state);
        const QString error = QString::fromStdString(reader.errorText());
        QVERIFY2(error.contains(QStringLiteral("damaged")) == (state == int(State::Damaged)), qPrintable(error));
        QVERIFY2(state != int(State::UnknownVersion) || error.contains(QStringLiteral("version")), qPrintable(error));

        const ChatDataSnapshot preview = ChatDataSnapshot::parse(written.previewed.toStdString(), app);
        QVERIFY(preview.finished);
        QCOMPARE(preview.unreadable, state == int(State::Damaged) ? app : devdata_data_category_t(0));
        QCOMPARE(preview.unknownVersion, state == int(State::UnknownVersion) ? app : devdata_data_category_t(0));
        QCOMPARE(preview.result(app) != nullptr, state == int(State::Sound));
        QCOMPARE(copies(), QStringList());
        if (state != int(State::Sound))
            return;
        Written whole;
        QVERIFY(writeEdited(chatApp, encrypted, [](const QString&) { return true; }, whole));
        QCOMPARE(messagesRead(preview, app),
                 messagesRead(ChatDataSnapshot::parse(whole.previewed.toStdString(), app), app));
    }

    void everyRowIsReadOnceOrTheVersionNamed_data()
    {
        QTest::addColumn<devdata_data_category_t>("app");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("sql");  // run on the database before it is backed up
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("chatless");  // some messages' chat is missing
        QTest::addColumn<int>("leftOut");  // messages of no chat, counted as left out
        for (const App& app : kEveryApp) {
            for (const bool encrypted : {false, true}) {
                for (const ChatDataCase& row : ChatDataCases::casesOf(app))
                    QTest::addRow("%s, %s%s", app.bundleId, qPrintable(row.name), encrypted ? ", encrypted" : "")
                        << app.category << encrypted << row.sql << int(row.state) << row.chatless << int(row.leftOut);
            }
        }
    }

    // A database half read would pass for a whole one: a table chosen by its
    // name's order, a date read from bytes, messages without their files, a
    // row read twice, a chat shown empty beside its twin. Each is either
    // read whole, every message once in its one chat, or named another
    // version on the check and the preview alike.
    void everyRowIsReadOnceOrTheVersionNamed()
    {
        QFETCH(devdata_data_category_t, app);
        QFETCH(bool, encrypted);
        QFETCH(QString, sql);
        QFETCH(int, state);
        QFETCH(bool, chatless);
        QFETCH(int, leftOut);
        const App& chatApp = appOf(app);
        Written written;
        // A table dropped changes no row.
        const bool changing = !sql.startsWith(QLatin1String("DROP"));
        QVERIFY(writeEdited(chatApp, encrypted, [&](const QString& file) { return ChatDataCases::runSql(file, sql, changing); },
                            written));
        ravel::BackupReader reader;
        QVERIFY(reader.open(written.backup.toStdString(), written.password));
        QCOMPARE(int(reader.checkChatDatabase(chatApp.bundleId, [] { return true; })), state);
        const ChatDataSnapshot preview = ChatDataSnapshot::parse(written.previewed.toStdString(), app);
        QVERIFY(preview.finished);
        QCOMPARE(preview.unreadable, devdata_data_category_t(0));
        QCOMPARE(preview.unknownVersion, state == int(State::UnknownVersion) ? app : devdata_data_category_t(0));
        if (state != int(State::Sound)) {
            QVERIFY2(QString::fromStdString(reader.errorText()).contains(QStringLiteral("version")),
                     reader.errorText().c_str());
            QVERIFY(!preview.result(app));
            return;
        }
        Written whole;
        QVERIFY(writeEdited(chatApp, encrypted, [](const QString&) { return true; }, whole));
        const ChatDataSnapshot expected = ChatDataSnapshot::parse(whole.previewed.toStdString(), app);
        QVERIFY(preview.result(app) && expected.result(app));
        if (leftOut) {
            // Messages of no chat are not read, only counted: the rest as they were.
            QVERIFY(preview.result(app)->statusMessages > 0);
            const QStringList read = messagesRead(preview, app);
            QCOMPARE(read.size() + int(preview.result(app)->statusMessages), messagesRead(expected, app).size());
            for (const QString& message : read)
                QVERIFY2(messagesRead(expected, app).contains(message), qPrintable(message));
            return;
        }
        if (!chatless) {
            QCOMPARE(chatsRead(preview, app), chatsRead(expected, app));
            QCOMPARE(messagesRead(preview, app), messagesRead(expected, app));
            return;
        }
        // Each message once, those whose chat is missing in one chat of their own, last.
        QCOMPARE(messagesRead(preview, app, false), messagesRead(expected, app, false));
        const SnapshotChat& last = preview.result(app)->chats.back();
        QCOMPARE(last.id, std::string(DEVDATA_CHATLESS_CHAT_ID));
        QCOMPARE(last.name, std::string("Messages without a chat"));
        QVERIFY(last.messages.size() >= 2);
        const auto byDate = [](const SnapshotMessage& a, const SnapshotMessage& b) { return a.realDate < b.realDate; };
        QVERIFY(std::is_sorted(last.messages.begin(), last.messages.end(), byDate));
    }

    void everyMessageIsAccountedFor_data()
    {
        everyRowIsReadOnceOrTheVersionNamed_data();
        for (const App& app : kEveryApp) {
            for (const bool encrypted : {false, true})
                QTest::addRow("%s, as written%s", app.bundleId, encrypted ? ", encrypted" : "")
                    << app.category << encrypted << QString() << int(State::Sound) << false << 0;
        }
    }

    // Every row of the message table is a message the preview gives, or the
    // app's data is named another version and none is given: none is lost
    // without a word. The rows the app shows nothing of, a text without its
    // words, are given words here so that each row counts.
    void everyMessageIsAccountedFor()
    {
        QFETCH(devdata_data_category_t, app);
        QFETCH(bool, encrypted);
        QFETCH(QString, sql);
        QFETCH(int, state);
        const App& chatApp = appOf(app);
        const QString words = ChatDataCases::wordsForEveryRow(chatApp);
        // The rows of each account's database, by its path.
        QMap<QString, qint64> rows;
        const bool changing = !sql.isEmpty() && !sql.startsWith(QLatin1String("DROP"));
        Written written;
        QVERIFY(writeEdited(chatApp, encrypted, [&](const QString& file) {
            const bool edited = ChatDataCases::runSql(file, sql, changing) && ChatDataCases::runSql(file, words);
            rows[file] = ChatDataCases::rowCount(file, QString::fromLatin1(chatApp.messageTable));
            return edited;
        }, written));
        const ChatDataSnapshot preview = ChatDataSnapshot::parse(written.previewed.toStdString(), app);
        QVERIFY(preview.finished);
        QCOMPARE(preview.unreadable, devdata_data_category_t(0));
        if (state != int(State::Sound)) {
            QCOMPARE(preview.unknownVersion, app);
            QVERIFY(!preview.result(app));
            return;
        }
        QVERIFY(preview.result(app));
        // Those of no chat are given as a count.
        qint64 given = preview.result(app)->statusMessages;
        for (const SnapshotChat& chat : preview.result(app)->chats)
            given += qint64(chat.messages.size());
        // The preview reads the first account.
        QVERIFY2(rows.values().contains(given), qPrintable(QStringLiteral("%1 messages given of the rows of %2")
                                                               .arg(given)
                                                               .arg(QStringList(rows.keys()).join(", "))));
    }

    void everyMessageColumnIsNeededOrDoneWithout_data() { rowPerApp(); }

    // Each column of the message table renamed in turn (Core Data's own
    // aside): the reader either names another version of the app, or reads
    // every row without it, each once, with its date and side, as it reads
    // them with it. No column falls back on a reading that loses a row.
    void everyMessageColumnIsNeededOrDoneWithout()
    {
        QFETCH(devdata_data_category_t, app);
        const App& chatApp = appOf(app);
        Written whole;
        QVERIFY(writeEdited(chatApp, false, [](const QString&) { return true; }, whole));
        const QStringList expected = messagesRead(ChatDataSnapshot::parse(whole.backup.toStdString(), app), app);
        QVERIFY(!expected.isEmpty());
        const QString table = QString::fromLatin1(chatApp.messageTable);
        const QStringList columns =
            ChatDataCases::columnsOf(BackupDamage::storedFile(whole.backup, QString::fromLatin1(chatApp.domain),
                                               QString::fromLatin1(chatApp.database)),
                      table)
                .filter(QRegularExpression(QStringLiteral("^Z[^_]")));
        QVERIFY(columns.size() > 5);
        for (const QString& column : columns) {
            Written written;
            QVERIFY(writeEdited(chatApp, false, [&](const QString& file) {
                return BackupDamage::renameInSchema(file, table, column);
            }, written));
            ravel::BackupReader reader;
            QVERIFY(reader.open(written.backup.toStdString()));
            const int state = int(reader.checkChatDatabase(chatApp.bundleId, [] { return true; }));
            const ChatDataSnapshot preview = ChatDataSnapshot::parse(written.backup.toStdString(), app);
            QVERIFY2(state == int(State::Sound) || state == int(State::UnknownVersion),
                     qPrintable(column + ": " + QString::fromStdString(reader.errorText())));
            QVERIFY2(preview.unknownVersion == (state == int(State::UnknownVersion) ? app : 0), qPrintable(column));
            if (state == int(State::Sound))
                QVERIFY2(messagesRead(preview, app) == expected,
                         qPrintable(column + " renamed: " + messagesRead(preview, app).join(QLatin1String(", "))));
        }
    }

    void rowsWithoutTextAreKeptWhenTheAppShowsThem_data() { rowPerApp(); }

    // Every message's text made NULL: a row the app still shows is kept (a
    // file, a sticker, a place, a call, a line of the app's own), alike in
    // every app; a text message, which shows nothing without its words, is
    // not. A contact card or a link may be made of the words themselves.
    void rowsWithoutTextAreKeptWhenTheAppShowsThem()
    {
        QFETCH(devdata_data_category_t, app);
        const App& chatApp = appOf(app);
        Written whole;
        Written textless;
        QVERIFY(writeEdited(chatApp, false, [](const QString&) { return true; }, whole));
        QVERIFY(writeEdited(chatApp, false, [&](const QString& file) {
            return ChatDataCases::runSql(file, QStringLiteral("UPDATE %1 SET %2 = NULL").arg(QString::fromLatin1(chatApp.messageTable),
                                                                              QString::fromLatin1(chatApp.textColumn)),
                          true);
        }, textless));
        const ChatDataSnapshot before = ChatDataSnapshot::parse(whole.backup.toStdString(), app);
        const ChatDataSnapshot after = ChatDataSnapshot::parse(textless.backup.toStdString(), app);
        QVERIFY(before.result(app) && after.result(app));
        const auto keyOf = [](const SnapshotChat& chat, const SnapshotMessage& message) {
            return QString::fromStdString(chat.id + " #" + message.id);
        };
        QStringList kept;
        for (const SnapshotChat& chat : after.result(app)->chats) {
            for (const SnapshotMessage& message : chat.messages) {
                QVERIFY2(message.abnormal || message.hasAttachment, qPrintable(keyOf(chat, message) + " shows nothing"));
                kept << keyOf(chat, message);
            }
        }
        const QList<int> wordless = {DEVDATA_FILE_AUDIO,      DEVDATA_FILE_VIDEO,      DEVDATA_FILE_IMAGE,
                                     DEVDATA_FILE_STICKER,    DEVDATA_FILE_DOCUMENT,   DEVDATA_FILE_VOICE_CALL,
                                     DEVDATA_FILE_VIDEO_CALL, DEVDATA_FILE_LOCATION};
        int shown = 0;
        for (const SnapshotChat& chat : before.result(app)->chats) {
            for (const SnapshotMessage& message : chat.messages) {
                if (!message.abnormal && !(message.hasAttachment && wordless.contains(message.attachment.type)))
                    continue;
                QVERIFY2(kept.contains(keyOf(chat, message)), qPrintable(keyOf(chat, message) + " dropped"));
                ++shown;
            }
        }
        QVERIFY(shown > 0);
    }

    // The program and the library name one temporary folder: $TMPDIR as set, else /tmp.
    void theTemporaryFolderComesFromTmpdir()
    {
        QCOMPARE(QString::fromUtf8(devdata_get_temporary_folder()), m_temporary.path());
        qputenv("TMPDIR", QFile::encodeName(m_temporary.path() + "//"));
        QCOMPARE(QString::fromUtf8(devdata_get_temporary_folder()), m_temporary.path());
        qunsetenv("TMPDIR");
        QCOMPARE(QString::fromUtf8(devdata_get_temporary_folder()), QStringLiteral("/tmp"));
        qputenv("TMPDIR", QFile::encodeName(m_temporary.path()));
    }
};

QTEST_GUILESS_MAIN(TestChatDataCheck)
#include "tst_chatdatacheck.moc"
