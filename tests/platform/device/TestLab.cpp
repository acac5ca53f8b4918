/*
 * Builds a simulated lab for device tests. The constructor points the device simulator at the
 * lab's folder and the destructor detaches it. The helpers describe devices and create them in the
 * lab, fill a device with chat stores holding three messages per chat, and read chat names back
 * from a database or from a parsed backup.
 */
#include "TestLab.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include "ChatDataSnapshot.h"
#include "LabChatStore.h"
#include "ravel_chat_data.h"
#include "ravel_device.h"
#include "ravel_device_sim.h"

using ravel::fixtures::ChatStoreWriter;
using ravel::fixtures::LabChatStore;
using ravel::fixtures::LabDevice;

// Bundle and backup-domain names used by the chat fixtures; addChats compares a group domain with
// kBusinessGroup to pick the store category.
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

bool TestLab::startLibrary()
{
    // Both library paths point at one fixed folder under the system temp directory, which every
    // lab shares.
    const QByteArray work = QDir::temp().filePath(QStringLiteral("device-work")).toUtf8();
    return devt_init(devt_init_options{work.constData(), work.constData(), {}});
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
    // Any group domain other than the business one writes the standard chat category.
    const bool business = groupDomain == kBusinessGroup;
    LabChatStore store(device, business ? DEVDATA_CATEGORY_WHATSAPP_BUSINESS : DEVDATA_CATEGORY_WHATSAPP);
    std::vector<ChatStoreWriter::Person> people;
    people.reserve(chatNames.size());
    const double start = ChatStoreWriter::utc(2024, 3, 1, 9, 0);
    for (const QString& name : chatNames) {
        // n counts chats from 1 and keeps each person's number, photo name and times distinct: the
        // second chat's number ends in 00002, and its messages come an hour after the first
        // chat's.
        const int n = int(people.size()) + 1;
        people.push_back({QStringLiteral("4477009%1").arg(n, 5, 10, QLatin1Char('0')).toStdString(),
                          name.toStdString()});
        ChatStoreWriter::Message message;
        message.chat = store.writer().addOneToOne(people.back());
        // Three messages a minute apart: message 0 is an image from the person with the four-byte
        // payload "JPEG", message 1 is text with a null sender, and message 2 is text from the
        // person.
        for (int i = 0; i < 3; ++i) {
            message.from = i % 2 == 1 ? nullptr : &people.back();
            message.date = start + n * 3600 + i * 60;
            message.text = QStringLiteral("%1 message %2").arg(name).arg(i).toStdString();
            message.kind = i == 0 ? ChatStoreWriter::Kind::Image : ChatStoreWriter::Kind::Text;
            message.fileName = i == 0 ? QStringLiteral("photo%1.jpg").arg(n).toStdString() : std::string();
            message.fileSize = i == 0 ? 4 : 0;
            store.addMessage(message, i == 0 ? QByteArray("JPEG") : QByteArray());
        }
    }
    const QString appDomain = business ? QStringLiteral("AppDomain-net.whatsapp.WhatsAppSMB") : kWhatsAppApp;
    // True only when the store finishes and the settings file is then written into the app's
    // domain; the store is finished first.
    return store.finish()
        && device.writeFile(appDomain, QStringLiteral("Library/Preferences/settings.plist"), "settings");
}

QStringList TestLab::chatNamesIn(const QString& databasePath)
{
    QStringList names;
    sqlite3* db = nullptr;
    // Opens read-only, and any failure gives an empty or partial list rather than an error.
    // sqlite3_close still runs because open can set db even when it fails, and closing or
    // finalizing a null handle does nothing.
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

QStringList TestLab::parsedChatNames(const QString& backup, std::uint64_t category)
{
    QStringList names;
    // Parses the backup afresh on each call and keeps the snapshot's names for category in the
    // order it gives them.
    for (const std::string& name : ChatDataSnapshot::parse(backup.toStdString(), category).chatNames(category))
        names << QString::fromStdString(name);
    return names;
}

QByteArray TestLab::readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
