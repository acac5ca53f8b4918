// The device library's folders beside the user's backups and device data:
// names from a device, links planted where it removes folders, its own work
// folder, and the backup password it handles.

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include "DeviceProbes.h"
#include "FreedMemoryWatch.h"
#include "SmallDisk.h"
#include "TestLab.h"
#include "ravel_device.h"
#include "ravel_device_sim.h"

namespace {

const char* const kUdid = "00008101-000A1B2C3D4E5F60";
const char* const kTargetUdid = "00008101-000A1B2C3D4E5F61";

int modeOf(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A folder outside everything the library works on, holding one file.
bool makeKeepsake(const QString& folder)
{
    QFile file(folder + QStringLiteral("/keepsake.txt"));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) && file.write("mine") == 4;
}

// Every entry below folder, links not followed, sorted.
QStringList listTree(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

} // namespace

class TestDeviceFolders : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestLab> m_lab;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_out;

    QString at(const QString& name) const { return m_root->filePath(name); }

    devt_device_private* addPhone(const QString& folderName, const QString& udid)
    {
        if (!m_lab->addDevice(folderName, TestLab::iphone(udid))
            || !m_lab->addChats(folderName, TestLab::kWhatsAppGroup, {QStringLiteral("Ines Varga")}))
            return nullptr;
        return MonitorProbe::announced(1).value(udid);
    }

public:
    static void initMain() { SmallDisk::mount(); }

private slots:
    void initTestCase() { QVERIFY(TestLab::startLibrary()); }

    void init()
    {
        m_lab = std::make_unique<TestLab>();
        m_root = std::make_unique<QTemporaryDir>();
        m_out = at(QStringLiteral("backups"));
        QVERIFY(QDir().mkpath(m_out));
    }

    void cleanup()
    {
        m_lab.reset();
        m_root.reset();
    }

    // The UDID names the backup folder: one that climbs out, is absolute or is
    // no plain name is refused before anything is written or removed.
    void udidThatIsNoPlainNameIsRefused_data()
    {
        QTest::addColumn<QString>("udid");
        QTest::addColumn<QString>("victim");  // a folder that must stay as it is
        QTest::newRow("climbs out") << "../victim" << "victim";
        QTest::newRow("absolute") << "@/victim" << "victim";
        QTest::newRow("two levels") << "x/../../victim" << "victim";
        QTest::newRow("parent itself") << ".." << "";
        QTest::newRow("hidden name") << ".incomplete" << "";
        QTest::newRow("line break") << "0000\n1111" << "";
    }

    void udidThatIsNoPlainNameIsRefused()
    {
        QFETCH(QString, udid);
        QFETCH(QString, victim);
        udid.replace(QLatin1Char('@'), m_root->path());
        if (!victim.isEmpty())
            QVERIFY(makeKeepsake(at(victim)));
        devt_device_private* device = addPhone(QStringLiteral("phone"), udid);
        QVERIFY(device);

        TaskProbe probe;
        QVERIFY(!probe.runBackup(device, m_out, DEVT_APP_WHATSAPP, 0));
        QCOMPARE(devt_get_last_error(), DEVT_ERR_INVALID_ARGUMENT);
        QCOMPARE(QDir(m_out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        if (!victim.isEmpty()) {
            QCOMPARE(QDir(at(victim)).entryList(QDir::Files), QStringList{QStringLiteral("keepsake.txt")});
            QVERIFY(!QFile::exists(at(victim) + QStringLiteral("/Manifest.plist")));
        }
    }

    // A link planted where a backup or a restore removes a folder is removed
    // itself; what it points to keeps its files.
    void removalsNeverFollowLinks_data()
    {
        QTest::addColumn<QString>("linkName");
        QTest::addColumn<bool>("inDevice");  // beside the device's data, else beside the backups
        QTest::newRow("incomplete backup") << QString(".%1.incomplete") << false;
        QTest::newRow("previous backup") << QString(".%1.incomplete.previous") << false;
        QTest::newRow("replaced backup") << QString("%1") << false;
        QTest::newRow("restore incoming") << QString(".restore-incoming") << true;
        QTest::newRow("restore previous") << QString(".restore-previous") << true;
    }

    void removalsNeverFollowLinks()
    {
        QFETCH(QString, linkName);
        QFETCH(bool, inDevice);
        devt_device_private* device = addPhone(QStringLiteral("phone"), QString::fromLatin1(kUdid));
        QVERIFY(device);
        const QString keep = at(QStringLiteral("keep"));
        QVERIFY(makeKeepsake(keep));
        const QString folder = inDevice ? m_lab->folderOf(QStringLiteral("phone")) : m_out;
        linkName.replace(QStringLiteral("%1"), QString::fromLatin1(kUdid));
        QVERIFY(QFile::link(keep, folder + QLatin1Char('/') + linkName));

        TaskProbe backup;
        QVERIFY(backup.runBackup(device, m_out, DEVT_APP_WHATSAPP, 0));
        QCOMPARE(backup.lastEvent(), int(DEVT_EVENT_FINISHED));
        if (inDevice) {
            devt_backup_private* task = devt_backup_new(device);
            TaskProbe restore;
            const QString backupFolder = m_out + QLatin1Char('/') + QString::fromLatin1(kUdid);
            QVERIFY(devt_backup_start_recovery(task, backupFolder.toUtf8().constData(), "", DEVT_APP_WHATSAPP,
                                               &TaskProbe::progressCallback, &TaskProbe::eventCallback, &restore));
            QVERIFY(restore.waitForEnd());
            devt_backup_release(task);
            QCOMPARE(restore.lastEvent(), int(DEVT_EVENT_FINISHED));
        }
        QCOMPARE(QDir(keep).entryList(QDir::Files), QStringList{QStringLiteral("keepsake.txt")});
    }

    // A disk mounted inside a folder the backup removes (its own work folder
    // of an earlier run, or the backup it replaces) keeps what it holds: the
    // removal stays on the backups' file system.
    void removalsStayOnTheirFileSystem_data()
    {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<bool>("finishes"); // a staging folder that cannot be emptied fails the backup
        QTest::newRow("incomplete backup") << QString(".%1.incomplete") << false;
        QTest::newRow("previous backup") << QString(".%1.incomplete.previous") << true;
    }

    void removalsStayOnTheirFileSystem()
    {
        QFETCH(QString, folderName);
        QFETCH(bool, finishes);
        if (SmallDisk::folder().isEmpty())
            QSKIP(SmallDisk::kUnavailable);
        devt_device_private* device = addPhone(QStringLiteral("phone"), QString::fromLatin1(kUdid));
        QVERIFY(device);
        const QString mounted = m_out + QLatin1Char('/') + folderName.arg(QString::fromLatin1(kUdid))
            + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(mounted));
        QVERIFY(SmallDisk::mountAt(mounted));
        const bool kept = makeKeepsake(mounted);

        TaskProbe backup;
        const bool ran = backup.runBackup(device, m_out, DEVT_APP_WHATSAPP, 0);
        const QStringList held = QDir(mounted).entryList(QDir::Files);
        SmallDisk::unmountAt(mounted);

        QVERIFY(kept);
        QVERIFY(ran);
        QCOMPARE(backup.lastEvent(), int(finishes ? DEVT_EVENT_FINISHED : DEVT_EVENT_FAILED));
        QCOMPARE(held, QStringList{QStringLiteral("keepsake.txt")});
    }

    // The backup's folder is held from the start: a link put in place of the
    // app's folder above it while the backup runs receives nothing, its
    // staging folder there is neither written, renamed nor removed, and the
    // backup ends in the folder it started in.
    void backupFolderSwappedForALinkReceivesNothing_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("backup finished") << false;
        QTest::newRow("backup failed") << true;
    }

    void backupFolderSwappedForALinkReceivesNothing()
    {
        QFETCH(bool, failing);
        const QString udid = QString::fromLatin1(kUdid);
        devt_device_private* device = addPhone(QStringLiteral("phone"), udid);
        QVERIFY(device);
        const QString app = m_out + QStringLiteral("/WhatsApp");
        const QString run = app + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(run));
        const QString elsewhere = at(QStringLiteral("elsewhere"));
        QVERIFY(makeKeepsake(elsewhere + QStringLiteral("/run")));
        QVERIFY(makeKeepsake(elsewhere + QStringLiteral("/run/.%1.incomplete").arg(udid)));
        const QStringList elsewhereHeld = listTree(elsewhere);
        if (failing)
            QVERIFY(devt_sim_fail_at(kUdid, 80));

        TaskProbe probe;
        devt_backup_private* task = devt_backup_new(device);
        const QByteArray folder = run.toUtf8();
        QVERIFY(probe.startHeldAt(kUdid, 50, [&] {
            return devt_backup_start_backup(task, folder.constData(), 0, DEVT_APP_WHATSAPP, &TaskProbe::progressCallback,
                                            &TaskProbe::eventCallback, &probe);
        }));
        QVERIFY(QDir().rename(app, app + QStringLiteral(".moved")));
        QVERIFY(QFile::link(elsewhere, app));
        QVERIFY(devt_sim_release_hold(kUdid));
        QVERIFY(probe.waitForEnd());
        devt_backup_release(task);

        QCOMPARE(probe.lastEvent(), int(failing ? DEVT_EVENT_FAILED : DEVT_EVENT_FINISHED));
        QCOMPARE(listTree(elsewhere), elsewhereHeld);
        const QString moved = app + QStringLiteral(".moved/run");
        QCOMPARE(QDir(moved).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 failing ? QStringList() : QStringList{udid});
        if (!failing)
            QVERIFY(QFileInfo::exists(moved + QLatin1Char('/') + udid + QStringLiteral("/Manifest.db")));
    }

    // The work folder is a fresh, private folder of the library's own inside
    // the one it is given; a link planted at that name is passed over.
    void workFolderIsPrivateAndUnique_data()
    {
        QTest::addColumn<QString>("planted");  // where a link to another folder is planted, if anywhere
        QTest::newRow("missing folder") << "";
        QTest::newRow("link planted at its name") << "tmp/Product 1.0/Device";
        QTest::newRow("link planted at the folder above") << "tmp/Product 1.0";
    }

    void workFolderIsPrivateAndUnique()
    {
        QFETCH(QString, planted);
        const QString base = at(QStringLiteral("tmp/Product 1.0/Device"));
        const QString outside = at(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        if (!planted.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(at(planted)).path()));
            QVERIFY(QFile::link(outside, at(planted)));
        }
        const mode_t previous = umask(0);
        const QByteArray work = base.toUtf8();
        const bool started = devt_init(devt_init_options{work.constData(), work.constData(), {}});
        umask(previous);
        const QStringList outsideHolds = QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QStringList own = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const int baseMode = modeOf(base);
        const int ownMode = own.isEmpty() ? -1 : modeOf(base + QLatin1Char('/') + own.first());
        // Back to the work folder of the other tests; an init reads the lab afresh.
        QVERIFY(TestLab::startLibrary());
        devt_sim_set_lab(m_lab->path().toUtf8().constData());

        QVERIFY(started);
        QCOMPARE(outsideHolds, QStringList());
        if (planted.isEmpty()) {
            QCOMPARE(baseMode, 0700);
            QCOMPARE(own.size(), 1);
            QCOMPARE(ownMode, 0700);
        }
    }

    // The backup password leaves no copy in memory given back after a backup.
    void backupPasswordLeavesNoCopyInFreedMemory()
    {
        const QByteArray password("a long device backup password of 40 bytes");
        QVERIFY(m_lab->addDevice(QStringLiteral("phone"), TestLab::iphone(QString::fromLatin1(kTargetUdid))));
        QVERIFY(m_lab->addChats(QStringLiteral("phone"), TestLab::kWhatsAppGroup, {QStringLiteral("Ines Varga")}));
        QVERIFY(devt_sim_set_backup_password(kTargetUdid, password.constData()));
        devt_device_private* device = MonitorProbe::announced(1).value(QString::fromLatin1(kTargetUdid));
        QVERIFY(device);

        TaskProbe probe;
        probe.setPassword(password);
        FreedMemoryWatch watch(password);
        QVERIFY(probe.runBackup(device, m_out, DEVT_APP_WHATSAPP, 0));
        QCOMPARE(probe.lastEvent(), int(DEVT_EVENT_FINISHED));
        QVERIFY(!watch.sawSecret());
    }
};

QTEST_GUILESS_MAIN(TestDeviceFolders)
#include "tst_devicefolders.moc"
