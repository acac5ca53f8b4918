/*
 * Runs one device backup from the start page. The start button checks the chosen device, the
 * synchronizer backs it up into a new folder, and its finish event starts the scanner, which reads
 * that folder back. Each record the scan reports is stamped, added to the history and re-emitted
 * as emitNewBackup. The scan's end picks the success page, the fail page or a return to the start
 * page. m_backupFolder, m_foundBackup and m_userStopped carry the run across these steps, and a
 * folder that gave no record is deleted.
 */
#include "QBackupInitWgt.h"

#include "IBaseChunk.h"
#include "MMLog.h"
#include "QBackupChunk.h"
#include "QBackupHistoryManager.h"
#include "QBackupSynchronizerObject.h"
#include "QCheckPasswordDlg.h"
#include "QDeviceListenerObject.h"
#include "QEngineDefine.h"
#include "QInitCtrlStyle.h"
#include "QRichTextName.h"
#include "QScanBackupObject.h"
#include "QShowComboBox.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QTKWidget.h"
#include "QWaitIndicatorDlg.h"
#include "QWaitUnlockDlg.h"

#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QLabel>

namespace {

// Fixed width for the title, issue and link labels, so that their wrapped text stays inside the
// one column.
constexpr int kTextWidth = 566;
const QPoint kImagePos(80, 170);
constexpr int kHintInset = 20;
// Left edge and first row of the column that resetControlLocation lays out.
constexpr int kColumnX = 292;
constexpr int kColumnTop = 190;

// Full resource path of a file under /image/MainWgt/.
QString picture(const char* name)
{
    return QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/") + QLatin1String(name));
}

} // namespace

QBackupInitWgt::QBackupInitWgt(QWidget* parent)
    : QBaseStartWgt(parent)
    , m_synchronizer(new QBackupSynchronizerObject)
    , m_scanner(new QScanBackupObject)
{
    deviceCombo()->show();
    hintLabel()->show();
    startButton()->setFixedSize(170, 44);
    // The image starts as disconnected; refreshDeviceStateView swaps it once the combo holds a
    // device.
    setMainImage(picture("un_device_conn.png"), false);
    for (QLabel* label : {titleLabel(), issuesLabel(), linkLabel()}) {
        label->setFixedWidth(kTextWidth);
        label->setWordWrap(true);
    }
    // Closing the engine unlock dialog without accepting it stops the device backup.
    connect(engineUnlockDlg(), &QDialog::rejected, this, &QBackupInitWgt::StopSynchronizer);
    // The connections are queued, so each slot runs later from this widget's event loop and not
    // inside the emitter's call.
    connect(m_synchronizer, &QBackupSynchronizerObject::emitSynchronizerEvent, this,
            &QBackupInitWgt::onSynchronizerEvent, Qt::QueuedConnection);
    connect(m_synchronizer, &QBackupSynchronizerObject::emitSynchronizerProgress, this,
            &QBackupInitWgt::onSynchronizerProgress, Qt::QueuedConnection);
    connect(m_scanner, &QScanBackupObject::emitScanBackupFile, this, &QBackupInitWgt::scanedBackupFile,
            Qt::QueuedConnection);
    connect(m_scanner, &QScanBackupObject::emitScanFinish, this, &QBackupInitWgt::scanedBackupFinish,
            Qt::QueuedConnection);
    connect(startButton(), &QTKBaseButton::clicked, this, &QBackupInitWgt::onStartBackup);
    retranslateUi();
}

QBackupInitWgt::~QBackupInitWgt()
{
    // Deleting both waits for their runs to end; an exit during a run leaves nothing behind.
    delete m_synchronizer;
    delete m_scanner;
    // Removes the folder only when no record came from it; a recorded backup stays for the
    // history.
    discardUnrecordedBackup();
}

void QBackupInitWgt::retranslateUi()
{
    QBaseStartWgt::retranslateUi();
    setMainIssues(tr("Select Backup Device:"));
    // Fits the button to the translated text (at least 170 wide, padding 8); then the column is
    // laid out again because the label sizes change.
    QInitCtrlStyle::InitButtonWidth(startButton(), tr("Start Backup"), 170, 8);
    resetControlLocation();
}

void QBackupInitWgt::setHistoryManager(QBackupHistoryManager* manager)
{
    m_history = manager;
}

void QBackupInitWgt::updateTitle()
{
    if (!titleLabel())
        return;
    setMainTitle(tr("Back up %1 data from  iOS device to computer").arg(QRichTextName::accent(currentAppName())));
}

void QBackupInitWgt::refreshDeviceStateView()
{
    // Connected means the current combo item carries a non-empty UDID; an empty combo gives an
    // empty string, so it counts as disconnected.
    const bool connected = !deviceCombo()->currentData(Qt::UserRole).toString().isEmpty();
    setMainImage(picture(connected ? "device_conn.png" : "un_device_conn.png"), false);
    hintLabel()->setVisible(!connected);
}

void QBackupInitWgt::resetControlLocation()
{
    QBaseStartWgt::resetControlLocation();
    imageWidget()->move(kImagePos);
    // The hint uses the image widget's own rect (origin 0,0) inset by 20: a 400×300 image gives a
    // hint at 20,20 sized 360×260.
    hintLabel()->setGeometry(imageWidget()->rect().adjusted(kHintInset, kHintInset, -kHintInset, -kHintInset));
    // One column; hidden widgets take no room.
    const QList<QPair<QWidget*, int>> column = {
        {titleLabel(), 0}, {issuesLabel(), 15}, {deviceCombo(), 16}, {linkLabel(), 16}, {startButton(), 30}};
    int y = kColumnTop;
    bool first = true;
    // Gaps apply only between visible widgets. Example: a title 40 tall at y 190 ends at 229, so y
    // becomes 230 and the issue goes to 245; if the issue is hidden, the combo goes to 246.
    for (const auto& entry : column) {
        if (!entry.first->isVisibleTo(this))
            continue;
        if (!first)
            y += entry.second;
        entry.first->move(kColumnX, y);
        y = entry.first->geometry().bottom() + 1;
        first = false;
    }
}

void QBackupInitWgt::onStartBackup()
{
    if (!DeviectListener())
        return;
    // The old no-chats flag must go first: the fail page's text is chosen from foundNoChats.
    clearRun();
    const QString udid = deviceCombo()->currentData(Qt::UserRole).toString();
    if (!connectedDevice(udid))
        return;
    // Each device check runs only when the one before it passed, and the first false leaves the
    // page unchanged.
    if (!onDeviceActivated(udid) || !onDeviceTrust(udid) || !onDeviceInstallApp(udid))
        return;
    startBackupOf(udid);
}

void QBackupInitWgt::OnBtnRetry()
{
    if (!DeviectListener())
        return;
    m_running = false;
    clearRun();
    // The run's own device, whatever the combo shows since it left. A refused
    // retry must not leave the progress page with nothing running.
    if (!runDevice(m_runDevice) || !onDeviceTrust(m_runDevice)) {
        emit emitBackToStart();
        return;
    }
    startBackupOf(m_runDevice);
}

void QBackupInitWgt::clearRun()
{
    m_backupFolder.clear();
    m_foundNoChats = false;
    clearRunOutcome();
}

void QBackupInitWgt::startBackupOf(const QString& udid)
{
    m_runDevice = udid;
    m_curDevice = udid;
    // QBackupStartWgt connects this signal directly, so the progress page is already shown when
    // the next line runs.
    emit emitShowProgress();
    m_backupFolder = getBackupPath();
    // A folder made by this run is discarded unless a scan record arrives.
    m_foundBackup = false;
    m_running = true;
    QTKDeviceInfo* device = DeviectListener()->getDeviceByUDID(udid);
    // A missing device or a refused start takes the same failure path as a failed backup.
    if (device && m_synchronizer->startBackup(device, m_backupFolder, Wat_Ui::RecoveryAppTypes(getAppType())))
        return;
    m_running = false;
    acceptJobDialogs();
    leaveAfterFailure();
}

void QBackupInitWgt::StopOperate(bool byUser)
{
    // Set before stopping, so the end events that follow return to the start page instead of
    // showing the fail page.
    m_userStopped = byUser;
    stopDeviceBackup(*m_synchronizer);
    m_scanner->stopScan();
    QBaseStartWgt::StopOperate(false);
}

void QBackupInitWgt::StopSynchronizer()
{
    stopDeviceBackup(*m_synchronizer);
}

void QBackupInitWgt::leaveAfterFailure()
{
    dropEmptyBackupPath(m_backupFolder);
    // A stop by the user returns to the start page; any other failure shows the fail page.
    if (m_userStopped)
        emit emitBackToStart();
    else
        emit emitShowFail();
}

void QBackupInitWgt::onSynchronizerEvent(int code)
{
    qDebug() << "QBackupInitWgt::onSynchronizerEvent------------" << code;
    // Codes that answerBackupEvent takes are not handled here.
    if (answerBackupEvent(code, *m_synchronizer))
        return;
    switch (code) {
    // The only code that goes on to the scan.
    case TK_ENGINE::BackupFinished:
        onSynchronizerFinish(true);
        break;
    case TK_ENGINE::BackupEnded:
    case TK_ENGINE::BackupFailed:
    case TK_ENGINE::BackupDiskFull:
        m_running = false;
        acceptJobDialogs();
        leaveAfterFailure();
        break;
    default:
        break;
    }
}

void QBackupInitWgt::onSynchronizerProgress(int value)
{
    // Turns the engine's percentage into a fraction: 45 gives 0.45. The 100.0 avoids integer
    // division.
    emit emitProgressChange(float(value / 100.0));
}

void QBackupInitWgt::onSynchronizerPassword(int result)
{
    answerBackupPassword(result, *m_synchronizer);
}

void QBackupInitWgt::onSynchronizerFinish(bool ok)
{
    m_running = false;
    acceptJobDialogs();
    if (!ok) {
        leaveAfterFailure();
        return;
    }
    // A backup that cannot be read back is of no use to the user: it fails.
    if (!m_scanner->startScan(m_backupFolder, Wat_Ui::RecoveryAppType(getAppType()))) {
        MMLog("[UI] Backup scan did not start.");
        // Nothing has been recorded yet in this run, so the folder goes.
        discardUnrecordedBackup();
        emit emitShowFail();
    }
}

void QBackupInitWgt::scanedBackupFile(IBaseChunk* chunk)
{
    auto* backup = dynamic_cast<QBackupChunk*>(chunk);
    // A chunk of another type is deleted here and goes no further.
    if (!backup) {
        delete chunk;
        return;
    }
    m_foundBackup = true;
    backup->setInsertTime(QDateTime::currentMSecsSinceEpoch());
    // The page switcher writes the history file as soon as the record is added.
    if (m_history)
        m_history->addChunk(backup);
    emit emitNewBackup(chunk);
}

// The scan's ok flag is ignored; the outcome comes from the run's flags. A user stop wins over
// success: a stop after one record keeps the folder and returns to the start page.
void QBackupInitWgt::scanedBackupFinish(bool /*ok*/)
{
    discardUnrecordedBackup();
    if (m_userStopped) {
        emit emitBackToStart();
        return;
    }
    if (m_foundBackup) {
        emit emitShowSuccess();
        return;
    }
    MMLog("[UI] The backup held no chats of the app; its folder was removed.");
    // Set before emitShowFail, because showing the fail state rebuilds its text from foundNoChats.
    m_foundNoChats = true;
    emit emitShowFail();
}

void QBackupInitWgt::discardUnrecordedBackup()
{
    // Does nothing once any record arrived. Clearing the folder makes a later call, such as the
    // one in the destructor, a no-op.
    if (m_foundBackup || m_backupFolder.isEmpty())
        return;
    discardBackupPath(m_backupFolder);
    m_backupFolder.clear();
}
