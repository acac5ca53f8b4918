/*
 * Drives the restore flow against a simulated phone: the texts and signals of the progress,
 * success and fail pages; the backup facts on the start page; full restores from plain and
 * encrypted backup folders; user stops; a device that goes missing or stays locked; and each
 * pre-start check refusing. initTestCase writes three backup folders once. init builds a fresh lab
 * whose phone already holds kOldChats, plus a fresh start page bound to m_app, and cleanup undoes
 * both, page first. A test proves that nothing was written by finding the device's chat store
 * still equal to kOldChats.
 */
#include "BackupFolderFixture.h"
#include "EventWait.h"
#include "OutputCapture.h"
#include "PrivacyChecks.h"
#include "QAppNaming.h"
#include "QIDeviceTypeParser.h"
#include "QInitCtrlStyle.h"
#include "QDeviceTrustDlg.h"
#include "QFindMyIphoneDlg.h"
#include "QModalDialogAnswer.h"
#include "QNoteMessageBox.h"
#include "QRestoreFailWgt.h"
#include "QRestoreInitWgt.h"
#include "QRestoreProgressWgt.h"
#include "QRestoreSuccessWgt.h"
#include "QShowComboBox.h"
#include "QTKProjectPath.h"
#include "QTKBaseButton.h"
#include "QTKMessageBox.h"
#include "QTextMessageBox.h"
#include "QWaitIndicatorDlg.h"
#include "PageTexts.h"
#include "ShowWatcher.h"
#include "StartPageLab.h"
#include "ravel_device_sim.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The simulated phone's id, which differs from kBackupUdid, the id the backup folders are written
// under.
const QString kPhone = QStringLiteral("00008110-00RESTORE044");
const QString kBackupUdid = QStringLiteral("00008110-0000000000000001");
const QString kPassword = QStringLiteral("Lantern-Quay-5402");
// init seeds the device's chat store with these bytes; finding them unchanged proves a run wrote
// nothing.
const QByteArray kOldChats = "chats the device had before";

// Each check of the start, in its order, and the fault of the device (or the
// user's answer) that makes it refuse.
const QStringList kChecks = {"present", "activated", "trusted", "app", "overwrite", "find my", "free space"};

// What the user sees while a start runs its checks, one line per dialog, each
// answered as a user would: a message is read and closed with OK, a question
// gets its yes ("Continue", "Logged In"), except the one the user refuses
// ("Cancel", or closing the box); a prompt to fix the device is closed
// without fixing it.
class CheckDialogs : public QObject
{
public:
    // Polling starts at construction, every 10 ms. The tests depend on these ticks firing while
    // the start click's dialogs run their own event loops.
    explicit CheckDialogs(const QString& refused)
        : m_refused(refused)
    {
        connect(&m_poll, &QTimer::timeout, this, &CheckDialogs::onPoll);
        m_poll.start(10);
    }
    QStringList seen() const { return m_seen; }

private:
    void onPoll()
    {
        // Each dialog is handled once. A dialog not yet visible is left for a later tick, and
        // m_current skips the dialog already answered.
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || shown == m_current || !shown->isVisible())
            return;
        m_current = shown;
        // Fix prompts are logged by kind and closed without changing the device, so the check
        // refuses.
        if (qobject_cast<QDeviceTrustDlg*>(shown) || qobject_cast<QFindMyIphoneDlg*>(shown)) {
            m_seen << (qobject_cast<QDeviceTrustDlg*>(shown) ? QStringLiteral("prompt: trust")
                                                               : QStringLiteral("prompt: find my"));
            shown->close();
        } else if (auto* box = qobject_cast<QNoteMessageBox*>(shown)) {
            // A visible Cancel button marks the overwrite question; any other question box is
            // treated as the one refused under free space.
            const bool overwrite = box->getPolicyBtn(QTKStandardDialog::PolicyCancel)->isVisible();
            m_seen << QStringLiteral("question: ") + box->messageLabel()->text();
            // Only the refused question is declined, the overwrite question by Cancel and the
            // other by its close button. Every other question is affirmed.
            if (m_refused == (overwrite ? QStringLiteral("overwrite") : QStringLiteral("free space")))
                QTest::mouseClick(overwrite ? box->getPolicyBtn(QTKStandardDialog::PolicyCancel) : box->closeButton(),
                                  Qt::LeftButton);
            else
                QTest::mouseClick(box->getPolicyBtn(QTKStandardDialog::PolicyAffirm), Qt::LeftButton);
        } else if (auto* message = qobject_cast<QTKMessageBox*>(shown)) {
            // Rich message boxes carry their text in a label and plain ones in getMessage; both
            // are closed with their btnOk button.
            auto* rich = qobject_cast<QTextMessageBox*>(shown);
            m_seen << QStringLiteral("message: ") + (rich ? rich->messageLabel()->text() : message->getMessage());
            QTest::mouseClick(QModalDialogAnswer::findButton(shown, QStringLiteral("btnOk")), Qt::LeftButton);
        } else {
            // Anything else is logged by class name, so the compared list shows it, and closed so
            // the start can go on.
            m_seen << QStringLiteral("unexpected: ") + QLatin1String(shown->metaObject()->className());
            shown->close();
        }
    }

    QString m_refused;
    QTimer m_poll;
    QStringList m_seen;
    // A QPointer goes null once its dialog is deleted, so a later dialog at the same address is
    // not mistaken for the one already handled.
    QPointer<QWidget> m_current;
};

} // namespace

class tst_RestorePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void progressTitleFollowsTheValue_data();
    void progressTitleFollowsTheValue();
    void progressTitleSaysTheBackupIsBeingChecked();
    void successNamesTheDeviceBeforeTheApp();
    void failPageOffersRetryAndFeedback();
    void factLines_data();
    void factLines();
    void restoreEndsOnTheRightPage_data();
    void restoreEndsOnTheRightPage();
    void aUserStopWaitsForTheEngineAndChangesNoPage();
    void aUserStopWhileDecryptingClosesTheWaitOnTheEnginesEnd();
    void aMissingDeviceIsAskedFor();
    void aRefusedRetryCheckReturnsToTheStart();
    void eachCheckRefusesBeforeAnyWrite_data();
    void eachCheckRefusesBeforeAnyWrite();
    void anUnpluggedDestinationEndsOnTheFailPage();

private:
    QString deviceChatStore() const;
    // Starts a restore of backup and answers the overwrite and the free-space questions.
    bool startRestore(const QString& backup, const QString& password, qint64 time = 1710000000);

    // Holds the three backup folders for the whole run, while the lab and page are rebuilt for
    // each test.
    QTemporaryDir m_dir;
    QString m_plain;
    QString m_encrypted;
    // Its password check lasts long enough to act during the decryption.
    QString m_slowEncrypted;
    std::unique_ptr<StartPageLab> m_lab;
    std::unique_ptr<QRestoreInitWgt> m_page;
    // Sets the app type that attached pages name in their texts; init sets it again for each test.
    AppChoice m_app;
};

void tst_RestorePages::initTestCase()
{
    // Devices named as the program names them: "name(model)".
    QIDeviceTypeParser::iDeviceTypeParser()->parserFile(
        QTKProjectPath::getResourcePath(QStringLiteral("/devicetypes.xml")));
    // One Backup value is written three times, gaining a password and then slow password rounds.
    // The three folders differ only in those settings and hold the same chats.
    BackupFolderFixture::Backup backup;
    backup.udid = kBackupUdid;
    m_plain = m_dir.filePath(QStringLiteral("plain"));
    QVERIFY(BackupFolderFixture::write(m_plain, backup));
    backup.password = kPassword;
    m_encrypted = m_dir.filePath(QStringLiteral("encrypted"));
    QVERIFY(BackupFolderFixture::write(m_encrypted, backup));
    backup.passwordRounds = BackupFolderFixture::kSlowPasswordRounds;
    m_slowEncrypted = m_dir.filePath(QStringLiteral("slow"));
    QVERIFY(BackupFolderFixture::write(m_slowEncrypted, backup));
}

void tst_RestorePages::init()
{
    m_lab.reset(new StartPageLab);
    // The phone has the app installed, so the app check passes unless a test changes it.
    QVERIFY(m_lab->addIPhone(kPhone, {{"name", "Eva's iPhone"}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
    // The store's folder is created first, and the write must store every byte of kOldChats.
    QVERIFY(QDir().mkpath(QFileInfo(deviceChatStore()).path()));
    QFile store(deviceChatStore());
    QVERIFY(store.open(QIODevice::WriteOnly) && store.write(kOldChats) == kOldChats.size());
    store.close();

    m_page.reset(new QRestoreInitWgt);
    // The page is attached to m_app before use and detached in cleanup before it is destroyed.
    m_app.attach(m_page.get());
    m_app.setAppType(Wat_Ui::WhatsApp);
    m_page->resize(1000, 640);
    m_page->setDeviectListener(&m_lab->listener());
    m_page->show();
    // Waits for exposure so that clicks and modal dialogs meet a shown page.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void tst_RestorePages::cleanup()
{
    // A hold of -1 releases any hold a test set. The page is then destroyed before the lab whose
    // listener it uses.
    devt_sim_hold_at(kPhone.toUtf8().constData(), -1);
    m_app.detach(m_page.get());
    m_page.reset();
    m_lab.reset();
}

QString tst_RestorePages::deviceChatStore() const
{
    // The app's chat store inside the simulated phone's folder, built from the fixture's domain
    // and store names.
    return m_lab->lab().deviceFolder(kPhone) + QLatin1Char('/') + QLatin1String(BackupFolderFixture::kWhatsAppDomain)
        + QLatin1Char('/') + QLatin1String(BackupFolderFixture::kChatStore);
}

bool tst_RestorePages::startRestore(const QString& backup, const QString& password, qint64 time)
{
    // An empty password marks the backup as unencrypted.
    m_page->setBackupEncrypted(!password.isEmpty(), password);
    m_page->setBackupFilePath(backup, kBackupUdid);
    m_page->setBackupFileInfo(time, 2048);
    // With no device selected in the combo nothing can start, so false is returned without a
    // click.
    if (m_page->deviceCombo()->currentData(Qt::UserRole).toString().isEmpty())
        return false;
    // Both answers are armed before the click because their dialogs show inside it. The function
    // returns true only if the overwrite question got Continue and the log-in question got Logged
    // In.
    QModalDialogAnswer overwrite(QStringLiteral("Continue"));
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
    QTest::mouseClick(m_page->startButton(), Qt::LeftButton);
    return overwrite.answered() && loggedIn.answered();
}

void tst_RestorePages::progressTitleFollowsTheValue_data()
{
    QTest::addColumn<float>("percent");
    QTest::addColumn<QString>("title");
    QTest::newRow("start") << 0.0f << "Generate restoration data...";
    // The decryption fills the first tenth and stays under the first title.
    QTest::newRow("decrypted") << 10.0f << "Generate restoration data...";
    // 19.99 still shows the first title; the switch happens at exactly 20.
    QTest::newRow("just below") << 19.99f << "Generate restoration data...";
    QTest::newRow("at 20") << 20.0f << "Restoring app data to the device...";
    QTest::newRow("done") << 100.0f << "Restoring app data to the device...";
}

void tst_RestorePages::progressTitleFollowsTheValue()
{
    QFETCH(float, percent);
    QFETCH(QString, title);
    QRestoreProgressWgt page;
    AttachedPage attached(m_app, page);
    page.setShowDeviceName(QStringLiteral("Eva's iPhone"), QString());
    page.setProgress(percent);
    // labelTexts gathers the page's label texts; the subtitle carries the device name inside link
    // markup.
    const QStringList texts = labelTexts(&page);
    QVERIFY(texts.contains(title));
    QVERIFY(anyContains(texts, QStringLiteral("Restoring WhatsApp data in <a style='color: #2782e1;'>Eva")));
    // resetView brings back the first title whatever the value was.
    page.resetView();
    QVERIFY(labelTexts(&page).contains(QStringLiteral("Generate restoration data...")));
}

// While the check runs, whatever the value, the title says so; once it is over the title follows the value again.
void tst_RestorePages::progressTitleSaysTheBackupIsBeingChecked()
{
    QRestoreProgressWgt page;
    AttachedPage attached(m_app, page);
    page.setProgress(10.0f);
    page.setBackupChecking(true);
    QVERIFY(labelTexts(&page).contains(QStringLiteral("Checking the backup...")));
    page.setProgress(12.0f);
    QVERIFY(labelTexts(&page).contains(QStringLiteral("Checking the backup...")));
    page.setBackupChecking(false);
    // With the flag off, the 12% value selects the first title again.
    QVERIFY(labelTexts(&page).contains(QStringLiteral("Generate restoration data...")));
    page.setBackupChecking(true);
    // resetView also clears the checking flag.
    page.resetView();
    QVERIFY(!labelTexts(&page).contains(QStringLiteral("Checking the backup...")));
}

void tst_RestorePages::successNamesTheDeviceBeforeTheApp()
{
    QRestoreSuccessWgt page;
    AttachedPage attached(m_app, page);
    page.setShowDeviceName(QStringLiteral("Eva's iPhone"), QString());
    const QStringList texts = labelTexts(&page);
    QVERIFY(texts.contains(QStringLiteral("WhatsApp Data Restore Succeed!")));
    QVERIFY(anyContains(texts, QStringLiteral("<a style='color: #2782e1;'>Eva")));
    QVERIFY(anyContains(texts, QStringLiteral("iPhone</a> will restart and you will see the WhatsApp data.")));
    QSignalSpy done(&page, &QRestoreSuccessWgt::emitBtnDone);
    page.show();
    QTest::mouseClick(page.doneButton(), Qt::LeftButton);
    // One click of the done button gives exactly one emitBtnDone.
    QCOMPARE(done.count(), 1);
    // The title follows m_app's app type live; the type is set back afterwards.
    m_app.setAppType(Wat_Ui::Viber);
    QVERIFY(labelTexts(&page).contains(QStringLiteral("Viber Data Restore Succeed!")));
    m_app.setAppType(Wat_Ui::WhatsApp);
}

void tst_RestorePages::failPageOffersRetryAndFeedback()
{
    QRestoreFailWgt page;
    AttachedPage attached(m_app, page);
    m_app.setAppType(Wat_Ui::WhatsApp);
    page.show();
    const QStringList texts = labelTexts(&page);
    QVERIFY(texts.contains(QStringLiteral("WhatsApp Data Restore Failed!")));
    QVERIFY(texts.contains(QStringLiteral("Please re-plug the device and try again, or give us your feedback.")));
    QCOMPARE(page.retryButton()->text(), QStringLiteral("Retry"));
    QCOMPARE(page.feedbackButton()->text(), QStringLiteral("Feedback"));
    QVERIFY(page.homeButton()->isVisible());
    QSignalSpy retry(&page, &QBaseTransferWgt::emitRetry);
    QTest::mouseClick(page.retryButton(), Qt::LeftButton);
    // One click of Retry gives exactly one emitRetry.
    QCOMPARE(retry.count(), 1);
}

void tst_RestorePages::factLines_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<unsigned long long>("size");
    // The second row's time exceeds 2^31-1 seconds, and its size of 5 GiB exceeds 32 bits.
    QTest::newRow("2024") << qint64(1710000000) << 2048ull;
    // Past the end of 32-bit seconds.
    QTest::newRow("2040") << qint64(2215000000) << 5ull * 1024 * 1024 * 1024;
}

void tst_RestorePages::factLines()
{
    QFETCH(qint64, time);
    QFETCH(unsigned long long, size);
    m_page->setBackupFileInfo(time, size);
    // The expected text is the UTC seconds shown in local time, to the minute.
    const QString local =
        QDateTime::fromSecsSinceEpoch(time, Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    QVERIFY(m_page->timeLabel()->text().contains(QStringLiteral(">Backup Time:</span> ") + local));
    // Cross-checks the year against Qt's own local conversion of the same seconds.
    QVERIFY(local.startsWith(QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy"))));
    QVERIFY(m_page->sizeLabel()->text().contains(QStringLiteral(">Backup Size:</span> ")));
    // Kept for the next language change.
    m_page->retranslateUi();
    // The time text must survive a retranslation.
    QVERIFY(m_page->timeLabel()->text().contains(local));
    // Expected layout from top to bottom: size line, then time line, then the start button.
    QVERIFY(m_page->timeLabel()->geometry().top() > m_page->sizeLabel()->geometry().bottom());
    QVERIFY(m_page->startButton()->geometry().top() > m_page->timeLabel()->geometry().bottom());
}

void tst_RestorePages::restoreEndsOnTheRightPage_data()
{
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("succeeds");
    // The backup time names the decrypt folder; the engine reuses a folder it decrypted before.
    QTest::addColumn<qint64>("time");
    // Each row has its own backup time and so its own decrypt folder, except the row that reuses a
    // folder.
    QTest::newRow("plain") << false << QString() << true << qint64(1710000000);
    QTest::newRow("encrypted") << true << kPassword << true << qint64(1710000100);
    // This password differs from kPassword in its last digit.
    QTest::newRow("wrong password") << true << QStringLiteral("Lantern-Quay-5403") << false << qint64(1710000200);
    // The folder the "encrypted" row used, emptied since, opens to its password only.
    QTest::newRow("wrong password, folder decrypted before")
        << true << QStringLiteral("Lantern-Quay-5403") << false << qint64(1710000100);
    // An encrypted backup given no password must also fail.
    QTest::newRow("no password") << true << QString() << false << qint64(1710000300);
}

void tst_RestorePages::restoreEndsOnTheRightPage()
{
    QFETCH(bool, encrypted);
    QFETCH(QString, password);
    QFETCH(bool, succeeds);
    QFETCH(qint64, time);
    // Captures the run's output so it can later be searched for the password.
    auto output = std::make_unique<OutputCapture>();
    QSignalSpy progressShown(m_page.get(), &QBaseStartWgt::emitShowProgress);
    QSignalSpy success(m_page.get(), &QBaseStartWgt::emitShowSuccess);
    QSignalSpy fail(m_page.get(), &QBaseStartWgt::emitShowFail);
    QSignalSpy progress(m_page.get(), &QBaseStartWgt::emitProgressChange);
    const bool started = startRestore(encrypted ? m_encrypted : m_plain, password, time);
    // EVENTUALLY reports whether a success or fail page was requested in time, without failing at
    // once.
    const bool ended = EVENTUALLY(!success.isEmpty() || !fail.isEmpty());
    const QStringList outputLines = output->lines();
    // The capture is read and ended before any assertion, so the assertions run with output no
    // longer captured.
    output.reset();
    QVERIFY(started);
    QVERIFY(ended);
    // Every row, failing ones included, shows the progress page exactly once and ends on exactly
    // one page.
    QCOMPARE(progressShown.count(), 1);
    QCOMPARE(success.count(), succeeds ? 1 : 0);
    QCOMPARE(fail.count(), succeeds ? 0 : 1);
    QVERIFY(!m_page->isRuning());
    if (succeeds) {
        // On success the last progress step is 100 and the phone's store equals the plain backup's
        // chats. The encrypted folders were written from the same Backup, so the same bytes apply
        // to them.
        QCOMPARE(progress.last().at(0).toFloat(), 100.0f);
        QCOMPARE(readFile(deviceChatStore()),
                 BackupFolderFixture::chatStore(m_plain, QLatin1String(BackupFolderFixture::kWhatsAppDomain)));
    } else {
        // A failed run must leave kOldChats untouched.
        QCOMPARE(readFile(deviceChatStore()), kOldChats);
    }
    // Only rows with a password go on to the secret checks.
    if (password.isEmpty())
        return;
    const QString log = m_lab->lab().folder() + QStringLiteral("/log/log.txt");
    QVERIFY(hasReadableContent(log));
    // The password, right or wrong, must appear in none of the captured lines, the lab's log
    // messages or the log file; an empty list means no place held it.
    QCOMPARE(placesHoldingSecret(password, outputLines, m_lab->lab().logMessages(), {log}), QStringList());
    // The decrypted chats live only as long as the run: gone once the page shows its end.
    const QString work = decryptWorkFolder(Wat_Ui::WhatsApp, kBackupUdid, time, 2048);
    QVERIFY2(!QFileInfo::exists(work), qPrintable(work));
}

void tst_RestorePages::anUnpluggedDestinationEndsOnTheFailPage()
{
    QSignalSpy fail(m_page.get(), &QBaseStartWgt::emitShowFail);
    QSignalSpy back(m_page.get(), &QBaseStartWgt::emitBackToStart);
    QSignalSpy stopped(m_page.get(), &QRestoreInitWgt::emitRestoreStopped);
    QSignalSpy progress(m_page.get(), &QBaseStartWgt::emitProgressChange);
    // Holds the simulated run at 99, as the wait below expects, so the unplug lands while the run
    // is alive.
    QVERIFY(devt_sim_hold_at(kPhone.toUtf8().constData(), 99));
    QVERIFY(startRestore(m_plain, QString()));
    WAIT_FOR(!progress.isEmpty() && progress.last().at(0).toFloat() >= 99.0f);
    // The page tells the user the device went away: that message is answered,
    // whatever else shows (a stop's wait).
    QModalDialogAnswer answer(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"));
    QVERIFY(m_lab->unplug(kPhone));
    // The run ends on the fail page; one told as the user's stop ends otherwise, and fails here at once.
    WAIT_FOR(fail.count() + back.count() + stopped.count() > 0);
    QCOMPARE(fail.count(), 1);
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    QCOMPARE(back.count(), 0);
    QVERIFY(!m_page->isRuning());
}

void tst_RestorePages::aUserStopWaitsForTheEngineAndChangesNoPage()
{
    QSignalSpy success(m_page.get(), &QBaseStartWgt::emitShowSuccess);
    QSignalSpy fail(m_page.get(), &QBaseStartWgt::emitShowFail);
    QSignalSpy back(m_page.get(), &QBaseStartWgt::emitBackToStart);
    QSignalSpy stopped(m_page.get(), &QRestoreInitWgt::emitRestoreStopped);
    QSignalSpy progress(m_page.get(), &QBaseStartWgt::emitProgressChange);
    QVERIFY(devt_sim_hold_at(kPhone.toUtf8().constData(), 99));
    QVERIFY(startRestore(m_plain, QString()));
    WAIT_FOR(!progress.isEmpty() && progress.last().at(0).toFloat() >= 99.0f);
    QVERIFY(m_page->isRuning());

    ShowWatcher cancel(QStringLiteral("restoreCancelDlg"));
    // Cleared so that only progress sent after the stop is counted.
    progress.clear();
    // The wait dialog's text and modality are read from the watcher once this call returns.
    m_page->StopOperate(true);
    QVERIFY(anyContains(cancel.texts(), QStringLiteral("Canceling, please wait...")));
    QVERIFY(cancel.wasModal());
    QCOMPARE(stopped.count(), 1);
    // Queued events get a turn, and none of them may bring progress or a page change.
    QCoreApplication::processEvents();
    QVERIFY(progress.isEmpty());
    QCOMPARE(success.count() + fail.count() + back.count(), 0);
    QCOMPARE(readFile(deviceChatStore()), kOldChats);
}

void tst_RestorePages::aUserStopWhileDecryptingClosesTheWaitOnTheEnginesEnd()
{
    QSignalSpy success(m_page.get(), &QBaseStartWgt::emitShowSuccess);
    QSignalSpy fail(m_page.get(), &QBaseStartWgt::emitShowFail);
    QSignalSpy back(m_page.get(), &QBaseStartWgt::emitBackToStart);
    QSignalSpy stopped(m_page.get(), &QRestoreInitWgt::emitRestoreStopped);
    // The slow password rounds keep the run in decryption when the stop arrives.
    QVERIFY(startRestore(m_slowEncrypted, kPassword));
    QVERIFY(m_page->isRuning());

    ShowWatcher cancel(QStringLiteral("restoreCancelDlg"));
    m_page->StopOperate(true);
    QVERIFY(anyContains(cancel.texts(), QStringLiteral("Canceling, please wait...")));
    // The wait ended on the engine's end of the run, not on its fallback timer.
    QCOMPARE(stopped.count(), 1);
    // A stop changes no page and writes nothing.
    QCOMPARE(success.count() + fail.count() + back.count(), 0);
    QCOMPARE(readFile(deviceChatStore()), kOldChats);
}

void tst_RestorePages::aMissingDeviceIsAskedFor()
{
    QSignalSpy progressShown(m_page.get(), &QBaseStartWgt::emitShowProgress);
    QSignalSpy back(m_page.get(), &QBaseStartWgt::emitBackToStart);
    // Only the path is set before the unplug, so the start meets no device.
    m_page->setBackupFilePath(m_plain, kBackupUdid);
    QVERIFY(m_lab->unplug(kPhone));
    {
        QStringList shown;
        QModalDialogAnswer answer(QStringLiteral("btnOk"));
        // The inspector copies the dialog's label texts before the dialog is answered.
        answer.setInspector([&](QWidget* dialog) { shown = labelTexts(dialog); });
        QTest::mouseClick(m_page->startButton(), Qt::LeftButton);
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        QVERIFY(anyContains(shown, QStringLiteral("Please connect your device using a USB cable and unlock it.")));
    }
    // A refused start neither shows progress nor returns to the start page.
    QCOMPARE(progressShown.count(), 0);
    QCOMPARE(back.count(), 0);
    // A retry without the device goes back to the start page.
    QModalDialogAnswer answer(QStringLiteral("btnOk"));
    m_page->OnBtnRetry();
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    // A retry without the device sends the page back to the start exactly once.
    QCOMPARE(back.count(), 1);
}

// A retry whose device stays locked starts nothing and leaves the progress page.
void tst_RestorePages::aRefusedRetryCheckReturnsToTheStart()
{
    QSignalSpy fail(m_page.get(), &QBaseStartWgt::emitShowFail);
    QSignalSpy back(m_page.get(), &QBaseStartWgt::emitBackToStart);
    // The simulated run fails at 50, which brings the fail page before the retry.
    QVERIFY(devt_sim_fail_at(kPhone.toUtf8().constData(), 50));
    QVERIFY(startRestore(m_plain, QString()));
    WAIT_FOR(!fail.isEmpty());

    // Locked before the retry so that its check shows the unlock prompt.
    QVERIFY(devt_sim_set_locked(kPhone.toUtf8().constData(), true));
    // Created after the failed run, so it counts only what the retry sends.
    QSignalSpy progress(m_page.get(), &QBaseStartWgt::emitProgressChange);
    // Closes every prompt without fixing the device.
    PromptWatcher watcher([](QDialog* prompt, const QString&) { prompt->close(); });
    m_page->OnBtnRetry();
    QCOMPARE(watcher.seen(), QStringList{QStringLiteral("unlock")});
    QCOMPARE(back.count(), 1);
    QVERIFY(!m_page->isRuning());
    // Gives late signals 200 ms to arrive before progress is checked to be empty.
    EventWait::letStraysShow(200);
    QVERIFY(progress.isEmpty());
    QCOMPARE(readFile(deviceChatStore()), kOldChats);
}

void tst_RestorePages::eachCheckRefusesBeforeAnyWrite_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QStringList>("seen");
    const QString overwrite = QStringLiteral(
        "question: WhatsApp data on <a style='color: #2782e1;'>Eva's iPhone(iPhone 13)</a> will be overwritten, sure to "
        "continue?");
    // Each row lists every dialog the user sees, in order, up to and including the refusal.
    QTest::newRow("not connected") << "present"
                                   << QStringList{"message: Please connect your device using a USB cable and unlock it."};
    QTest::newRow("not activated") << "activated"
                                   << QStringList{"message: This feature is only available for activated devices. "
                                                  "Please activate your device first."};
    QTest::newRow("not trusted") << "trusted" << QStringList{"prompt: trust"};
    QTest::newRow("app not installed")
        << "app"
        << QStringList{"message: WhatsApp is not detected on your <a style='color: #2782e1;'>Eva's iPhone(iPhone 13)</a>. "
                       "Please install it first."};
    QTest::newRow("overwrite answered No") << "overwrite" << QStringList{overwrite};
    // The find-my fault comes after the overwrite question, so that question is answered Continue
    // first.
    QTest::newRow("Find My on") << "find my" << QStringList{overwrite, "prompt: find my"};
    // This row ends on the log-in question, which CheckDialogs refuses by closing it.
    QTest::newRow("too little free space")
        << "free space"
        << QStringList{overwrite, "question: Please log into WhatsApp on the destination device, otherwise the restored "
                                  "data will be invisible."};
}

// The device has the refused check's fault and those of every later check, so
// each check shows that it runs, and runs in its place, by its own refusal.
void tst_RestorePages::eachCheckRefusesBeforeAnyWrite()
{
    QFETCH(QString, refused);
    QFETCH(QStringList, seen);
    // The backup is set up directly, without startRestore's armed answers, because CheckDialogs
    // answers every dialog here.
    m_page->setBackupEncrypted(false, QString());
    m_page->setBackupFilePath(m_plain, kBackupUdid);
    m_page->setBackupFileInfo(1710000000, 2048);
    const QByteArray udid = kPhone.toUtf8();
    // Example: refusing app gives app, overwrite, find my and free space, so the app is removed
    // and find my switched on. Refusing present faults every check and then unplugs.
    const QStringList faulty = kChecks.mid(kChecks.indexOf(refused));
    if (faulty.contains(QStringLiteral("activated")))
        QVERIFY(devt_sim_set_activated(udid, false));
    if (faulty.contains(QStringLiteral("trusted")))
        QVERIFY(devt_sim_set_trusted(udid, false));
    if (faulty.contains(QStringLiteral("app"))) {
        // Only another app stays installed, so the chosen app is missing.
        const char* const lineOnly[] = {"jp.naver.line"};
        QVERIFY(devt_sim_set_installed_apps(udid, lineOnly, 1));
    }
    if (faulty.contains(QStringLiteral("find my")))
        QVERIFY(devt_sim_set_find_my(udid, true));
    // The unplug comes after the other faults are set, while the device is still present.
    if (refused == QLatin1String("present"))
        QVERIFY(m_lab->unplug(kPhone));
    QSignalSpy progressShown(m_page.get(), &QBaseStartWgt::emitShowProgress);
    QSignalSpy fail(m_page.get(), &QBaseStartWgt::emitShowFail);

    // Armed before the click because the checks show their dialogs inside it.
    CheckDialogs dialogs(refused);
    QTest::mouseClick(m_page->startButton(), Qt::LeftButton);
    QCOMPARE(dialogs.seen(), seen);
    // A refusal keeps the user on the start page, with neither progress nor fail shown.
    QCOMPARE(progressShown.count() + fail.count(), 0);
    QVERIFY(!m_page->isRuning());
    // Every dialog that opened has been closed.
    QVERIFY(!QApplication::activeModalWidget());
    EventWait::letStraysShow(200);
    // The refusal came before any write, so kOldChats is still in the store.
    QCOMPARE(readFile(deviceChatStore()), kOldChats);
}

QTEST_MAIN(tst_RestorePages)
#include "tst_restorepages.moc"
