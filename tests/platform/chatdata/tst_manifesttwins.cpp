// A Manifest.db that names one file twice, under two file ids, in an
// encrypted backup: the genuine chat database and a second row of random
// bytes at its path. Built with the library's own writer, the only way to
// write an encrypted manifest row by row.

#include "ArchiveWriter.h"
#include "BackupDecryption.h"
#include "BackupDamage.h"
#include "ChatStorageBuilder.h"
#include "ravel_backup_archive.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const char* const kDomain = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";
const char* const kDatabase = "ChatStorage.sqlite";
const char* const kPassword = "twin rows";

ravel::ChunkSource bytesOf(const std::string& bytes)
{
    return [bytes](const ravel::ChunkSink& sink) { return sink(bytes.data(), bytes.size()); };
}

std::string chatStore(const QString& path)
{
    ravel::fixtures::ChatStorageBuilder db(path.toStdString());
    const auto chat = db.addChat("491510000001@s.whatsapp.net", "Ines Varga");
    ravel::fixtures::ChatStorageBuilder::Message message;
    message.date = ravel::fixtures::ChatStorageBuilder::appleTime(2024, 4, 2, 10, 0);
    message.text = "Hello from Ines";
    db.addMessage(chat, message);
    if (!db.finish())
        return std::string();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The chat database, a photo, and a second row at the database's path whose file is random bytes.
bool writeTwinnedBackup(const QString& folder, const QString& work)
{
    const std::string database = chatStore(work + QStringLiteral("/ChatStorage.sqlite"));
    ravel::BackupDeviceInfo device;
    device.udid = "00008030-0000000000000007";
    device.deviceName = "Test Phone";
    const ravel::BackupEncryption encryption{kPassword, 1000, 10};
    ravel::ArchiveWriter writer;
    ravel::ArchiveWriter::PendingFile twin;
    std::string error;
    if (database.empty() || !writer.open(folder.toStdString(), device, &encryption))
        return false;
    writer.addApplication({"net.whatsapp.WhatsApp", "2.24", ""});
    if (!writer.addFile(kDomain, kDatabase, 0, bytesOf(database))
        || !writer.addFile(kDomain, "Message/Media/ines/photo.jpg", 0, bytesOf("not much of a photo"))
        || !writer.reserveFile(kDomain, std::string(kDatabase) + ".twin", 0, twin))
        return false;
    twin.metadata.relativePath = kDatabase;
    return writer.writeContent(twin, bytesOf(BackupDamage::randomBytes(int(database.size())).toStdString()), error)
        && writer.recordFile(twin) && writer.finish();
}

} // namespace

class TestManifestTwins : public QObject
{
    Q_OBJECT

private slots:
    // Read with its password where it lies (a restore with the password
    // kept): the check calls the app's data damaged. Decrypted first (the
    // preview, the export and the restore given the password): neither row
    // goes into the copy, counted as files it lacks, and the copy's check
    // calls it damaged too; never a copy that fails as if the disk had.
    void aChatDatabaseListedTwiceIsDamageWhereverItIsRead()
    {
        QTemporaryDir work;
        const QString backup = work.filePath(QStringLiteral("backup"));
        QVERIFY(writeTwinnedBackup(backup, work.path()));

        ravel::BackupReader encrypted;
        QVERIFY(encrypted.open(backup.toStdString(), kPassword));
        QCOMPARE(int(encrypted.checkChatDatabase("net.whatsapp.WhatsApp", [] { return true; })),
                 int(ravel::ChatDatabaseState::Damaged));

        const QString copy = work.filePath(QStringLiteral("decrypted"));
        uint32_t skipped = 0;
        QVERIFY(BackupDecryption::run(backup.toStdString(), kPassword, copy.toStdString(), DEVDATA_CATEGORY_WHATSAPP,
                                      &skipped));
        QCOMPARE(skipped, 2u);
        ravel::BackupReader decrypted;
        QVERIFY(decrypted.open(copy.toStdString()));
        QCOMPARE(int(decrypted.checkChatDatabase("net.whatsapp.WhatsApp", [] { return true; })),
                 int(ravel::ChatDatabaseState::Damaged));
    }
};

QTEST_GUILESS_MAIN(TestManifestTwins)
#include "tst_manifesttwins.moc"
