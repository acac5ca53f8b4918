#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "QEngineDefine.h"

// iPhone backups written with the chat-data library's backup writer, plain or
// encrypted with few key-derivation rounds, holding the same one-to-one chats
// in each app asked for, in the app's own database.
class BackupFolderFixture
{
public:
    static constexpr const char* kWhatsAppDomain = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";
    static constexpr const char* kBusinessDomain = "AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared";
    static constexpr const char* kChatStore = "ChatStorage.sqlite";
    // Enough key-derivation rounds that a password check is still running when a test acts on it.
    static constexpr quint32 kSlowPasswordRounds = 3000000;

    struct Backup
    {
        QString udid = QStringLiteral("00008110-0000000000000001");
        QString deviceName = QStringLiteral("Test iPhone");
        QString productType = QStringLiteral("iPhone14,5");
        QString iosVersion = QStringLiteral("17.5.1");
        QString serialNumber = QStringLiteral("F2LTEST00001");
        QDateTime date = QDateTime(QDate(2024, 3, 9), QTime(14, 5), Qt::UTC);
        Wat_Ui::RecoveryAppTypes apps = Wat_Ui::WhatsApp;
        QStringList chats = {QStringLiteral("Ines Varga"), QStringLiteral("Tomas Lind")};
        QString password; // empty: a plain backup
        quint32 passwordRounds = 1000;
        // Extra media of this many MiB in the WhatsApp data, to make a decryption last.
        int mediaMebibytes = 0;
    };

    // Writes the backup into folder, which must not hold one yet.
    static bool write(const QString& folder, const Backup& backup);
    // The bytes of an app's ChatStorage.sqlite inside a backup folder.
    static QByteArray chatStore(const QString& folder, const QString& domain, const QString& password = QString());
    // The bytes of a WhatsApp ChatStorage.sqlite holding one chat per name, for a device of a lab.
    static QByteArray newChatStore(const QStringList& chats);
};
