// The scan manager over plain and encrypted backups made by the backup writer:
// its one percentage across decryption and parsing, its single finish, a wrong
// password and a stop.

#include "ChatBackupFixture.h"
#include "EventWait.h"
#include "MD5.h"
#include "MMLog.h"
#include "QAppNaming.h"
#include "QTKProjectPath.h"
#include "ParseRecorder.h"
#include "QScanManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// Both locks share one password and differ only in the second value. The slow one's backup is the
// one that stopDuringDecryptionEndsSilently stops while it is still decrypting.
const ravel::BackupEncryption kQuickLock{"open sesame", 1000, 10};
const ravel::BackupEncryption kSlowLock{"open sesame", 3000000, 10};

QList<float> percentsOf(const QSignalSpy& spy)
{
    // The first argument of each emission as a float, in emission order.
    QList<float> values;
    for (const QList<QVariant>& arguments : spy)
        values << arguments.at(0).toFloat();
    return values;
}

bool rises(const QList<float>& values)
{
    // Non-decreasing: equal neighbours pass, and an empty or single-value list counts as rising.
    for (int i = 1; i < values.size(); ++i) {
        if (values[i] < values[i - 1])
            return false;
    }
    return true;
}

} // namespace

class TestScanManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportScanProgress_data();
    void exportScanProgress();
    void previewScanReportsOnlyDecryption();
    void wrongPasswordEndsWithoutParsing();
    void missingBackupDoesNotStart();
    void stopDuringDecryptionEndsSilently();
    void foldersOfDecryptedChatsArePrivate();
    void queuedResultsOfAStoppedOrReplacedRunNeverArrive_data();
    void queuedResultsOfAStoppedOrReplacedRunNeverArrive();

private:
    QString decryptFolder();
    QString logText() const;
    void waitUntilParsedUnheard();

    QTemporaryDir m_work;
    QString m_plain;
    QString m_encrypted;
    QString m_slow;
    // The counter behind decryptFolder(), so each scan decrypts into a folder of its own.
    int m_decryptFolders = 0;
};

void TestScanManager::initTestCase()
{
    QVERIFY(m_work.isValid());
    // Logging goes to log.txt in the work folder, which logText() and waitUntilParsedUnheard()
    // read. The init must return 1 for those reads to mean anything.
    MMLogEnable(1);
    QCOMPARE(MMLogInit(qPrintable(m_work.path()), "log.txt"), 1);
    m_plain = m_work.filePath("plain");
    m_encrypted = m_work.filePath("encrypted");
    m_slow = m_work.filePath("slow");
    std::string error;
    // Three backups of the same fixture: plain, under the quick lock, and under the slow lock.
    QVERIFY2(ChatBackupFixture::write(m_plain.toStdString(), nullptr, error), error.c_str());
    QVERIFY2(ChatBackupFixture::write(m_encrypted.toStdString(), &kQuickLock, error), error.c_str());
    QVERIFY2(ChatBackupFixture::write(m_slow.toStdString(), &kSlowLock, error), error.c_str());
}

QString TestScanManager::decryptFolder()
{
    // Pre-increment, so the first folder is decrypted-1, then decrypted-2, and so on.
    return m_work.filePath(QString("decrypted-%1").arg(++m_decryptFolders));
}

void TestScanManager::exportScanProgress_data()
{
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<bool>("readLater");
    QTest::newRow("encrypted") << true << false;
    QTest::newRow("plain") << false << false;
    QTest::newRow("plain, chats read later as the export reads them") << false << true;
}

void TestScanManager::exportScanProgress()
{
    QFETCH(bool, withPassword);
    QFETCH(bool, readLater);
    QScanManager manager;
    // Set before startScan, so the whole run reads chats later.
    manager.scanFileObject()->setChatsReadLater(readLater);
    ParseRecorder nodes(manager.scanFileObject());
    std::optional<QList<int>> progressBeforeNodes;
    // Copies the recorder's progress at the first emitParserData only. That captures what was
    // reported before any node arrived; later emissions leave it alone.
    connect(manager.scanFileObject(), &QDataParserObject::emitParserData, this, [&] {
        if (!progressBeforeNodes)
            progressBeforeNodes = nodes.progress;
    });
    QSignalSpy progress(&manager, &QScanManager::emitScanPro);
    QSignalSpy finished(&manager, &QScanManager::emitScanFinish);
    const QString backup = withPassword ? m_encrypted : m_plain;
    const QString password = withPassword ? QString::fromStdString(kQuickLock.password) : QString();
    QVERIFY(manager.startScan(Wat_Ui::WhatsApp, backup, decryptFolder(), password, Wat_Ui::Recovery_All, false));
    WAIT_FOR_COMPARE(finished.count(), 1);
    QCOMPARE(nodes.chats(1).size(), 3);

    const QList<float> percents = percentsOf(progress);
    QVERIFY(rises(percents));
    if (readLater) {
        // The chats' half of the scale follows their read, before any is handed over.
        QCOMPARE(progressBeforeNodes.value_or(QList<int>()), QList<int>({1666, 3333, 5000}));
        return;
    }
    QList<float> parse;
    for (float percent : percents) {
        QVERIFY(percent >= 0 && percent <= 100);
        // With a password, only values above 20 count as parse, because 0 to 20 is decryption. The
        // parse's own 0 is reported as exactly 20 and so drops out, leaving two values; without a
        // password, all three remain.
        if (!withPassword || percent > 20)
            parse << percent;
    }
    // Three chats: the parse reports 0, 1666 and 3333 of its scale.
    const float start = withPassword ? 20 : 0;
    const float span = withPassword ? 80 : 100;
    QCOMPARE(parse.size(), 2 + (withPassword ? 0 : 1));
    // The last parse value sits a third of the way along its span: for example 20 + 80 × 0.3333 ≈
    // 46.66 when encrypted, or 33.33 when plain.
    QVERIFY(qFuzzyCompare(parse.last(), start + span * 0.3333f));
    if (withPassword) {
        QVERIFY(percents.size() > parse.size());
        // The value just before the parse values must be exactly 20: decryption ends there while
        // the parse stands at 0.
        QCOMPARE(percents[percents.size() - parse.size() - 1], 20.0f);  // decryption done, parse at 0
    }
    // Gives a late second finish time to arrive, so the count of one is checked after it.
    EventWait::letStraysShow(100);
    QCOMPARE(finished.count(), 1);
}

void TestScanManager::previewScanReportsOnlyDecryption()
{
    QScanManager manager;
    ParseRecorder nodes(manager.scanFileObject());
    QSignalSpy progress(&manager, &QScanManager::emitScanPro);
    QSignalSpy finished(&manager, &QScanManager::emitScanFinish);
    QVERIFY(manager.startScan(Wat_Ui::WhatsApp, m_encrypted, decryptFolder(),
                              QString::fromStdString(kQuickLock.password), Wat_Ui::Recovery_All, true));
    WAIT_FOR_COMPARE(finished.count(), 1);
    const QList<float> percents = percentsOf(progress);
    QVERIFY(!percents.isEmpty());
    QVERIFY(rises(percents));
    // Progress stops at 20, where decryption ends; a preview scan reports nothing for the parse.
    QCOMPARE(percents.last(), 20.0f);
    QCOMPARE(nodes.chats(1).size(), 3);
    // The nodes point into the decrypted copy, not into the encrypted backup.
    auto* anna = nodes.chat("Anna");
    QVERIFY(anna);
    // The head image path lies under a decrypted-N folder of the work folder.
    QVERIFY(QString::fromStdString(anna->getHeadImageSource()).startsWith(m_work.filePath("decrypted-")));
}

void TestScanManager::wrongPasswordEndsWithoutParsing()
{
    QScanManager manager;
    ParseRecorder nodes(manager.scanFileObject());
    QSignalSpy progress(&manager, &QScanManager::emitScanPro);
    QSignalSpy finished(&manager, &QScanManager::emitScanFinish);
    QVERIFY(manager.startScan(Wat_Ui::WhatsApp, m_encrypted, decryptFolder(), "wrong", Wat_Ui::Recovery_All, false));
    WAIT_FOR_COMPARE(finished.count(), 1);
    // The failure is readable once the finish has been emitted.
    QVERIFY(manager.decryptionFailed());
    EventWait::letStraysShow(100);
    QCOMPARE(finished.count(), 1);
    QVERIFY(nodes.results.isEmpty());
    QVERIFY(nodes.progress.isEmpty());
    // The next scan starts with a clean slate.
    QVERIFY(manager.startScan(Wat_Ui::WhatsApp, m_plain, QString(), QString(), Wat_Ui::Recovery_All, false));
    QVERIFY(!manager.decryptionFailed());
    // The spy still holds the failed run's values and any the new run has sent so far; all of them
    // stay within decryption's 20.
    for (float percent : percentsOf(progress))
        QVERIFY(percent <= 20);
}

void TestScanManager::missingBackupDoesNotStart()
{
    QScanManager manager;
    QSignalSpy finished(&manager, &QScanManager::emitScanFinish);
    // A missing backup fails to start both with and without a password, and emits no finish.
    QVERIFY(!manager.startScan(Wat_Ui::WhatsApp, m_work.filePath("gone"), decryptFolder(), QString(),
                               Wat_Ui::Recovery_All, true));
    QVERIFY(!manager.startScan(Wat_Ui::WhatsApp, m_work.filePath("gone"), decryptFolder(), "secret",
                               Wat_Ui::Recovery_All, true));
    // A folder that is no backup: the parse does not start, and nothing follows.
    QVERIFY(!manager.startScan(Wat_Ui::WhatsApp, m_work.path(), decryptFolder(), QString(), Wat_Ui::Recovery_All,
                               true));
    EventWait::letStraysShow(100);
    QCOMPARE(finished.count(), 0);
}

void TestScanManager::stopDuringDecryptionEndsSilently()
{
    QScanManager manager;
    ParseRecorder nodes(manager.scanFileObject());
    QSignalSpy progress(&manager, &QScanManager::emitScanPro);
    QSignalSpy finished(&manager, &QScanManager::emitScanFinish);
    QVERIFY(manager.startScan(Wat_Ui::WhatsApp, m_slow, decryptFolder(), QString::fromStdString(kSlowLock.password),
                              Wat_Ui::Recovery_All, false));
    // Waits for the first progress, so decryption is under way when the stop comes.
    QVERIFY(progress.wait(EventWait::kDeadlineMs));
    manager.stopScan();
    // Gives any stray finish or node 600 ms to arrive before checking that none did.
    EventWait::letStraysShow(600);
    QVERIFY(finished.isEmpty());
    QVERIFY(nodes.results.isEmpty());

    // The manager serves the next scan as usual.
    QVERIFY(manager.startScan(Wat_Ui::WhatsApp, m_plain, QString(), QString(), Wat_Ui::Recovery_All, true));
    WAIT_FOR_COMPARE(finished.count(), 1);
    QCOMPARE(nodes.chats(1).size(), 3);
}

void TestScanManager::foldersOfDecryptedChatsArePrivate()
{
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        // Keeps the permission bits together with setuid, setgid and sticky. It returns -1 when
        // stat fails, which no compare below accepts.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    // With a umask of 022, new folders would otherwise be 0755, so 0700 below can only come from
    // the scan itself. The old mask is restored once the scan finishes.
    const mode_t umaskBefore = ::umask(022);
    QScanManager manager;
    QSignalSpy finished(&manager, &QScanManager::emitScanFinish);
    ParseRecorder nodes(manager.scanFileObject());
    const QString decrypted = m_work.filePath("work/decrypt/one");
    QVERIFY(manager.startScan(Wat_Ui::WhatsApp, m_encrypted, decrypted, QString::fromStdString(kQuickLock.password),
                              Wat_Ui::Recovery_All, true));
    QVERIFY(finished.wait(EventWait::kDeadlineMs));
    ::umask(umaskBefore);
    QCOMPARE(nodes.chats(1).size(), 3);
    // The decrypt folder and the two parents the scan created must each be 0700.
    for (const QString& folder : {decrypted, m_work.filePath("work/decrypt"), m_work.filePath("work")})
        QCOMPARE(modeOf(folder), 0700);
    // The parser's work and download folders.
    const QString appData = QTKProjectPath::getAppDataPath();
    const QString caches = appData + "/Temp/caches/" + appTypeName(int(Wat_Ui::WhatsApp));
    QCOMPARE(modeOf(appData + "/Temp/caches"), 0700);
    QCOMPARE(modeOf(caches), 0700);
    // The per-backup cache folder is named after the MD5 hex digest of the decrypt path.
    QCOMPARE(modeOf(caches + "/" + QString::fromStdString(MD5(decrypted.toStdString()).hexdigest())), 0700);
    QCOMPARE(modeOf(appData + "/download"), 0700);
}

void TestScanManager::waitUntilParsedUnheard()
{
    // The parser logs the end of the parse on the library's thread after it
    // queued everything; this thread takes no event meanwhile.
    QElapsedTimer clock;
    clock.start();
    // Polls the log file every 10 ms with the thread asleep, so no queued result is delivered
    // while waiting.
    while (!logText().contains("[UI] Data parsing completed") && clock.elapsed() < EventWait::kDeadlineMs)
        QThread::msleep(10);
    // Checks again after the loop, to tell a timeout apart from a found line.
    QVERIFY2(logText().contains("[UI] Data parsing completed"), "gave up waiting for the parser's log of its end");
}

QString TestScanManager::logText() const
{
    QFile log(m_work.filePath("log.txt"));
    // Reads the whole log anew on each call; it returns an empty text when the file cannot be
    // opened.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

void TestScanManager::queuedResultsOfAStoppedOrReplacedRunNeverArrive_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("stopped") << false;
    QTest::newRow("started again") << true;
}

void TestScanManager::queuedResultsOfAStoppedOrReplacedRunNeverArrive()
{
    QFETCH(bool, restart);
    QScanManager manager;
    QSignalSpy finished(&manager, &QScanManager::emitScanFinish);
    QSignalSpy progress(&manager, &QScanManager::emitScanPro);
    ParseRecorder nodes(manager.scanFileObject());
    // Empties the log, so a "completed" line from an earlier test cannot end the wait early.
    QFile(m_work.filePath("log.txt")).resize(0);
    QVERIFY(manager.startScan(Wat_Ui::WhatsApp, m_plain, QString(), QString(), Wat_Ui::Recovery_All, false));
    // From here the first run's nodes, progress and finish sit queued on this thread, undelivered.
    waitUntilParsedUnheard();
    // Every node, the progress and the finish of the run wait in the queue;
    // they are dropped, and freed, rather than delivered.
    if (restart) {
        QVERIFY(manager.startScan(Wat_Ui::WhatsApp, m_plain, QString(), QString(), Wat_Ui::Recovery_All, true));
        WAIT_FOR_COMPARE(finished.count(), 1);
        EventWait::letStraysShow(300);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(nodes.chats(1).size(), 3);
        // The second run uses full detail and so reports no progress. An empty spy therefore shows
        // that the first run's queued progress never came.
        QVERIFY(progress.isEmpty());  // full detail reports none
    } else {
        // Stops while the whole first run is still queued; none of its results may surface
        // afterwards.
        manager.stopScan();
        EventWait::letStraysShow(300);
        QVERIFY(finished.isEmpty());
        QVERIFY(nodes.results.isEmpty());
        QVERIFY(progress.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestScanManager)
#include "tst_scanmanager.moc"
