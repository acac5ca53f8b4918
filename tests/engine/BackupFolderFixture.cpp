/*
 * Builds device backup folders for engine tests and reads chat stores back out of them. write
 * opens a plain or password-encrypted BackupWriter. For each app flagged in the Backup, it writes
 * one-to-one chats with one incoming message each through ChatStoreWriter in a temporary folder
 * and adds the resulting databases to the backup. It then adds the requested media and finishes.
 * chatStore reads kChatStore from one domain of a written folder, and newChatStore builds the
 * first app's chat store alone. Failures return false or an empty QByteArray.
 */
#include "BackupFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "ChatStoreWriter.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

namespace {

using ravel::fixtures::ChatStoreWriter;

struct AppData
{
    Wat_Ui::RecoveryAppType app;
    const char* bundleId;
    devdata_data_category_t category;
};

// Each app write can add, with the bundle id recorded for it and the category ChatStoreWriter
// writes for; newChatStore uses kApps[0].
const AppData kApps[] = {
    {Wat_Ui::WhatsApp, "net.whatsapp.WhatsApp", DEVDATA_CATEGORY_WHATSAPP},
    {Wat_Ui::WhatsAppBusiness, "net.whatsapp.WhatsAppSMB", DEVDATA_CATEGORY_WHATSAPP_BUSINESS},
    {Wat_Ui::Kik, "com.kik.chat", DEVDATA_CATEGORY_KIK},
    {Wat_Ui::Line, "jp.naver.line", DEVDATA_CATEGORY_LINE},
    {Wat_Ui::Viber, "com.viber", DEVDATA_CATEGORY_VIBER},
};

// The app's id of the index-th chat partner: a phone number, a LINE id or a Kik user name.
std::string personId(devdata_data_category_t app, int index)
{
    // The index is appended to a fixed per-app prefix, so every chat partner gets a distinct id.
    const std::string number = std::to_string(index);
    switch (app) {
    case DEVDATA_CATEGORY_LINE: return "u7d0c5b2e94a14f3c8e6b1a0d9f2c4e5" + number;
    case DEVDATA_CATEGORY_KIK: return "friend." + number;
    default: return "49151000000" + number;
    }
}

// The app's chats, one incoming message each, written in workFolder.
std::unique_ptr<ChatStoreWriter> writeChats(const AppData& app, const QStringList& chats, const QDateTime& date,
                                            const QString& workFolder)
{
    auto writer = ChatStoreWriter::create(app.category, workFolder.toStdString());
    for (int i = 0; i < chats.size(); ++i) {
        const ChatStoreWriter::Person person{personId(app.category, i), chats.at(i).toStdString()};
        ChatStoreWriter::Message message;
        message.chat = writer->addOneToOne(person);
        message.from = &person;
        // Chat i's message is dated i + 1 hours before date, so chat 0 holds the newest message.
        message.date = double(date.addSecs(-3600 * (i + 1)).toSecsSinceEpoch());
        message.text = "Hello from " + person.name;
        writer->addMessage(message);
    }
    // nullptr when finish fails, so callers never take databases from an unfinished store.
    return writer->finish() ? std::move(writer) : nullptr;
}

// Writes the app's chats and puts its databases into the backup.
bool addChats(ravel::BackupWriter& backup, const AppData& app, const QStringList& chats, const QDateTime& date,
              const QString& workFolder)
{
    const std::unique_ptr<ChatStoreWriter> writer = writeChats(app, chats, date, workFolder);
    if (!writer)
        return false;
    bool ok = true;
    for (const auto& database : writer->databases())
        ok = ok && backup.addFileFromPath(database.first.domain, database.first.relativePath, database.second);
    return ok;
}

ravel::BackupDeviceInfo deviceOf(const BackupFolderFixture::Backup& backup)
{
    ravel::BackupDeviceInfo device;
    device.udid = backup.udid.toStdString();
    device.deviceName = backup.deviceName.toStdString();
    device.productType = backup.productType.toStdString();
    device.productVersion = backup.iosVersion.toStdString();
    device.buildVersion = "21F90";
    device.serialNumber = backup.serialNumber.toStdString();
    device.lastBackupDate = backup.date.toSecsSinceEpoch();
    return device;
}

bool addMedia(ravel::BackupWriter& writer, int mebibytes)
{
    // A one-mebibyte block of repeated bytes is stored as a separate file per mebibyte; zero adds
    // nothing and returns true.
    const std::string block(1 << 20, 'm');
    for (int i = 0; i < mebibytes; ++i) {
        const std::string path = "Message/Media/491510000000@s.whatsapp.net/m/" + std::to_string(i) + ".mp4";
        if (!writer.addFile(BackupFolderFixture::kWhatsAppDomain, path, block))
            return false;
    }
    return true;
}

} // namespace

bool BackupFolderFixture::write(const QString& folder, const Backup& backup)
{
    // The chat databases are written under work, which is removed when write returns.
    QTemporaryDir work;
    ravel::BackupWriter writer;
    bool ok = work.isValid();
    if (backup.password.isEmpty()) {
        ok = ok && writer.open(folder.toStdString(), deviceOf(backup));
    } else {
        ravel::BackupEncryption encryption;
        encryption.password = backup.password.toStdString();
        encryption.passwordRounds = backup.passwordRounds;
        // Key rounds are fixed at 10, while password rounds come from the Backup.
        encryption.keyRounds = 10;
        ok = ok && writer.openEncrypted(folder.toStdString(), deviceOf(backup), encryption);
    }
    for (const AppData& app : kApps) {
        // Once a step fails, the remaining apps are skipped and ok stays false through to the
        // return.
        if (!ok || !backup.apps.testFlag(app.app))
            continue;
        writer.addApplication({app.bundleId, "1.0", std::string()});
        // Each app writes in its own subfolder named by its bundle id, keeping the apps' databases
        // apart.
        const QString folder = work.filePath(QString::fromLatin1(app.bundleId));
        ok = QDir().mkpath(folder) && addChats(writer, app, backup.chats, backup.date, folder);
    }
    return ok && addMedia(writer, backup.mediaMebibytes) && writer.finish();
}

QByteArray BackupFolderFixture::chatStore(const QString& folder, const QString& domain, const QString& password)
{
    ravel::BackupReader reader;
    if (!reader.open(folder.toStdString(), password.toStdString()))
        return QByteArray();
    for (const ravel::BackupEntry& entry : reader.entries(domain.toStdString())) {
        std::string bytes;
        // Returns the first entry in domain whose path is kChatStore and that can be read; a
        // folder that won't open with the password gives an empty array.
        if (entry.relativePath == kChatStore && reader.readFile(entry, bytes))
            return QByteArray::fromStdString(bytes);
    }
    return QByteArray();
}

QByteArray BackupFolderFixture::newChatStore(const QStringList& chats)
{
    QTemporaryDir work;
    const std::unique_ptr<ChatStoreWriter> writer =
        writeChats(kApps[0], chats, QDateTime(QDate(2024, 3, 9), QTime(14, 5), Qt::UTC), work.path());
    // work is checked only after writeChats has run, and an invalid folder still gives an empty
    // result.
    if (!work.isValid() || !writer)
        return QByteArray();
    for (const auto& database : writer->databases()) {
        QFile file(QString::fromStdString(database.second));
        if (database.first.relativePath == kChatStore && file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return QByteArray();
}
