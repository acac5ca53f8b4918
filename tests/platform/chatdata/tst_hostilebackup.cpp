// Backups made by someone else, read through the devdata_ calls and the
// backup reader: links and special files inside, names that climb out,
// missing or damaged parts, bounds on work and memory, and passwords.

#include "BackupDecryption.h"
#include "ChatBackupFixture.h"
#include "ChatDataSnapshot.h"
#include "EventWait.h"
#include "FreedMemoryWatch.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// This password protects every encrypted backup these tests write and is the one a check must
// accept.
const char* const kPassword = "correct horse battery staple 42";
const QString kDatabase = QStringLiteral("ChatStorage.sqlite");
const QString kPhoto = QStringLiteral("Message/Media/4915112345678@s.whatsapp.net/4/2/photo.jpg");

// A stored file is named by the SHA-1 hex of "domain-relativePath". It sits in a folder named by
// the first two hex characters, so a hash starting "ab" gives backup/ab/ab….
QString storedAt(const QString& backup, const QString& domain, const QString& relativePath)
{
    const QByteArray id = QCryptographicHash::hash((domain + '-' + relativePath).toUtf8(), QCryptographicHash::Sha1)
                              .toHex();
    return backup + '/' + QString::fromLatin1(id.left(2)) + '/' + QString::fromLatin1(id);
}

QString whatsAppStored(const QString& backup, const QString& relativePath)
{
    return storedAt(backup, QString::fromLatin1(ChatBackupFixture::kWhatsAppDomain), relativePath);
}

// A plain backup passes a null encryption to the fixture. An encrypted one uses kPassword with 10
// password rounds and the given key rounds. The fixture's error is logged on failure.
bool writeBackup(const QString& folder, bool encrypted, std::uint32_t keyRounds = 10)
{
    ravel::BackupEncryption encryption;
    encryption.password = kPassword;
    encryption.passwordRounds = 10;
    encryption.keyRounds = keyRounds;
    std::string error;
    const bool ok = ChatBackupFixture::write(folder.toStdString(), encrypted ? &encryption : nullptr, error);
    if (!ok)
        qWarning("%s", error.c_str());
    return ok;
}

// A file that cannot be opened reads as an empty array.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The old entry is removed first so the link can take its name. False means either step failed.
bool replaceWithLink(const QString& path, const QString& target)
{
    return QFile::remove(path) && QFile::link(target, path);
}

bool replaceWithFifo(const QString& path)
{
    return QFile::remove(path) && mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// The local path a WhatsApp parse gave the attachment whose relative path ends in ending.
std::string attachmentLocalPath(const ChatDataSnapshot& parsed, const char* ending)
{
    const SnapshotResult* result = parsed.result(DEVDATA_CATEGORY_WHATSAPP);
    for (const SnapshotChat& chat : result ? result->chats : std::vector<SnapshotChat>()) {
        for (const SnapshotMessage& message : chat.messages) {
            if (QByteArray::fromStdString(message.attachment.relativePath).endsWith(ending))
                return message.attachment.localPath;
        }
    }
    return "no such attachment";
}

// The first field of statm is the process size in pages. For example, 50000 pages at 4096 bytes
// each gives 204800000 bytes. If statm cannot be opened, this reports 0.
qint64 addressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// A progress once it ends (10000 done, -1 failed).
template <typename Read>
int progressAtEnd(Read read)
{
    int progress = 0;
    // The wait's own verdict is cast away, so the caller sees only the last progress read. A test
    // compares that value itself.
    static_cast<void>(EVENTUALLY((read(&progress), progress == 10000 || progress == -1)));
    return progress;
}

// -2 is kept apart from -1, which is a check that ran and failed. -2 means the backup path could
// not be set or the check never started.
int checkPassword(devdata_decryptor_t* decryptor, const QString& backup, const char* password)
{
    if (!devdata_decryptor_set_backup_dir_path(decryptor, backup.toUtf8().constData())
        || !devdata_decryptor_start_check_password(decryptor, password))
        return -2;
    return progressAtEnd([decryptor](int* p) { devdata_decryptor_get_check_progress(decryptor, p); });
}

// The categories each parse result carried, in order, 0 for the end.
struct ParseLog
{
    QList<quint64> categories;
    QStringList chatNames;
    // This is a parser for the callback to release the first time it runs. It is cleared
    // afterwards so the release happens only once.
    devdata_parser_t* releaseOnFirst = nullptr;

    // The chat names are read before the result is released, and the result is released before the
    // parser.
    static void callback(parse_result result, void* context)
    {
        auto* log = static_cast<ParseLog*>(context);
        log->categories.append(result.category);
        uint32_t count = 0;
        devdata_chat_data_get_chat_count(result.data, &count);
        for (uint32_t i = 0; i < count; ++i) {
            Chat* chat = nullptr;
            const char* name = nullptr;
            if (devdata_chat_data_get_chat_index_at(result.data, i, &chat) && devdata_chat_get_name(chat, &name))
                log->chatNames.append(QString::fromUtf8(name));
        }
        devdata_parser_release_parse_result(result);
        if (log->releaseOnFirst) {
            devdata_parser_release(log->releaseOnFirst);
            log->releaseOnFirst = nullptr;
        }
    }
};

} // namespace

// init and cleanup give every test function its own temporary folder, with the backup at its
// "backup" entry.
class TestHostileBackup : public QObject
{
    Q_OBJECT

private:
    // This is held by pointer so init can create a fresh folder and cleanup can delete it between
    // test functions.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_backup;

    QString at(const QString& name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_backup = at(QStringLiteral("backup"));
    }

    void cleanup() { m_dir.reset(); }

    // The chat database, the folder its bytes are stored in, or the backup's
    // Manifest.db is a link to a database outside the backup or a FIFO: the
    // parse neither reads it nor waits.
    void parseNeverFollowsLinksNorOpensFifos_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("database is a link") << "link";
        QTest::newRow("database is a FIFO") << "fifo";
        QTest::newRow("storage folder is a link") << "folder link";
        QTest::newRow("Manifest.db is a link to a copy outside") << "manifest link";
        QTest::newRow("Manifest.db is a FIFO") << "manifest fifo";
    }

    void parseNeverFollowsLinksNorOpensFifos()
    {
        QFETCH(QString, kind);
        QVERIFY(writeBackup(m_backup, false));
        // The outside database is a valid WhatsApp database. Reading it through the link would
        // therefore yield chats, which the checks below would catch.
        const QString outside = at(QStringLiteral("outside.sqlite"));
        QVERIFY(ChatBackupFixture::writeWhatsAppDatabase(outside.toStdString()));
        const QString stored = whatsAppStored(m_backup, kDatabase);
        const QString manifest = m_backup + QStringLiteral("/Manifest.db");
        if (kind == QLatin1String("link")) {
            QVERIFY(replaceWithLink(stored, outside));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(replaceWithFifo(stored));
        } else if (kind == QLatin1String("manifest link")) {
            const QString copy = at(QStringLiteral("Manifest.db"));
            QVERIFY(QFile::copy(manifest, copy));
            QVERIFY(replaceWithLink(manifest, copy));
        } else if (kind == QLatin1String("manifest fifo")) {
            QVERIFY(replaceWithFifo(manifest));
        } else {
            // The whole storage folder is moved out and a link takes its place, so the stored path
            // still resolves, but only through the link.
            const QString folder = QFileInfo(stored).path();
            const QString moved = at(QStringLiteral("moved"));
            QVERIFY(QDir().rename(folder, moved));
            QVERIFY(QFile::link(moved, folder));
        }

        ParseLog log;
        devdata_parser_t* parser = devdata_parser_new(1);
        // Async 0 runs the parse on the caller's thread, so it has finished before the parser is
        // released below.
        devdata_parser_start_parse_data(parser, m_backup.toUtf8().constData(), DEVDATA_CATEGORY_WHATSAPP, 0,
                                        &ParseLog::callback, &log);
        devdata_parser_release(parser);
        // Neither a WhatsApp result nor any chat name may appear, which shows the outside database
        // was never read.
        QVERIFY(!log.categories.contains(DEVDATA_CATEGORY_WHATSAPP));
        QVERIFY(log.chatNames.isEmpty());
    }

    // Property lists that are FIFOs or links: a scan and a password check end
    // instead of blocking for ever.
    void propertyListsThatAreNoRegularFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<int>("found");
        // found is the number of backups a scan should list. A bad Manifest.plist hides the
        // backup, while an Info.plist FIFO does not.
        QTest::newRow("Manifest.plist FIFO") << "Manifest.plist" << true << 0;
        QTest::newRow("Manifest.plist link") << "Manifest.plist" << false << 0;
        QTest::newRow("Info.plist FIFO") << "Info.plist" << true << 1;
    }

    void propertyListsThatAreNoRegularFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, fifo);
        QFETCH(int, found);
        QVERIFY(writeBackup(m_backup, false));
        const QString path = m_backup + '/' + name;
        const QString outside = at(QStringLiteral("outside.plist"));
        QVERIFY(QFile::copy(path, outside));
        QVERIFY(fifo ? replaceWithFifo(path) : replaceWithLink(path, outside));

        devdata_scanner_t* scanner = devdata_scanner_new();
        devdata_backup_info_array_t* result = devdata_backup_info_array_new();
        QVERIFY(devdata_scanner_set_scan_options(scanner, DEVDATA_CATEGORY_WHATSAPP));
        QVERIFY(devdata_scanner_start_scan_backup(scanner, result, m_backup.toUtf8().constData(), 0));
        bool finished = false;
        // A FIFO that was opened and read would never end this wait.
        WAIT_FOR((devdata_scanner_is_finished(scanner, &finished), finished));
        QCOMPARE(int(devdata_backup_info_array_get_count(result)), found);
        devdata_scanner_release(scanner);
        devdata_backup_info_array_release(result);

        devdata_decryptor_t* decryptor = devdata_decryptor_new();
        // The password check follows the scan: it completes only when the scan found the backup,
        // and fails otherwise.
        QCOMPARE(checkPassword(decryptor, m_backup, "any"), found ? 10000 : -1);
        devdata_decryptor_release(decryptor);
    }

    // A stored media file that is a link (to a copy outside, to an endless
    // device), a FIFO or a folder, or whose storage folder is a link, reads as
    // missing: its message keeps no local path, the other media keep theirs.
    void parseDropsStoredMediaThatAreNoRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a copy outside") << "outside";
        QTest::newRow("link to /dev/zero") << "/dev/zero";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("storage folder is a link") << "folder link";
    }

    void parseDropsStoredMediaThatAreNoRegularFiles()
    {
        QFETCH(QString, kind);
        QVERIFY(writeBackup(m_backup, false));
        const QString stored = whatsAppStored(m_backup, kPhoto);
        // The baseline parse must show the photo at its stored path and the clip with some path.
        // Only then does the change below explain the difference.
        const ChatDataSnapshot before = ChatDataSnapshot::parse(m_backup.toStdString(), DEVDATA_CATEGORY_WHATSAPP);
        QCOMPARE(attachmentLocalPath(before, "/photo.jpg"), stored.toStdString());
        const std::string clip = attachmentLocalPath(before, "/clip.mp4");
        QVERIFY(!clip.empty());

        const QString outside = at(QStringLiteral("outside"));
        if (kind == QLatin1String("fifo")) {
            QVERIFY(replaceWithFifo(stored));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QFile::remove(stored) && QDir().mkdir(stored));
        } else if (kind == QLatin1String("folder link")) {
            const QString folder = QFileInfo(stored).path();
            // The photo must live in another folder than the database. Otherwise moving its folder
            // would take the database away and the parse would yield no chats at all.
            QVERIFY(QFileInfo(whatsAppStored(m_backup, kDatabase)).path() != folder);
            QVERIFY(QDir().rename(folder, outside));
            QVERIFY(QFile::link(outside, folder));
        } else {
            QVERIFY(QFile::copy(stored, outside));
            // For the /dev/zero row the kind itself is the link target. The copy made just before
            // is left unused.
            QVERIFY(replaceWithLink(stored, kind == QLatin1String("outside") ? outside : kind));
        }

        const ChatDataSnapshot after = ChatDataSnapshot::parse(m_backup.toStdString(), DEVDATA_CATEGORY_WHATSAPP);
        // An empty path means the photo message is still parsed but keeps no local file. The
        // clip's path must not change.
        QCOMPARE(attachmentLocalPath(after, "/photo.jpg"), std::string());
        QCOMPARE(attachmentLocalPath(after, "/clip.mp4"), clip);
    }

    // A stored file that is missing, vanished, cut short, a FIFO or a link to
    // an endless device is left out of the decrypted copy, never followed; the
    // rest is copied, as a parse of the same backup unencrypted reads the rest.
    void decryptionLeavesOutStoredFilesThatAreNoRegularFiles_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing media file") << kPhoto << "missing";
        QTest::newRow("missing chat database") << kDatabase << "missing";
        QTest::newRow("media file cut short") << kPhoto << "cut short";
        QTest::newRow("chat database cut short") << kDatabase << "cut short";
        QTest::newRow("media file is a FIFO") << kPhoto << "fifo";
        QTest::newRow("media file links to /dev/zero") << kPhoto << "/dev/zero";
        QTest::newRow("chat database links outside") << kDatabase << "outside";
    }

    void decryptionLeavesOutStoredFilesThatAreNoRegularFiles()
    {
        QFETCH(QString, relativePath);
        QFETCH(QString, kind);
        // The backup is encrypted, so its files are read during decryption rather than by a parse.
        QVERIFY(writeBackup(m_backup, true));
        const QString stored = whatsAppStored(m_backup, relativePath);
        if (kind == QLatin1String("missing")) {
            QVERIFY(QFile::remove(stored));
        } else if (kind == QLatin1String("cut short")) {
            // Halving the size leaves a regular file whose contents fail to decrypt or read.
            QVERIFY(QFile::resize(stored, QFileInfo(stored).size() / 2));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(replaceWithFifo(stored));
        } else {
            const QString outside = at(QStringLiteral("outside"));
            QVERIFY(QFile::copy(stored, outside));
            QVERIFY(replaceWithLink(stored, kind == QLatin1String("outside") ? outside : kind));
        }
        const QString copy = at(QStringLiteral("decrypted"));
        uint32_t skipped = 0;
        QStringList log;
        QMutex logMutex;
        // A lambda without captures converts to the plain function pointer the log callback takes.
        // The pair passed as context carries the list and its lock.
        const auto collect = [](const char* text, void* context) {
            auto* lines = static_cast<std::pair<QStringList*, QMutex*>*>(context);
            // The lock guards the list in case log lines arrive from more than one thread.
            QMutexLocker lock(lines->second);
            lines->first->append(QString::fromUtf8(text));
        };
        std::pair<QStringList*, QMutex*> lines{&log, &logMutex};
        devdata_set_log_callback(collect, &lines);
        const bool decrypted = BackupDecryption::run(m_backup.toStdString(), kPassword, copy.toStdString(),
                                                     DEVDATA_CATEGORY_WHATSAPP, &skipped);
        // The callback is cleared before any check can return. This keeps later logging from
        // reaching these local variables once the function ends.
        devdata_set_log_callback(nullptr, nullptr);
        QVERIFY(decrypted);
        // Exactly one file is skipped: the damaged one. Everything else must still be copied.
        QCOMPARE(skipped, 1u);
        // A link or a FIFO is told apart from a file that reads badly: it is never opened.
        const bool regular = kind == QLatin1String("cut short");
        const QStringList notRegular = log.filter(QStringLiteral("does not hold it as a regular file"));
        QVERIFY2(notRegular.isEmpty() == regular, qPrintable(log.join('\n')));
        ravel::BackupReader reader;
        // The decrypted copy opens as a plain backup, without a password.
        QVERIFY2(reader.open(copy.toStdString()), reader.errorText().c_str());
        int files = 0;
        for (const ravel::BackupEntry& entry : reader.entries(ChatBackupFixture::kWhatsAppDomain)) {
            // The damaged file's row must not be in the copy's manifest. At least one other file
            // must be.
            QVERIFY(entry.relativePath != relativePath.toStdString());
            files += entry.kind == ravel::BackupEntryKind::File ? 1 : 0;
        }
        QVERIFY(files > 0);
        QVERIFY(!QFile::exists(whatsAppStored(copy, relativePath)));
    }

    // Decrypting into the backup itself would overwrite what it reads.
    void decryptionRefusesTheBackupsOwnFolder_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::newRow("the backup folder") << "backup";
        QTest::newRow("the backup folder with a slash") << "backup/";
        QTest::newRow("a folder inside it") << "backup/copy";
        // "." is the temporary folder that holds the backup, so writing there would also cover it.
        QTest::newRow("the folder holding it") << ".";
    }

    void decryptionRefusesTheBackupsOwnFolder()
    {
        QFETCH(QString, destination);
        QVERIFY(writeBackup(m_backup, true));
        // The manifest bytes are kept so the test can show that a refused decryption wrote nothing
        // into the backup.
        const QByteArray manifest = readAll(m_backup + QStringLiteral("/Manifest.db"));
        devdata_decryptor_t* decryptor = devdata_decryptor_new();
        // The password must check out first, so that the refusal can only come from the
        // destination.
        QCOMPARE(checkPassword(decryptor, m_backup, kPassword), 10000);
        QVERIFY(!devdata_decryptor_start_decrypt_files(decryptor, at(destination).toUtf8().constData(),
                                                       DEVDATA_CATEGORY_WHATSAPP));
        devdata_decryptor_release(decryptor);
        QCOMPARE(readAll(m_backup + QStringLiteral("/Manifest.db")), manifest);
        QVERIFY(!QDir(m_backup + QStringLiteral("/copy")).exists());

        // The same decryption to a separate folder succeeds. This shows the refusals above came
        // from the destination alone.
        QVERIFY(BackupDecryption::run(m_backup.toStdString(), kPassword, at(QStringLiteral("elsewhere")).toStdString(),
                                      DEVDATA_CATEGORY_WHATSAPP));
    }

    // A decrypted copy holds chats: its folders and files are its owner's only,
    // whatever the umask.
    void decryptedCopyIsPrivate()
    {
        QVERIFY(writeBackup(m_backup, true));
        // With a zero umask, any folder or file the library does not restrict itself would show
        // wider permissions. The old umask comes back right after the run.
        const mode_t previous = umask(0);
        const QString copy = at(QStringLiteral("out/decrypted"));
        const bool done = BackupDecryption::run(m_backup.toStdString(), kPassword, copy.toStdString(),
                                                DEVDATA_CATEGORY_WHATSAPP);
        umask(previous);
        QVERIFY(done);
        for (const QString& path : {copy, QFileInfo(whatsAppStored(copy, kDatabase)).path()}) {
            struct stat info {};
            // lstat is used so that a link in the copy is not followed to what it points at.
            QCOMPARE(lstat(QFile::encodeName(path).constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), 0700);
        }
        for (const QString& path : {copy + QStringLiteral("/Manifest.db"), whatsAppStored(copy, kDatabase)}) {
            struct stat info {};
            QCOMPARE(lstat(QFile::encodeName(path).constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), 0600);
        }
    }

    // A Manifest.db row whose domain climbs out ("…shared/../../x") is not
    // carried into a decrypted copy nor listed.
    void domainsThatClimbOutAreDropped()
    {
        QVERIFY(writeBackup(m_backup, false));
        const QString climbing = QString::fromLatin1(ChatBackupFixture::kWhatsAppDomain) + QStringLiteral("/../../x");
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open((m_backup + QStringLiteral("/Manifest.db")).toUtf8().constData(), &db), SQLITE_OK);
        // The new row copies the real database row but gets a fileID of forty zeros and the
        // climbing domain. Every other column stays the same.
        const QByteArray insert = QStringLiteral("INSERT INTO Files SELECT '%1', '%2', relativePath, flags, file "
                                                 "FROM Files WHERE domain = '%3' AND relativePath = 'ChatStorage.sqlite'")
                                      .arg(QString(40, QLatin1Char('0')), climbing,
                                           QString::fromLatin1(ChatBackupFixture::kWhatsAppDomain))
                                      .toUtf8();
        QCOMPARE(sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // The database bytes are also placed where that fileID is stored. The row is therefore
        // dropped for its domain, not for a missing file.
        QVERIFY(QDir().mkpath(m_backup + QStringLiteral("/00")));
        QVERIFY(QFile::copy(whatsAppStored(m_backup, kDatabase), m_backup + QStringLiteral("/00/") + QString(40, '0')));

        ravel::BackupReader reader;
        QVERIFY(reader.open(m_backup.toStdString()));
        for (const std::string& domain : reader.domains())
            QVERIFY2(domain.find("..") == std::string::npos, domain.c_str());

        const QString copy = at(QStringLiteral("decrypted"));
        QVERIFY(BackupDecryption::run(m_backup.toStdString(), "", copy.toStdString(), DEVDATA_CATEGORY_WHATSAPP));
        QCOMPARE(sqlite3_open((copy + QStringLiteral("/Manifest.db")).toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt* query = nullptr;
        // Any domain still containing ".." in the copy's manifest would be counted here. The count
        // must be zero.
        sqlite3_prepare_v2(db, "SELECT count(*) FROM Files WHERE domain LIKE '%..%'", -1, &query, nullptr);
        QCOMPARE(sqlite3_step(query), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(query, 0), 0);
        sqlite3_finalize(query);
        sqlite3_close(db);
    }

    // A plain backup takes any password, but one whose manifest is damaged is a
    // failure to report, not a wrong password.
    void damagedManifestOfAPlainBackupIsNoWrongPassword()
    {
        QVERIFY(writeBackup(m_backup, false));
        QFile manifest(m_backup + QStringLiteral("/Manifest.db"));
        QVERIFY(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of 'x' replace the manifest, so it no longer opens as a database.
        manifest.write(QByteArray(4096, 'x'));
        manifest.close();
        devdata_decryptor_t* decryptor = devdata_decryptor_new();
        QCOMPARE(checkPassword(decryptor, m_backup, "anything"), -1);
        bool correct = true;
        // A check that failed has no verdict. get_is_correct returns false, so the failure is not
        // reported as a wrong password.
        QVERIFY(!devdata_decryptor_get_is_correct(decryptor, &correct));
        devdata_decryptor_release(decryptor);
    }

    // The key rounds, the short second derivation, run in slices too: a stop
    // taken in the middle of them ends the check without a result.
    void stopEndsTheCheckInTheKeyRounds()
    {
        // A million key rounds keep the key phase long enough for the stop to land inside it.
        QVERIFY(writeBackup(m_backup, true, 1000000));
        devdata_decryptor_t* decryptor = devdata_decryptor_new();
        QVERIFY(devdata_decryptor_set_backup_dir_path(decryptor, m_backup.toUtf8().constData()));
        QVERIFY(devdata_decryptor_start_check_password(decryptor, kPassword));
        int progress = 0;
        // The password rounds end at 9800; the key rounds run from there to 9900.
        WAIT_FOR((devdata_decryptor_get_check_progress(decryptor, &progress), progress > 9800));
        QVERIFY(devdata_decryptor_stop_check_password(decryptor));
        devdata_decryptor_get_check_progress(decryptor, &progress);
        // A reading below 9900 after the stop shows the key rounds were cut short, not run to
        // their end.
        QVERIFY2(progress < 9900, qPrintable(QString::number(progress)));
        bool correct = false;
        QVERIFY(!devdata_decryptor_get_is_correct(decryptor, &correct));
        devdata_decryptor_release(decryptor);
    }

    // An encrypted Manifest.db beyond the bound is refused before it is read;
    // one the memory cannot hold is a failure, not an abort.
    void manifestBeyondTheMemoryBoundIsAFailure_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("headroom");  // address space left to the check, 0 for no limit
        // 3 << 30 is 3 GiB, past the size bound. 1 << 30 is 1 GiB, which 256 << 20 = 256 MiB of
        // spare address space cannot hold.
        QTest::newRow("beyond the size bound") << (qint64(3) << 30) << qint64(0);
        QTest::newRow("more than the memory") << (qint64(1) << 30) << (qint64(256) << 20);
    }

    void manifestBeyondTheMemoryBoundIsAFailure()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, headroom);
#if defined(__SANITIZE_ADDRESS__)
        if (headroom > 0)
            QSKIP("AddressSanitizer reserves more address space than any limit leaves.");
#endif
        QVERIFY(writeBackup(m_backup, true));
        QVERIFY(QFile::resize(m_backup + QStringLiteral("/Manifest.db"), size));  // sparse: no disk used
        // The check runs in a child process. The address-space limit and any abort then stay out
        // of the test process.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (headroom > 0) {
                const rlim_t used = rlim_t(addressSpaceInUse());
                // The limit is what the child already uses plus the headroom, both soft and hard.
                const rlimit limit {used + rlim_t(headroom), used + rlim_t(headroom)};
                setrlimit(RLIMIT_AS, &limit);
            }
            devdata_decryptor_t* decryptor = devdata_decryptor_new();
            int progress = 0;
            if (devdata_decryptor_set_backup_dir_path(decryptor, m_backup.toUtf8().constData())
                && devdata_decryptor_start_check_password(decryptor, kPassword)) {
                do {
                    usleep(10000);
                    devdata_decryptor_get_check_progress(decryptor, &progress);
                } while (progress != 10000 && progress != -1);
            }
            devdata_decryptor_release(decryptor);
            // The child exits 0 only if the check ended as a failure. A finished check, or one
            // that never started, exits 1.
            _exit(progress == -1 ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // An abort ends the child by signal, so WIFEXITED is false and this check fails.
        QVERIFY2(WIFEXITED(status), "the check aborted");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // Releasing the parser from inside its own callback is allowed.
    void parserReleasedInItsCallback_data()
    {
        QTest::addColumn<int>("async");
        QTest::newRow("on the caller's thread") << 0;
        QTest::newRow("on the library's thread") << 1;
    }

    void parserReleasedInItsCallback()
    {
        QFETCH(int, async);
        QVERIFY(writeBackup(m_backup, false));
        ParseLog log;
        devdata_parser_t* parser = devdata_parser_new(1);
        // Both categories are asked for, but the first result releases the parser from inside the
        // callback. No second result may follow.
        log.releaseOnFirst = parser;
        QVERIFY(devdata_parser_start_parse_data(parser, m_backup.toUtf8().constData(),
                                                DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS, async,
                                                &ParseLog::callback, &log));
        WAIT_FOR(!log.categories.isEmpty());
        EventWait::letStraysShow(200);  // lets a run that outlived its parser show itself under the sanitizers
        // Exactly one callback shows the release stopped the parse before the second category.
        QCOMPARE(log.categories.size(), 1);
    }

    // Restoring a file asks whether to go on between its pieces, so a stop
    // never waits for a large file to end; no partial file stays behind.
    void extractStopsWithinALargeFile()
    {
        ravel::BackupWriter writer;
        QVERIFY(writer.open(m_backup.toStdString(), ChatBackupFixture::device()));
        // 5 << 20 gives a single file of 5 MiB.
        QVERIFY(writer.addFile("HomeDomain", "large.bin", std::string(5 << 20, 'x')));
        QVERIFY(writer.finish());
        ravel::BackupReader reader;
        QVERIFY(reader.open(m_backup.toStdString()));
        const std::vector<ravel::BackupEntry> entries = reader.entries("HomeDomain");
        const auto file = std::find_if(entries.begin(), entries.end(), [](const ravel::BackupEntry& entry) {
            return entry.kind == ravel::BackupEntryKind::File;
        });
        QVERIFY(file != entries.end());
        int asked = 0;
        const QString target = at(QStringLiteral("large.bin"));
        // The callback answers yes the first time and no the second. Extraction must fail, and
        // must have asked exactly twice.
        QVERIFY(!reader.extract(*file, target.toStdString(), [&asked] { return ++asked < 2; }));
        QCOMPARE(asked, 2);
        // The pattern also matches any partial file written under a longer name, so none may
        // remain.
        QVERIFY(QDir(m_dir->path()).entryList({QStringLiteral("large.bin*")}, QDir::Files).isEmpty());
    }

    // No copy of the password is left in memory that is given back, for
    // passwords short enough to sit inside a string and longer ones.
    void passwordLeavesNoCopyInFreedMemory_data()
    {
        QTest::addColumn<QByteArray>("password");
        // This password is 6 bytes long.
        QTest::newRow("short") << QByteArray("Kq7!zp");
        QTest::newRow("long") << QByteArray("a rather long backup password, 48 bytes or more!");
    }

    void passwordLeavesNoCopyInFreedMemory()
    {
        QFETCH(QByteArray, password);
        ravel::BackupEncryption encryption;
        encryption.password = password.toStdString();
        encryption.passwordRounds = 10;
        encryption.keyRounds = 10;
        std::string error;
        QVERIFY(ChatBackupFixture::write(m_backup.toStdString(), &encryption, error));

        // A wrong password, with one byte added, is tried before the right one. Each try gets its
        // own watch over freed memory.
        for (const QByteArray& tried : {password + "x", password}) {
            FreedMemoryWatch watch(tried);
            devdata_decryptor_t* decryptor = devdata_decryptor_new();
            // A wrong password still completes the check with 10000. get_is_correct then gives the
            // verdict.
            QCOMPARE(checkPassword(decryptor, m_backup, tried.constData()), 10000);
            bool correct = false;
            QVERIFY(devdata_decryptor_get_is_correct(decryptor, &correct));
            QCOMPARE(correct, tried == password);
            devdata_decryptor_release(decryptor);
            // The watch is read only after the decryptor is released, so memory freed by the
            // release is covered too.
            QVERIFY2(!watch.sawSecret(), tried.constData());
        }
    }

};

QTEST_GUILESS_MAIN(TestHostileBackup)
#include "tst_hostilebackup.moc"
