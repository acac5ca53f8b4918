/*
 * Drives the backup flow from end to end against a simulated device lab. It clicks real widgets
 * and checks the page state, the folders on disk, the history records, the shown texts and where
 * the password ends up. Before each case, init builds a fresh lab, listener, history manager and
 * flow widget, points the settings' backup path into the lab folder and shows the window; cleanup
 * destroys them. A case plugs a phone through plugPhone and sets device faults such as locks,
 * holds, failures or refused disk writes before clickStart, then waits on backupState or on
 * widgets. Modal prompts are answered by QModalDialogAnswer or PromptWatcher, which are set up
 * before the click that opens them, because those dialogs run nested event loops inside the click.
 */
#include "AppChoice.h"
#include "ChatDataSnapshot.h"
#include "EventWait.h"
#include "LabChats.h"
#include "OutputCapture.h"
#include "PageTexts.h"
#include "PrivacyChecks.h"
#include "QAppNaming.h"
#include "QBackupChunk.h"
#include "QBackupFailWgt.h"
#include "QBackupHistoryManager.h"
#include "QBackupInitWgt.h"
#include "QBackupProgressWgt.h"
#include "QBackupStartWgt.h"
#include "QBackupSuccessWgt.h"
#include "QCheckPasswordDlg.h"
#include "QIconLabel.h"
#include "QDeviceListenerObject.h"
#include "QIDeviceTypeParser.h"
#include "QInitCtrlStyle.h"
#include "QModalDialogAnswer.h"
#include "QPasswordEdit.h"
#include "QProjectSetting.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTKMessageBox.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "QWaitIndicatorDlg.h"
#include "QWaitUnlockDlg.h"
#include "SimulatedDeviceLab.h"
#include "StartPageLab.h"
#include "QTextMessageBox.h"
#include "ravel_device_sim.h"

#include <QDir>
#include <cerrno>
#include <QJsonArray>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// One fixed device id is used by every case, so lab calls, chat writes and the per-device
// subfolder inside a backup all refer to the same phone.
const QString kUdid = QStringLiteral("00008110-00BACKUP0027");
// Backup password set on the device in the password cases; the privacy check searches output, lab
// logs and files for this exact string.
const QString kPassword = QStringLiteral("Harbour-Lights-7731");

// Returns the first descendant button, in findChildren order, whose shown text matches exactly, or
// nullptr when none does, so callers must check the result.
QTKBaseButton* buttonWithText(QWidget* parent, const QString& text)
{
    for (QTKBaseButton* button : parent->findChildren<QTKBaseButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Joins the shown text of each visible label under page, one per line, so a case can search a
// whole page with contains whichever label holds a phrase; hidden labels are skipped so texts on
// inactive parts cannot match.
QString visibleTexts(QWidget* page)
{
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible())
            texts << shownText(label);
    return texts.join(QLatin1Char('\n'));
}

} // namespace

// Each private slot is a Qt Test case; init and cleanup run around every case, so each one starts
// with an empty lab, no history and a new flow.
class TestBackupFlow : public QObject
{
    Q_OBJECT

private:
    // Created once for the whole run and only cleared per case, so cases can wait for log lines
    // and check that the password never appears in debug output.
    std::unique_ptr<OutputCapture> m_output;
    // Owns the simulated devices and the folder that holds backups and the log; resetting it in
    // cleanup discards both.
    std::unique_ptr<SimulatedDeviceLab> m_lab;
    std::unique_ptr<QDeviceListenerObject> m_listener;
    std::unique_ptr<QBackupHistoryManager> m_history;
    std::unique_ptr<AppChoice> m_app;
    // The flow under test; its start, progress, success and fail pages are reached through its
    // accessors.
    std::unique_ptr<QBackupStartWgt> m_flow;
    // Backup root inside the current lab folder, also written into the project settings in init;
    // app folders sit directly below it, and dated run folders sit below those.
    QString m_backups;

    // An iPhone with a WhatsApp chat; with a password its backups are encrypted.
    void plugPhone(const QJsonObject& extraFacts = {}, const QString& password = QString(), bool withChat = true)
    {
        // Starts from the lab's default iPhone facts; insert replaces existing keys, so extraFacts
        // can override defaults such as activated, trusted, locked or installedApps.
        QJsonObject facts = SimulatedDeviceLab::iPhone(kUdid, QStringLiteral("0x27"));
        facts.insert(QStringLiteral("name"), QStringLiteral("Mara's iPhone"));
        for (auto it = extraFacts.begin(); it != extraFacts.end(); ++it)
            facts.insert(it.key(), it.value());
        QVERIFY(m_lab->addDevice(facts));
        // Cases that need the device to hold no chat pass withChat false, so no chat is written
        // and no rescan is run.
        if (withChat) {
            QVERIFY(writeWhatsAppChat(*m_lab, kUdid, "Anna"));
            QVERIFY(devt_sim_rescan());
        }
        // An empty password leaves the device without a backup password; only a non-empty one is
        // set.
        if (!password.isEmpty())
            QVERIFY(devt_sim_set_backup_password(qPrintable(kUdid), qPrintable(password)));
        // Every case plugs a single phone, so the listener must report exactly one device before
        // the case can click anything.
        WAIT_FOR_COMPARE(m_listener->getDeviceInfoList().size(), 1);
    }

    // The dated folders of every app under the backup path.
    QStringList backupFolders() const
    {
        // Looks two levels deep: each app folder directly under the root, then the run folder
        // names inside it. Hidden entries count at the second level, so a leftover dot-named
        // folder still fails the emptiness checks. A root that does not exist yields an empty
        // list.
        QStringList folders;
        for (const QFileInfo& app : QDir(m_backups).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders += QDir(app.filePath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        return folders;
    }

    void clickStart()
    {
        // The start button lives on the page returned by startWgt and is found by its shown text.
        // A failed QVERIFY here returns only from this helper, but Qt Test still records the case
        // as failed.
        QTKBaseButton* start = buttonWithText(m_flow->startWgt(), QStringLiteral("Start Backup"));
        QVERIFY(start);
        QVERIFY(start->isVisible());
        QTest::mouseClick(start, Qt::LeftButton);
    }

    // Returns the first visible dialog of the given type parented under the flow, or nullptr;
    // checking visibility skips earlier dialogs of that type that are only hidden.
    template <class Dialog>
    Dialog* shown() const
    {
        for (Dialog* dialog : m_flow->findChildren<Dialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    QCheckPasswordDlg* shownPasswordDialog() const { return shown<QCheckPasswordDlg>(); }

    // Waits for the prompt, checks that it names the device, types the text key by key into the
    // password edit as a user would, then presses OK.
    void answerPassword(const QString& text)
    {
        WAIT_FOR(shownPasswordDialog());
        QCheckPasswordDlg* dialog = shownPasswordDialog();
        QVERIFY(dialog->promptLabel()->text().contains(QStringLiteral("Mara's iPhone")));
        QTest::keyClicks(dialog->passwordEdit(), text);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    }

    // Polls until the flow reaches state or WAIT_FOR_COMPARE gives up. In these cases 1 is the
    // start page, 2 a running backup, 3 the success page and 4 the fail page.
    void waitForState(int state)
    {
        WAIT_FOR_COMPARE(m_flow->backupState(), state);
    }

private slots:
    void initTestCase()
    {
        // Runs once, before any case: fonts and style first, then the device type table that gives
        // names of the form "name(model)" used in the expected messages.
        QTKFontSubstitution::install();
        QInitCtrlStyle::InitProjectStyle();
        // Devices named as the program names them: "name(model)".
        QIDeviceTypeParser::iDeviceTypeParser()->parserFile(
            QTKProjectPath::getResourcePath(QStringLiteral("/devicetypes.xml")));
        m_output.reset(new OutputCapture);
    }

    void cleanupTestCase() { m_output.reset(); }

    void init()
    {
        // Each case gets cleared output, a new lab and a backup root under that lab's folder.
        m_output->clear();
        m_lab.reset(new SimulatedDeviceLab);
        m_backups = m_lab->folder() + QStringLiteral("/backups");
        auto* settings = new QProjectSetting;
        // The holder loads the settings it is given; the backup path is set after that.
        QTKProjectSetting::projectInstance()->setProDataConfig(settings);
        settings->m_backupOutPath = m_backups;

        // The listener starts before the flow receives it, so plugPhone can wait on its device
        // list.
        m_listener.reset(new QDeviceListenerObject);
        m_listener->startListener();
        m_history.reset(new QBackupHistoryManager);
        m_app.reset(new AppChoice);
        m_flow.reset(new QBackupStartWgt);
        // The flow and each page from getOperateList are attached before the single notify call.
        m_app->attach(m_flow.get());
        QList<QBaseOperateWgt*> pages;
        m_flow->getOperateList(pages);
        for (QBaseOperateWgt* page : pages)
            m_app->attach(page);
        m_app->notify();
        m_flow->setDeviectListener(m_listener.get());
        m_flow->setBackupHistoryManager(m_history.get());
        // A fixed size and a wait for exposure make the isVisible checks on buttons and labels
        // meaningful.
        m_flow->resize(1000, 640);
        m_flow->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_flow.get()));
    }

    void cleanup()
    {
        // The flow goes first, before the listener and history manager it was handed, and the lab
        // goes last; calling reset on an already empty pointer does nothing.
        m_flow.reset();
        m_listener.reset();
        m_history.reset();
        m_lab.reset();
    }

    void aBackupEndsOnTheSuccessPageWithItsRecordKept()
    {
        plugPhone();
        // The spy exists before the click, so the one new-backup signal is caught.
        QSignalSpy records(m_flow->startWgt(), &QBackupInitWgt::emitNewBackup);
        // before and after bracket the run, so the record's insert time must fall between them.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        clickStart();
        // Checked with no wait: the click itself puts the flow into state 2.
        QCOMPARE(m_flow->backupState(), 2);
        waitForState(3);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        // "<backup path>/WhatsApp/<yyyy-MM-dd hh-mm-ss>", holding the device's chats.
        const QString folder = m_flow->startWgt()->backupFolder();
        QCOMPARE(QFileInfo(folder).dir().path(), m_backups + QStringLiteral("/WhatsApp"));
        QVERIFY(QDateTime::fromString(QFileInfo(folder).fileName(), QStringLiteral("yyyy-MM-dd hh-mm-ss")).isValid());
        QStringList chats;
        // Device data sits in a subfolder named by the device id; parsing it for the chat category
        // must give exactly the one chat that plugPhone wrote.
        for (const SnapshotResult& result :
             ChatDataSnapshot::parse((folder + QLatin1Char('/') + kUdid).toStdString(), DEVDATA_CATEGORY_WHATSAPP).results)
            for (const SnapshotChat& chat : result.chats)
                chats << QString::fromStdString(chat.name);
        QCOMPARE(chats, QStringList{QStringLiteral("Anna")});

        QCOMPARE(records.count(), 1);
        // The signal carries an IBaseChunk pointer, which must be a QBackupChunk for its insert
        // time to be read.
        auto* record = dynamic_cast<QBackupChunk*>(records.at(0).at(0).value<IBaseChunk*>());
        QVERIFY(record);
        QVERIFY(record->getInsertTime() >= before && record->getInsertTime() <= after);

        // The record joins the history (which the page switcher writes to disk at once).
        std::vector<QBackupChunk*> kept;
        m_history->getFileDatas(kept);
        QCOMPARE(int(kept.size()), 1);
        // The history holds the same object the signal carried, compared by pointer.
        QCOMPARE(kept.front(), record);

        QBackupSuccessWgt* success = m_flow->successWgt();
        QVERIFY(success->isVisible());
        QVERIFY(visibleTexts(success).contains(QStringLiteral("WhatsApp Data Backup Succeed!")));
        QVERIFY(visibleTexts(success).contains(QStringLiteral("Mara's iPhone")));
        QVERIFY(success->doneButton()->isVisible());
        // Done returns the flow to state 1 right away, without any wait.
        QTest::mouseClick(success->doneButton(), Qt::LeftButton);
        QCOMPARE(m_flow->backupState(), 1);
    }

    void aLockedDeviceTakesTheBackButtonAwayUntilUnlocked()
    {
        plugPhone();
        // The simulator locks the device at the given point of the run.
        QVERIFY(devt_sim_lock_at(qPrintable(kUdid), 40));
        clickStart();
        QTKBaseButton* back = m_flow->progressWgt()->backButton();
        // Back is disabled while the device is locked and enabled again once it is unlocked; the
        // run then completes.
        WAIT_FOR(!back->isEnabled());
        QVERIFY(devt_sim_set_locked(qPrintable(kUdid), false));
        WAIT_FOR(back->isEnabled());
        waitForState(3);
    }

    // Closing the unlock prompt stops the backup: the busy dialog shows while
    // the device backup ends, then the failure page.
    void closingTheUnlockPromptStopsTheBackup()
    {
        plugPhone();
        QVERIFY(devt_sim_lock_at(qPrintable(kUdid), 40));
        clickStart();
        QWaitUnlockDlg* unlock = nullptr;
        WAIT_FOR((unlock = shown<QWaitUnlockDlg>()) != nullptr);
        QTest::mouseClick(unlock->closeButton(), Qt::LeftButton);
        // No wait: the busy dialog must already be visible when the close click returns.
        QWaitIndicatorDlg* busy = shown<QWaitIndicatorDlg>();
        QVERIFY(busy);
        QVERIFY(visibleTexts(busy).contains(QStringLiteral("Canceling, please wait...")));
        waitForState(4);
        // The busy dialog is hidden again by the time the fail page shows.
        QVERIFY(!busy->isVisible());
    }

    void theBackupPasswordDecidesTheEnd_data()
    {
        // An empty answer marks the row where the prompt is closed instead of answered; issue is
        // the fail page text expected, and it is empty when the run should succeed.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("issue");
        QTest::newRow("right") << kPassword << 3 << "";
        QTest::newRow("wrong, then right") << "Harbour-Lights-7732" << 3 << "";
        QTest::newRow("dialog closed") << "" << 4
                                       << "Please re-plug the device and try again, or give us your feedback.";
    }

    // The password typed in the prompt reaches the device backup and nothing else:
    // not the log, not the debug output, not the settings.
    void theBackupPasswordDecidesTheEnd()
    {
        QFETCH(QString, answer);
        QFETCH(int, state);
        QFETCH(QString, issue);
        plugPhone({}, kPassword);
        clickStart();
        if (answer.isEmpty()) {
            WAIT_FOR(shownPasswordDialog());
            QCheckPasswordDlg* dialog = shownPasswordDialog();
            // The password is typed before Close, so closing must throw away the typed text and
            // still reach the fail page.
            QTest::keyClicks(dialog->passwordEdit(), kPassword);
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        } else {
            answerPassword(answer);
            if (answer != kPassword) {
                // A wrong password is asked for again, the prompt saying the last one was wrong.
                WAIT_FOR(shownPasswordDialog() && shownPasswordDialog()->errorTip()->isVisible());
                answerPassword(kPassword);
            }
        }
        waitForState(state);
        if (!issue.isEmpty())
            QVERIFY(visibleTexts(m_flow->failWgt()).contains(issue));
        // A run that made no backup leaves no empty dated folder behind.
        QCOMPARE(backupFolders().size(), issue.isEmpty() ? 1 : 0);

        // saveValues writes the settings to disk, so the settings files are among the files
        // searched below.
        QTKProjectSetting::projectInstance()->getProDataConfig()->saveValues();
        const QString log = m_lab->folder() + QStringLiteral("/log/log.txt");
        // The log must exist and have content, so an empty search cannot pass by accident.
        QVERIFY(hasReadableContent(log));
        QStringList files = {log};
        // Every file directly in the app data path is searched, along with the log, captured
        // output and lab log messages; no place may hold the password.
        for (const QFileInfo& info : QDir(QTKProjectPath::getAppDataPath()).entryInfoList(QDir::Files))
            files << info.filePath();
        QCOMPARE(placesHoldingSecret(kPassword, m_output->lines(), m_lab->logMessages(), files), QStringList());
        // Non-empty output shows the capture was working while the password was searched for.
        QVERIFY(!m_output->lines().isEmpty());
    }

    void backWhileRunningAsksAndNoKeepsTheBackupGoing()
    {
        plugPhone();
        // Holding at 50 keeps the run in progress while Back is tried.
        QVERIFY(devt_sim_hold_at(qPrintable(kUdid), 50));
        clickStart();
        WAIT_FOR(m_flow->progressWgt()->progress() >= 50);
        QTKBaseButton* back = m_flow->progressWgt()->backButton();
        {
            // Scoped, so this No answerer is gone before the Yes answerer is set up; the inspector
            // records the question's text.
            QModalDialogAnswer no(QStringLiteral("No"));
            QString asked;
            no.setInspector([&asked](QWidget* box) {
                if (auto* message = qobject_cast<QTKMessageBox*>(box))
                    asked = message->getMessage();
            });
            QTest::mouseClick(back, Qt::LeftButton);
            QVERIFY2(no.answered(), qPrintable(no.failure()));
            QVERIFY2(asked.contains(QStringLiteral("The program is running. Are you sure you want to stop?")),
                     qPrintable(asked));
        }
        // After No, the run goes on, still in state 2.
        QCOMPARE(m_flow->backupState(), 2);
        QVERIFY(m_flow->isRunning());

        // Yes stops the backup; its end then leads nowhere but the start page.
        QModalDialogAnswer yes(QStringLiteral("Yes"));
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY2(yes.answered(), qPrintable(yes.failure()));
        // Yes returns to state 1 at once; the run's end arrives later as a synchronizer event,
        // found by its log line, and must not move the page.
        QCOMPARE(m_flow->backupState(), 1);
        WAIT_FOR(
            m_output->lines().contains(QStringLiteral("QBackupInitWgt::onSynchronizerEvent------------ 1")));
        QCOMPARE(m_flow->backupState(), 1);
    }

    void retryAfterAFailureBacksUpAgain()
    {
        plugPhone();
        // The simulator fails the run at the given point.
        QVERIFY(devt_sim_fail_at(qPrintable(kUdid), 30));
        clickStart();
        waitForState(4);
        QVERIFY(visibleTexts(m_flow->failWgt())
                    .contains(QStringLiteral("Please re-plug the device and try again, or give us your feedback.")));

        // The failed run left no folder behind.
        QCOMPARE(backupFolders(), QStringList());

        QTest::mouseClick(m_flow->failWgt()->retryButton(), Qt::LeftButton);
        // Retry starts a new run inside the click, so state 2 needs no wait.
        QCOMPARE(m_flow->backupState(), 2);
        waitForState(3);
        // The retry wrote one backup, where the page says it is.
        QCOMPARE(backupFolders(), QStringList{QFileInfo(m_flow->startWgt()->backupFolder()).fileName()});
        QVERIFY(QFileInfo(m_flow->startWgt()->backupFolder() + QLatin1Char('/') + kUdid).isDir());
    }

    void aBackupWithoutTheAppsDataEndsOnTheFailPage()
    {
        // The app is listed as installed but no chat is written, so the device passes the app
        // check yet holds nothing to back up.
        plugPhone({{QStringLiteral("installedApps"), QJsonArray{QStringLiteral("net.whatsapp.WhatsApp")}}}, QString(),
                  false);
        QSignalSpy records(m_flow->startWgt(), &QBackupInitWgt::emitNewBackup);
        clickStart();
        waitForState(4);
        // No record is emitted for a backup without chats.
        QCOMPARE(records.count(), 0);
        QVERIFY(visibleTexts(m_flow->failWgt()).contains(QStringLiteral("WhatsApp Data Backup Failed!")));
        // Re-plugging cannot help: the page says what was found, and the useless backup is gone.
        QVERIFY(visibleTexts(m_flow->failWgt()).contains(QStringLiteral("No WhatsApp chats were found on the device.")));
        QVERIFY(!visibleTexts(m_flow->failWgt()).contains(QStringLiteral("re-plug")));
        QCOMPARE(backupFolders(), QStringList());

        // A retry with still no chats fails the same way and again leaves no folder and no history
        // entry.
        QTest::mouseClick(m_flow->failWgt()->retryButton(), Qt::LeftButton);
        waitForState(4);
        QCOMPARE(backupFolders(), QStringList());
        std::vector<QBackupChunk*> kept;
        m_history->getFileDatas(kept);
        QVERIFY(kept.empty());
    }

    void aFullDiskEndsOnTheFailPageAndRetryWorksWithRoom_data()
    {
        QTest::addColumn<int>("systemError");
        QTest::addColumn<QString>("issue");
        // %1: the run's backup folder, whose disk filled.
        QTest::newRow("disk full") << ENOSPC << "There is not enough free space in %1. Free some space and try again.";
        // Only the ENOSPC row expects the free-space text; any other error, such as EIO here,
        // expects the generic re-plug text.
        QTest::newRow("disk broken") << EIO << "Please re-plug the device and try again, or give us your feedback.";
    }

    // The computer's disk fills up part-way: the page says so, the half backup goes and
    // nothing is recorded; once there is room, Retry makes the backup.
    void aFullDiskEndsOnTheFailPageAndRetryWorksWithRoom()
    {
        QFETCH(int, systemError);
        QFETCH(QString, issue);
        plugPhone();
        // The simulator refuses this device's disk writes with the row's errno.
        QVERIFY(devt_sim_refuse_disk_writes(qPrintable(kUdid), 3000, systemError));
        QSignalSpy records(m_flow->startWgt(), &QBackupInitWgt::emitNewBackup);
        clickStart();
        waitForState(4);
        // The run's folder path is still reported after the failure, so the message can name it
        // although the folder itself is gone.
        const QString run = m_flow->startWgt()->backupFolder();
        QCOMPARE(QFileInfo(run).path(), m_backups + QStringLiteral("/WhatsApp"));
        QVERIFY2(isBackupRunFolderName(QFileInfo(run).fileName()), qPrintable(run));
        // Only the disk-full text has a %1 placeholder; arg fills it with the run's path.
        if (systemError == ENOSPC)
            issue = issue.arg(run);
        QVERIFY(visibleTexts(m_flow->failWgt()).contains(QStringLiteral("WhatsApp Data Backup Failed!")));
        QVERIFY2(visibleTexts(m_flow->failWgt()).contains(issue), qPrintable(visibleTexts(m_flow->failWgt())));
        QCOMPARE(records.count(), 0);
        QCOMPARE(backupFolders(), QStringList());
        std::vector<QBackupChunk*> kept;
        m_history->getFileDatas(kept);
        QVERIFY(kept.empty());

        // kept was empty before, so its size after this second getFileDatas call counts the
        // history either way.
        QTest::mouseClick(m_flow->failWgt()->retryButton(), Qt::LeftButton);
        waitForState(3);
        QCOMPARE(records.count(), 1);
        QCOMPARE(backupFolders(), QStringList{QFileInfo(m_flow->startWgt()->backupFolder()).fileName()});
        m_history->getFileDatas(kept);
        QCOMPARE(int(kept.size()), 1);
    }

    void aFailedBackupLeavesNoFolderItMade_data()
    {
        QTest::addColumn<bool>("appFolderThere");
        QTest::newRow("first backup") << false;
        QTest::newRow("app folder made before") << true;
    }

    // The app's folder that the run made goes with its empty backup; one that
    // was there before stays, empty or not.
    void aFailedBackupLeavesNoFolderItMade()
    {
        QFETCH(bool, appFolderThere);
        const QString appFolder = m_backups + QStringLiteral("/WhatsApp");
        // When the row asks, the app folder is made before plugging, so the run finds it already
        // there.
        if (appFolderThere)
            QVERIFY(QDir().mkpath(appFolder));
        plugPhone();
        QVERIFY(devt_sim_refuse_disk_writes(qPrintable(kUdid), 3000, ENOSPC));
        clickStart();
        waitForState(4);
        QCOMPARE(backupFolders(), QStringList());
        // The app folder survives exactly when it existed before the run.
        QCOMPARE(QFileInfo(appFolder).isDir(), appFolderThere);
    }

    // As the window closes once the user chose Exit: the backup stops as Back's
    // Yes stops it, told as a stop; its end leads nowhere but the start page,
    // never to "Failed! Please re-plug the device", and leaves no backup behind.
    void stoppingTheFlowEndsItsBackup()
    {
        plugPhone();
        QVERIFY(devt_sim_hold_at(qPrintable(kUdid), 50));
        clickStart();
        WAIT_FOR(m_flow->progressWgt()->progress() >= 50);
        // StopOperate acts at once: right after the call the flow is not running and is on
        // BackupStart.
        m_flow->StopOperate();
        QVERIFY(!m_flow->isRunning());
        QCOMPARE(m_flow->backupState(), int(QBackupStartWgt::BackupStart));
        // The run is interrupted, so the released device does not finish it.
        QVERIFY(devt_sim_release_hold(qPrintable(kUdid)));
        WAIT_FOR(
            m_output->lines().contains(QStringLiteral("QBackupInitWgt::onSynchronizerEvent------------ 1")));
        // processEvents lets any queued page change from the end event run before the state is
        // checked again.
        QCoreApplication::processEvents();
        QCOMPARE(m_flow->backupState(), int(QBackupStartWgt::BackupStart));
        QCOMPARE(backupFolders(), QStringList());
    }

    void exitDuringTheBackupLeavesNoFolder()
    {
        plugPhone();
        QVERIFY(devt_sim_hold_at(qPrintable(kUdid), 50));
        clickStart();
        WAIT_FOR(m_flow->progressWgt()->progress() >= 50);
        // The run in progress has already made its dated folder.
        QCOMPARE(backupFolders().size(), 1);
        // Destroying the flow mid-run must remove that folder and keep no record; cleanup later
        // resets the already empty pointer.
        m_flow.reset();
        QCOMPARE(backupFolders(), QStringList());
        std::vector<QBackupChunk*> kept;
        m_history->getFileDatas(kept);
        QVERIFY(kept.empty());
    }

    void theStopQuestionGivesWayWhenTheBackupEnds_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes after the end") << "Yes";
        QTest::newRow("no after the end") << "No";
    }

    // The backup ends while the user still reads the question: the success page
    // shows, and a late answer stops nothing.
    void theStopQuestionGivesWayWhenTheBackupEnds()
    {
        QFETCH(QString, answer);
        plugPhone();
        QVERIFY(devt_sim_hold_at(qPrintable(kUdid), 50));
        clickStart();
        WAIT_FOR(m_flow->progressWgt()->progress() >= 50);
        QModalDialogAnswer late(answer);
        bool endedUnderTheQuestion = false;
        // The inspector runs while the question is open: it releases the hold and waits in the
        // nested loop until the run reaches success, so the answer comes after the end.
        late.setInspector([&](QWidget*) {
            QVERIFY(devt_sim_release_hold(qPrintable(kUdid)));
            endedUnderTheQuestion = EVENTUALLY(m_flow->backupState() == 3);
        });
        // The click returns only once the question has been answered.
        QTest::mouseClick(m_flow->progressWgt()->backButton(), Qt::LeftButton);
        QVERIFY(endedUnderTheQuestion);
        QCOMPARE(m_flow->backupState(), 3);
        QVERIFY(m_flow->successWgt()->isVisible());
        // No modal stays open, and the finished backup and its record are kept whatever the late
        // answer was.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(backupFolders().size(), 1);
        std::vector<QBackupChunk*> kept;
        m_history->getFileDatas(kept);
        QCOMPARE(int(kept.size()), 1);
    }

    void aRunThatEndedLockedLeavesBackEnabledForTheNext()
    {
        plugPhone();
        QVERIFY(devt_sim_lock_at(qPrintable(kUdid), 40));
        clickStart();
        QWaitUnlockDlg* unlock = nullptr;
        WAIT_FOR((unlock = shown<QWaitUnlockDlg>()) != nullptr);
        QTKBaseButton* back = m_flow->progressWgt()->backButton();
        // Back is disabled while the unlock prompt shows.
        QVERIFY(!back->isEnabled());
        QTest::mouseClick(unlock->closeButton(), Qt::LeftButton);
        waitForState(4);

        // The device is unlocked and held at 30 for the next run, so Back can be checked while
        // that run is going on.
        QVERIFY(devt_sim_set_locked(qPrintable(kUdid), false));
        QVERIFY(devt_sim_hold_at(qPrintable(kUdid), 30));
        QTest::mouseClick(m_flow->failWgt()->retryButton(), Qt::LeftButton);
        QCOMPARE(m_flow->backupState(), 2);
        WAIT_FOR(m_flow->progressWgt()->progress() >= 30);
        // Back is enabled in the new run, so the disable from the locked run did not carry over
        // past its failure.
        QVERIFY(back->isEnabled());
        QVERIFY(devt_sim_release_hold(qPrintable(kUdid)));
        waitForState(3);
    }

    void aFailedDeviceCheckStartsNoBackup_data()
    {
        // prompt is the kind of prompt expected, "trust" or "unlock", or empty when none should
        // show; message is the expected message box text, or empty when none should show.
        QTest::addColumn<QJsonObject>("facts");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("message");
        QTest::newRow("not activated")
            << QJsonObject{{"activated", false}} << QString()
            << "This feature is only available for activated devices. Please activate your device first.";
        QTest::newRow("not trusted, prompt closed") << QJsonObject{{"trusted", false}} << "trust" << QString();
        QTest::newRow("locked, prompt closed") << QJsonObject{{"locked", true}} << "unlock" << QString();
        // The expected text includes the device's "name(model)" inside link markup.
        QTest::newRow("app not installed")
            << QJsonObject{{"installedApps", QJsonArray{QStringLiteral("jp.naver.line")}}} << QString()
            << "WhatsApp is not detected on your <a style='color: #2782e1;'>Mara's iPhone(iPhone 13)</a>. Please install it first.";
    }

    // Each check the start button runs keeps the backup from starting when the device fails it.
    void aFailedDeviceCheckStartsNoBackup()
    {
        QFETCH(QJsonObject, facts);
        QFETCH(QString, prompt);
        QFETCH(QString, message);
        // Only the app-not-installed row sets installedApps, and for it no chat is written.
        plugPhone(facts, QString(), facts.contains(QStringLiteral("installedApps")) ? false : true);
        // Every prompt is closed as soon as it shows, as a user closing it would do, and its kind
        // is recorded.
        PromptWatcher watcher([](QDialog* shownPrompt, const QString&) { shownPrompt->close(); });
        QModalDialogAnswer answer(QStringLiteral("btnOk"), QString(), message.isEmpty() ? 300 : 5000);
        QString shownMessage;
        // Rich message boxes are read from their label and plain ones from getMessage; the rich
        // type is tried first.
        answer.setInspector([&](QWidget* box) {
            if (auto* rich = qobject_cast<QTextMessageBox*>(box))
                shownMessage = rich->messageLabel()->text();
            else if (auto* plain = qobject_cast<QTKMessageBox*>(box))
                shownMessage = plain->getMessage();
        });
        // The checks run inside the click, their prompts and messages in nested loops.
        clickStart();

        // Exactly the expected prompt was seen and nothing started: state 1, not running, no
        // folder.
        QCOMPARE(watcher.seen(), prompt.isEmpty() ? QStringList() : QStringList{prompt});
        QCOMPARE(shownMessage, message);
        QCOMPARE(m_flow->backupState(), 1);
        QVERIFY(!m_flow->isRunning());
        QCOMPARE(backupFolders(), QStringList());
    }

    // Unplugged while its backup runs: the real page stops, says so once and starts nothing else.
    void unpluggedWhileRunningStopsAndTellsOnce()
    {
        plugPhone();
        QVERIFY(devt_sim_hold_at(qPrintable(kUdid), 50));
        clickStart();
        WAIT_FOR(m_flow->progressWgt()->progress() >= 50);

        // The answerer exists before the unplug, so the disconnect message is caught and its text
        // recorded.
        QModalDialogAnswer answer(QStringLiteral("btnOk"));
        QString shownMessage;
        answer.setInspector([&](QWidget* box) {
            if (auto* rich = qobject_cast<QTextMessageBox*>(box))
                shownMessage = rich->messageLabel()->text();
        });
        QVERIFY(devt_sim_unplug(qPrintable(kUdid)));
        WAIT_FOR(answer.answered());
        QCOMPARE(shownMessage, QStringLiteral("The device <a style='color: #2782e1;'>Mara's iPhone(iPhone 13)</a> is disconnected. "
                                              "Please connect and try again."));
        // Not stopped by the user: the run ends on the fail page, with no backup left
        // (one told as the user's stop ends elsewhere, and fails here at once).
        WAIT_FOR(m_flow->backupState() != QBackupStartWgt::BackupProgress);
        // Waiting for any state other than progress, then requiring BackupFail, catches a run that
        // ends somewhere else.
        QCOMPARE(m_flow->backupState(), int(QBackupStartWgt::BackupFail));
        QVERIFY(!m_flow->isRunning());
        QCOMPARE(backupFolders(), QStringList());
        // Told once: no second message follows.
        QModalDialogAnswer none(QStringLiteral("btnOk"), QString(), 500);
        EventWait::letStraysShow(600);
        QVERIFY(!none.answered());
    }
};

// QTEST_MAIN builds the application and runs every private slot; the moc include supplies the
// Q_OBJECT code for this class defined in the .cpp file.
QTEST_MAIN(TestBackupFlow)
#include "tst_backupflow.moc"
