/*
 * Tests the backup scanner against folders of backups that BackupFolderFixture writes once in
 * initTestCase. Each test starts a scan for one app, and QSignalSpy objects collect the backup
 * records it reports and the finish signal that ends it. The test takes ownership of the record
 * pointers carried by the report signal through takeChunks, so each spy's records must be taken
 * only once. The checks cover which backups each app selects, the facts a record shows, the
 * no-data flag left by the last scan, the default folder used for an empty path, and a scan
 * restarted before the first run's results arrive.
 */
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "BackupFolderFixture.h"
#include "EventWait.h"
#include "QBackupChunk.h"
#include "QFileUtil.h"
#include "QIDeviceTypeParser.h"
#include "QScanBackupObject.h"
#include "QTKProjectPath.h"

namespace {

using Backup = BackupFolderFixture::Backup;

// The records a scan reported, owned by the test.
std::vector<std::unique_ptr<QBackupChunk>> takeChunks(const QSignalSpy& spy)
{
    // Each report signal carries an IBaseChunk pointer that the test now owns. Wrapping it in
    // unique_ptr frees it along with the vector, so this must be called only once per spy.
    std::vector<std::unique_ptr<QBackupChunk>> chunks;
    for (const QList<QVariant>& args : spy)
        chunks.emplace_back(static_cast<QBackupChunk*>(args.at(0).value<IBaseChunk*>()));
    return chunks;
}

QStringList pathsOf(const std::vector<std::unique_ptr<QBackupChunk>>& chunks)
{
    QStringList paths;
    // Paths come out in the order the records were reported, and the comparisons below depend on
    // that order.
    for (const auto& chunk : chunks)
        paths.append(QString::fromStdString(chunk->getBackupPath()));
    return paths;
}

} // namespace

class TestScanBackup : public QObject
{
    Q_OBJECT

private:
    // Holds both fixture folders for the whole test case and removes them when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_mixed;       // backups of several apps and devices
    QString m_withoutApp;  // backups without WhatsApp

    QString folder(const QString& name) const { return m_dir.filePath(name); }

    // A password-protected backup of a product type the device table lacks, holding both WhatsApp
    // and WhatsApp Business.
    static Backup unknownModelBackup()
    {
        Backup backup;
        backup.udid = QStringLiteral("00008110-0000000000000002");
        backup.deviceName = QStringLiteral("Anna's iPhone");
        backup.productType = QStringLiteral("iPhone99,9");
        backup.iosVersion = QStringLiteral("18.0");
        backup.serialNumber = QStringLiteral("F2LTEST00002");
        backup.date = QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC);
        backup.apps = Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness;
        backup.password = QStringLiteral("harbour");
        return backup;
    }

    // Only the UDID and the set of apps are chosen; every other fact keeps the fixture's default.
    static Backup appOnlyBackup(Wat_Ui::RecoveryAppTypes apps, const QString& udid)
    {
        Backup backup;
        backup.udid = udid;
        backup.apps = apps;
        return backup;
    }

    struct ScanResult
    {
        std::vector<std::unique_ptr<QBackupChunk>> chunks;
        QList<bool> finishes;
    };

    // The spies connect before startScan, so no report or finish can be missed. If the scan does
    // not start, or no finish arrives within the deadline, an empty result comes back, and the
    // caller's check on finishes then fails. Records are taken only after the finish has arrived.
    static ScanResult scan(QScanBackupObject& scanner, const QString& folder, Wat_Ui::RecoveryAppType app)
    {
        QSignalSpy found(&scanner, &QScanBackupObject::emitScanBackupFile);
        QSignalSpy finished(&scanner, &QScanBackupObject::emitScanFinish);
        ScanResult result;
        if (!scanner.startScan(folder, app) || !finished.wait(EventWait::kDeadlineMs))
            return result;
        result.chunks = takeChunks(found);
        for (const QList<QVariant>& args : finished)
            result.finishes.append(args.at(0).toBool());
        return result;
    }

private slots:
    void initTestCase()
    {
        // Loads the product type table that turns types such as iPhone14,5 into model names such
        // as iPhone 13.
        QIDeviceTypeParser::iDeviceTypeParser()->parserFile(
            QTKProjectPath::getResourcePath(QStringLiteral("/devicetypes.xml")));
        // mixed holds four backups named a- to d-, and the expected lists follow that name order:
        // a default one, a protected one with both WhatsApp apps, one with Business only and one
        // with LINE only. without holds one with LINE and Viber and one with Business only.
        m_mixed = folder(QStringLiteral("mixed"));
        m_withoutApp = folder(QStringLiteral("without"));
        QVERIFY(BackupFolderFixture::write(m_mixed + QStringLiteral("/a-plain"), Backup()));
        QVERIFY(BackupFolderFixture::write(m_mixed + QStringLiteral("/b-encrypted"), unknownModelBackup()));
        QVERIFY(BackupFolderFixture::write(m_mixed + QStringLiteral("/c-business"),
                                           appOnlyBackup(Wat_Ui::WhatsAppBusiness, QStringLiteral("C-3"))));
        QVERIFY(BackupFolderFixture::write(m_mixed + QStringLiteral("/d-line"),
                                           appOnlyBackup(Wat_Ui::Line, QStringLiteral("D-4"))));
        QVERIFY(BackupFolderFixture::write(m_withoutApp + QStringLiteral("/line"),
                                           appOnlyBackup(Wat_Ui::Line | Wat_Ui::Viber, QStringLiteral("E-5"))));
        QVERIFY(BackupFolderFixture::write(m_withoutApp + QStringLiteral("/business"),
                                           appOnlyBackup(Wat_Ui::WhatsAppBusiness, QStringLiteral("F-6"))));
    }

    void eachBackupOfTheAppIsReportedWithItsFacts()
    {
        QScanBackupObject scanner;
        const ScanResult result = scan(scanner, m_mixed, Wat_Ui::WhatsApp);
        // Exactly one finish signal ends the scan, and it reports true.
        QCOMPARE(result.finishes, QList<bool>{true});
        QVERIFY(!scanner.isNoAppData());
        const QString plainPath = m_mixed + QStringLiteral("/a-plain");
        const QString encryptedPath = m_mixed + QStringLiteral("/b-encrypted");
        // Only the two backups holding WhatsApp are reported; c-business and d-line are passed
        // over.
        QCOMPARE(pathsOf(result.chunks), (QStringList{plainPath, encryptedPath}));

        const QBackupChunk& plain = *result.chunks.at(0);
        QCOMPARE(plain.getName(), std::string("Test iPhone"));
        QCOMPARE(plain.getType(), std::string("iPhone14,5"));
        QCOMPARE(plain.getModel(), std::string("iPhone 13"));
        QCOMPARE(plain.getIOSVersion(), std::string("17.5.1"));
        QCOMPARE(plain.getSerialNumber(), std::string("F2LTEST00001"));
        QCOMPARE(plain.getUDID(), std::string("00008110-0000000000000001"));
        QVERIFY(!plain.getIsProtected());
        // Shown on the machine's clock.
        const QDateTime backupDate(QDate(2024, 3, 9), QTime(14, 5), Qt::UTC);
        QCOMPARE(plain.getDateTime(), backupDate.toLocalTime().toString("yyyy-MM-dd hh:mm").toStdString());
        // The text form is local time without seconds, while the value is the same moment in UTC
        // seconds since the epoch.
        QCOMPARE(plain.getDateTimeValue(), backupDate.toSecsSinceEpoch());
        // The size covers the whole backup folder, given both as a byte count and as the text
        // size2String makes of it.
        const unsigned long long size = QFileUtil::calculateDirectorySize(plainPath);
        QVERIFY(size > 0);
        QCOMPARE(plain.getSizeValue(), static_cast<long long>(size));
        QCOMPARE(QString::fromStdString(plain.getSize()), QFileUtil::size2String(size));
        // appType names only the scanned app.
        QCOMPARE(plain.appType(), Wat_Ui::RecoveryAppTypes(Wat_Ui::WhatsApp));

        const QBackupChunk& encrypted = *result.chunks.at(1);
        QVERIFY(encrypted.getIsProtected());
        QCOMPARE(encrypted.getName(), std::string("Anna's iPhone"));
        // A product type the table does not know is shown as it is.
        QCOMPARE(encrypted.getModel(), std::string("iPhone99,9"));
        const QDateTime encryptedDate(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC);
        QCOMPARE(encrypted.getDateTime(), encryptedDate.toLocalTime().toString("yyyy-MM-dd hh:mm").toStdString());
    }

    void theAppDecidesWhichBackupsCount()
    {
        QScanBackupObject scanner;
        const ScanResult result = scan(scanner, m_mixed, Wat_Ui::WhatsAppBusiness);
        QCOMPARE(result.finishes, QList<bool>{true});
        // For WhatsApp Business, the protected backup, which holds both apps, counts alongside
        // c-business, while a-plain is left out.
        QCOMPARE(pathsOf(result.chunks),
                 (QStringList{m_mixed + QStringLiteral("/b-encrypted"), m_mixed + QStringLiteral("/c-business")}));
        QCOMPARE(result.chunks.at(1)->appType(), Wat_Ui::RecoveryAppTypes(Wat_Ui::WhatsAppBusiness));
    }

    void aFolderWithoutTheAppsBackupsSetsTheNoDataFlag()
    {
        QScanBackupObject scanner;
        const ScanResult result = scan(scanner, m_withoutApp, Wat_Ui::WhatsApp);
        QCOMPARE(result.finishes, QList<bool>{true});
        QVERIFY(result.chunks.empty());
        // The folder has no WhatsApp backup, so the scan still finishes with true and no records,
        // and the flag is raised.
        QVERIFY(scanner.isNoAppData());

        // The flag belongs to the last scan.
        QCOMPARE(scan(scanner, m_withoutApp, Wat_Ui::WhatsAppBusiness).chunks.size(), size_t(1));
        // The same scanner, scanning again for Business, finds the one Business backup and lowers
        // the flag.
        QVERIFY(!scanner.isNoAppData());
    }

    void aSingleBackupFolderIsScannedToo()
    {
        QScanBackupObject scanner;
        const QString plainPath = m_mixed + QStringLiteral("/a-plain");
        // A path that points at one backup, rather than at a folder of backups, reports that
        // backup alone.
        QCOMPARE(pathsOf(scan(scanner, plainPath, Wat_Ui::WhatsApp).chunks), QStringList{plainPath});
    }

    void anEmptyFolderScansTheDefaultBackupFolder()
    {
        // An empty path makes the scanner look in MobileSync/Backup under the generic data
        // location, so the test writes a backup there first.
        const QString backups = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/MobileSync/Backup");
        const QString backup = backups + QStringLiteral("/00008110-0000000000000001");
        QVERIFY(BackupFolderFixture::write(backup, Backup()));
        QScanBackupObject scanner;
        const ScanResult result = scan(scanner, QString(), Wat_Ui::WhatsApp);
        QCOMPARE(result.finishes, QList<bool>{true});
        QCOMPARE(pathsOf(result.chunks), QStringList{backup});
        // The backup written there is removed afterwards, so later runs start without it.
        QVERIFY(QFileUtil::clearFolder(backups, true));
    }

    void aScanStartedAgainReportsOnlyTheSecondRun_data()
    {
        QTest::addColumn<bool>("firstRunQueued");
        QTest::newRow("while the first runs") << false;
        QTest::newRow("with the first run's backups queued") << true;
    }

    void aScanStartedAgainReportsOnlyTheSecondRun()
    {
        QFETCH(bool, firstRunQueued);
        QScanBackupObject scanner;
        QSignalSpy found(&scanner, &QScanBackupObject::emitScanBackupFile);
        QSignalSpy finished(&scanner, &QScanBackupObject::emitScanFinish);
        // Left alone, this first scan, for WhatsApp over mixed, would report two backups and its
        // own finish.
        QVERIFY(scanner.startScan(m_mixed, Wat_Ui::WhatsApp));
        // Its records are freed with the calls that are dropped.
        if (firstRunQueued)
            QVERIFY(scanner.wait(EventWait::kDeadlineMs));
        // Restarting with another folder and app must discard everything from the first run,
        // whether that run is still going or has ended with its results waiting in the event
        // queue.
        QVERIFY(scanner.startScan(m_withoutApp, Wat_Ui::WhatsAppBusiness));
        QVERIFY(finished.wait(EventWait::kDeadlineMs));
        QVERIFY(scanner.wait(EventWait::kDeadlineMs));
        // Delivering every queued call lets any stray first-run report or finish arrive before the
        // counts are checked.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(finished.count(), 1);
        // Only the Business backup in without is reported, and it comes from the second run.
        QCOMPARE(pathsOf(takeChunks(found)), QStringList{m_withoutApp + QStringLiteral("/business")});
    }

    void otherAppsFindExactlyTheBackupsHoldingThem_data()
    {
        QTest::addColumn<QString>("scanned");
        QTest::addColumn<int>("app");
        QTest::addColumn<QStringList>("found");
        // The app is stored as an int in the data table and turned back into the enum in the test.
        QTest::newRow("LINE among several apps") << QStringLiteral("mixed") << int(Wat_Ui::Line)
                                                 << QStringList{QStringLiteral("d-line")};
        QTest::newRow("LINE beside Viber") << QStringLiteral("without") << int(Wat_Ui::Line)
                                           << QStringList{QStringLiteral("line")};
        QTest::newRow("Viber beside LINE") << QStringLiteral("without") << int(Wat_Ui::Viber)
                                           << QStringList{QStringLiteral("line")};
        // No backup in mixed holds Viber, so nothing is found and the flag is expected to be set.
        QTest::newRow("Viber in none") << QStringLiteral("mixed") << int(Wat_Ui::Viber) << QStringList();
    }

    void otherAppsFindExactlyTheBackupsHoldingThem()
    {
        QFETCH(QString, scanned);
        QFETCH(int, app);
        QFETCH(QStringList, found);
        QScanBackupObject scanner;
        const ScanResult result = scan(scanner, folder(scanned), Wat_Ui::RecoveryAppType(app));
        QCOMPARE(result.finishes, QList<bool>{true});
        QStringList expected;
        for (const QString& name : found)
            expected << folder(scanned) + QLatin1Char('/') + name;
        QCOMPARE(pathsOf(result.chunks), expected);
        for (const auto& chunk : result.chunks)
            QCOMPARE(chunk->appType(), Wat_Ui::RecoveryAppTypes(Wat_Ui::RecoveryAppType(app)));
        // The no-data flag is set exactly when the row expects no backup for the app.
        QCOMPARE(scanner.isNoAppData(), found.isEmpty());
    }

    void anAppWithoutChatsInAnyBackupSetsTheNoDataFlag()
    {
        QScanBackupObject scanner;
        const ScanResult kik = scan(scanner, m_mixed, Wat_Ui::Kik);
        // The scan still ends with a single finish reporting true; only the flag shows that the
        // app has no data.
        QCOMPARE(kik.finishes, QList<bool>{true});
        QVERIFY(kik.chunks.empty());
        QVERIFY(scanner.isNoAppData());
    }

    void aMissingFolderFinishesWithoutBackups()
    {
        QScanBackupObject scanner;
        // A folder that does not exist is not an error: the scan ends with true, no records and
        // the flag set.
        const ScanResult result = scan(scanner, folder(QStringLiteral("nowhere")), Wat_Ui::WhatsApp);
        QCOMPARE(result.finishes, QList<bool>{true});
        QVERIFY(result.chunks.empty());
        QVERIFY(scanner.isNoAppData());
    }
};

// Builds a main without a GUI that runs initTestCase first, so every test sees the fixture
// folders, and then each slot in order.
QTEST_GUILESS_MAIN(TestScanBackup)
#include "tst_scanbackup.moc"
