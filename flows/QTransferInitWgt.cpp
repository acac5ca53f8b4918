/*
 * Drives the Transfer function from device choice to outcome. Two combos hold device udids as item
 * data; onDeviceStateChange rebuilds them, and onComboboxChange and onDeviceSwap keep the two
 * sides apart, with m_chosenSource and m_chosenTarget recording the last accepted pair.
 * onStartTransfer copies the combos into m_runSource and m_runTarget, runs the checks and backs
 * the source up into a new folder; the backup's finish starts the restore of that folder onto the
 * destination. Each step reports on its half of 0..100 and ends on the success, fail or start page
 * through the base class's signals.
 */
#include "QTransferInitWgt.h"

#include "MMLog.h"
#include "QAppNaming.h"
#include "QBackupRestoreObject.h"
#include "QBackupSynchronizerObject.h"
#include "QCheckPasswordDlg.h"
#include "QDeviceListenerObject.h"
#include "QEngineDefine.h"
#include "QFileUtil.h"
#include "QInitCtrlStyle.h"
#include "QRichTextName.h"
#include "QShowComboBox.h"
#include "QTKBaseButton.h"
#include "QTKDeviceInfo.h"
#include "QTKProjectPath.h"
#include "QTextMessageBox.h"
#include "QTwoDeviceWgt.h"
#include "QWaitUnlockDlg.h"

#include <QLabel>
#include <QtConcurrent>

namespace {

// The device boxes: at least this wide, as far from the page's sides and from each other.
constexpr int kComboWidth = 300;
constexpr int kComboHeight = 40;
constexpr int kComboSide = 66;
constexpr int kComboGap = 40;

// The udid is kept as the item's UserRole data; with no current item the result is an empty
// string.
QString currentUdid(const QShowComboBox* combo)
{
    return combo->currentData(Qt::UserRole).toString();
}

// The first index from 0 up that is not taken; -1 when there is none.
int firstFreeIndex(int count, int taken)
{
    // Example: count 2 with 0 taken gives 1; count 1 with 0 taken gives -1, so a single device can
    // fill only one side.
    for (int i = 0; i < count; ++i) {
        if (i != taken)
            return i;
    }
    return -1;
}

// The device's id names a folder of the backup: one plain level, never a way elsewhere.
bool isPlainFolderName(const QString& name)
{
    // Fails for any name that QFileUtil::formatFileName would change when it replaces with '_', so
    // the id is used as a folder name only as it stands.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && name == QFileUtil::formatFileName(name, QLatin1Char('_'));
}

} // namespace

QTransferInitWgt::QTransferInitWgt(QWidget* parent)
    : QBaseStartWgt(parent),
      m_sourceCombo(new QShowComboBox(this)),
      m_targetCombo(new QShowComboBox(this)),
      m_pair(new QTwoDeviceWgt(this))
{
    // Both boxes share one slot, which tells them apart by sender().
    for (QShowComboBox* combo : {m_sourceCombo, m_targetCombo}) {
        QInitCtrlStyle::InitSDTKCombox(combo, kComboWidth, kComboHeight);
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, &QTransferInitWgt::onComboboxChange);
    }
    // No side counts as chosen until the device list arrives.
    m_pair->showDeviceState({});
    connect(startButton(), &QTKBaseButton::clicked, this, &QTransferInitWgt::onStartTransfer);
    connect(m_pair, &QTwoDeviceWgt::emitBtnSwap, this, &QTransferInitWgt::onDeviceSwap);

    // The engine objects have no parent; the destructor deletes them.
    m_synchronizer = new QBackupSynchronizerObject;
    // Queued, so engine events reach this page through its event loop, in the page's thread, not
    // inside the engine's own call.
    connect(m_synchronizer, &QBackupSynchronizerObject::emitSynchronizerEvent, this,
            &QTransferInitWgt::onSynchronizerEvent, Qt::QueuedConnection);
    connect(m_synchronizer, &QBackupSynchronizerObject::emitSynchronizerProgress, this,
            &QTransferInitWgt::onSynchronizerProgress, Qt::QueuedConnection);
    // Dismissing the unlock dialog stops the backup.
    connect(engineUnlockDlg(), &QDialog::rejected, this, &QTransferInitWgt::StopSynchronizer);
    m_restorer = new QBackupRestoreObject;
    connect(m_restorer, &QBackupRestoreObject::emitRestoreProgress, this, &QTransferInitWgt::onRestoreProgress,
            Qt::QueuedConnection);
    connect(m_restorer, &QBackupRestoreObject::emitRestoreEvent, this, &QTransferInitWgt::onRestoreEvent,
            Qt::QueuedConnection);
    retranslateUi();
}

QTransferInitWgt::~QTransferInitWgt()
{
    // Both jobs are stopped, as no user stop, before their objects are deleted below.
    StopOperate(false);
    delete m_sourceCombo;
    delete m_targetCombo;
    delete m_synchronizer;
    delete m_restorer;
    // Both jobs have ended: a window closed before the success page keeps no copy of the chats.
    discardRunBackup();
}

void QTransferInitWgt::retranslateUi()
{
    QBaseStartWgt::retranslateUi();
    startButton()->setText(tr("Transfer"));
    m_pair->retranslateUi();
    updateTitle();
    refreshComboxText();
    resetControlLocation();
}

QString QTransferInitWgt::getSourceDeviceName()
{
    return getDeviceName(m_runSource);
}

QString QTransferInitWgt::getTargetDeviceName()
{
    return getDeviceName(m_runTarget);
}

void QTransferInitWgt::updateTitle()
{
    titleLabel()->setText(tr("Transfer %1 data between iOS devices").arg(QRichTextName::accent(currentAppName())));
    titleLabel()->adjustSize();
    resetControlLocation();
}

void QTransferInitWgt::refreshComboxText()
{
    m_sourceCombo->setShowText(captioned(tr("Source:"), m_sourceCombo->currentText()));
    m_targetCombo->setShowText(captioned(tr("Destination:"), m_targetCombo->currentText()));
}

QString QTransferInitWgt::captioned(const QString& caption, const QString& text)
{
    // A full-width colon (Chinese, Japanese) carries its own space.
    const bool fullWidth = caption.endsWith(QChar(0xFF1A));
    // Example: "Source:" and "iPad" give "Source: iPad"; a caption ending in U+FF1A gets no blank.
    return caption + (fullWidth ? QString() : QStringLiteral(" ")) + text;
}

void QTransferInitWgt::refreshDeviceStateView()
{
    // The pair view shows a side as chosen only when its combo has a current udid.
    QTwoDeviceWgt::TwoDeviceStates flags;
    if (!currentUdid(m_sourceCombo).isEmpty())
        flags |= QTwoDeviceWgt::SourceChosen;
    if (!currentUdid(m_targetCombo).isEmpty())
        flags |= QTwoDeviceWgt::TargetChosen;
    m_pair->showDeviceState(flags);
}

void QTransferInitWgt::onDeviceStateChange()
{
    QBaseStartWgt::onDeviceStateChange();
    // Without a listener the combos keep what they show.
    if (!DeviectListener())
        return;
    // The choices are read before clear(), so each side keeps its device when that device is still
    // connected.
    const QString rememberedSource = currentUdid(m_sourceCombo);
    const QString rememberedTarget = currentUdid(m_targetCombo);
    m_sourceCombo->clear();
    m_targetCombo->clear();
    int sourceFound = -1;
    int targetFound = -1;
    for (const QString& udid : DeviectListener()->getDeviceInfoList()) {
        const QString name = getDeviceName(udid);
        addDeviceItem(m_sourceCombo, name, udid);
        addDeviceItem(m_targetCombo, name, udid);
        // Each device is added to both combos in the same order, so one index means the same
        // device on both sides.
        if (udid == rememberedSource)
            sourceFound = m_sourceCombo->count() - 1;
        if (udid == rememberedTarget)
            targetFound = m_targetCombo->count() - 1;
    }
    const int count = m_sourceCombo->count();
    // A side whose device left takes the first index the other side does not hold. Example:
    // devices A and B with nothing remembered give source 0 and target 1; with one device the
    // target is -1 and stays empty; with none both are -1.
    const int source = sourceFound >= 0 ? sourceFound : firstFreeIndex(count, targetFound);
    const int target = targetFound >= 0 ? targetFound : firstFreeIndex(count, source);
    m_sourceCombo->setCurrentIndex(source);
    m_targetCombo->setCurrentIndex(target);
    // The rebuilt pair becomes the last accepted pair.
    m_chosenSource = currentUdid(m_sourceCombo);
    m_chosenTarget = currentUdid(m_targetCombo);
    refreshComboxText();
    refreshDeviceStateView();
}

void QTransferInitWgt::onComboboxChange(int)
{
    // Null when this is called directly rather than from a combo's signal; then a clash is left as
    // it is.
    auto* changed = qobject_cast<QShowComboBox*>(sender());
    const QString source = currentUdid(m_sourceCombo);
    const QString target = currentUdid(m_targetCombo);
    // A distinct pair, or two empty sides, is accepted as it stands.
    if (source != target || (source.isEmpty() && target.isEmpty())) {
        m_chosenSource = source;
        m_chosenTarget = target;
    } else if (changed) {
        const bool sourceChanged = changed == m_sourceCombo;
        QShowComboBox* other = sourceChanged ? m_targetCombo : m_sourceCombo;
        QString& changedChosen = sourceChanged ? m_chosenSource : m_chosenTarget;
        QString& otherChosen = sourceChanged ? m_chosenTarget : m_chosenSource;
        // With a single device only one side can hold it, so the other side is emptied.
        if (m_sourceCombo->count() == 1) {
            other->setCurrentIndex(-1);
            otherChosen.clear();
            changedChosen = currentUdid(changed);
        } else {
            // The two sides trade places.
            const int previous = changed->findData(changedChosen, Qt::UserRole, Qt::MatchExactly);
            // Example: source A, target B, and the user picks B as source: previous is A's index,
            // the target becomes A and the accepted pair is B and A. When the old choice is no
            // longer listed the clash stays.
            if (previous >= 0) {
                other->setCurrentIndex(previous);
                otherChosen = changedChosen;
                changedChosen = currentUdid(changed);
            }
        }
    }
    refreshComboxText();
    refreshDeviceStateView();
}

void QTransferInitWgt::onDeviceSwap()
{
    // Indices swap directly because both combos list the same devices in the same order.
    const int source = m_sourceCombo->currentIndex();
    m_sourceCombo->setCurrentIndex(m_targetCombo->currentIndex());
    m_targetCombo->setCurrentIndex(source);
    std::swap(m_chosenSource, m_chosenTarget);
    refreshComboxText();
    refreshDeviceStateView();
}

bool QTransferInitWgt::takeRunDevices()
{
    m_runSource = currentUdid(m_sourceCombo);
    m_runTarget = currentUdid(m_targetCombo);
    // Both udids must resolve to connected devices through the listener.
    if (DeviectListener()->getDeviceByUDID(m_runSource) && DeviectListener()->getDeviceByUDID(m_runTarget))
        return true;
    QTextMessageBox box(this);
    box.setShowMessage(tr("Please connect two devices at least."), QString(), QTKMessageBox::Warning,
                       QTKMessageBox::StyleOk);
    box.exec();
    return false;
}

void QTransferInitWgt::onStartTransfer()
{
    if (!DeviectListener())
        return;
    // The last run's folder and outcome are dropped before any check can refuse.
    m_backupFolder.clear();
    m_running = false;
    clearRunOutcome();
    if (!takeRunDevices())
        return;
    // The checks stop at the first refusal, each over both devices: activation, then trust, then
    // the app installed; a refusal leaves the start page showing.
    const bool ready = onDeviceActivated(m_runSource) && onDeviceActivated(m_runTarget)
                       && onDeviceTrust(m_runSource) && onDeviceTrust(m_runTarget)
                       && onDeviceInstallApp(m_runSource) && onDeviceInstallApp(m_runTarget);
    if (!ready)
        return;
    // Declining the overwrite of the destination's data returns to the start page.
    if (!onShowCoverData(m_runTarget)) {
        emit emitBackToStart();
        return;
    }
    startBackupStep();
}

void QTransferInitWgt::startBackupStep()
{
    // During the backup a disconnect matters for the source.
    m_curDevice = m_runSource;
    // Emitted first: the function page switches on a direct connection, so the progress view is
    // reset before any progress arrives.
    emit emitShowProgress();
    QTKDeviceInfo* source = DeviectListener() ? DeviectListener()->getDeviceByUDID(m_runSource) : nullptr;
    const QString path = getBackupPath();
    m_backupPath = path;
    // A udid that fails isPlainFolderName leaves m_backupFolder empty and ends the run as a failed
    // backup.
    const bool plainId = source && isPlainFolderName(source->deviceUDID());
    if (plainId) {
        m_backupFolder = path + QLatin1Char('/') + source->deviceUDID();
        QTKProjectPath::formatPath(m_backupFolder);
    }
    m_running = true;
    m_deviceWriting = false;
    // A refused start ends the run at once through onSynchronizerFinish.
    if (!plainId || !m_synchronizer->startBackup(source, path, Wat_Ui::RecoveryAppTypes(getAppType())))
        onSynchronizerFinish(false);
}

void QTransferInitWgt::onSynchronizerProgress(int value)
{
    // The backup fills the first half: a value of 10000 maps to 50.
    emit emitProgressChange(float(value / 200.0));
}

void QTransferInitWgt::onSynchronizerEvent(int event)
{
    MMLog("[UI] QTransferInitWgt::onSynchronizerEvent------------%d", event);
    // Events that answerBackupEvent handles are not looked at again here.
    if (answerBackupEvent(event, *m_synchronizer))
        return;
    switch (event) {
    // The backup is complete: open job dialogs are accepted and the restore begins.
    case TK_ENGINE::BackupFinished:
        acceptJobDialogs();
        m_running = false;
        onStartRestore();
        break;
    case TK_ENGINE::BackupEnded:
    // Ended, failed and disk-full all end the run unsuccessfully; endUnsuccessful picks the start
    // or fail page.
    case TK_ENGINE::BackupFailed:
    case TK_ENGINE::BackupDiskFull:
        onSynchronizerFinish(false);
        break;
    default:
        break;
    }
}

void QTransferInitWgt::onSynchronizerPassword(int result)
{
    answerBackupPassword(result, *m_synchronizer);
}

void QTransferInitWgt::StopSynchronizer()
{
    stopDeviceBackup(*m_synchronizer);
}

void QTransferInitWgt::onSynchronizerFinish(bool ok)
{
    acceptJobDialogs();
    m_running = false;
    if (ok) {
        onStartRestore();
        return;
    }
    endUnsuccessful();
}

void QTransferInitWgt::discardRunBackup()
{
    // The source still holds the chats and a failed restore leaves the
    // destination as it was, so the run's copy of them goes. A successful
    // run has let go of its dated folder.
    if (m_backupPath.isEmpty())
        return;
    discardBackupPath(m_backupPath);
    // Both fields are cleared, so a second call, as from the destructor, does nothing.
    m_backupFolder.clear();
    m_backupPath.clear();
}

void QTransferInitWgt::endUnsuccessful()
{
    discardRunBackup();
    // A stop that came once the destination was being written did not end the run: its failure did.
    if (m_userStopped && !m_deviceWriting)
        emit emitBackToStart();
    else
        emit emitShowFail();
}

void QTransferInitWgt::onStartRestore()
{
    // Between the two steps no device is current, so onDeviceDisConnect ignores disconnects.
    m_running = false;
    m_curDevice.clear();
    QTKDeviceInfo* target = DeviectListener() ? DeviectListener()->getDeviceByUDID(m_runTarget) : nullptr;
    // A destination that left after the backup ends the run and the disconnect is shown.
    if (!target) {
        endUnsuccessful();
        onShowDisConnect(m_runTarget);
        return;
    }
    const QString folder = m_backupFolder;
    // The size is computed on a pool thread, but result() waits for it, so this call returns only
    // once the folder has been measured.
    const qulonglong size = QtConcurrent::run([folder] { return QFileUtil::calculateDirectorySize(folder); }).result();
    // Refusing the size notice or the Find My check discards the backup and returns to the start
    // page, not the fail page.
    if (!onShowDataSize((long long)size) || !onFindMyIphone(m_runTarget)) {
        discardRunBackup();
        emit emitBackToStart();
        return;
    }
    // The device may have left while a confirmation was up.
    target = DeviectListener() ? DeviectListener()->getDeviceByUDID(m_runTarget) : nullptr;
    m_running = true;
    m_deviceWriting = false;
    m_curDevice = m_runTarget;
    // A null restorer or a refused start falls through: the restorer's outcome is recorded and the
    // run ends without success.
    if (target && m_restorer
        && m_restorer->startRestore(target->deviceObject(), m_backupFolder, Wat_Ui::RecoveryAppTypes(getAppType()),
                                    QString(), QString()))
        return;
    m_running = false;
    takeRestoreOutcome(m_restorer);
    endUnsuccessful();
}

void QTransferInitWgt::onRestoreProgress(int value)
{
    // The restore fills the second half: 0 maps to 50 and 10000 to 100.
    emit emitProgressChange(float(50 + value / 200.0));
}

void QTransferInitWgt::onRestoreEvent(int event)
{
    // Checking and transferring switch the progress page between its checking title and its step
    // title.
    if (event == TK_ENGINE::RestoreChecking || event == TK_ENGINE::RestoreTransferring)
        emit emitBackupChecking(event == TK_ENGINE::RestoreChecking);
    if (event == TK_ENGINE::RestoreWriting)
        noteDeviceWriting();
    else if (event == TK_ENGINE::RestoreFinished)
        onRestoreFinish(true);
    else if (event == TK_ENGINE::RestoreEnded || event == TK_ENGINE::RestoreFailed)
        onRestoreFinish(false);
}

void QTransferInitWgt::onRestoreFinish(bool ok)
{
    m_running = false;
    // Emitted before the page switch, on success and on failure alike.
    emit emitRunEnded();
    if (ok) {
        // The successful run's backup stays, as a backup made by Back up does.
        m_backupPath.clear();
        // Only a successful run announces its folder.
        emit emitNewBackupFolder(m_backupFolder);
        emit emitShowSuccess();
    } else {
        takeRestoreOutcome(m_restorer);
        endUnsuccessful();
    }
}

void QTransferInitWgt::OnBtnRetry()
{
    if (!DeviectListener())
        return;
    // Retry starts over at the backup with the run's devices, without the activation, trust,
    // install and overwrite checks of onStartTransfer.
    m_backupFolder.clear();
    m_running = false;
    clearRunOutcome();
    // The run's own two devices, whatever the combos show since one of them left:
    // only a new start may send the chats elsewhere. A refused check would leave
    // the progress page with nothing running: go back instead.
    if (!runDevice(m_runSource) || !runDevice(m_runTarget) || !onDeviceUnlocked(m_runSource)
        || !onDeviceUnlocked(m_runTarget)) {
        emit emitBackToStart();
        return;
    }
    startBackupStep();
}

void QTransferInitWgt::StopOperate(bool byUser)
{
    // A restore already writing the destination goes on to its end, which the user waits for.
    const bool restoreGoesOn = byUser && m_running && m_deviceWriting;
    // Kept for endUnsuccessful, which sends a user stop back to the start page.
    m_userStopped = byUser;
    StopSynchronizer();
    QBaseStartWgt::StopOperate(byUser);
    if (m_restorer)
        m_restorer->stopRestore();
    if (restoreGoesOn)
        waitForRestoreEnd(QStringLiteral("transferCancelDlg"));
}

void QTransferInitWgt::onDeviceDisConnect(QString udid)
{
    // Only the device of the step under way matters: the source during the backup, the destination
    // during the restore.
    if (!isRuning() || udid != m_curDevice)
        return;
    closeShowDlgs();
    onShowDisConnect(udid);
}

void QTransferInitWgt::resetControlLocation()
{
    QBaseStartWgt::resetControlLocation();
    // The two boxes share the page's width: a device's name and model fit beside the caption.
    const int comboWidth = qMax(kComboWidth, (width() - 2 * kComboSide - kComboGap) / 2);
    for (QShowComboBox* combo : {m_sourceCombo, m_targetCombo}) {
        // Restyled only when the width changed.
        if (combo->width() != comboWidth)
            QInitCtrlStyle::InitSDTKCombox(combo, comboWidth, kComboHeight);
    }
    m_sourceCombo->move(kComboSide, 142);
    // The destination box is right-aligned 66 px from the right edge, level with the source box.
    m_targetCombo->move(width() - kComboSide - m_targetCombo->width(), 142);
    // The device pair spans the page 17 px below the boxes, 330 px tall.
    m_pair->setGeometry(0, m_sourceCombo->geometry().bottom() + 1 + 17, width(), 330);
    titleLabel()->move((width() - titleLabel()->width()) / 2, 60);
    startButton()->move((width() - startButton()->width()) / 2, height() - 65 - startButton()->height());
    linkLabel()->move((width() - linkLabel()->width()) / 2, startButton()->geometry().bottom() + 1 + 12);
}
