#include "TestLab.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include "WhatsAppChatStore.h"
#include "ravel_device_sim.h"

using ravel::fixtures::LabDevice;
using ravel::fixtures::WhatsAppChatStore;

const QString TestLab::kWhatsApp = QStringLiteral("net.whatsapp.WhatsApp");
const QString TestLab::kWhatsAppBusiness = QStringLiteral("net.whatsapp.WhatsAppSMB");
const QString TestLab::kWhatsAppGroup = QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsApp.shared");
const QString TestLab::kWhatsAppApp = QStringLiteral("AppDomain-net.whatsapp.WhatsApp");
const QString TestLab::kBusinessGroup = QStringLiteral("AppDomainGroup-group.net.whatsapp.WhatsAppSMB.shared");

TestLab::TestLab()
{
    devt_sim_set_lab(m_dir.path().toUtf8().constData());
}

TestLab::~TestLab()
{
    devt_sim_set_lab(nullptr);
}

QString TestLab::folderOf(const QString& folderName) const
{
    return QDir(path()).filePath(folderName);
}

LabDevice::Facts TestLab::iphone(const QString& udid, const QStringList& apps)
{
    LabDevice::Facts facts;
    facts.udid = udid;
    facts.name = QStringLiteral("Test iPhone ") + udid.right(4);
    facts.installedApps = apps;
    facts.backupPasswordRounds = 1000; // a real device's ten million would make each check take seconds
    return facts;
}

bool TestLab::addDevice(const QString& folderName, const LabDevice::Facts& facts)
{
    return LabDevice::create(path(), folderName, facts);
}

bool TestLab::addChats(const QString& folderName, const QString& groupDomain, const QStringList& chatNames)
{
    const LabDevice device(path(), folderName);
    const QString database = device.pathOf(groupDomain, QStringLiteral("ChatStorage.sqlite"));
    if (!QDir().mkpath(QFileInfo(database).path()))
        return false;
    {
        WhatsAppChatStore store(database);
        const QDateTime start(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);
        int n = 0;
        for (const QString& name : chatNames) {
            const QString jid = QStringLiteral("4477009%1@s.whatsapp.net").arg(++n, 5, 10, QLatin1Char('0'));
            const qint64 chat = store.addChat(jid, name, WhatsAppChatStore::OneToOne);
            for (int i = 0; i < 3; ++i) {
                WhatsAppChatStore::Message message;
                message.chat = chat;
                message.fromMe = i % 2 == 1;
                message.fromJid = jid;
                message.date = start.addSecs(n * 3600 + i * 60);
                message.text = QStringLiteral("%1 message %2").arg(name).arg(i);
                message.type = i == 0 ? WhatsAppChatStore::Image : WhatsAppChatStore::Text;
                const qint64 id = store.addMessage(message);
                if (i == 0) {
                    WhatsAppChatStore::Media media;
                    media.localPath = QStringLiteral("Media/%1/0/0/photo%2.jpg").arg(jid).arg(n);
                    media.fileSize = 4;
                    store.addMedia(id, media);
                    if (!device.writeFile(groupDomain, QStringLiteral("Message/") + media.localPath, "JPEG"))
                        return false;
                }
            }
        }
        if (!store.finish())
            return false;
    }
    const QString appDomain = groupDomain == kBusinessGroup ? QStringLiteral("AppDomain-net.whatsapp.WhatsAppSMB")
                                                            : kWhatsAppApp;
    return device.writeFile(appDomain, QStringLiteral("Library/Preferences/settings.plist"), "settings");
}

QStringList TestLab::chatNamesIn(const QString& databasePath)
{
    QStringList names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT ZPARTNERNAME FROM ZWACHATSESSION ORDER BY ZPARTNERNAME", -1, &statement,
                               nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return names;
}

QByteArray TestLab::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
