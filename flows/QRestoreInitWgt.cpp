/*
 * Runs the restore start page and the restore itself. The page lays out the destination-device
 * combo, the backup's size and time, and the start button in one column beside a picture that
 * shows whether a device is connected. onStartRestore takes the chosen device through a chain of
 * checks, any of which can end the start, and then asks the restorer object to write the backup.
 * The restorer's progress, events and decrypt failure come back over queued connections and become
 * the signals emitShowProgress, emitShowSuccess, emitShowFail, emitBackToStart and emitRunEnded.
 * m_running, m_userStopped and m_deviceWriting decide which of these signals a run's end sends.
 */
#include "QRestoreInitWgt.h"

#include "QAppNaming.h"
#include "QBackupRestoreObject.h"
#include "QDeviceListenerObject.h"
#include "QEngineDefine.h"
#include "QFileUtil.h"
#include "QInitCtrlStyle.h"
#include "QRichTextName.h"
#include "QSecretText.h"
#include "QShowComboBox.h"
#include "QTKBaseButton.h"
#include "QTKDeviceInfo.h"
#include "QTKProjectPath.h"
#include "QTKWidget.h"
#include "QWaitUnlockDlg.h"

#include <QDateTime>
#include <QDialog>
#include <QLabel>

namespace {

constexpr int kRestoreTextWidth = 566;
// The picture's fixed place on the page; the hint label is fitted inside its size.
const QRect kImageRect(152, 142, 202, 385);
constexpr int kRestoreHintInset = 20;
constexpr int kRestoreColumnX = 424;
constexpr int kRestoreColumnTop = 160;
constexpr int kBackX = 20;
constexpr int kBackBottomGap = 20;

QString restorePicture(const char* name)
{
    return QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/") + QLatin1String(name));
}

QString factLine(const QString& caption, const QString& value)
{
    // The caption is inserted as HTML and shown bold, while the value is escaped, so a size or
    // date string cannot add markup.
    return QStringLiteral("<html><head/><body><p><span style=\" font-weight:600;\">%1</span> %2</p></body></html>")
        .arg(caption, value.toHtmlEscaped());
}

// The backup's time as its start page and the overwrite question show it.
QString backupTimeText(qint64 seconds)
{
    // The stored time is read as UTC seconds and shown in local time; onStartRestore passes the
    // same text to the overwrite check, so both show one format.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

QLabel* makeFactLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QInitCtrlStyle::InitFont(label, 15, false);
    label->setFixedWidth(kRestoreTextWidth);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The fact labels start as null and are made after the base is set up, so the null checks in
// setBackupFileInfo and resetControlLocation handle any earlier call.
QRestoreInitWgt::QRestoreInitWgt(QWidget* parent)
    : QBaseStartWgt(parent)
    , m_sizeLabel(nullptr)
    , m_timeLabel(nullptr)
    , m_restorer(new QBackupRestoreObject)
{
    deviceCombo()->show();
    QInitCtrlStyle::InitFont(hintLabel(), 13, false);
    hintLabel()->show();
    backButton()->show();
    startButton()->setFixedSize(170, 44);
    setMainImage(restorePicture("un_device_conn_2.png"), true);
    m_sizeLabel = makeFactLabel(this);
    m_timeLabel = makeFactLabel(this);
    for (QLabel* label : {titleLabel(), issuesLabel(), linkLabel()}) {
        label->setFixedWidth(kRestoreTextWidth);
        label->setWordWrap(true);
    }
    retranslateUi();
    // Queued connections make the restorer's signals run the handlers from this page's event loop,
    // after the emitting call has returned.
    connect(m_restorer, &QBackupRestoreObject::emitRestoreProgress, this, &QRestoreInitWgt::onRestoreProgress,
            Qt::QueuedConnection);
    connect(m_restorer, &QBackupRestoreObject::emitRestoreEvent, this, &QRestoreInitWgt::onRestoreEvent,
            Qt::QueuedConnection);
    connect(m_restorer, &QBackupRestoreObject::emitDecryptFailed, this, &QRestoreInitWgt::onRestoreFailed,
            Qt::QueuedConnection);
    connect(startButton(), &QTKBaseButton::clicked, this, &QRestoreInitWgt::onStartRestore);
}

QRestoreInitWgt::~QRestoreInitWgt()
{
    // The restorer has no Qt parent, so it is deleted here; the password is wiped, not just
    // released.
    delete m_restorer;
    QSecretText::wipe(m_password);
}

void QRestoreInitWgt::retranslateUi()
{
    QBaseStartWgt::retranslateUi();
    setMainIssues(tr("Select Destination Device:"));
    QInitCtrlStyle::InitButtonWidth(startButton(), tr("Start Restore"), 170, 8);
    // Renders the stored size and time again so the fact captions follow the language.
    setBackupFileInfo(m_backupTime, m_backupSize);
    resetControlLocation();
}

void QRestoreInitWgt::setBackupFilePath(QString path, QString udid)
{
    m_backupPath = path;
    m_backupUdid = udid;
}

void QRestoreInitWgt::setBackupDeviceName(const QString& name)
{
    m_backupDeviceName = name;
}

void QRestoreInitWgt::setBackupFileInfo(qint64 time, unsigned long long size)
{
    m_backupTime = time;
    m_backupSize = size;
    // Before the labels exist the values are only stored; the constructor's retranslateUi renders
    // them once the labels are made.
    if (!m_sizeLabel)
        return;
    m_sizeLabel->setText(factLine(tr("Backup Size:"), QFileUtil::size2String(size)));
    m_timeLabel->setText(factLine(tr("Backup Time:"), backupTimeText(time)));
    m_sizeLabel->adjustSize();
    m_timeLabel->adjustSize();
}

void QRestoreInitWgt::setBackupEncrypted(bool /*encrypted*/, QString password)
{
    // The previous backup's password is wiped before it is replaced; only the password is kept,
    // not the encrypted flag.
    QSecretText::wipe(m_password);
    m_password = password;
}

void QRestoreInitWgt::updateTitle()
{
    if (!titleLabel())
        return;
    setMainTitle(tr("Restore %1 data to device").arg(QRichTextName::accent(currentAppName())));
    titleLabel()->adjustSize();
}

void QRestoreInitWgt::refreshDeviceStateView()
{
    // A device counts as connected when the combo's current item holds a non-empty UDID as its
    // user data.
    const bool connected = !deviceCombo()->currentData(Qt::UserRole).toString().isEmpty();
    setMainImage(restorePicture(connected ? "device_conn_2.png" : "un_device_conn_2.png"), false);
    hintLabel()->setVisible(!connected);
    resetControlLocation();
}

void QRestoreInitWgt::resetControlLocation()
{
    QBaseStartWgt::resetControlLocation();
    // The back button sits in the bottom-left corner, 20 pixels from the left and from the bottom.
    backButton()->move(kBackX, height() - kBackBottomGap - backButton()->height());
    imageWidget()->setGeometry(kImageRect);
    // The hint takes the picture's size less 20 pixels on each side, starting at offset 20: 162 by
    // 345 for the 202 by 385 picture.
    hintLabel()->setGeometry(imageWidget()->rect().adjusted(kRestoreHintInset, kRestoreHintInset, -kRestoreHintInset, -kRestoreHintInset));
    if (!m_sizeLabel)
        return;
    // One column; hidden widgets take no room, the facts and the button always do.
    const QList<QPair<QWidget*, int>> column = {{titleLabel(), 0},  {issuesLabel(), 15}, {deviceCombo(), 16},
                                                {linkLabel(), 16},  {m_sizeLabel, 30},   {m_timeLabel, 10},
                                                {startButton(), 30}};
    // Each entry's number is the gap above it, and the first placed widget gets none: a title 40
    // pixels tall at y 160 ends at row 199, so the issues label goes to 200 + 15 = 215.
    int y = kRestoreColumnTop;
    bool first = true;
    for (const auto& entry : column) {
        const bool always = entry.first == m_sizeLabel || entry.first == m_timeLabel || entry.first == startButton();
        if (!always && !entry.first->isVisibleTo(this))
            continue;
        if (!first)
            y += entry.second;
        entry.first->move(kRestoreColumnX, y);
        // bottom() is the widget's last row, so + 1 is the first free row below it.
        y = entry.first->geometry().bottom() + 1;
        first = false;
    }
}

void QRestoreInitWgt::clearRun()
{
    m_running = false;
    m_deviceWriting = false;
    m_curDevice.clear();
    clearRunOutcome();
}

void QRestoreInitWgt::onStartRestore()
{
    // The previous run's state is cleared first, so a start that fails a check keeps nothing of
    // that run.
    clearRun();
    const QString udid = deviceCombo()->currentData(Qt::UserRole).toString();
    // Each check returns false to end the start. The || stops at the first failure, so they run in
    // order: activated, trusted, app installed, overwrite confirmed against the backup's device
    // name and time, Find My off, and data size.
    if (!connectedDevice(udid))
        return;
    if (!onDeviceActivated(udid) || !onDeviceTrust(udid) || !onDeviceInstallApp(udid)
        || !onShowCoverData(udid, m_backupDeviceName, backupTimeText(m_backupTime))
        || !onFindMyIphone(udid) || !onShowDataSize(static_cast<long long>(m_backupSize)))
        return;
    // The device is remembered only after every check has passed, so a retry goes back to a device
    // the user confirmed.
    m_runDevice = udid;
    // The progress page is shown only when the restorer accepts; a refusal has already gone
    // through leaveAfterFailure.
    if (startRestoreOn(udid))
        emit emitShowProgress();
}

void QRestoreInitWgt::OnBtnRetry()
{
    clearRun();
    // The run's own device, which the user confirmed: the combo may show another
    // one since this device left, and that one only a new start may overwrite.
    // A retry that cannot start leaves the progress page for the start page.
    if (!runDevice(m_runDevice) || !onDeviceUnlocked(m_runDevice)) {
        emit emitBackToStart();
        return;
    }
    startRestoreOn(m_runDevice);
}

bool QRestoreInitWgt::startRestoreOn(const QString& udid)
{
    m_running = true;
    m_curDevice = udid;
    // A missing device and a refused start both end in leaveAfterFailure. The decrypt work folder
    // is chosen from the app, the backup's UDID, its time and its size.
    const int app = getAppType();
    QTKDeviceInfo* device = DeviectListener()->getDeviceByUDID(udid);
    if (device
        && m_restorer->startRestore(device->deviceObject(), m_backupPath, Wat_Ui::RecoveryAppTypes(app),
                                    decryptWorkFolder(app, m_backupUdid, m_backupTime,
                                                      static_cast<qint64>(m_backupSize)),
                                    m_password))
        return true;
    leaveAfterFailure();
    return false;
}

void QRestoreInitWgt::leaveAfterFailure()
{
    // The restorer's outcome is taken before emitShowFail, so the fail page's issue text, which
    // updates on that signal, reads this run's reason.
    engineUnlockDlg()->accept();
    m_running = false;
    takeRestoreOutcome(m_restorer);
    emit emitRunEnded();
    // A stop that came once the phone was being written did not end the run: its failure did.
    if (m_userStopped && !m_deviceWriting)
        emit emitBackToStart();
    else
        emit emitShowFail();
}

void QRestoreInitWgt::onRestoreEvent(int code)
{
    // Checking and transferring events switch the progress page's checking title: true for
    // checking, false once transfer starts.
    if (code == TK_ENGINE::RestoreChecking || code == TK_ENGINE::RestoreTransferring)
        emit emitBackupChecking(code == TK_ENGINE::RestoreChecking);
    switch (code) {
    case TK_ENGINE::RestoreWriting:
        noteDeviceWriting();
        break;
    case TK_ENGINE::RestoreFinished:
        engineUnlockDlg()->accept();
        m_running = false;
        // Also after a stop that came too late: the phone holds the backup's data.
        emit emitRunEnded();
        emit emitShowSuccess();
        break;
    case TK_ENGINE::RestoreEnded:
        // A stop the user asked for ends quietly through emitRestoreStopped; an end without such a
        // stop is treated as a failure.
        if (m_userStopped) {
            emit emitRestoreStopped();
            emit emitRunEnded();
            break;
        }
        leaveAfterFailure();
        break;
    case TK_ENGINE::RestoreFailed:
        leaveAfterFailure();
        break;
    default:
        break;
    }
}

void QRestoreInitWgt::onRestoreProgress(int value)
{
    // Progress that arrives after a user stop is dropped. The engine's value is divided by 100, so
    // 2500 is sent as 25.0.
    if (m_userStopped)
        return;
    emit emitProgressChange(float(value / 100.0));
}

void QRestoreInitWgt::onRestoreFailed()
{
    leaveAfterFailure();
}

void QRestoreInitWgt::StopOperate(bool byUser)
{
    // Whether a restore was running is read before anything is stopped; only a user stop of a
    // running restore waits for the engine's end, under the dialog name restoreCancelDlg.
    const bool wasRunning = m_running;
    m_userStopped = byUser;
    QBaseStartWgt::StopOperate(byUser);
    m_restorer->stopRestore();
    if (byUser && wasRunning)
        waitForRestoreEnd(QStringLiteral("restoreCancelDlg"));
}
