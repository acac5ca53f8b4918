/*
 * Drives the device-to-device transfer flow (QTransferStartWgt with its start, progress, success
 * and fail pages) over two simulated devices from StartPageLab, steered through the devt_sim_*
 * hooks. init builds a fresh backup folder, two devices with the chat app installed and different
 * chat stores, and a shown flow attached to the app choice. cleanup detaches and destroys the flow
 * before the lab. Each test picks the sides and presses Transfer, answers modal dialogs through a
 * QModalDialogAnswer created before the action that opens them, and polls transferState. It then
 * compares what the pages show with the files left on the destination and in the backup folder.
 * The hold, fail, lock, password and disk-refusal hooks put a pause or a fault at a chosen
 * progress point of the backup or restore step.
 */
#include "BackupDamage.h"
#include "BackupFolderFixture.h"
#include "CancelWaitWatch.h"
#include "EventWait.h"
#include "PageTexts.h"
#include "QAppDamageText.h"
#include "QAppNaming.h"
#include "QBackupSynchronizerObject.h"
#include "QCheckPasswordDlg.h"
#include "QDeviceConnectView.h"
#include "QFunctionVBarWgt.h"
#include "QIDeviceTypeParser.h"
#include "QIconLabel.h"
#include "QTKProjectPath.h"
#include "QTestInterfaceLanguage.h"
#include "QEngineDefine.h"
#include "QModalDialogAnswer.h"
#include "QPasswordEdit.h"
#include "QProgressStateWgt.h"
#include "QProjectSetting.h"
#include "QShowComboBox.h"
#include "QTKMessageBox.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTKProjectSetting.h"
#include "QTextMessageBox.h"
#include "QTransferFailWgt.h"
#include "QTransferInitWgt.h"
#include "QTransferProgressWgt.h"
#include "QTransferStartWgt.h"
#include "QTransferSuccessWgt.h"
#include "ShowWatcher.h"
#include "SmallDisk.h"
#include "TemporaryFolderAt.h"
#include "QTwoDeviceWgt.h"
#include "LabChats.h"
#include "StartPageLab.h"
#include "ravel_device_sim.h"

#include <QDialog>
#include <cerrno>
#include <QDirIterator>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace {

// Device ids of the two lab devices. init adds the source first and the target second, and every
// devt_sim_* call, idOf lookup and domainFolder path names a device by one of them.
const char* const kSource = "SOURCE-0000000000000001";
const char* const kTarget = "TARGET-0000000000000002";
// Folder under each lab device folder that holds the chat store. domainFolder joins it to the
// device folder, and most checks compare the files beneath it.
const char* const kDomain = "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";
// A real chat database: the restore step opens it before it writes anything.
const QByteArray kSourceChats = BackupFolderFixture::newChatStore({QStringLiteral("Ines Varga")});
// Plain bytes, not a database. A test that finds exactly these bytes in the destination's store
// afterwards shows that the restore wrote nothing there.
const QByteArray kTargetChats = "the chats the destination had before";

// Every file of a folder, by its path inside it.
QMap<QString, QByteArray> filesOf(const QString& folder)
{
    // Keyed by the path relative to folder, so two device folders with the same layout compare
    // equal under QCOMPARE. A file that cannot be opened is left out instead of failing the test.
    QMap<QString, QByteArray> files;
    // Hidden makes dot-files count, and Subdirectories walks the whole tree, so a stray file
    // anywhere below the folder changes the result.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    // A folder that does not exist gives an empty map.
    return files;
}

// Progress-page titles for the two steps. markersFollowThePercentage expects the first below 50%
// and the second from exactly 50% on.
const QString kBackingUp = QStringLiteral("Backing up data in the source device...");
const QString kRestoring = QStringLiteral("Restoring data to the destination device...");

// Whether a label of the page shows the text.
bool showsText(QWidget* page, const QString& text)
{
    // isVisibleTo(page) judges each label against the page itself, so the check also works on a
    // page that is not on screen at the moment. A match needs the exact whole text.
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->isVisibleTo(page) && label->text() == text)
            return true;
    }
    return false;
}

// Takes the first argument of each recorded emission as a float, in emission order. An empty spy
// gives an empty list, so callers test isEmpty before taking last().
QList<float> valuesOf(const QSignalSpy& spy)
{
    QList<float> values;
    for (const QList<QVariant>& args : spy)
        values.append(args.at(0).toFloat());
    return values;
}

} // namespace

// Every test gets a new backup folder, lab and flow from init. The private members below are that
// per-test state, apart from the settings object shared by the whole run.
class tst_TransferFlow : public QObject
{
    Q_OBJECT

public:
    // Before the application starts a thread: the mount namespace is the process's own.
    static void initMain() { SmallDisk::mount(); }

private slots:
    // Runs once before all tests. init and cleanup run around every test and around every row of a
    // data-driven test.
    void initTestCase();
    void init();
    void cleanup();

    void transferEndToEnd();
    void enteringTheCurrentStateChangesNothing();
    void germanMovesTheProgressTitleUpAndRebuildsThePasswordText();
    // Each *_data slot adds rows that QtTest feeds, one run per row, to the slot with the same
    // name minus the suffix.
    void markersFollowThePercentage_data();
    void markersFollowThePercentage();
    void progressTitleNamesTheStepUnderWay();
    void comboRules();
    void comboCaptionsFollowTheLanguage_data();
    void comboCaptionsFollowTheLanguage();
    void oneDeviceIsNotEnough();
    void encryptedSourceAsksForItsPassword();
    void wrongBackupPasswordIsAskedForAgain();
    void wrongBackupPasswordsEndOnTheFailPage();
    void destinationUnpluggedBetweenTheSteps();
    void sourceUnpluggedDuringTheBackupStep();
    void aFailedDeviceCheckStartsNoTransfer_data();
    void aFailedDeviceCheckStartsNoTransfer();
    void stopDuringTheRestoreStep_data();
    void stopDuringTheRestoreStep();
    void findMyLeftOnReturnsToTheStart();
    void injectedFailureLeavesTheDestinationAsItWas_data();
    void injectedFailureLeavesTheDestinationAsItWas();
    void aFullDiskDuringTheBackupStepSaysSo();
    void aFullTemporaryFolderDuringTheRestoreStepSaysSo();
    void backWhileRunningAsksAndNoKeepsTheWork();
    void refusedRetryCheckReturnsToTheStart();
    void unsuccessfulRunKeepsNoCopyOfTheChats_data();
    void unsuccessfulRunKeepsNoCopyOfTheChats();
    void aDamagedBackupNeverReachesTheDestination_data();
    void aDamagedBackupNeverReachesTheDestination();
    void chatDataThatDoesNotReadWholeNeverReachesTheDestination_data();
    void chatDataThatDoesNotReadWholeNeverReachesTheDestination();

private:
    // For example "<lab device folder of SOURCE-…>/AppDomainGroup-group…shared". Tests write and
    // compare the chat store under this path.
    QString domainFolder(const char* udid) const
    {
        return m_lab->lab().deviceFolder(QLatin1String(udid)) + QLatin1Char('/') + QLatin1String(kDomain);
    }
    void writeChats(const char* udid, const QByteArray& chats)
    {
        // mkpath first because a fresh lab device has no app folder yet. WriteOnly truncates, so
        // chats replaces any earlier store completely.
        QDir().mkpath(domainFolder(udid));
        QFile store(domainFolder(udid) + QStringLiteral("/ChatStorage.sqlite"));
        // Fails the current test if the file cannot be opened or fewer bytes than chats.size()
        // were written.
        QVERIFY(store.open(QIODevice::WriteOnly) && store.write(chats) == chats.size());
    }
    // Closes the flow as the window does, its pages no longer told of the app.
    void closeFlow();
    // Puts the source on the left and the destination on the right, as a user would.
    void chooseSides();
    // Presses Transfer and confirms the overwrite, so that the backup starts.
    void startTransfer();
    // The dated folders of the runs so far that hold nothing.
    QStringList emptyRunFolders() const
    {
        // Lists the direct subfolders of the app's backup folder that hold no entries, hidden ones
        // included. If the app folder is missing, the list is empty.
        QStringList empty;
        const QDir app(m_backups->filePath(QStringLiteral("WhatsApp")));
        for (const QString& run : app.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QDir(app.filePath(run)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                empty << run;
        }
        return empty;
    }
    // Everything the runs so far left in the app's backup folder, hidden entries too.
    QStringList runFolders() const
    {
        // System adds sockets, FIFOs and similar entries to the listing. A missing app folder
        // gives an empty list, which is what tests expect after a run that did not succeed.
        return QDir(m_backups->filePath(QStringLiteral("WhatsApp")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The password dialog, once it shows, gets text typed; saysWrong learns whether it said the last one was wrong.
    static void typePassword(QModalDialogAnswer& answer, const QString& text, bool* saysWrong = nullptr)
    {
        // The inspector runs when the matching dialog appears. It reads the error tip before
        // typing, so it sees the state the dialog was opened with, meaning whether the previous
        // attempt was rejected. The static_cast depends on the answer having been built for the
        // password dialog class.
        answer.setInspector([text, saysWrong](QWidget* dialog) {
            auto* password = static_cast<QCheckPasswordDlg*>(dialog);
            if (saysWrong)
                *saysWrong = password->errorTip()->isVisible();
            QTest::keyClicks(password->passwordEdit(), text);
        });
    }

    // EVENTUALLY polls the condition until it holds or times out, and gives false on timeout so
    // the caller's QVERIFY fails.
    bool reachState(int state)
    {
        return EVENTUALLY(m_flow->transferState() == state);
    }

    // Has the flow and each of its pages attached in init. closeFlow detaches them all before the
    // flow is destroyed.
    AppChoice m_app;
    QProjectSetting* m_setting = nullptr;  // owned by the settings holder
    QScopedPointer<QTemporaryDir> m_backups;  // each test's own, so runs of one second never share a folder
    // Owns the simulated devices and the device listener the flow is given. It is reset only after
    // closeFlow, so the listener outlives the flow.
    QScopedPointer<StartPageLab> m_lab;
    QScopedPointer<QTransferStartWgt> m_flow;
    // Not owned: the flow's start page. It is invalid once closeFlow resets m_flow and is fetched
    // again in init.
    QTransferInitWgt* m_start = nullptr;
};

// One-time setup shared by every test. The project settings object created here is later
// re-pointed at each test's backup folder.
void tst_TransferFlow::initTestCase()
{
    QTKFontSubstitution::install();
    // Loads the device-type table from the resources before any flow is built, so every test's
    // flow finds it already parsed.
    QIDeviceTypeParser::iDeviceTypeParser()->parserFile(
        QTKProjectPath::getResourcePath(QStringLiteral("/devicetypes.xml")));
    m_setting = new QProjectSetting;
    QTKProjectSetting::projectInstance()->setProDataConfig(m_setting);
}

// Builds the per-test fixtures in order: backup folder, settings path, lab devices with their chat
// stores, then the flow that reads them.
void tst_TransferFlow::init()
{
    m_backups.reset(new QTemporaryDir);
    // Every run folder a transfer creates lands under this test's temporary folder. runFolders and
    // emptyRunFolders look only there.
    m_setting->m_backupOutPath = m_backups->path();
    m_lab.reset(new StartPageLab);
    // Both devices list the chat app as installed. The "app" rows of
    // aFailedDeviceCheckStartsNoTransfer replace this list with another app's id.
    const QJsonObject withWhatsApp{{"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}};
    QJsonObject source = withWhatsApp;
    source.insert("name", "Ines's iPhone");
    QJsonObject target = withWhatsApp;
    target.insert("name", "Tomas's iPhone");
    // addIPhone reports failure through its return value, so a device that could not be added
    // stops the test here.
    QVERIFY(m_lab->addIPhone(kSource, source));
    QVERIFY(m_lab->addIPhone(kTarget, target));
    writeChats(kSource, kSourceChats);
    writeChats(kTarget, kTargetChats);

    m_flow.reset(new QTransferStartWgt);
    m_start = m_flow->startPage();
    m_app.attach(m_flow.data());
    QList<QBaseOperateWgt*> pages;
    // Every operate page is attached as well as the flow, so app-type and language changes reach
    // each page. closeFlow walks the same list to detach.
    m_flow->getOperateList(pages);
    for (QBaseOperateWgt* page : pages)
        m_app.attach(page);
    // Set after all attachments so every page gets the app type.
    m_app.setAppType(Wat_Ui::WhatsApp);
    m_flow->resize(1000, 640);
    // The listener already knows both devices. chooseSides depends on that when it expects two
    // entries in the source combo.
    m_flow->setDeviectListener(&m_lab->listener());
    m_flow->show();
    // Waits until the window is exposed, so later clicks and isVisible checks act on a mapped
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(m_flow.data()));
}

void tst_TransferFlow::cleanup()
{
    // Flow first, lab second: the flow holds a pointer to the lab's listener.
    closeFlow();
    m_lab.reset();
}

void tst_TransferFlow::closeFlow()
{
    // Returns at once once the flow is gone. unsuccessfulRunKeepsNoCopyOfTheChats closes the flow
    // mid-test, and cleanup then calls this again.
    if (!m_flow)
        return;
    // The app choice must not tell pages that are gone.
    QList<QBaseOperateWgt*> pages;
    // The page list has to be read from the flow before the reset destroys it.
    m_flow->getOperateList(pages);
    for (QBaseOperateWgt* page : pages)
        m_app.detach(page);
    m_app.detach(m_flow.data());
    m_flow.reset();
}

void tst_TransferFlow::chooseSides()
{
    // Precondition: both devices are listed. After the check below, the source is on the left and
    // the target on the right.
    QCOMPARE(m_start->sourceCombo()->count(), 2);
    // One swap click exchanges both sides, so it is needed only when the left side does not
    // already hold the source.
    if (m_start->chosenSource() != m_lab->idOf(kSource))
        QTest::mouseClick(m_start->devicePair()->swapButton(), Qt::LeftButton);
    QCOMPARE(m_start->chosenSource(), m_lab->idOf(kSource));
    QCOMPARE(m_start->chosenTarget(), m_lab->idOf(kTarget));
}

void tst_TransferFlow::startTransfer()
{
    chooseSides();
    // Created before the click because the overwrite confirmation is modal and opens inside
    // mouseClick. The answer presses its "Continue" button.
    QModalDialogAnswer overwrite(QStringLiteral("Continue"));
    QTest::mouseClick(m_start->startButton(), Qt::LeftButton);
    QVERIFY2(overwrite.answered(), qPrintable(overwrite.failure()));
    // When the click returns, the flow has already moved to the progress state, while the backup
    // keeps running asynchronously.
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferProgress));
}

void tst_TransferFlow::transferEndToEnd()
{
    // Records every percentage the start page reports across both steps, so the sequence can be
    // checked after success.
    QSignalSpy progress(m_start, &QBaseStartWgt::emitProgressChange);
    QSignalSpy backupLeft(m_start, &QTransferInitWgt::emitNewBackupFolder);
    startTransfer();
    QVERIFY(m_flow->progressPage()->isVisible());
    // The side bar stays hidden while a transfer runs.
    QVERIFY(m_flow->getVBarWgt()->isHidden());

    // Between the steps the page shows the backup done and the restore waiting.
    bool halfwayShown = false;
    // The "Logged In" prompt appears between the steps. Its inspector takes the progress page's
    // state at that moment, which can only be observed while the prompt is open.
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
    loggedIn.setInspector([&](QWidget*) {
        QTransferProgressWgt* page = m_flow->progressPage();
        halfwayShown = page->progress() == 50.0f
                       && page->backupMarker()->proState() == QProgressStateWgt::ProFinished
                       && page->restoreMarker()->proState() == QProgressStateWgt::ProWaiting;
    });
    QVERIFY(reachState(QTransferStartWgt::TransferSuccess));
    QVERIFY2(loggedIn.answered(), qPrintable(loggedIn.failure()));
    QVERIFY(halfwayShown);

    // Worked example: the values 1, 20, 50, 70, 100 give restoreStart = 2. Entries 0 and 1 are at
    // most 50, the rest at least 50, and each one is no lower than the one before.
    const QList<float> values = valuesOf(progress);
    QVERIFY(!values.isEmpty());
    QCOMPARE(values.last(), 100.0f);
    const int restoreStart = values.indexOf(50.0f);
    // Above zero means at least one backup percentage was reported before the first exact 50.
    QVERIFY(restoreStart > 0);
    for (int i = 0; i < values.size(); ++i) {
        QVERIFY2(i < restoreStart ? values[i] <= 50.0f : values[i] >= 50.0f, qPrintable(QString::number(values[i])));
        QVERIFY(i == 0 || values[i] >= values[i - 1]);
    }

    bool namesBoth = false;
    for (QLabel* label : m_flow->successPage()->findChildren<QLabel*>()) {
        // One label has to name both devices and start with the success sentence. Two labels that
        // each hold part of it do not count.
        namesBoth = namesBoth
                    || (label->text().contains(QStringLiteral("Ines's iPhone(iPhone 13)"))
                        && label->text().contains(QStringLiteral("Tomas's iPhone(iPhone 13)"))
                        && label->text().startsWith(QStringLiteral("WhatsApp data has been successfully transferred")));
    }
    QVERIFY(namesBoth);

    // The backup went to "<backup path>/WhatsApp/<time>/<source UDID>".
    const QString folder = m_start->backupFolder();
    QVERIFY2(folder.startsWith(m_backups->path() + QStringLiteral("/WhatsApp/")), qPrintable(folder));
    QVERIFY(folder.endsWith(QLatin1Char('/') + QLatin1String(kSource)));
    QVERIFY(QFileInfo(folder).isDir());
    // The backup that stays is handed on once, to be listed.
    QCOMPARE(backupLeft.count(), 1);
    QCOMPARE(backupLeft.first().first().toString(), folder);
    // The destination's app folder now matches the source's byte for byte, and the source keeps
    // its own chat store.
    QCOMPARE(filesOf(domainFolder(kTarget)), filesOf(domainFolder(kSource)));
    QCOMPARE(filesOf(domainFolder(kSource)).value(QStringLiteral("ChatStorage.sqlite")), kSourceChats);

    // "Done" returns to the start page.
    bool done = false;
    // Clicks every visible "Done" button. done only records that at least one was found.
    for (QTKBaseButton* button : m_flow->successPage()->findChildren<QTKBaseButton*>()) {
        if (button->isVisible() && button->text() == QStringLiteral("Done")) {
            QTest::mouseClick(button, Qt::LeftButton);
            done = true;
        }
    }
    QVERIFY(done);
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferStart));
}

void tst_TransferFlow::enteringTheCurrentStateChangesNothing()
{
    // Back on the start page with nothing running asks nothing and stays.
    m_flow->onBtnBack();
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferStart));

    // Entering the progress state while already in it must keep the page as it is. The 30% set
    // between the two calls survives the second one.
    m_flow->showTransferSate(QTransferStartWgt::TransferProgress);
    m_flow->progressPage()->setProgress(30.0f);
    m_flow->progressPage()->setShowDeviceName(QStringLiteral("A"), QStringLiteral("B"));
    m_flow->showTransferSate(QTransferStartWgt::TransferProgress);
    QCOMPARE(m_flow->progressPage()->progress(), 30.0f);
    QVERIFY(m_flow->progressPage()->isVisible());
    QVERIFY(m_flow->startPage()->isHidden());
}

void tst_TransferFlow::germanMovesTheProgressTitleUpAndRebuildsThePasswordText()
{
    QTransferProgressWgt* page = m_flow->progressPage();
    // Baseline title gap in English. German lifts the title by 20 pixels, and Chinese goes back to
    // the English gap, so only German shifts it.
    const int englishGap = page->getMainTitleTopGap();
    QTestInterfaceLanguage language;
    QVERIFY(language.isLoaded());
    language.use(TK_PRO::LANG_GERMAN);
    m_flow->retranslateUi();
    QCOMPARE(page->getMainTitleTopGap(), englishGap - 20);
    language.use(TK_PRO::LANG_CHINESE);
    m_flow->retranslateUi();
    QCOMPARE(page->getMainTitleTopGap(), englishGap);

    // A failed password: the fail page's red text follows the language.
    language.use(TK_PRO::LANG_GERMAN);
    // Marks the password failure the way the engine would. showTransferFail then shows the fail
    // page, and retranslateUi has to rebuild its red text in German inside the same anchor markup.
    m_start->onSynchronizerEvent(TK_ENGINE::BackupWrongPassword);
    m_flow->showTransferFail();
    m_flow->retranslateUi();
    const QString german = language.translated(
        QStringLiteral("The backup password is incorrect. Please check and try again."), TK_PRO::LANG_GERMAN);
    bool shown = false;
    for (QLabel* label : m_flow->failPage()->findChildren<QLabel*>())
        shown = shown || label->text() == QStringLiteral("<a style='color: #ff0000;'> %1</a>").arg(german);
    QVERIFY(shown);
    // Goes back to English, so the other tests find English texts.
    language.use(TK_PRO::LANG_ENGLISH);
    m_flow->retranslateUi();
}

void tst_TransferFlow::markersFollowThePercentage_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<int>("backup");
    QTest::addColumn<int>("restore");
    QTest::addColumn<QString>("title");
    const int waiting = QProgressStateWgt::ProWaiting;
    const int running = QProgressStateWgt::ProRunning;
    const int finished = QProgressStateWgt::ProFinished;
    // Worked rows: −3 and 0 both show "1%", and 49.99 shows "49%", so the figure is cut down to a
    // whole number rather than rounded. At exactly 50 the backup is finished but the restore still
    // waits; at 50.01 it runs.
    QTest::newRow("below zero") << -3.0f << "1%" << running << waiting << kBackingUp;
    QTest::newRow("zero") << 0.0f << "1%" << running << waiting << kBackingUp;
    QTest::newRow("backup running") << 30.0f << "30%" << running << waiting << kBackingUp;
    QTest::newRow("49.99") << 49.99f << "49%" << running << waiting << kBackingUp;
    QTest::newRow("exactly 50") << 50.0f << "50%" << finished << waiting << kRestoring;
    QTest::newRow("50.01") << 50.01f << "50%" << finished << running << kRestoring;
    QTest::newRow("restore running") << 69.0f << "69%" << finished << running << kRestoring;
    QTest::newRow("100") << 100.0f << "100%" << finished << finished << kRestoring;
}

void tst_TransferFlow::markersFollowThePercentage()
{
    QFETCH(float, value);
    QFETCH(QString, percent);
    QFETCH(int, backup);
    QFETCH(int, restore);
    QFETCH(QString, title);
    QTransferProgressWgt* page = m_flow->progressPage();
    // Starting from 70% and then resetView means each row begins from a page that went past
    // halfway and was reset. The two checks below show that reset returns the backup marker to
    // waiting and the title to the backup step.
    page->setProgress(70.0f);
    page->resetView();
    QCOMPARE(page->backupMarker()->proState(), QProgressStateWgt::ProWaiting);
    QVERIFY(showsText(page, kBackingUp));
    page->setProgress(value);
    QCOMPARE(int(page->backupMarker()->proState()), backup);
    QCOMPARE(int(page->restoreMarker()->proState()), restore);
    QVERIFY(showsText(page, percent));
    QVERIFY(showsText(page, title));
    // A language change keeps the step's title.
    QTestInterfaceLanguage language;
    QVERIFY(language.isLoaded());
    language.use(TK_PRO::LANG_GERMAN);
    m_flow->retranslateUi();
    QVERIFY(showsText(page, language.translated(title, TK_PRO::LANG_GERMAN)));
    language.use(TK_PRO::LANG_ENGLISH);
    m_flow->retranslateUi();
}

// Over the engine and the two lab iPhones, each step held halfway: the title names the step under way.
void tst_TransferFlow::progressTitleNamesTheStepUnderWay()
{
    // Both devices hold at 50, so each step stops halfway until its hold is released, which gives
    // a stable moment to read the title.
    QVERIFY(devt_sim_hold_at(kSource, 50));
    QVERIFY(devt_sim_hold_at(kTarget, 50));
    QSignalSpy progress(m_start, &QBaseStartWgt::emitProgressChange);
    QTransferProgressWgt* page = m_flow->progressPage();
    startTransfer();
    // The check above 1.0 waits for a percentage beyond the starting one, so the backup is
    // actually under way.
    WAIT_FOR(page->backupMarker()->proState() == QProgressStateWgt::ProRunning
             && valuesOf(progress).last() > 1.0f);
    QVERIFY(showsText(page, kBackingUp));

    bool restoringAsked = false;
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
    // Runs when the prompt between the steps opens: the backup marker has to be finished, and the
    // restore title has to have replaced the backup one.
    loggedIn.setInspector([&](QWidget*) {
        restoringAsked = page->backupMarker()->proState() == QProgressStateWgt::ProFinished && showsText(page, kRestoring)
                         && !showsText(page, kBackingUp);
    });
    // Releasing the source lets the backup finish, after which the prompt opens. The restore then
    // runs until it meets the target's hold.
    QVERIFY(devt_sim_release_hold(kSource));
    WAIT_FOR(page->restoreMarker()->proState() == QProgressStateWgt::ProRunning);
    QVERIFY2(loggedIn.answered(), qPrintable(loggedIn.failure()));
    QVERIFY(restoringAsked);
    // With the target still held, the last reported percentage is already past 50.
    QVERIFY2(valuesOf(progress).last() > 50.0f, qPrintable(QString::number(valuesOf(progress).last())));
    QVERIFY(showsText(page, kRestoring));
    QVERIFY(!showsText(page, kBackingUp));
    QVERIFY(devt_sim_release_hold(kTarget));
    QVERIFY(reachState(QTransferStartWgt::TransferSuccess));
}

void tst_TransferFlow::comboCaptionsFollowTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    // Latin-script captions end in a space before the device text.
    QTest::newRow("English") << int(TK_PRO::LANG_ENGLISH) << "Source: " << "Destination: ";
    QTest::newRow("German") << int(TK_PRO::LANG_GERMAN) << "Quelle: " << "Ziel: ";
    // The full-width colon brings its own room.
    QTest::newRow("Japanese") << int(TK_PRO::LANG_JAPANESE) << "転送元：" << "転送先：";
    QTest::newRow("Chinese") << int(TK_PRO::LANG_CHINESE) << "源设备：" << "目标设备：";
}

void tst_TransferFlow::comboCaptionsFollowTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QTestInterfaceLanguage interfaceLanguage;
    QVERIFY(interfaceLanguage.isLoaded());
    interfaceLanguage.use(TK_PRO::LanguageType(language));
    m_flow->retranslateUi();
    chooseSides();
    QShowComboBox* combos[] = {m_start->sourceCombo(), m_start->targetCombo()};
    const QString captions[] = {source, destination};
    for (int i = 0; i < 2; ++i) {
        // The combo draws caption plus current item, for example "Source: " followed by the
        // source's entry.
        QCOMPARE(combos[i]->drawText(), captions[i] + combos[i]->currentText());
        // However narrow the box and its list, their tool tips read the whole text.
        QCOMPARE(combos[i]->toolTip(), combos[i]->drawText());
        // Every list row carries its own text as a tool tip.
        for (int row = 0; row < combos[i]->count(); ++row)
            QCOMPARE(combos[i]->itemData(row, Qt::ToolTipRole).toString(), combos[i]->itemText(row));
    }
}

void tst_TransferFlow::comboRules()
{
    QShowComboBox* source = m_start->sourceCombo();
    QShowComboBox* target = m_start->targetCombo();
    // Two devices: the first listed is the source, the second the destination.
    QCOMPARE(source->currentIndex(), 0);
    QCOMPARE(target->currentIndex(), 1);
    QVERIFY(source->drawText().startsWith(QStringLiteral("Source: ")));
    QVERIFY(target->drawText().startsWith(QStringLiteral("Destination: ")));
    const QString first = m_start->chosenSource();
    const QString second = m_start->chosenTarget();

    // Choosing the source in the destination combo makes the sides trade places.
    target->setCurrentIndex(0);
    emit target->activated(0);
    QCOMPARE(m_start->chosenSource(), second);
    QCOMPARE(m_start->chosenTarget(), first);
    QCOMPARE(source->currentIndex(), 1);

    // Swapping back brings the first arrangement again, and both device views still show a
    // connected device.
    QTest::mouseClick(m_start->devicePair()->swapButton(), Qt::LeftButton);
    QCOMPARE(m_start->chosenSource(), first);
    QCOMPARE(m_start->chosenTarget(), second);
    QVERIFY(m_start->devicePair()->swapButton()->isEnabled());
    QVERIFY(m_start->devicePair()->sourceView()->isShowingConnected());
    QVERIFY(m_start->devicePair()->targetView()->isShowingConnected());

    // Swap is enabled only while a side is chosen.
    QVERIFY(m_lab->unplug(kSource));
    QVERIFY(m_lab->unplug(kTarget));
    WAIT_FOR_COMPARE(source->count(), 0);
    QVERIFY(!m_start->devicePair()->swapButton()->isEnabled());
    QVERIFY(!m_start->devicePair()->sourceView()->isShowingConnected());
}

void tst_TransferFlow::oneDeviceIsNotEnough()
{
    QVERIFY(m_lab->unplug(kTarget));
    // Only the source is left. It stays on the left, and the right side has no choice (index −1).
    WAIT_FOR_COMPARE(m_start->sourceCombo()->count(), 1);
    QCOMPARE(m_start->sourceCombo()->currentIndex(), 0);
    QCOMPARE(m_start->targetCombo()->currentIndex(), -1);
    QVERIFY(m_start->devicePair()->sourceView()->isShowingConnected());
    QVERIFY(!m_start->devicePair()->targetView()->isShowingConnected());

    // With one device, choosing it on the other side empties the first side.
    m_start->targetCombo()->setCurrentIndex(0);
    emit m_start->targetCombo()->activated(0);
    QCOMPARE(m_start->sourceCombo()->currentIndex(), -1);
    QVERIFY(m_start->chosenSource().isEmpty());
    QCOMPARE(m_start->chosenTarget(), m_lab->idOf(kSource));

    QString shown;
    QModalDialogAnswer answer(QStringLiteral("btnOk"));
    // Reads the text of the message box that opens inside the Start click, then answers it with
    // "btnOk".
    answer.setInspector([&](QWidget* dialog) { shown = qobject_cast<QTextMessageBox*>(dialog)->messageLabel()->text(); });
    QTest::mouseClick(m_start->startButton(), Qt::LeftButton);
    QVERIFY2(answer.answered(), qPrintable(answer.failure()));
    QCOMPARE(shown, QStringLiteral("Please connect two devices at least."));
    // A refused Start leaves the flow on the start page.
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferStart));
}

// The demo's road: the encrypted iPhone asks for its backup password, then the chats arrive.
void tst_TransferFlow::encryptedSourceAsksForItsPassword()
{
    // The source's backup now needs a password. The dialog answer exists before Start because the
    // password is asked for during the backup step.
    QVERIFY(devt_sim_set_backup_password(kSource, "demo1234"));
    QModalDialogAnswer password(QStringLiteral("OK"), QStringLiteral("QCheckPasswordDlg"));
    password.setInspector([](QWidget* dialog) {
        QTest::keyClicks(static_cast<QCheckPasswordDlg*>(dialog)->passwordEdit(), QStringLiteral("demo1234"));
    });
    startTransfer();
    // Created after startTransfer returns, which is early enough because the backup runs on after
    // the click.
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QStringLiteral("QNoteMessageBox"));
    QVERIFY(reachState(QTransferStartWgt::TransferSuccess));
    QVERIFY2(password.answered(), qPrintable(password.failure()));
    QVERIFY2(loggedIn.answered(), qPrintable(loggedIn.failure()));
    QVERIFY(!m_start->getIsPasswordFailed());
    QCOMPARE(filesOf(domainFolder(kTarget)), filesOf(domainFolder(kSource)));
}

// As the list's password dialog does: a wrong password is asked for again,
// the dialog saying so, and the right one then transfers.
void tst_TransferFlow::wrongBackupPasswordIsAskedForAgain()
{
    QVERIFY(devt_sim_set_backup_password(kSource, "demo1234"));
    QModalDialogAnswer wrong(QStringLiteral("OK"), QStringLiteral("QCheckPasswordDlg"));
    // Starts as true, so the check below also shows that the inspector ran and found no error tip
    // on the first dialog.
    bool firstSaysWrong = true;
    typePassword(wrong, QStringLiteral("not it"), &firstSaysWrong);
    startTransfer();
    // EVENTUALLY because the dialog opens while the backup runs, after startTransfer has returned.
    QVERIFY2(EVENTUALLY(wrong.answered()), qPrintable(wrong.failure()));
    QVERIFY(!firstSaysWrong);

    QModalDialogAnswer right(QStringLiteral("OK"), QStringLiteral("QCheckPasswordDlg"));
    // Starts as false and has to become true: the second dialog opens showing that the last
    // password was wrong.
    bool secondSaysWrong = false;
    typePassword(right, QStringLiteral("demo1234"), &secondSaysWrong);
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QStringLiteral("QNoteMessageBox"));
    QVERIFY(reachState(QTransferStartWgt::TransferSuccess));
    QVERIFY2(right.answered(), qPrintable(right.failure()));
    QVERIFY(secondSaysWrong);
    QVERIFY2(loggedIn.answered(), qPrintable(loggedIn.failure()));
    QVERIFY(!m_start->getIsPasswordFailed());
    QCOMPARE(filesOf(domainFolder(kTarget)), filesOf(domainFolder(kSource)));
}

// Every attempt the device allows, wrong: the fail page says why and the target stays as it was.
void tst_TransferFlow::wrongBackupPasswordsEndOnTheFailPage()
{
    QVERIFY(devt_sim_set_backup_password(kSource, "demo1234"));
    startTransfer();
    // A fresh answer for every attempt, each waiting for its own dialog, up to the simulator's
    // attempt count.
    for (int attempt = 1; attempt <= DEVT_BACKUP_PASSWORD_ATTEMPTS; ++attempt) {
        QModalDialogAnswer password(QStringLiteral("OK"), QStringLiteral("QCheckPasswordDlg"));
        typePassword(password, QStringLiteral("not it"));
        QVERIFY2(EVENTUALLY(password.answered()),
                 qPrintable(QStringLiteral("attempt %1: %2").arg(attempt).arg(password.failure())));
    }
    QVERIFY(reachState(QTransferStartWgt::TransferFail));
    QVERIFY(m_start->getIsPasswordFailed());
    bool red = false;
    for (QLabel* label : m_flow->failPage()->findChildren<QLabel*>())
        red = red || label->text() == QStringLiteral("<a style='color: #ff0000;'> The backup password is incorrect. "
                                                     "Please check and try again.</a>");
    QVERIFY(red);
    // After the last wrong attempt, no dialog is still open.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(filesOf(domainFolder(kTarget)).value(QStringLiteral("ChatStorage.sqlite")), kTargetChats);
}

void tst_TransferFlow::destinationUnpluggedBetweenTheSteps()
{
    // The backup pauses at 40. Waiting for at least 20 makes sure it started before the
    // destination is unplugged.
    QVERIFY(devt_sim_hold_at(kSource, 40));
    QSignalSpy progress(m_start, &QBaseStartWgt::emitProgressChange);
    startTransfer();
    WAIT_FOR(!valuesOf(progress).isEmpty() && valuesOf(progress).last() >= 20.0f);
    QVERIFY(m_lab->unplug(kTarget));

    QString shown;
    QModalDialogAnswer answer(QStringLiteral("btnOk"), QString());
    // The inspector checks that the fail state is already set when the disconnect message shows.
    answer.setInspector([&](QWidget* dialog) {
        shown = qobject_cast<QTextMessageBox*>(dialog)->messageLabel()->text();
        QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferFail));
    });
    // Released only after the unplug, so the backup completes and the restore is the step that
    // finds the destination gone.
    QVERIFY(devt_sim_release_hold(kSource));
    QVERIFY(reachState(QTransferStartWgt::TransferFail));
    WAIT_FOR(answer.answered());
    QCOMPARE(shown, QStringLiteral("The device <a style='color: #2782e1;'>Tomas's iPhone(iPhone 13)</a> is "
                                   "disconnected. Please connect and try again."));
}

void tst_TransferFlow::aFailedDeviceCheckStartsNoTransfer_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("message");
    const QString inactive =
        QStringLiteral("This feature is only available for activated devices. Please activate your device first.");
    // The activation rows expect a message and no prompt. The trust rows expect the "trust"
    // prompt, closed by the watcher, and no message.
    QTest::newRow("source not activated") << kSource << "activated" << QString() << inactive;
    QTest::newRow("destination not activated") << kTarget << "activated" << QString() << inactive;
    QTest::newRow("source not trusted, prompt closed") << kSource << "trusted" << "trust" << QString();
    QTest::newRow("destination not trusted, prompt closed") << kTarget << "trusted" << "trust" << QString();
    QTest::newRow("source without the app")
        << kSource << "app" << QString()
        << "WhatsApp is not detected on your <a style='color: #2782e1;'>Ines's iPhone(iPhone 13)</a>. Please install it first.";
    QTest::newRow("destination without the app")
        << kTarget << "app" << QString()
        << "WhatsApp is not detected on your <a style='color: #2782e1;'>Tomas's iPhone(iPhone 13)</a>. Please install it first.";
}

// Each check of the Transfer button, on either side, keeps the transfer from starting.
void tst_TransferFlow::aFailedDeviceCheckStartsNoTransfer()
{
    QFETCH(QString, device);
    QFETCH(QString, fault);
    QFETCH(QString, prompt);
    QFETCH(QString, message);
    // The simulator hooks take the device id as bytes.
    const QByteArray udid = device.toUtf8();
    QDeviceListenerObject& listener = m_lab->listener();
    if (fault == QLatin1String("activated")) {
        QVERIFY(devt_sim_set_activated(udid, false));
        // Waits until the listener has seen the change. Without this, the Start click could be
        // judged on the old device state.
        WAIT_FOR(!listener.getDeviceActivated(m_lab->idOf(device)));
    } else if (fault == QLatin1String("trusted")) {
        QVERIFY(devt_sim_set_trusted(udid, false));
        WAIT_FOR_COMPARE(listener.getConnectState(m_lab->idOf(device)), 2);
    } else {
        // The device now lists a different app only, so the check for the chat app fails.
        const char* const lineOnly[] = {"jp.naver.line"};
        QVERIFY(devt_sim_set_installed_apps(udid, lineOnly, 1));
    }
    chooseSides();

    // Closes every prompt it sees and records its name for the comparison below.
    PromptWatcher watcher([](QDialog* shown, const QString&) { shown->close(); });
    // 300 ms when no message is expected, so the answer fails quickly and the test does not wait
    // long. 5000 ms otherwise.
    QModalDialogAnswer answer(QStringLiteral("btnOk"), QString(), message.isEmpty() ? 300 : 5000);
    QString shownMessage;
    // The message can come in either message-box class, so both are read.
    answer.setInspector([&](QWidget* box) {
        if (auto* rich = qobject_cast<QTextMessageBox*>(box))
            shownMessage = rich->messageLabel()->text();
        else if (auto* plain = qobject_cast<QTKMessageBox*>(box))
            shownMessage = plain->getMessage();
    });
    QTest::mouseClick(m_start->startButton(), Qt::LeftButton);

    QCOMPARE(watcher.seen(), prompt.isEmpty() ? QStringList() : QStringList{prompt});
    QCOMPARE(shownMessage, message);
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferStart));
    QVERIFY(!m_start->isRuning());
    // No app backup folder is created at all when a check stops the transfer.
    QVERIFY(!QFileInfo::exists(m_backups->filePath(QStringLiteral("WhatsApp"))));
    QCOMPARE(filesOf(domainFolder(kTarget)).value(QStringLiteral("ChatStorage.sqlite")), kTargetChats);
}

void tst_TransferFlow::sourceUnpluggedDuringTheBackupStep()
{
    // Same pause as in destinationUnpluggedBetweenTheSteps, but here the source is unplugged while
    // the backup is held.
    QVERIFY(devt_sim_hold_at(kSource, 40));
    QSignalSpy progress(m_start, &QBaseStartWgt::emitProgressChange);
    startTransfer();
    WAIT_FOR(!valuesOf(progress).isEmpty() && valuesOf(progress).last() >= 20.0f);

    QString shown;
    QModalDialogAnswer answer(QStringLiteral("btnOk"), QString());
    answer.setInspector([&](QWidget* dialog) { shown = qobject_cast<QTextMessageBox*>(dialog)->messageLabel()->text(); });
    QVERIFY(m_lab->unplug(kSource));
    QVERIFY(reachState(QTransferStartWgt::TransferFail));
    WAIT_FOR(answer.answered());
    QCOMPARE(shown, QStringLiteral("The device <a style='color: #2782e1;'>Ines's iPhone(iPhone 13)</a> is "
                                   "disconnected. Please connect and try again."));
    QVERIFY(!m_start->isRuning());
    // The restore never began: the destination keeps its chats.
    QVERIFY(valuesOf(progress).last() <= 50.0f);
    QCOMPARE(filesOf(domainFolder(kTarget)).value(QStringLiteral("ChatStorage.sqlite")), kTargetChats);
}

void tst_TransferFlow::stopDuringTheRestoreStep_data()
{
    QTest::addColumn<bool>("byWindow");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<bool>("breaks");
    // Columns: byWindow stops through StopOperate instead of Back. writing stops after the
    // destination write began. breaks makes the target fail once the write reaches 100.
    QTest::newRow("Back, then Yes") << false << false << false;
    QTest::newRow("the window closes") << true << false << false;
    QTest::newRow("the destination being written; Back, then Yes") << false << true << false;
    QTest::newRow("the destination being written; the window closes") << true << true << false;
    QTest::newRow("the destination being written, then its connection breaks") << false << true << true;
}

// However the user stops the transfer's restore, by the progress page's Back
// or by closing the window, it is told as a stop: the start page, never the
// fail page's "Failed! Please re-plug the device"; the destination as it was.
// A stop that comes once the restore replaces the destination's data cannot
// undo it: the user is told so at once, waits for the restore's end (the
// destination let go meanwhile), and the transfer is told as a success, or as
// a failure when the connection breaks before the new data is in place.
void tst_TransferFlow::stopDuringTheRestoreStep()
{
    QFETCH(bool, byWindow);
    QFETCH(bool, writing);
    QFETCH(bool, breaks);
    // Holding at 100 stops the restore after writing has started. Holding at 50 stops it before.
    QVERIFY(devt_sim_hold_at(kTarget, writing ? 100 : 50));
    QVERIFY(devt_sim_fail_at(kTarget, breaks ? 100 : -1));
    QSignalSpy progress(m_start, &QBaseStartWgt::emitProgressChange);
    QSignalSpy deviceWriting(m_start, &QBaseStartWgt::emitDeviceWriting);
    QSignalSpy failed(m_start, &QBaseStartWgt::emitShowFail);
    QSignalSpy ended(m_start, &QBaseStartWgt::emitBackToStart);
    startTransfer();
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
    // Writing rows wait for the device-writing signal, the other rows for a percentage past 50. By
    // then the prompt between the steps has been answered.
    WAIT_FOR(writing ? !deviceWriting.isEmpty() : !valuesOf(progress).isEmpty() && valuesOf(progress).last() > 50.0f);
    QVERIFY2(loggedIn.answered(), qPrintable(loggedIn.failure()));

    // cancel records the texts the stop dialog showed. letGo releases the target's hold when that
    // dialog appears, so the restore can reach its end while the dialog waits.
    ShowWatcher cancel(QStringLiteral("transferCancelDlg"));
    CancelWaitWatch letGo(QStringLiteral("transferCancelDlg"), [] { devt_sim_release_hold(kTarget); });
    if (byWindow) {
        // As the window closes once the user chose Exit.
        m_flow->StopOperate();
    } else {
        // The progress page's Back, as the flow takes it.
        QModalDialogAnswer yes(QStringLiteral("Yes"));
        emit m_flow->progressPage()->emitBack();
        QVERIFY2(yes.answered(), qPrintable(yes.failure()));
    }
    // Either way of stopping leaves the start page reporting that nothing runs.
    QVERIFY(!m_start->isRuning());
    // Once writing has begun, the stop cannot undo it. The state reflects how the restore ended,
    // and no back-to-start is reported.
    if (writing) {
        QVERIFY(letGo.closed());
        QVERIFY2(anyContains(cancel.texts(), QStringLiteral("The data is already being written to the device")),
                 qPrintable(cancel.texts().join('|')));
        const int told = breaks ? QTransferStartWgt::TransferFail : QTransferStartWgt::TransferSuccess;
        QCOMPARE(m_flow->transferState(), told);
        // Processing pending events must not change the state that was reported.
        QCoreApplication::processEvents();
        QCOMPARE(m_flow->transferState(), told);
        QCOMPARE(failed.count(), breaks ? 1 : 0);
        QCOMPARE(ended.count(), 0);
        // The destination keeps its old chats exactly in the row whose connection breaks.
        QCOMPARE(filesOf(domainFolder(kTarget)).value(QStringLiteral("ChatStorage.sqlite")) == kTargetChats, breaks);
        return;
    }
    // Before writing, a stop goes straight back to the start page.
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferStart));
    // The stopped restore ends quietly and leaves the destination as it was.
    QVERIFY(devt_sim_release_hold(kTarget));
    // It ends either way; one told as a failure fails here at once.
    WAIT_FOR(ended.count() + failed.count() > 0);
    // A stopped restore must not end as a failure, before or after the pending events run.
    QCOMPARE(failed.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferStart));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(filesOf(domainFolder(kTarget)).value(QStringLiteral("ChatStorage.sqlite")), kTargetChats);
}

void tst_TransferFlow::findMyLeftOnReturnsToTheStart()
{
    // With find-my on the destination, the restore is refused behind a prompt. The watcher closes
    // it and the flow returns to the start page.
    QVERIFY(devt_sim_set_find_my(kTarget, true));
    QSignalSpy restoreProgress(m_start, &QBaseStartWgt::emitProgressChange);
    startTransfer();
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
    PromptWatcher watcher([](QDialog* prompt, const QString&) { prompt->close(); });
    QVERIFY(reachState(QTransferStartWgt::TransferStart));
    QCOMPARE(watcher.seen(), QStringList{QStringLiteral("find my")});
    QVERIFY(!valuesOf(restoreProgress).isEmpty());
    // The percentage never went past the backup half, so nothing was restored.
    QVERIFY(valuesOf(restoreProgress).last() <= 50.0f);
    QVERIFY(!m_start->isRuning());
    QCOMPARE(filesOf(domainFolder(kTarget)).value(QStringLiteral("ChatStorage.sqlite")), kTargetChats);
}

void tst_TransferFlow::injectedFailureLeavesTheDestinationAsItWas_data()
{
    QTest::addColumn<QString>("device");
    // Fails the backup on the source or the restore on the target, each at 50.
    QTest::newRow("mid-backup") << QString::fromLatin1(kSource);
    QTest::newRow("mid-restore") << QString::fromLatin1(kTarget);
}

void tst_TransferFlow::injectedFailureLeavesTheDestinationAsItWas()
{
    QFETCH(QString, device);
    QVERIFY(devt_sim_fail_at(device.toUtf8().constData(), 50));
    startTransfer();
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
    QVERIFY(reachState(QTransferStartWgt::TransferFail));
    // A general failure, not a password one. The fail page shows the re-plug text.
    QVERIFY(!m_start->getIsPasswordFailed());
    bool reason = false;
    for (QLabel* label : m_flow->failPage()->findChildren<QLabel*>())
        reason = reason || label->text() == QStringLiteral("Please re-plug the device and try again, or give us your feedback.");
    QVERIFY(reason);
    QCOMPARE(filesOf(domainFolder(kTarget)).value(QStringLiteral("ChatStorage.sqlite")), kTargetChats);
    // A failed backup leaves no empty dated folder behind.
    QCOMPARE(emptyRunFolders(), QStringList());
}

// The transfer's backup step meets a full computer disk: the fail page says so, the
// destination keeps its chats and the run keeps nothing.
void tst_TransferFlow::aFullDiskDuringTheBackupStepSaysSo()
{
    // Collects the text of every visible label on the fail page through shownText.
    const auto failTexts = [this] {
        QStringList texts;
        for (QLabel* label : m_flow->failPage()->findChildren<QLabel*>())
            if (label->isVisible())
                texts << shownText(label);
        return texts;
    };
    // Every disk write of the source's backup fails with ENOSPC, from the start of the backup.
    QVERIFY(devt_sim_refuse_disk_writes(kSource, 0, ENOSPC));
    startTransfer();
    QVERIFY(reachState(QTransferStartWgt::TransferFail));
    // The folder the backup step wrote into: the run's dated one, gone with the run.
    const QString full = m_start->fullFolder();
    QCOMPARE(QFileInfo(full).path(), m_backups->filePath(QStringLiteral("WhatsApp")));
    QVERIFY2(isBackupRunFolderName(QFileInfo(full).fileName()), qPrintable(full));
    QVERIFY2(failTexts().contains(
                 QStringLiteral("There is not enough free space in %1. Free some space and try again.").arg(full)),
             qPrintable(failTexts().join(QLatin1Char('\n'))));
    // The dated folder is removed with the failed run, so the app folder is left empty.
    QCOMPARE(runFolders(), QStringList());
    QCOMPARE(filesOf(domainFolder(kTarget)).value(QStringLiteral("ChatStorage.sqlite")), kTargetChats);

    // The retry's own failure has other causes: its page says the general words.
    QVERIFY(devt_sim_fail_at(kSource, 20));
    for (QTKBaseButton* button : m_flow->failPage()->findChildren<QTKBaseButton*>()) {
        if (button->isVisible() && button->text() == QStringLiteral("Retry"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    QVERIFY(reachState(QTransferStartWgt::TransferFail));
    QVERIFY(m_start->fullFolder().isEmpty());
    QVERIFY(failTexts().contains(QStringLiteral("Please re-plug the device and try again, or give us your feedback.")));
    QCOMPARE(runFolders(), QStringList());
}

void tst_TransferFlow::backWhileRunningAsksAndNoKeepsTheWork()
{
    // Back is allowed once a locked device has been unlocked during the backup.
    QVERIFY(devt_sim_lock_at(kSource, 10));
    // Locked at 10 and held at 30. The first stop-permission signal says no, and unlocking brings
    // a second one, after which Back is enabled.
    QVERIFY(devt_sim_hold_at(kSource, 30));
    QSignalSpy canStop(m_start, &QTransferInitWgt::emitCanStopNow);
    startTransfer();
    WAIT_FOR_COMPARE(canStop.count(), 1);
    QCOMPARE(canStop.last().at(0).toBool(), false);
    QVERIFY(devt_sim_set_locked(kSource, false));
    WAIT_FOR_COMPARE(canStop.count(), 2);
    QTKBaseButton* back = m_flow->progressPage()->backButton();
    QVERIFY(back->isEnabled());

    {
        // "No" keeps the transfer running and stays on the progress page.
        QModalDialogAnswer no(QStringLiteral("No"));
        no.setInspector([](QWidget* dialog) {
            QCOMPARE(static_cast<QTKMessageBox*>(dialog)->getMessage(),
                     QStringLiteral("The program is running. Are you sure you want to stop?"));
        });
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY2(no.answered(), qPrintable(no.failure()));
    }
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferProgress));
    QVERIFY(m_start->isRuning());

    // Spied before "Yes", so the backup's end event is captured.
    QSignalSpy backupEvents(m_start->getSynchronizerObj(), &QBackupSynchronizerObject::emitSynchronizerEvent);
    QModalDialogAnswer yes(QStringLiteral("Yes"));
    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY2(yes.answered(), qPrintable(yes.failure()));
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferStart));
    QVERIFY(!m_start->isRuning());
    // The stopped backup ends quietly: the flow stays on the start page.
    WAIT_FOR(!backupEvents.isEmpty() && backupEvents.last().at(0).toInt() == TK_ENGINE::BackupEnded);
    QCoreApplication::processEvents();
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferStart));
    QCOMPARE(filesOf(domainFolder(kTarget)).value(QStringLiteral("ChatStorage.sqlite")), kTargetChats);
}

void tst_TransferFlow::refusedRetryCheckReturnsToTheStart()
{
    // The first run fails at 20, which gives the fail page with its Retry button.
    QVERIFY(devt_sim_fail_at(kSource, 20));
    startTransfer();
    QVERIFY(reachState(QTransferStartWgt::TransferFail));

    // Locking the source makes the retry's check show the "unlock" prompt, which the watcher
    // closes.
    QVERIFY(devt_sim_set_locked(kSource, true));
    PromptWatcher watcher([](QDialog* prompt, const QString&) { prompt->close(); });
    bool progressFirst = false;
    // The zero-delay timer fires once the event loop turns, while the retry's prompt is open. It
    // records that the flow had already moved to progress before the refused check sent it back to
    // the start page.
    QTimer::singleShot(0, this, [&] { progressFirst = m_flow->transferState() == QTransferStartWgt::TransferProgress; });
    for (QTKBaseButton* button : m_flow->failPage()->findChildren<QTKBaseButton*>()) {
        if (button->isVisible() && button->text() == QStringLiteral("Retry"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    QCOMPARE(watcher.seen(), QStringList{QStringLiteral("unlock")});
    QVERIFY(progressFirst);
    QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferStart));
    QVERIFY(!m_start->isRuning());
}

void tst_TransferFlow::unsuccessfulRunKeepsNoCopyOfTheChats_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("backup fails") << "backup fails";
    QTest::newRow("restore fails") << "restore fails";
    QTest::newRow("logged in closed") << "logged in closed";
    QTest::newRow("destination unplugged") << "destination unplugged";
    QTest::newRow("stopped during the restore") << "stopped";
    QTest::newRow("window closed during the restore") << "window closed";
}

void tst_TransferFlow::unsuccessfulRunKeepsNoCopyOfTheChats()
{
    QFETCH(QString, ending);
    // The password is set in every row, and the answer ready before Start, so each run gets past
    // the encrypted backup.
    QVERIFY(devt_sim_set_backup_password(kSource, "demo1234"));
    QModalDialogAnswer password(QStringLiteral("OK"), QStringLiteral("QCheckPasswordDlg"));
    password.setInspector([](QWidget* dialog) {
        QTest::keyClicks(static_cast<QCheckPasswordDlg*>(dialog)->passwordEdit(), QStringLiteral("demo1234"));
    });
    // backup fails fails the source at 60, restore fails fails the target at 50. The remaining
    // rows, except logged in closed, hold the target at 30 so the test can act mid-restore.
    if (ending == QLatin1String("backup fails"))
        QVERIFY(devt_sim_fail_at(kSource, 60));
    else if (ending == QLatin1String("restore fails"))
        QVERIFY(devt_sim_fail_at(kTarget, 50));
    else if (ending != QLatin1String("logged in closed"))
        QVERIFY(devt_sim_hold_at(kTarget, 30));
    QSignalSpy progress(m_start, &QBaseStartWgt::emitProgressChange);
    startTransfer();
    // Closing the box answers it with no button.
    QModalDialogAnswer loggedIn(ending == QLatin1String("logged in closed") ? QStringLiteral("no such button")
                                                                             : QStringLiteral("Logged In"),
                                QStringLiteral("QNoteMessageBox"), 30000);
    if (ending.endsWith(QLatin1String("fails"))) {
        QVERIFY(reachState(QTransferStartWgt::TransferFail));
    } else if (ending == QLatin1String("logged in closed")) {
        QVERIFY(reachState(QTransferStartWgt::TransferStart));
    } else {
        // Past 50 the restore is under way. At this point a run folder exists, and the checks
        // below have to see it removed.
        WAIT_FOR(!valuesOf(progress).isEmpty() && valuesOf(progress).last() > 50.0f);
        QVERIFY(!runFolders().isEmpty());
        if (ending == QLatin1String("destination unplugged")) {
            QModalDialogAnswer disconnected(QStringLiteral("btnOk"), QString());
            QVERIFY(m_lab->unplug(kTarget));
            QVERIFY(reachState(QTransferStartWgt::TransferFail));
            WAIT_FOR(disconnected.answered());
        } else if (ending == QLatin1String("stopped")) {
            // The page's button stays disabled until an unlock allows stopping; the flow's Back is the same.
            QModalDialogAnswer yes(QStringLiteral("Yes"));
            // Calls the flow's Back handler directly, since the progress page's own button stays
            // disabled here.
            m_flow->onBtnBack();
            QVERIFY2(yes.answered(), qPrintable(yes.failure()));
            WAIT_FOR(!m_start->isRuning());
            QCOMPARE(m_flow->transferState(), int(QTransferStartWgt::TransferStart));
        } else {
            // Destroys the flow mid-restore, as closing the window does.
            closeFlow();
        }
    }
    QVERIFY2(password.answered(), qPrintable(password.failure()));
    // WAIT_FOR_COMPARE because the run folder can be removed after the flow has already changed
    // state.
    WAIT_FOR_COMPARE(runFolders(), QStringList());
    QCOMPARE(filesOf(domainFolder(kSource)).value(QStringLiteral("ChatStorage.sqlite")), kSourceChats);
    QCOMPARE(filesOf(domainFolder(kTarget)).value(QStringLiteral("ChatStorage.sqlite")), kTargetChats);
}

// The restore step checks the run's backup from a copy in the temporary folder
// (its chat database has a log): that folder full, the page names it, never a
// re-plug or a damaged backup, and the destination keeps every byte.
void tst_TransferFlow::aFullTemporaryFolderDuringTheRestoreStepSaysSo()
{
    // Skips when SmallDisk has no full folder to offer.
    if (SmallDisk::fullFolder().isEmpty())
        QSKIP(SmallDisk::kUnavailable);
    // The source's chat store gets a sound log, so the restore step's check copies it into the
    // temporary folder.
    QVERIFY(BackupDamage::spoilDatabase(domainFolder(kSource) + QStringLiteral("/ChatStorage.sqlite"),
                                        QStringLiteral("ZWAMESSAGE"), BackupDamage::SoundLog));
    // Snapshot of the whole destination device folder, compared byte for byte at the end.
    const QMap<QString, QByteArray> before = filesOf(m_lab->lab().deviceFolder(QLatin1String(kTarget)));
    startTransfer();
    // Full from the restore step on: the backup step writes where it always does.
    std::optional<TemporaryFolderAt> temporary;
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
    loggedIn.setInspector([&](QWidget*) { temporary.emplace(SmallDisk::fullFolder()); });
    QVERIFY(reachState(QTransferStartWgt::TransferFail));
    temporary.reset();
    QVERIFY2(loggedIn.answered(), qPrintable(loggedIn.failure()));
    // The folder reported as full is the full disk's folder, and the failure is not counted as
    // damage.
    QCOMPARE(m_start->fullFolder(), SmallDisk::fullFolder());
    QVERIFY(!m_start->foundBackupDamaged());
    const QStringList texts = labelTexts(m_flow->failPage());
    QVERIFY2(texts.contains(QStringLiteral("There is not enough free space in %1. Free some space and try again.")
                                .arg(SmallDisk::fullFolder())),
             qPrintable(texts.join(QLatin1Char('\n'))));
    QVERIFY(!texts.contains(QStringLiteral("Please re-plug the device and try again, or give us your feedback.")));
    QCOMPARE(filesOf(m_lab->lab().deviceFolder(QLatin1String(kTarget))), before);
}

void tst_TransferFlow::aDamagedBackupNeverReachesTheDestination_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("issue");
    const QString damaged = QStringLiteral("The WhatsApp data in this backup is damaged, so its chats cannot be shown, "
                                           "exported or restored. Nothing on any device was changed.");
    // One database row for each damage kind from Scrambled through CutShort, all expecting the
    // damaged-backup text.
    for (int damage = BackupDamage::Scrambled; damage <= BackupDamage::CutShort; ++damage)
        QTest::newRow(qPrintable(BackupDamage::kindNames().at(damage)))
            << damage << QStringLiteral("ChatStorage.sqlite") << damaged;
    // The chats are whole: the photo is named, as the preview and the export count it.
    const QString lacksPhoto = QStringLiteral("Files that could not be read from the backup: 1 (lime.png). A restore "
                                              "needs every file, so nothing on any device was changed.");
    // Photo rows use only the Missing and CutShort kinds. Their text names the one unreadable
    // file.
    for (int damage : {BackupDamage::Missing, BackupDamage::CutShort})
        QTest::addRow("a photo %s", qPrintable(BackupDamage::kindNames().at(damage)))
            << damage << QStringLiteral("lime.png") << lacksPhoto;
}

// The run's backup is spoilt between its two steps, as a failing disk would: the
// restore step refuses it, the destination keeps every byte and the page says why.
void tst_TransferFlow::aDamagedBackupNeverReachesTheDestination()
{
    QFETCH(int, damage);
    QFETCH(QString, file);
    QFETCH(QString, issue);
    // A 64-byte photo under Message/Media/0, so the backup has a media file that the photo rows
    // can spoil.
    QVERIFY(QDir().mkpath(domainFolder(kSource) + QStringLiteral("/Message/Media/0")));
    QFile photo(domainFolder(kSource) + QStringLiteral("/Message/Media/0/lime.png"));
    QVERIFY(photo.open(QIODevice::WriteOnly) && photo.write(QByteArray(64, 'p')) == 64);
    photo.close();
    const QMap<QString, QByteArray> before = filesOf(m_lab->lab().deviceFolder(QLatin1String(kTarget)));
    startTransfer();
    bool spoilt = false;
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
    loggedIn.setInspector([&](QWidget*) {
        // Spoils the run's backup folder while the prompt between the steps is open, after the
        // backup finished and before the restore reads it.
        spoilt = BackupDamage::spoil(m_start->backupFolder(), QLatin1String(kDomain), file, BackupDamage::Kind(damage));
    });
    QVERIFY(reachState(QTransferStartWgt::TransferFail));
    QVERIFY2(loggedIn.answered(), qPrintable(loggedIn.failure()));
    QVERIFY(spoilt);
    // Only database damage is counted as damage. A spoilt photo fails with the unreadable-file
    // text instead.
    QCOMPARE(m_start->foundBackupDamaged(), file == QLatin1String("ChatStorage.sqlite"));
    QStringList texts;
    for (QLabel* label : m_flow->failPage()->findChildren<QLabel*>())
        texts << label->text();
    QVERIFY2(texts.contains(issue), qPrintable(texts.join(QLatin1Char('\n'))));
    QCOMPARE(filesOf(m_lab->lab().deviceFolder(QLatin1String(kTarget))), before);
}

void tst_TransferFlow::chatDataThatDoesNotReadWholeNeverReachesTheDestination_data()
{
    QTest::addColumn<int>("app");
    QTest::addColumn<int>("damage");
    const auto add = [](Wat_Ui::RecoveryAppType app, BackupDamage::DatabaseDamage damage) {
        // Row names read "<app>, <damage>". The app column holds the RecoveryAppType value as an
        // int.
        QTest::addRow("%s, %s", app == Wat_Ui::WhatsApp ? "WhatsApp" : app == Wat_Ui::Kik ? "Kik" : "LINE",
                      qPrintable(BackupDamage::databaseDamageNames().at(damage)))
            << int(app) << int(damage);
    };
    for (auto app : {Wat_Ui::WhatsApp, Wat_Ui::Kik}) {
        for (auto damage : {BackupDamage::RootPageOverwritten, BackupDamage::LeafPageOverwritten,
                            BackupDamage::OnlyMessageTable, BackupDamage::JunkLog})
            add(app, damage);
    }
    for (auto app : {Wat_Ui::Kik, Wat_Ui::Line})
        add(app, BackupDamage::SecondAccountScrambled);
    add(Wat_Ui::Line, BackupDamage::SoundLog);
    add(Wat_Ui::WhatsApp, BackupDamage::UnreadTableOverwritten);
    for (auto app : {Wat_Ui::WhatsApp, Wat_Ui::Line}) {
        for (auto damage : {BackupDamage::IndexEntryLost, BackupDamage::IndexEntryElsewhere,
                            BackupDamage::StaleIndexLeaf})
            add(app, damage);
    }
    // A journal after the commit goes to the destination with its database,
    // which rolls it back as the source would: only the preview could differ.
    for (auto app : {Wat_Ui::WhatsApp, Wat_Ui::Kik}) {
        for (auto damage : {BackupDamage::HotJournalRollsBack, BackupDamage::LogOfAnotherSalt})
            add(app, damage);
    }
    // A log restarted after a checkpoint goes with its database; one whose
    // changes the database lacks is damage. A version of the app the readers
    // do not know goes through: the destination's app reads its own data.
    for (auto app : {Wat_Ui::WhatsApp, Wat_Ui::Kik, Wat_Ui::Line}) {
        for (auto damage : {BackupDamage::CheckpointedLogRestarted, BackupDamage::UnappliedLogRestarted,
                            BackupDamage::TextColumnRenamed, BackupDamage::MessageTableRenamed})
            add(app, damage);
    }
}

// The source phone's chat database reads as a database but not whole: the
// restore step refuses the run's backup, the destination keeps every byte and
// the page says the backup is damaged. A sound one goes through, and so does
// one SQLite finds sound whose tables the readers do not know.
void tst_TransferFlow::chatDataThatDoesNotReadWholeNeverReachesTheDestination()
{
    QFETCH(int, app);
    QFETCH(int, damage);
    // Each app's data location: device data category, bundle id, domain folder, database file and
    // message table.
    struct Chats
    {
        std::uint64_t category;
        const char* bundleId;
        const char* domain;
        const char* database;
        const char* messageTable;
    };
    const Chats chats = app == Wat_Ui::WhatsApp
        ? Chats{DEVDATA_CATEGORY_WHATSAPP, "net.whatsapp.WhatsApp", kDomain, "ChatStorage.sqlite", "ZWAMESSAGE"}
        : app == Wat_Ui::Kik ? Chats{DEVDATA_CATEGORY_KIK, "com.kik.chat", "AppDomainGroup-group.com.kik.chat",
                                     "kik.sqlite", "ZKIKMESSAGE"}
                             : Chats{DEVDATA_CATEGORY_LINE, "jp.naver.line", "AppDomainGroup-group.com.linecorp.line",
                                     "Line.sqlite", "ZMESSAGE"};
    // Both devices have only the chosen app installed, and the app choice switches to it, so the
    // flow transfers that app's data.
    const char* const installed[] = {chats.bundleId};
    QVERIFY(devt_sim_set_installed_apps(kSource, installed, 1));
    QVERIFY(devt_sim_set_installed_apps(kTarget, installed, 1));
    m_app.setAppType(Wat_Ui::RecoveryAppType(app));
    const ravel::fixtures::LabDevice source(m_lab->lab().labFolder(), QLatin1String(kSource));
    const ravel::fixtures::LabDevice target(m_lab->lab().labFolder(), QLatin1String(kTarget));
    // LeafPageOverwritten needs a chat of 2400 messages, so the message table spans more than its
    // root page. The other kinds use a two-message chat.
    QVERIFY(damage == BackupDamage::LeafPageOverwritten
                ? ravel::fixtures::LabChatStore::writeLongChat(source, chats.category, "Ines Varga", 2400)
                : ravel::fixtures::LabChatStore::writeTwoMessageChat(source, chats.category, "Ines Varga"));
    // The destination starts with a different chat, so any restore changes its files.
    QVERIFY(ravel::fixtures::LabChatStore::writeTwoMessageChat(target, chats.category, "Old Chat"));
    const QString database = BackupDamage::fileUnder(source.pathOf(QLatin1String(chats.domain), QString()),
                                                     QLatin1String(chats.database));
    QVERIFY(BackupDamage::spoilDatabase(database, QLatin1String(chats.messageTable),
                                        BackupDamage::DatabaseDamage(damage)));
    // What the source phone reads of a database with its journal: the destination must read the same.
    const int phoneRows = BackupDamage::rowsAsSQLiteReads(database, QLatin1String(chats.messageTable));
    const QMap<QString, QByteArray> before = filesOf(m_lab->lab().deviceFolder(QLatin1String(kTarget)));

    // What the progress page's title says each time the check starts or ends.
    QStringList titles;
    const QTransferProgressWgt* progressPage = m_flow->progressPage();
    // Each emission records whether the progress title shows the checking text at that moment. A
    // passing check gives "checking" then "writing", and a refused backup gives "checking" alone.
    connect(m_start, &QBaseStartWgt::emitBackupChecking, this, [&] {
        bool checking = false;
        for (const QLabel* label : progressPage->findChildren<QLabel*>())
            checking = checking || label->text() == QLatin1String("Checking the backup...");
        titles << (checking ? QStringLiteral("checking") : QStringLiteral("writing"));
    });
    startTransfer();
    QModalDialogAnswer loggedIn(QStringLiteral("Logged In"), QString());
    // Sound databases and those of an app version the readers do not know go through to the
    // destination.
    if (BackupDamage::isSound(BackupDamage::DatabaseDamage(damage))
        || BackupDamage::isOtherVersion(BackupDamage::DatabaseDamage(damage))) {
        QVERIFY(reachState(QTransferStartWgt::TransferSuccess));
        QCOMPARE(titles, (QStringList{QStringLiteral("checking"), QStringLiteral("writing")}));
        QVERIFY(filesOf(m_lab->lab().deviceFolder(QLatin1String(kTarget))) != before);
        const QString restored = BackupDamage::fileUnder(target.pathOf(QLatin1String(chats.domain), QString()),
                                                         QLatin1String(chats.database));
        // The restored database reads the same number of message rows as the source phone did.
        QCOMPARE(BackupDamage::rowsAsSQLiteReads(restored, QLatin1String(chats.messageTable)), phoneRows);
        return;
    }
    QVERIFY(reachState(QTransferStartWgt::TransferFail));
    QCOMPARE(titles, QStringList{QStringLiteral("checking")});
    QVERIFY(m_start->foundBackupDamaged());
    QStringList texts;
    for (QLabel* label : m_flow->failPage()->findChildren<QLabel*>())
        texts << label->text();
    // The fail page shows the app-specific damage text, and the destination folder is unchanged
    // byte for byte.
    QVERIFY2(texts.contains(QAppDamageText::issue(appTypeName(app))), qPrintable(texts.join(QLatin1Char('\n'))));
    QCOMPARE(filesOf(m_lab->lab().deviceFolder(QLatin1String(kTarget))), before);
}

// QTEST_MAIN builds the application, calling initMain before it, and runs the private slots in
// declaration order.
QTEST_MAIN(tst_TransferFlow)
#include "tst_transferflow.moc"
