// Retry after a device left during a run: the run is repeated on the iPhones
// it used, whatever the combos show since; while such an iPhone is missing,
// Retry says so and starts nothing. Restore, Back up and Transfer over
// simulated iPhones and the real engine.

#include "BackupFolderFixture.h"
#include "EventWait.h"
#include "LabChats.h"
#include "PageTexts.h"
#include "QBackupFailWgt.h"
#include "QBackupInitWgt.h"
#include "QBackupStartWgt.h"
#include "QBackupSuccessWgt.h"
#include "QModalDialogAnswer.h"
#include "QProjectSetting.h"
#include "QRestoreFailWgt.h"
#include "QRestoreInitWgt.h"
#include "QRestoreStartWgt.h"
#include "QRestoreSuccessWgt.h"
#include "QShowComboBox.h"
#include "QTKBaseButton.h"
#include "QTKProjectSetting.h"
#include "QTextMessageBox.h"
#include "QTransferFailWgt.h"
#include "QTransferInitWgt.h"
#include "QTransferStartWgt.h"
#include "QTransferSuccessWgt.h"
#include "StartPageLab.h"
#include "ravel_device_sim.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Listed in this order, so that the combos fall back to Jonas's iPhone when Mara's leaves.
const QString kMara = QStringLiteral("00008110-00000000MARA0051");
// The combos list the iPhones in the order kMara, kJonas, kKai, so when kMara leaves, the
// selection lands on kJonas.
const QString kJonas = QStringLiteral("00008110-0000000JONAS0051");
// kKai is never one of a run's devices. The success-page and byte-for-byte checks use it to catch
// work done on an iPhone outside the run.
const QString kKai = QStringLiteral("00008110-000000000KAI0051");

// Other covers any flow state that is not one of the four compared in stageOf.
enum class Stage { Start, Progress, Success, Fail, Other };

// Reads the Qt::UserRole data of the current item. With no current item the variant is invalid, so
// the result is an empty string.
QString currentUdid(const QComboBox* combo)
{
    return combo->currentData(Qt::UserRole).toString();
}

// Searches every descendant of the page and returns the first button that is visible and whose
// text matches exactly, or nullptr if there is none.
QTKBaseButton* visibleButton(QWidget* page, const QString& text)
{
    for (QTKBaseButton* button : page->findChildren<QTKBaseButton*>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

// One function's flow, seen the same way for each: its stage, its pages and
// what the user does to start a run on the chosen devices.
struct FlowRun
{
    // Owns the flow widget. The page pointers and the lambdas below point into it, so they are
    // valid only while this unique_ptr holds it.
    std::unique_ptr<QBaseFunctionStartWgt> flow;
    QBaseStartWgt* startPage = nullptr;
    QWidget* failPage = nullptr;
    QWidget* successPage = nullptr;
    std::function<Stage()> stage;
    // The devices the combos show now, by listener id.
    std::function<QStringList()> shown;
    // Chooses the devices (by listener id) and presses the start button.
    std::function<void(const QStringList&)> start;
};

// The comparisons run in order, so if two of the passed constants were equal the earlier stage
// would win. A state matching none of the four gives Stage::Other.
Stage stageOf(int state, int start, int progress, int success, int fail)
{
    if (state == start)
        return Stage::Start;
    if (state == progress)
        return Stage::Progress;
    if (state == success)
        return Stage::Success;
    return state == fail ? Stage::Fail : Stage::Other;
}

// findData returns -1 for an id that is not in the combo, and setCurrentIndex(-1) then leaves
// nothing chosen.
void choose(QComboBox* combo, const QString& id)
{
    combo->setCurrentIndex(combo->findData(id, Qt::UserRole));
}

} // namespace

// Registers Stage with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(Stage)

class tst_RetryRunDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void retryUsesTheRunsOwnDevices_data();
    void retryUsesTheRunsOwnDevices();

private:
    // Path of one iPhone's chat database inside the lab's folder for that device. init snapshots
    // these files and the test compares against them.
    QString chatStore(const QString& udid) const
    {
        return m_lab->lab().deviceFolder(udid) + QLatin1Char('/') + QLatin1String(BackupFolderFixture::kWhatsAppDomain)
            + QLatin1Char('/') + QLatin1String(BackupFolderFixture::kChatStore);
    }
    std::unique_ptr<FlowRun> restoreFlow();
    std::unique_ptr<FlowRun> backupFlow();
    std::unique_ptr<FlowRun> transferFlow();
    void attach(QBaseFunctionStartWgt* flow);
    void detach(QBaseFunctionStartWgt* flow);

    // Holds the fixture backup written once in initTestCase and shared by every data row.
    QTemporaryDir m_dir;
    QString m_backup;
    // Recreated for each row in init, so the empty-folder check after a refused retry sees only
    // that row's output.
    QScopedPointer<QTemporaryDir> m_backups;
    QProjectSetting* m_setting = nullptr;
    std::unique_ptr<StartPageLab> m_lab;
    // Each iPhone's chat database as the test began.
    QMap<QString, QByteArray> m_chats;
    AppChoice m_app;
};

// The restore flow reads the fixture backup at m_backup. The QProjectSetting installed here is the
// one whose backup output path init points at a fresh folder for each row.
void tst_RetryRunDevices::initTestCase()
{
    m_backup = m_dir.filePath(QStringLiteral("backup"));
    BackupFolderFixture::Backup backup;
    QVERIFY(BackupFolderFixture::write(m_backup, backup));
    m_setting = new QProjectSetting;
    QTKProjectSetting::projectInstance()->setProDataConfig(m_setting);
}

void tst_RetryRunDevices::init()
{
    // The backup output root must be set before the lab and flows exist, so every run of this row
    // writes under the new folder.
    m_backups.reset(new QTemporaryDir);
    m_setting->m_backupOutPath = m_backups->path();
    m_lab.reset(new StartPageLab);
    const QList<QPair<QString, QString>> phones = {
        {kMara, QStringLiteral("Mara's iPhone")}, {kJonas, QStringLiteral("Jonas's iPhone")}, {kKai, QStringLiteral("Kai's iPhone")}};
    m_chats.clear();
    for (const auto& phone : phones) {
        QVERIFY(m_lab->addIPhone(phone.first, {{"name", phone.second}, {"installedApps", QJsonArray{"net.whatsapp.WhatsApp"}}}));
        // The chat text is the part of the name before the apostrophe. This gives each iPhone a
        // different database, which the inequality check below relies on.
        QVERIFY(writeWhatsAppChat(m_lab->lab(), phone.first, phone.second.section(QLatin1Char('\''), 0, 0).toStdString()));
        m_chats.insert(phone.first, readFile(chatStore(phone.first)));
        QVERIFY(!m_chats.value(phone.first).isEmpty());
    }
    // Rescans so the simulator reports the three iPhones just added before any flow attaches to
    // the listener.
    QVERIFY(devt_sim_rescan());
    // kMara and kJonas must differ, or the transfer check could not tell the source's data from
    // what kJonas already held.
    QVERIFY(m_chats.value(kMara) != m_chats.value(kJonas));
}

void tst_RetryRunDevices::cleanup()
{
    // Every iPhone's hold is set to -1, whichever one the row held at 50, before the lab is
    // destroyed.
    for (const QString& udid : {kMara, kJonas, kKai})
        devt_sim_hold_at(udid.toUtf8().constData(), -1);
    m_lab.reset();
}

void tst_RetryRunDevices::attach(QBaseFunctionStartWgt* flow)
{
    // The flow and each of its operate pages are attached to m_app before the app type is set. The
    // listener is handed over last, after the pages are wired.
    m_app.attach(flow);
    QList<QBaseOperateWgt*> pages;
    flow->getOperateList(pages);
    for (QBaseOperateWgt* page : pages)
        m_app.attach(page);
    m_app.setAppType(Wat_Ui::WhatsApp);
    flow->setDeviectListener(&m_lab->listener());
    flow->resize(1000, 640);
    flow->show();
}

// Detaches in reverse order of attach: the pages first, then the flow.
void tst_RetryRunDevices::detach(QBaseFunctionStartWgt* flow)
{
    QList<QBaseOperateWgt*> pages;
    flow->getOperateList(pages);
    for (QBaseOperateWgt* page : pages)
        m_app.detach(page);
    m_app.detach(flow);
}

std::unique_ptr<FlowRun> tst_RetryRunDevices::restoreFlow()
{
    auto run = std::make_unique<FlowRun>();
    auto* flow = new QRestoreStartWgt;
    run->flow.reset(flow);
    attach(flow);
    QRestoreInitWgt* start = flow->startWgt();
    // The start page needs the backup's encryption, path and info before the flow is switched to
    // RestoreStart and the page can be started.
    start->setBackupEncrypted(false, QString());
    start->setBackupFilePath(m_backup, QStringLiteral("00008110-0000000000000001"));
    start->setBackupFileInfo(1710000000, 2048);
    flow->showRestoreSate(QRestoreStartWgt::RestoreStart);
    run->startPage = start;
    run->failPage = flow->failWgt();
    run->successPage = flow->successWgt();
    run->stage = [flow] {
        return stageOf(flow->restoreState(), QRestoreStartWgt::RestoreStart, QRestoreStartWgt::RestoreProgress,
                       QRestoreStartWgt::RestoreSuccess, QRestoreStartWgt::RestoreFail);
    };
    run->shown = [start] { return QStringList{currentUdid(start->deviceCombo())}; };
    run->start = [start](const QStringList& devices) {
        choose(start->deviceCombo(), devices.at(0));
        // The answers must exist before the click, because the click opens the overwrite and login
        // dialogs modally and blocks until they are answered. A failed check here returns only
        // from this lambda, but the test is still marked failed.
        QModalDialogAnswer overwrite(QStringLiteral("Continue"));
        QModalDialogAnswer loggedIn(QStringLiteral("Logged In"));
        QTest::mouseClick(start->startButton(), Qt::LeftButton);
        QVERIFY2(overwrite.answered(), qPrintable(overwrite.failure()));
        QVERIFY2(loggedIn.answered(), qPrintable(loggedIn.failure()));
    };
    return run;
}

std::unique_ptr<FlowRun> tst_RetryRunDevices::backupFlow()
{
    auto run = std::make_unique<FlowRun>();
    auto* flow = new QBackupStartWgt;
    run->flow.reset(flow);
    attach(flow);
    QBackupInitWgt* start = flow->startWgt();
    run->startPage = start;
    run->failPage = flow->failWgt();
    run->successPage = flow->successWgt();
    run->stage = [flow] {
        return stageOf(flow->backupState(), QBackupStartWgt::BackupStart, QBackupStartWgt::BackupProgress,
                       QBackupStartWgt::BackupSuccess, QBackupStartWgt::BackupFail);
    };
    run->shown = [start] { return QStringList{currentUdid(start->deviceCombo())}; };
    run->start = [start](const QStringList& devices) {
        choose(start->deviceCombo(), devices.at(0));
        // The backup flow opens no confirmation on start, so no dialog answer is set up.
        QTest::mouseClick(start->startButton(), Qt::LeftButton);
    };
    return run;
}

std::unique_ptr<FlowRun> tst_RetryRunDevices::transferFlow()
{
    auto run = std::make_unique<FlowRun>();
    auto* flow = new QTransferStartWgt;
    run->flow.reset(flow);
    attach(flow);
    QTransferInitWgt* start = flow->startPage();
    run->startPage = start;
    run->failPage = flow->failPage();
    run->successPage = flow->successPage();
    run->stage = [flow] {
        return stageOf(flow->transferState(), QTransferStartWgt::TransferStart, QTransferStartWgt::TransferProgress,
                       QTransferStartWgt::TransferSuccess, QTransferStartWgt::TransferFail);
    };
    run->shown = [start] { return QStringList{currentUdid(start->sourceCombo()), currentUdid(start->targetCombo())}; };
    run->start = [start](const QStringList& devices) {
        choose(start->sourceCombo(), devices.at(0));
        choose(start->targetCombo(), devices.at(1));
        // setCurrentIndex does not emit activated, so it is emitted by hand to make the page take
        // the choice as a user pick would. The two QCOMPAREs confirm the page took it.
        emit start->targetCombo()->activated(start->targetCombo()->currentIndex());
        QCOMPARE(start->chosenSource(), devices.at(0));
        QCOMPARE(start->chosenTarget(), devices.at(1));
        // Only the overwrite prompt is answered here. The transfer's login prompt comes later,
        // during its restore step, and is answered by loggedIn in the test body.
        QModalDialogAnswer overwrite(QStringLiteral("Continue"));
        QTest::mouseClick(start->startButton(), Qt::LeftButton);
        QVERIFY2(overwrite.answered(), qPrintable(overwrite.failure()));
    };
    return run;
}

void tst_RetryRunDevices::retryUsesTheRunsOwnDevices_data()
{
    QTest::addColumn<QString>("function");
    // Which of the run's devices leaves while it runs.
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<bool>("pluggedBack");
    // Eight rows: each of the four leaving cases is run once with the device plugged back before
    // Retry and once with it still away. Restore and Back up use only kMara, so kMara is the one
    // that leaves.
    for (const bool back : {true, false}) {
        const char* const again = back ? "plugged back" : "still unplugged";
        QTest::addRow("restore, destination %s", again) << "restore" << kMara << back;
        QTest::addRow("back up, source %s", again) << "backup" << kMara << back;
        QTest::addRow("transfer, source %s", again) << "transfer" << kMara << back;
        QTest::addRow("transfer, destination %s", again) << "transfer" << kJonas << back;
    }
}

void tst_RetryRunDevices::retryUsesTheRunsOwnDevices()
{
    QFETCH(QString, function);
    QFETCH(QString, leaving);
    QFETCH(bool, pluggedBack);
    const bool transfer = function == QLatin1String("transfer");
    // Restore writes onto Mara's iPhone, Back up reads it, Transfer goes from it to Jonas's.
    const QStringList runDevices = transfer ? QStringList{kMara, kJonas} : QStringList{kMara};
    QStringList runIds;
    for (const QString& udid : runDevices)
        runIds << m_lab->idOf(udid);
    const QString leavingId = m_lab->idOf(leaving);

    std::unique_ptr<FlowRun> run = function == QLatin1String("restore")
        ? restoreFlow()
        : (function == QLatin1String("backup") ? backupFlow() : transferFlow());
    // detachOnExit is declared after run, so it is destroyed first. The flow is therefore detached
    // before FlowRun deletes it, even when a QVERIFY returns early.
    struct Detach
    {
        tst_RetryRunDevices* test;
        QBaseFunctionStartWgt* flow;
        ~Detach() { test->detach(flow); }
    } detachOnExit{this, run->flow.get()};
    QVERIFY(QTest::qWaitForWindowExposed(run->flow.get()));
    // Each emission's first argument is the run's progress as a float. The wait below reads the
    // last one.
    QSignalSpy progress(run->startPage, &QBaseStartWgt::emitProgressChange);

    // The leaving device holds its task half-way, so the run is under way when it leaves; the
    // transfer's backup step is its first half, its restore step (which asks for the login) the second.
    const float underWay = transfer ? (leaving == kJonas ? 70.0f : 20.0f) : 40.0f;
    QVERIFY(devt_sim_hold_at(leaving.toUtf8().constData(), 50));
    run->start(runIds);
    QCOMPARE(run->stage(), Stage::Progress);
    std::unique_ptr<QModalDialogAnswer> loggedIn;
    // The answer is created after start because the login box of a transfer appears only once its
    // restore step begins.
    if (transfer)
        loggedIn.reset(new QModalDialogAnswer(QStringLiteral("Logged In"), QStringLiteral("QNoteMessageBox")));
    WAIT_FOR(!progress.isEmpty() && progress.last().at(0).toFloat() >= underWay);

    // Unplugged mid-run: told once, then the fail page.
    {
        // Scoped so this answer stops watching before Retry, which sets up its own answer for the
        // same box class.
        QModalDialogAnswer told(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"));
        QVERIFY(m_lab->unplug(leaving));
        WAIT_FOR(run->stage() == Stage::Fail);
        WAIT_FOR(told.answered());
    }
    QVERIFY(!run->flow->isRunning());
    // The combos moved on to another iPhone.
    QVERIFY2(!run->shown().contains(leavingId), qPrintable(run->shown().join(QLatin1Char(' '))));
    // Some device must still be chosen after the fallback; an empty id would mean no current item.
    QVERIFY(!run->shown().contains(QString()));
    if (pluggedBack)
        QVERIFY(m_lab->plug(leaving));
    // Plugging the device back must not pull the combos back to it, so Retry can only reach it
    // through the run's own device list.
    QVERIFY(!run->shown().contains(leavingId));

    const QByteArray fixture = BackupFolderFixture::chatStore(m_backup, QLatin1String(BackupFolderFixture::kWhatsAppDomain));
    QVERIFY(!fixture.isEmpty());
    progress.clear();
    QString told;
    // When the device is back no box is expected, so a short 300 ms wait is enough. Otherwise the
    // box is given up to 5000 ms to appear. The inspector keeps the box's message text.
    QModalDialogAnswer missing(QStringLiteral("btnOk"), QStringLiteral("QTextMessageBox"), pluggedBack ? 300 : 5000);
    missing.setInspector([&](QWidget* box) { told = qobject_cast<QTextMessageBox*>(box)->messageLabel()->text(); });
    if (transfer && pluggedBack)
        loggedIn.reset(new QModalDialogAnswer(QStringLiteral("Logged In"), QStringLiteral("QNoteMessageBox")));
    QTKBaseButton* retry = visibleButton(run->failPage, QStringLiteral("Retry"));
    QVERIFY(retry);
    QTest::mouseClick(retry, Qt::LeftButton);

    // The refused path: the message names the leaving device, not the combo's current one. The
    // flow returns to its start stage without emitting progress or changing any iPhone.
    if (!pluggedBack) {
        // Said with the page's words for a device that left, naming it; nothing started.
        QVERIFY2(missing.answered(), qPrintable(missing.failure()));
        QVERIFY2(told.startsWith(QStringLiteral("The device <a style='color: #2782e1;'>%1's iPhone")
                                     .arg(leaving == kMara ? QStringLiteral("Mara") : QStringLiteral("Jonas"))),
                 qPrintable(told));
        QVERIFY(told.endsWith(QStringLiteral("is disconnected. Please connect and try again.")));
        QCOMPARE(run->stage(), Stage::Start);
        QVERIFY(!run->flow->isRunning());
        // Gives any late-posted progress or dialogs 300 ms to arrive before checking that none
        // did.
        EventWait::letStraysShow(300);
        QVERIFY(progress.isEmpty());
        for (const QString& udid : {kMara, kJonas, kKai})
            QCOMPARE(readFile(chatStore(udid)), m_chats.value(udid));
        // Hidden and system files are included, so no file of any kind may be left under this
        // row's backup root by the failed run or the refused retry.
        QDirIterator kept(m_backups->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        QVERIFY2(!kept.hasNext(), qPrintable(kept.hasNext() ? kept.next() : QString()));
        return;
    }

    // The box must not have appeared, and the run must end in Success rather than Fail.
    WAIT_FOR(run->stage() != Stage::Progress);
    QVERIFY(!missing.answered());
    QCOMPARE(run->stage(), Stage::Success);
    const QStringList successTexts = labelTexts(run->successPage);
    QVERIFY(anyContains(successTexts, QStringLiteral("Mara's iPhone")));
    QVERIFY(!anyContains(successTexts, QStringLiteral("Kai's iPhone")));
    // The run's devices got the work; every other iPhone is byte for byte as it was.
    QStringList untouched = {kMara, kJonas, kKai};
    if (function == QLatin1String("restore")) {
        QCOMPARE(readFile(chatStore(kMara)), fixture);
        untouched.removeOne(kMara);
    } else if (transfer) {
        // After a transfer, kJonas must hold kMara's database as it stood before the test, which
        // init made different from kJonas's own.
        QCOMPARE(readFile(chatStore(kJonas)), m_chats.value(kMara));
        untouched.removeOne(kJonas);
    } else {
        // A backup changes no iPhone, so all three stay in untouched. The backup's copy of kMara's
        // chat store is read from backupFolder()/<kMara> instead.
        const QString folder = static_cast<QBackupInitWgt*>(run->startPage)->backupFolder() + QLatin1Char('/') + kMara;
        QCOMPARE(BackupFolderFixture::chatStore(folder, QLatin1String(BackupFolderFixture::kWhatsAppDomain)),
                 m_chats.value(kMara));
    }
    for (const QString& udid : untouched)
        QCOMPARE(readFile(chatStore(udid)), m_chats.value(udid));
}

QTEST_MAIN(tst_RetryRunDevices)
#include "tst_retryrundevices.moc"
