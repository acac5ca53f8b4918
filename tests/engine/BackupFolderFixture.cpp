#include "BackupFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "WhatsAppChatStore.h"
#include "ravel_backup_archive.h"

namespace {

using ravel::fixtures::WhatsAppChatStore;

struct AppData
{
    Wat_Ui::RecoveryAppType app;
    const char* bundleId;
    const char* domain;
    bool holdsChats;
};

const AppData kApps[] = {
    {Wat_Ui::WhatsApp, "net.whatsapp.WhatsApp", BackupFolderFixture::kWhatsAppDomain, true},
    {Wat_Ui::WhatsAppBusiness, "net.whatsapp.WhatsAppSMB", BackupFolderFixture::kBusinessDomain, true},
    {Wat_Ui::Kik, "com.kik.chat", "AppDomain-com.kik.chat", false},
    {Wat_Ui::Line, "jp.naver.line", "AppDomainGroup-group.com.linecorp.line", false},
    {Wat_Ui::Viber, "com.viber", "AppDomainGroup-group.viber.share.container", false},
};

bool writeChatStore(const QString& path, const QStringList& chats, const QDateTime& date)
{
    WhatsAppChatStore store(path);
    for (int i = 0; i < chats.size(); ++i) {
        const QString jid = QStringLiteral("49151000000%1@s.whatsapp.net").arg(i);
        const qint64 chat = store.addChat(jid, chats.at(i), WhatsAppChatStore::OneToOne);
        WhatsAppChatStore::Message message;
        message.chat = chat;
        message.date = date.addSecs(-3600 * (i + 1));
        message.text = QStringLiteral("Hello from %1").arg(chats.at(i));
        message.fromJid = jid;
        store.addMessage(message);
    }
    return store.isOpen() && store.finish();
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
    QTemporaryDir work;
    ravel::BackupWriter writer;
    bool ok = work.isValid();
    if (backup.password.isEmpty()) {
        ok = ok && writer.open(folder.toStdString(), deviceOf(backup));
    } else {
        ravel::BackupEncryption encryption;
        encryption.password = backup.password.toStdString();
        encryption.passwordRounds = backup.passwordRounds;
        encryption.keyRounds = 10;
        ok = ok && writer.openEncrypted(folder.toStdString(), deviceOf(backup), encryption);
    }
    for (const AppData& app : kApps) {
        if (!ok || !backup.apps.testFlag(app.app))
            continue;
        writer.addApplication({app.bundleId, "1.0", std::string()});
        if (!app.holdsChats) {
            ok = writer.addFile(app.domain, "Library/Preferences/settings.plist", "settings");
            continue;
        }
        const QString store = work.filePath(QString::fromLatin1(app.bundleId));
        ok = writeChatStore(store, backup.chats, backup.date)
            && writer.addFileFromPath(app.domain, kChatStore, store.toStdString());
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
        if (entry.relativePath == kChatStore && reader.readFile(entry, bytes))
            return QByteArray::fromStdString(bytes);
    }
    return QByteArray();
}
