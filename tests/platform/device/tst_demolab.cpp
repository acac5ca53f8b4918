#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "DeviceProbes.h"
#include "TestLab.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"
#include "ravel_device.h"
#include "ravel_device_sim.h"

namespace {

const char* const kMara = "00008120-001C3A5E2B91802E";
const char* const kJonas = "00008030-000A4D2C1E3F402E";

bool copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

struct ParsedChats
{
    QMap<devdata_data_category_t, QStringList> names;
};

void collect(parse_result result, void* context)
{
    auto* parsed = static_cast<ParsedChats*>(context);
    uint32_t count = 0;
    if (result.category != DEVDATA_CATEGORY_NONE && devdata_chat_data_get_chat_count(result.data, &count)) {
        QStringList& names = parsed->names[result.category];
        for (uint32_t i = 0; i < count; ++i) {
            Chat* chat = nullptr;
            const char* name = nullptr;
            if (devdata_chat_data_get_chat_index_at(result.data, i, &chat) && devdata_chat_get_name(chat, &name))
                names << QString::fromUtf8(name);
        }
        names.sort();
    }
    devdata_parser_release_parse_result(result);
}

ParsedChats parse(const QString& backup)
{
    ParsedChats parsed;
    devdata_parser_t* parser = devdata_parser_new(1);
    devdata_parser_start_parse_data(parser, backup.toUtf8().constData(),
                                    DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS, 0, &collect, &parsed);
    devdata_parser_release(parser);
    return parsed;
}

} // namespace

// The demo lab that the build writes: its devices back up, restore and parse like any.
class TestDemoLab : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_lab;
    QTemporaryDir m_out;
    QHash<QString, devt_device_private*> m_devices;

    bool backUp(const char* udid, int apps, const QByteArray& password, TaskProbe& probe)
    {
        devt_backup_private* task = devt_backup_new(m_devices.value(QString::fromLatin1(udid)));
        probe.setPassword(password);
        const bool ok = devt_backup_start_backup(task, m_out.path().toUtf8().constData(), DEVT_BACKUP_KEEP_PASSWORD,
                                                 apps, &TaskProbe::progressCallback, &TaskProbe::eventCallback, &probe)
            && probe.waitForEnd(60000);
        devt_backup_release(task);
        return ok;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(copyFolder(QStringLiteral(PARLOWE_DEMO_LAB_DIR), m_lab.path()), "the demo lab was not built");
        const QByteArray work = QDir::temp().filePath(QStringLiteral("device-work")).toUtf8();
        QVERIFY(devt_init(devt_init_options{work.constData(), work.constData(), {}}));
        QVERIFY(devt_sim_set_lab(m_lab.path().toUtf8().constData()));
        MonitorProbe monitor;
        QSignalSpy arrived(&monitor, &MonitorProbe::emitDeviceEvent);
        QVERIFY(monitor.start());
        QTRY_COMPARE(arrived.count(), 2);
        for (const QList<QVariant>& args : arrived)
            m_devices.insert(args.at(0).toString(), static_cast<devt_device_private*>(args.at(2).value<void*>()));
        QVERIFY(devt_sim_set_pace(kMara, 0));
        QVERIFY(devt_sim_set_pace(kJonas, 0));
    }

    void marasPhoneHoldsBothApps()
    {
        TaskProbe probe;
        QVERIFY(backUp(kMara, DEVT_APP_WHATSAPP | DEVT_APP_WHATSAPP_BUSINESS, QByteArray(), probe));
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        const ParsedChats parsed = parse(QDir(m_out.path()).filePath(QString::fromLatin1(kMara)));
        QCOMPARE(parsed.names.value(DEVDATA_CATEGORY_WHATSAPP).size(), 7);
        QVERIFY(parsed.names.value(DEVDATA_CATEGORY_WHATSAPP).contains(QStringLiteral("Hiking Crew 🥾")));
        QCOMPARE(parsed.names.value(DEVDATA_CATEGORY_WHATSAPP_BUSINESS).size(), 4);
    }

    void jonassPhoneMakesEncryptedBackups()
    {
        TaskProbe probe;
        QVERIFY(backUp(kJonas, DEVT_APP_WHATSAPP, "demo1234", probe));
        QCOMPARE(probe.events().first(), int(DEVT_EVENT_NEED_PASSWORD));
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        ravel::BackupReader reader;
        QVERIFY(!reader.open(QDir(m_out.path()).filePath(QString::fromLatin1(kJonas)).toStdString()));
        QVERIFY(reader.isEncrypted());
    }

    void transferFromMaraToJonas()
    {
        const QString backup = QDir(m_out.path()).filePath(QString::fromLatin1(kMara));
        if (!QFileInfo::exists(backup))
            QSKIP("needs the backup of marasPhoneHoldsBothApps");
        devt_backup_private* task = devt_backup_new(m_devices.value(QString::fromLatin1(kJonas)));
        TaskProbe probe;
        QVERIFY(devt_backup_start_recovery(task, backup.toUtf8().constData(), "", DEVT_APP_WHATSAPP,
                                           &TaskProbe::progressCallback, &TaskProbe::eventCallback, &probe));
        QVERIFY(probe.waitForEnd());
        devt_backup_release(task);
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        const QString store = QDir(m_lab.path()).filePath(
            QStringLiteral("Jonass-iPhone/AppDomainGroup-group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite"));
        QVERIFY(TestLab::chatNamesIn(store).contains(QStringLiteral("Lena Hartmann")));
        QCOMPARE(TestLab::chatNamesIn(store).size(), 7);
    }
};

QTEST_GUILESS_MAIN(TestDemoLab)
#include "tst_demolab.moc"
