// Finding backups and checking their passwords through the devdata_ calls.

#include "ChatBackupFixture.h"
#include "EventWait.h"
#include "ravel_chat_data.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One scanned backup, copied out of its devdata_backup_info_t so the tests can compare plain
// values after the array is released. A text field whose getter fails holds "<failed>". The flags
// and the date keep their defaults when their getter writes nothing.
struct FoundBackup
{
    std::string path, name, version, model, udid, serial;
    bool encrypted = false;
    bool damaged = false;
    uint32_t date = 0;
};

// The pointer is read only when the getter reports success and hands back a non-null pointer,
// because a std::string cannot be built from null. Any other outcome becomes "<failed>", which
// then shows up in the QCOMPARE message as a mismatch instead of crashing the test.
std::string textOf(bool (*getter)(const devdata_backup_info_t*, const char**), const devdata_backup_info_t* info)
{
    const char* value = nullptr;
    return getter(info, &value) && value ? value : "<failed>";
}

// Runs one scan; an empty folder scans the default backup folder.
std::vector<FoundBackup> scan(const std::string& folder, devdata_data_category_t categories)
{
    // The scanner and the array are created here and released at the end. The found values are
    // copied into std::string fields first, so the result outlives both objects.
    std::vector<FoundBackup> result;
    devdata_scanner_t* scanner = devdata_scanner_new();
    devdata_backup_info_array_t* array = devdata_backup_info_array_new();
    // The options must be set before a scan starts. If they are refused, && short-circuits and no
    // scan runs. An empty folder takes the default-location call; any other folder is scanned as
    // given, with 0 as its last argument.
    const bool started = devdata_scanner_set_scan_options(scanner, categories)
        && (folder.empty() ? devdata_scanner_start_scan_itunes_backup(scanner, array)
                           : devdata_scanner_start_scan_backup(scanner, array, folder.c_str(), 0));
    // finished stays false when the scan never started or EVENTUALLY gave up. The loop below then
    // reads nothing, so a failed scan returns an empty vector and the callers' size checks fail.
    bool finished = false;
    if (started)
        static_cast<void>(EVENTUALLY(devdata_scanner_is_finished(scanner, &finished) && finished));
    // The array is read only once the scanner reports that it has finished, so a half-filled array
    // is never copied.
    for (uint32_t i = 0; finished && i < devdata_backup_info_array_get_count(array); ++i) {
        const devdata_backup_info_t* info = devdata_backup_info_array_get_item(array, i);
        FoundBackup found;
        found.path = textOf(devdata_backup_info_get_path, info);
        found.name = textOf(devdata_backup_info_get_name, info);
        found.version = textOf(devdata_backup_info_get_version, info);
        found.model = textOf(devdata_backup_info_get_model, info);
        found.udid = textOf(devdata_backup_info_get_udid, info);
        found.serial = textOf(devdata_backup_info_get_serial_number, info);
        // The return values of these three getters are ignored; a failing one leaves the field at
        // its default (false or 0).
        devdata_backup_info_get_is_encrypted(info, &found.encrypted);
        devdata_backup_info_get_is_damaged(info, &found.damaged);
        devdata_backup_info_get_date(info, &found.date);
        result.push_back(found);
    }
    devdata_backup_info_array_release(array);
    devdata_scanner_release(scanner);
    return result;
}

// Overwrites a file of a backup with random bytes of its size, or keeps its first half.
bool spoil(const QString& path, bool scramble)
{
    // The size is read before the file is opened. A missing or empty file returns false, so the
    // caller's QVERIFY fails instead of letting the test run on an unspoiled backup.
    QFile file(path);
    const qint64 size = file.size();
    if (size <= 0 || !file.open(QIODevice::ReadWrite))
        return false;
    // Cutting keeps the first half, rounded down: 4097 bytes become 2048.
    if (!scramble)
        return file.resize(size / 2);
    // Scrambling writes exactly size random bytes from the start of the file, so the length stays
    // the same and only the content is ruined. It succeeds only when every byte is written.
    QByteArray bytes(int(size), '\0');
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return file.write(bytes) == size;
}

// Polls until the check has run to its end (10000) or stopped on a damaged backup (-1). The comma
// operator ignores the getter's return value. Whatever was read last is returned, so if EVENTUALLY
// times out the caller's comparison fails on an in-between value.
int waitForCheck(devdata_decryptor_t* decryptor)
{
    int progress = 0;
    static_cast<void>(
        EVENTUALLY((devdata_decryptor_get_check_progress(decryptor, &progress), progress == 10000 || progress == -1)));
    return progress;
}

} // namespace

class TestBackupScanner : public QObject
{
    Q_OBJECT

private slots:
    void findsBackupsWithTheAskedAppsOnly();
    void scansTheDefaultFolder();
    void reportsTheUdidInOneSpelling_data();
    void reportsTheUdidInOneSpelling();
    void checksPasswords_data();
    void checksPasswords();
    void stopsASlowCheckAtOnce();
    void listsADamagedBackupAsDamaged_data();
    void listsADamagedBackupAsDamaged();
    void anUnreadableManifestIsNoWrongPassword_data();
    void anUnreadableManifestIsNoWrongPassword();
};

// The work folder holds four entries: a plain chat backup, an encrypted one, a backup with only a
// notes file, and a folder that is not a backup. A WhatsApp scan must list just the first two, in
// the order of their A- and B- names.
void TestBackupScanner::findsBackupsWithTheAskedAppsOnly()
{
    QTemporaryDir work;
    std::string error;
    const std::string plain = work.filePath("A-plain").toStdString();
    const std::string encrypted = work.filePath("B-encrypted").toStdString();
    const ravel::BackupEncryption encryption{"pw", 1000, 10};
    QVERIFY2(ChatBackupFixture::write(plain, nullptr, error), error.c_str());
    QVERIFY2(ChatBackupFixture::write(encrypted, &encryption, error), error.c_str());
    ravel::BackupWriter other;
    QVERIFY(other.open(work.filePath("C-no-chats").toStdString(), ChatBackupFixture::device()));
    QVERIFY(other.addFile("HomeDomain", "Library/Notes/notes.sqlite", "notes") && other.finish());
    QVERIFY(QDir().mkpath(work.filePath("D-not-a-backup")));

    const std::vector<FoundBackup> found = scan(work.path().toStdString(), DEVDATA_CATEGORY_WHATSAPP);
    QCOMPARE(found.size(), size_t(2));
    QCOMPARE(found[0].path, plain);
    // The expected device fields and date are the values the fixture writes for every backup it
    // makes.
    QCOMPARE(found[0].name, std::string("Anna's iPhone"));
    QCOMPARE(found[0].version, std::string("17.4.1"));
    QCOMPARE(found[0].model, std::string("iPhone14,2"));
    QCOMPARE(found[0].udid, std::string("00008110-000A1B2C3D4E5F60"));
    QCOMPARE(found[0].serial, std::string("F2LXK0ABCD12"));
    QCOMPARE(found[0].date, 1710000000u);
    QVERIFY(!found[0].encrypted);
    QCOMPARE(found[1].path, encrypted);
    QVERIFY(found[1].encrypted);

    // A backup folder given directly is scanned by itself.
    QCOMPARE(scan(plain, DEVDATA_CATEGORY_WHATSAPP_BUSINESS).size(), size_t(1));
    // Categories without a known app are refused.
    devdata_scanner_t* scanner = devdata_scanner_new();
    QVERIFY(!devdata_scanner_set_scan_options(scanner, 0x4));
    devdata_scanner_release(scanner);
}

// A scan with an empty folder goes to the default backup location. Here that location resolves
// under XDG_DATA_HOME, where the test places one backup and expects exactly that backup back.
void TestBackupScanner::scansTheDefaultFolder()
{
    // The test runs with a private XDG_DATA_HOME and a home without ~/Library.
    const QString root = qEnvironmentVariable("XDG_DATA_HOME") + "/MobileSync/Backup";
    // If XDG_DATA_HOME were unset, root would start at "/MobileSync", and the test would write
    // outside its private area. This check stops it before any writing.
    QVERIFY(!root.startsWith("/MobileSync"));
    std::string error;
    const std::string folder = (root + "/00008110-000A1B2C3D4E5F60").toStdString();
    QVERIFY2(ChatBackupFixture::write(folder, nullptr, error), error.c_str());
    const std::vector<FoundBackup> found = scan(std::string(), DEVDATA_CATEGORY_WHATSAPP);
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(found[0].path, folder);
    // The backup is removed so that later tests and runs do not find it in the default folder.
    QVERIFY(QDir(root).removeRecursively());
}

void TestBackupScanner::reportsTheUdidInOneSpelling_data()
{
    // Three rows: the device's UDID written in capitals, in small letters, or left empty so only
    // the folder name can supply it.
    QTest::addColumn<QString>("infoUdid");  // as Info.plist spells it; empty: the folder's name tells
    QTest::newRow("Info.plist in capitals") << "00008110-000A1B2C3D4E5F60";
    QTest::newRow("Info.plist in small letters") << "00008110-000a1b2c3d4e5f60";
    QTest::newRow("the folder's name alone") << "";
}

void TestBackupScanner::reportsTheUdidInOneSpelling()
{
    QFETCH(QString, infoUdid);
    QTemporaryDir work;
    const std::string database = work.filePath("ChatStorage.sqlite").toStdString();
    QVERIFY(ChatBackupFixture::writeWhatsAppDatabase(database));
    ravel::BackupDeviceInfo device = ChatBackupFixture::device();
    device.udid = infoUdid.toStdString();
    ravel::BackupWriter writer;
    // The folder is always named in small letters. Only the Info.plist spelling changes from row
    // to row.
    QVERIFY(writer.open(work.filePath("00008110-000a1b2c3d4e5f60").toStdString(), device));
    QVERIFY(writer.addFileFromPath(ChatBackupFixture::kWhatsAppDomain, "ChatStorage.sqlite", database));
    QVERIFY(writer.finish());

    const std::vector<FoundBackup> found = scan(work.path().toStdString(), DEVDATA_CATEGORY_WHATSAPP);
    QCOMPARE(found.size(), size_t(1));
    // Every row must report the capital spelling, whichever source the UDID came from.
    QCOMPARE(found[0].udid, std::string("00008110-000A1B2C3D4E5F60"));
}

void TestBackupScanner::checksPasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("correct");
    // The right password contains non-ASCII letters and a space. It is passed on as UTF-8, so the
    // check has to work on its UTF-8 bytes.
    QTest::newRow("right") << QString::fromUtf8("päss wörd") << true;
    QTest::newRow("wrong") << QString("pass word") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestBackupScanner::checksPasswords()
{
    QFETCH(QString, password);
    QFETCH(bool, correct);
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    const ravel::BackupEncryption encryption{"päss wörd", 5000, 10};
    std::string error;
    QVERIFY2(ChatBackupFixture::write(folder, &encryption, error), error.c_str());

    devdata_decryptor_t* decryptor = devdata_decryptor_new();
    QVERIFY(devdata_decryptor_set_backup_dir_path(decryptor, folder.c_str()));
    // answer starts as the opposite of the expected result, so a getter that writes nothing cannot
    // pass the later comparison by accident.
    bool answer = !correct;
    QVERIFY(!devdata_decryptor_get_is_correct(decryptor, &answer));  // nothing checked yet
    QVERIFY(devdata_decryptor_start_check_password(decryptor, password.toUtf8().constData()));
    // A wrong or empty password still ends at 10000: the check finished and simply found no match.
    // -1 is left for damaged backups, as the last test shows.
    QCOMPARE(waitForCheck(decryptor), 10000);
    QVERIFY(devdata_decryptor_get_is_correct(decryptor, &answer));
    QCOMPARE(answer, correct);
    // Decrypting needs a right password.
    QCOMPARE(devdata_decryptor_start_decrypt_files(decryptor, work.filePath("out").toUtf8().constData(),
                                                   DEVDATA_CATEGORY_WHATSAPP),
             correct);
    devdata_decryptor_release(decryptor);
}

// A default BackupEncryption keeps its real-device round count, so the check runs long enough to
// be stopped partway through.
void TestBackupScanner::stopsASlowCheckAtOnce()
{
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    ravel::BackupEncryption encryption;  // the rounds of a real device
    encryption.password = "slow";
    ravel::BackupWriter writer;
    QVERIFY(writer.openEncrypted(folder, ChatBackupFixture::device(), encryption));
    QVERIFY(writer.addFile("HomeDomain", "a.txt", "a") && writer.finish());

    devdata_decryptor_t* decryptor = devdata_decryptor_new();
    QVERIFY(devdata_decryptor_set_backup_dir_path(decryptor, folder.c_str()));
    QVERIFY(devdata_decryptor_start_check_password(decryptor, "slow"));
    int progress = 0;
    // The stop must hit a check that is already running, so the test waits for the first progress
    // above 0.
    WAIT_FOR(devdata_decryptor_get_check_progress(decryptor, &progress) && progress > 0);
    QVERIFY(devdata_decryptor_stop_check_password(decryptor));
    int afterStop = 0;
    QVERIFY(devdata_decryptor_get_check_progress(decryptor, &afterStop));
    QVERIFY2(afterStop < 10000, "the check ran to its end instead of stopping");
    bool correct = false;
    // A stopped check leaves no verdict, so is_correct fails.
    QVERIFY(!devdata_decryptor_get_is_correct(decryptor, &correct));
    // Pending events get a chance to run. The progress must then be unchanged, which shows nothing
    // kept working after stop returned.
    EventWait::letStraysShow(50);
    int later = 0;
    devdata_decryptor_get_check_progress(decryptor, &later);
    QCOMPARE(later, afterStop);
    devdata_decryptor_release(decryptor);
}

void TestBackupScanner::listsADamagedBackupAsDamaged_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("scramble");
    // The "sound" row spoils nothing and must not be marked damaged. The other rows ruin one
    // manifest file, either by scrambling it or by cutting it in half.
    QTest::newRow("sound") << QString() << false;
    QTest::newRow("Manifest.db scrambled") << "Manifest.db" << true;
    QTest::newRow("Manifest.db cut short") << "Manifest.db" << false;
    QTest::newRow("Manifest.plist scrambled") << "Manifest.plist" << true;
    QTest::newRow("Manifest.plist cut short") << "Manifest.plist" << false;
}

// A plain backup whose manifest cannot be read stays found, marked damaged and
// named by its Info.plist, so that the list can say what is wrong with it.
void TestBackupScanner::listsADamagedBackupAsDamaged()
{
    QFETCH(QString, file);
    QFETCH(bool, scramble);
    QTemporaryDir work;
    std::string error;
    const QString backup = work.filePath("backup");
    QVERIFY2(ChatBackupFixture::write(backup.toStdString(), nullptr, error), error.c_str());
    // An empty file name skips spoil. For the other rows, a spoil that returns false fails the
    // test right here.
    QVERIFY(file.isEmpty() || spoil(backup + "/" + file, scramble));
    const std::vector<FoundBackup> found = scan(work.path().toStdString(), DEVDATA_CATEGORY_WHATSAPP);
    QCOMPARE(found.size(), size_t(1));
    // damaged must be true exactly when a file was spoiled, while the path, name and UDID are
    // still read from the backup.
    QCOMPARE(found[0].damaged, !file.isEmpty());
    QCOMPARE(found[0].path, backup.toStdString());
    QCOMPARE(found[0].name, std::string("Anna's iPhone"));
    QCOMPARE(found[0].udid, std::string("00008110-000A1B2C3D4E5F60"));
}

void TestBackupScanner::anUnreadableManifestIsNoWrongPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("the right password") << QString("pw") << true;
    QTest::newRow("a wrong password") << QString("not it") << false;
}

// The right password of an encrypted backup whose Manifest.db is scrambled
// finds the backup damaged; a wrong one is still a wrong password.
void TestBackupScanner::anUnreadableManifestIsNoWrongPassword()
{
    QFETCH(QString, password);
    QFETCH(bool, damaged);
    QTemporaryDir work;
    const std::string folder = work.filePath("backup").toStdString();
    const ravel::BackupEncryption encryption{"pw", 1000, 10};
    std::string error;
    QVERIFY2(ChatBackupFixture::write(folder, &encryption, error), error.c_str());
    // Manifest.db is scrambled at its full length, so only its content is unreadable.
    QVERIFY(spoil(work.filePath("backup/Manifest.db"), true));
    devdata_decryptor_t* decryptor = devdata_decryptor_new();
    QVERIFY(devdata_decryptor_set_backup_dir_path(decryptor, folder.c_str()));
    QVERIFY(devdata_decryptor_start_check_password(decryptor, password.toUtf8().constData()));
    const int progress = waitForCheck(decryptor);
    // answer starts as the opposite of the expected flag, so a getter that writes nothing cannot
    // satisfy the checks below.
    bool answer = !damaged;
    if (damaged) {
        // With the right password, the check stops at -1, and the decryptor reports the backup as
        // damaged.
        QCOMPARE(progress, -1);
        QVERIFY(devdata_decryptor_get_is_damaged(decryptor, &answer));
        QVERIFY(answer);
    } else {
        // With a wrong password, the check still runs to 10000. The damaged getter fails, and the
        // verdict is an incorrect password.
        QCOMPARE(progress, 10000);
        QVERIFY(!devdata_decryptor_get_is_damaged(decryptor, &answer));
        QVERIFY(devdata_decryptor_get_is_correct(decryptor, &answer));
        QVERIFY(!answer);
    }
    devdata_decryptor_release(decryptor);
}

QTEST_GUILESS_MAIN(TestBackupScanner)
#include "tst_backupscanner.moc"
