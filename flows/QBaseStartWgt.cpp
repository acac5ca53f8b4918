/*
 * The shared base of the device start pages. It fills the device combo from a listener, keeping
 * the chosen udid, and it builds display names that a cache keeps after a device has gone. Each
 * device precondition is a check that returns whether to go on. The unlock, trust and Find My
 * checks block in waitInPrompt's local event loop, which timerEvent ends by polling every 500 ms.
 * While a backup runs, answerBackupEvent, answerBackupPassword and stopDeviceBackup drive the
 * unlock, password and busy dialogs and record how the run ended; backupFailureIssue turns that
 * record into text, and clearRunOutcome clears it before a new run. getBackupPath creates the
 * run's folder and holds it, and the drop and discard methods act only on that same path.
 */
#include "QBaseStartWgt.h"

#include "MMLog.h"
#include "QAppDamageText.h"
#include "QCancelWait.h"
#include "QBackupSynchronizerObject.h"
#include "QBackupRestoreObject.h"
#include "QCheckPasswordDlg.h"
#include "QAppNaming.h"
#include "QDeviceListenerObject.h"
#include "QDeviceRecognizedDlg.h"
#include "QDeviceTrustDlg.h"
#include "QEngineDefine.h"
#include "QFileUtil.h"
#include "QMadeFolders.h"
#include "QNoSpaceText.h"
#include "QFindMyIphoneDlg.h"
#include "QGAInfoDelegate.h"
#include "QIDeviceTypeParser.h"
#include "QInitCtrlStyle.h"
#include "QNoteMessageBox.h"
#include "QProjectSetting.h"
#include "QRichTextName.h"
#include "QSecretText.h"
#include "QShowComboBox.h"
#include "QTKBaseButton.h"
#include "QTKDeviceInfo.h"
#include "QTKMessageBoxEx.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "QTKWidget.h"
#include "QTextMessageBox.h"
#include "QUnreadableFilesText.h"
#include "QWaitIndicatorDlg.h"
#include "QWaitUnlockDlg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QTimerEvent>

#include <unistd.h>

namespace {

// The poll period of waitInPrompt's timers.
const int kPollMillis = 500;
// The widest display name in pixels, measured in getDeviceName's 13 px font.
const int kNameMaxWidth = 380;
const QColor kGrey(153, 153, 153);
const QColor kDarkText(57, 57, 57);
// Both keys serve as the href of rich-text links and are matched again in onLinkActivated.
const char* const kLinkUnrecognized = "LINK_NO_RECOGNIZED";
const char* const kLinkBackUp = "LINK_BACK_UP";
// When every one of these app bits is set, onDeviceInstallApp passes 0 instead.
const int kAllApps = Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness | Wat_Ui::Kik | Wat_Ui::Line | Wat_Ui::Viber;

QLabel* makeLabel(QWidget* parent, int pixelSize, bool bold)
{
    auto* label = new QLabel(parent);
    QInitCtrlStyle::InitLabel(label, pixelSize, bold);
    return label;
}

QString link(const QColor& color, const QString& key, const QString& text)
{
    // Only the visible text is HTML-escaped; the colour name and the key go into the markup as
    // they are.
    return QStringLiteral("<a style='color: %1;' href = %2>%3</a>").arg(color.name(), key, text.toHtmlEscaped());
}

} // namespace

// m_hint is a child of m_image, so it moves with the picture.
QBaseStartWgt::QBaseStartWgt(QWidget* parent)
    : QBaseOperateWgt(parent),
      m_title(makeLabel(this, 24, true)),
      m_issues(makeLabel(this, 16, true)),
      m_linkLabel(makeLabel(this, 14, false)),
      m_image(new QTKWidget(this, QBaseDrawWidget::DrawFixed)),
      m_hint(makeLabel(m_image, 12, false)),
      m_btnStart(new QTKBaseButton(this)),
      m_trustDlg(new QDeviceTrustDlg(this)),
      m_findMyDlg(new QFindMyIphoneDlg(this)),
      m_engineUnlock(new QWaitUnlockDlg(this)),
      m_checkUnlock(new QWaitUnlockDlg(this)),
      m_stopBusy(new QWaitIndicatorDlg(this)),
      m_noteBox(new QNoteMessageBox(this)),
      m_combo(new QShowComboBox(this))
{
    setBackgroundImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/bg_center.png")), false);
    m_title->setTextFormat(Qt::RichText);
    m_issues->setTextFormat(Qt::RichText);
    m_linkLabel->setTextFormat(Qt::RichText);
    QInitCtrlStyle::InitPalette(m_linkLabel, kGrey, QPalette::WindowText);
    connect(m_linkLabel, &QLabel::linkActivated, this, &QBaseStartWgt::onLinkActivated);

    QInitCtrlStyle::InitPalette(m_hint, kGrey, QPalette::WindowText);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->hide();
    m_image->setBackgrounColor(Qt::transparent);
    m_image->hide();

    QInitCtrlStyle::InitDarkButton(m_btnStart);
    QInitCtrlStyle::InitFont(m_btnStart, 18, true);
    m_btnStart->setFixedSize(170, 44);

    // Every prompt starts hidden; each one shows only when a check, a run event or a link opens
    // it.
    for (QDialog* dialog : {static_cast<QDialog*>(m_trustDlg), static_cast<QDialog*>(m_findMyDlg),
                            static_cast<QDialog*>(m_engineUnlock), static_cast<QDialog*>(m_checkUnlock),
                            static_cast<QDialog*>(m_stopBusy), static_cast<QDialog*>(m_noteBox)})
        dialog->hide();
    m_noteBox->hiddenTopWgt(true);
    // The note box's own links, such as the back-up link set in onShowCoverData, go through the
    // same handler as m_linkLabel.
    connect(m_noteBox, &QNoteMessageBox::emitLinkNote, this, &QBaseStartWgt::onLinkActivated);

    QInitCtrlStyle::InitSDTKCombox(m_combo, 300, 40);
    m_combo->resize(300, 40);
    m_combo->hide();
    // The handler ignores the text and only refreshes the combo's display, which also covers index
    // -1 after clear().
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onCmbDeviceChange(m_combo->itemText(index)); });
}

QBaseStartWgt::~QBaseStartWgt()
{
    // The QPointer is null once the parent widget has deleted the dialog, and deleting null does
    // nothing.
    delete m_passwordDlg;
}

void QBaseStartWgt::updateToChange()
{
    updateTitle();
}

void QBaseStartWgt::retranslateUi()
{
    QBaseOperateWgt::retranslateUi();
    m_linkLabel->setText(link(kGrey, QLatin1String(kLinkUnrecognized), tr("Device is connected but unrecognized?")));
    m_linkLabel->adjustSize();
    m_trustDlg->retranslateUi();
    m_findMyDlg->retranslateUi();
    m_hint->setText(tr("Please connect your iOS device via a USB cable and unlock it."));
    refreshComboxText();
    updateTitle();
}

void QBaseStartWgt::setDeviectListener(QDeviceListenerObject* listener)
{
    // A null listener is ignored, and the old listener's connections to this page are dropped so
    // that no signal arrives twice. The combo is then filled at once.
    if (!listener)
        return;
    if (m_listener)
        disconnect(m_listener, nullptr, this, nullptr);
    m_listener = listener;
    connect(listener, &QDeviceListenerObject::emitDeviceStateChange, this, &QBaseStartWgt::onDeviceStateChange);
    connect(listener, &QDeviceListenerObject::emitDeviceDisConnnect, this, &QBaseStartWgt::onDeviceDisConnect);
    onDeviceStateChange();
}

void QBaseStartWgt::addDeviceItem(QComboBox* combo, const QString& name, const QString& udid)
{
    // The udid is stored as the item's Qt::UserRole data, which onDeviceStateChange reads to keep
    // the selection.
    combo->addItem(name, udid);
    // The drop-down list may cut a long name short: its tool tip reads it whole.
    combo->setItemData(combo->count() - 1, name, Qt::ToolTipRole);
}

QString QBaseStartWgt::getCurDeviceName()
{
    return getDeviceName(m_curDevice);
}

QString QBaseStartWgt::getDeviceName(QString udid)
{
    QString name;
    // Without a live device the name comes from the cache, so messages about a device that has
    // just left can still name it. Example: the name "Phone" with the model "X" gives "Phone(X)",
    // cached under its udid.
    QTKDeviceInfo* device = m_listener ? m_listener->getDeviceByUDID(udid) : nullptr;
    if (!device) {
        name = m_nameCache.value(udid);
    } else {
        const QString model = QIDeviceTypeParser::iDeviceTypeParser()->typeToName(device->deviceModel());
        name = model.isEmpty() ? device->deviceName()
                               : QStringLiteral("%1(%2)").arg(device->deviceName(), model);
        m_nameCache.insert(udid, name);
    }
    if (name.isEmpty())
        return QStringLiteral("Unknown");
    QFont font(QStringLiteral("helvetica neue"));
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    // A name wider than 380 px keeps its start and end, with an ellipsis in the middle.
    if (metrics.horizontalAdvance(name) > kNameMaxWidth)
        name = metrics.elidedText(name, Qt::ElideMiddle, kNameMaxWidth);
    return name;
}

QString QBaseStartWgt::getBackupPath()
{
    auto* setting = dynamic_cast<QProjectSetting*>(QTKProjectSetting::projectInstance()->getProDataConfig());
    const QString root = setting ? setting->m_backupOutPath : QString();
    // The path is the backup root, then the app's name, then a folder named after the current
    // time.
    QString path = root + QLatin1Char('/') + currentAppName() + QLatin1Char('/')
                   + backupRunFolderName(QDateTime::currentDateTime());
    QTKProjectPath::formatPath(path);
    // A new holder replaces the last one, so the folders of an earlier run are no longer dropped.
    // A failure to create the folder is only logged, and the path is still returned.
    m_runFolders = std::make_unique<QMadeFolders>();
    if (!m_runFolders->makePath(path))
        MMLog("[UI] Cannot make the backup folder %s: %s", qUtf8Printable(path),
              qUtf8Printable(qt_error_string(m_runFolders->error())));
    return path;
}

void QBaseStartWgt::dropEmptyBackupPath(const QString& path)
{
    // Only the folders of the run that made them.
    if (path.isEmpty() || !m_runFolders || m_runFolders->path() != QDir::cleanPath(QDir(path).absolutePath()))
        return;
    m_runFolders->removeMade();
    // Resetting the holder makes a second call with the same path return early.
    m_runFolders.reset();
}

void QBaseStartWgt::discardBackupPath(const QString& path)
{
    // The contents are cleared only when this run's own mkdir made the folder.
    if (!path.isEmpty() && m_runFolders && m_runFolders->madeFolder()
        && m_runFolders->path() == QDir::cleanPath(QDir(path).absolutePath()))
        m_runFolders->clearContents();
    dropEmptyBackupPath(path);
}

void QBaseStartWgt::setMainImage(QString path, bool resizable)
{
    m_image->setBackgroundImage(path, resizable);
    m_image->show();
}

void QBaseStartWgt::setMainTitle(QString text)
{
    m_title->setText(text);
    m_title->adjustSize();
    // An empty text hides the label.
    m_title->setVisible(!text.isEmpty());
}

void QBaseStartWgt::setMainIssues(QString text)
{
    m_issues->setText(text);
    m_issues->adjustSize();
    m_issues->setVisible(!text.isEmpty());
}

void QBaseStartWgt::closeShowDlgs() {}

bool QBaseStartWgt::isRuning()
{
    return m_running;
}

// byUser is not used here. All three poll timers stop and the run counts as ended.
void QBaseStartWgt::StopOperate(bool)
{
    m_trustTimer.stop();
    m_unlockTimer.stop();
    m_findMyTimer.stop();
    m_running = false;
}

void QBaseStartWgt::onDeviceStateChange()
{
    if (!m_listener)
        return;
    // The selection is kept by udid across the refill. When that device is gone the first item is
    // chosen, or -1 when the list is empty.
    const QString remembered = m_combo->currentData(Qt::UserRole).toString();
    m_combo->clear();
    int keep = -1;
    for (const QString& udid : m_listener->getDeviceInfoList()) {
        addDeviceItem(m_combo, getDeviceName(udid), udid);
        if (udid == remembered)
            keep = m_combo->count() - 1;
    }
    m_combo->setCurrentIndex(keep >= 0 ? keep : (m_combo->count() > 0 ? 0 : -1));
    refreshComboxText();
    refreshDeviceStateView();
    // Prompts that are open take the name as it has just been rebuilt.
    refreshPromptNames();
}

void QBaseStartWgt::onCmbDeviceChange(QString)
{
    refreshComboxText();
}

void QBaseStartWgt::onSynchronizerPassword(int) {}

void QBaseStartWgt::onDeviceDisConnect(QString udid)
{
    MMLog("[UI] QBaseStartWgt::onDeviceDisConnect------1");
    // Only the device of an active run ends that run; other devices leaving are ignored.
    if (isRuning() && udid == m_curDevice) {
        StopOperate(false);
        onShowDisConnect(m_curDevice);
    }
    MMLog("[UI] QBaseStartWgt::onDeviceDisConnect------2");
}

void QBaseStartWgt::refreshComboxText()
{
    const QString text = m_combo->currentText();
    // An empty current text shows the placeholder in grey and not bold; a chosen device shows in
    // dark bold.
    const bool chosen = !text.isEmpty();
    m_combo->setBold(chosen);
    const QColor color = chosen ? kDarkText : kGrey;
    m_combo->setTextColor(color, color, color, color);
    m_combo->setShowText(chosen ? text : tr("Connect your device"));
}

void QBaseStartWgt::refreshDeviceStateView() {}

void QBaseStartWgt::updateTitle() {}

void QBaseStartWgt::showWarning(const QString& richText)
{
    QTextMessageBox box(this);
    box.setShowMessage(richText, QString(), QTKMessageBox::Warning, QTKMessageBox::StyleOk);
    box.exec();
}

QTKDeviceInfo* QBaseStartWgt::connectedDevice(const QString& udid)
{
    // Without a listener every device counts as not connected.
    QTKDeviceInfo* device = m_listener ? m_listener->getDeviceByUDID(udid) : nullptr;
    if (!device)
        showWarning(tr("Please connect your device using a USB cable and unlock it."));
    return device;
}

QTKDeviceInfo* QBaseStartWgt::runDevice(const QString& udid)
{
    // An empty udid gets the general connect message, because there is no name to show.
    if (udid.isEmpty())
        return connectedDevice(udid);
    QTKDeviceInfo* device = m_listener ? m_listener->getDeviceByUDID(udid) : nullptr;
    if (!device)
        onShowDisConnect(udid);
    return device;
}

void QBaseStartWgt::onShowDisConnect(QString udid)
{
    showWarning(tr("The device %1 is disconnected. Please connect and try again.")
                    .arg(QRichTextName::accent(getDeviceName(udid))));
}

void QBaseStartWgt::OnShowDisConnect(QString) {}

bool QBaseStartWgt::onDeviceActivated(QString udid)
{
    if (m_listener && m_listener->getDeviceActivated(udid))
        return true;
    QTKMessageBoxEx::ShowMessage(
        this, tr("This feature is only available for activated devices. Please activate your device first."),
        QString(), QTKMessageBox::Warning, QTKMessageBox::StyleOk | QTKMessageBox::StyleDefaultAffirmative,
        QTKMessageBox::LayoutIconBeside | QTKMessageBox::LayoutButtonsCentred);
    return false;
}

bool QBaseStartWgt::onDeviceUnlocked(QString udid)
{
    if (!m_listener)
        return false;
    // Unknown gives false and Connected gives true. NotTrusted gives false without a prompt. Any
    // other state, such as locked, waits in the unlock prompt, and the state is read again
    // afterwards because the loop also ends on a close or a departure.
    const int state = m_listener->getConnectState(udid);
    if (state == TK_ENGINE::DeviceStateUnknown)
        return false;
    if (state == TK_ENGINE::DeviceStateConnected)
        return true;
    m_curDevice = udid;
    if (state == TK_ENGINE::DeviceStateNotTrusted)
        return false;
    m_checkUnlock->setIphoneName(getDeviceName(udid));
    waitInPrompt(m_checkUnlock, m_unlockTimer);
    return m_listener && m_listener->getConnectState(udid) == TK_ENGINE::DeviceStateConnected;
}

bool QBaseStartWgt::onDeviceTrust(QString udid)
{
    if (!m_listener)
        return false;
    int state = m_listener->getConnectState(udid);
    if (state == TK_ENGINE::DeviceStateUnknown)
        return false;
    if (state == TK_ENGINE::DeviceStateConnected)
        return true;
    m_curDevice = udid;
    // A locked device is unlocked first. If it is still locked the check fails, and if it is now
    // connected it passes. Any other state goes on to the trust prompt.
    if (state == TK_ENGINE::DeviceStateLocked) {
        m_checkUnlock->setIphoneName(getDeviceName(udid));
        waitInPrompt(m_checkUnlock, m_unlockTimer);
        if (!m_listener)
            return false;
        state = m_listener->getConnectState(udid);
        if (state == TK_ENGINE::DeviceStateLocked)
            return false;
        if (state == TK_ENGINE::DeviceStateConnected)
            return true;
    }
    m_trustDlg->setDeviceName(getDeviceName(udid));
    m_trustDlg->retranslateUi();
    waitInPrompt(m_trustDlg, m_trustTimer);
    return m_listener && m_listener->getConnectState(udid) == TK_ENGINE::DeviceStateConnected;
}

bool QBaseStartWgt::onDeviceInstallApp(QString udid)
{
    if (!m_listener || !m_listener->getDeviceByUDID(udid))
        return false;
    m_curDevice = udid;
    if (!onDeviceUnlocked(udid))
        return false;
    // Example: getAppType() is only WhatsApp, so apps is WhatsApp; with all five bits set, apps is
    // 0.
    int apps = getAppType() & kAllApps;
    if (apps == kAllApps)
        apps = 0;
    if (m_listener->getDeviceInstallApp(udid, apps))
        return true;
    QGAInfoDelegate::GADelegateObject()->OnBtnUninstalled();
    showWarning(tr("%1 is not detected on your %2. Please install it first.")
                    .arg(currentAppName().toHtmlEscaped(), QRichTextName::accent(getDeviceName(udid))));
    // Asked again after the modal warning, so an app installed while the warning was open passes.
    return m_listener && m_listener->getDeviceInstallApp(udid, apps);
}

bool QBaseStartWgt::onFindMyIphone(QString udid)
{
    if (!m_listener)
        return false;
    // A device that is not associated passes at once, with no prompt.
    if (!m_listener->checkFMIIsAssociated(udid))
        return true;
    m_curDevice = udid;
    m_findMyDlg->setDeviceName(getDeviceName(udid));
    waitInPrompt(m_findMyDlg, m_findMyTimer);
    // A device that left is not ready, though it no longer answers as associated.
    return m_listener && m_listener->getConnectState(udid) != TK_ENGINE::DeviceStateUnknown
           && !m_listener->checkFMIIsAssociated(udid);
}

bool QBaseStartWgt::onShowCoverData(QString udid, const QString& backupName, const QString& backupDate)
{
    const QString app = currentAppName().toHtmlEscaped();
    const QString device = QRichTextName::accent(getDeviceName(udid));
    // Without a backup name the message names only the app and the device.
    m_noteBox->setMessage(
        backupName.isEmpty()
            ? tr("%1 data on %2 will be overwritten, sure to continue?").arg(app, device)
            : tr("%1 data on %2 will be overwritten with the backup of %3 from %4, sure to continue?")
                  .arg(app, device, QRichTextName::accent(backupName), backupDate.toHtmlEscaped()));
    m_noteBox->setNote(tr("You can %1 %2 data first.")
                           .arg(link(QColor(39, 130, 225), QLatin1String(kLinkBackUp), tr("back up")), app));
    QTKBaseButton* affirm = m_noteBox->getPolicyBtn(QTKStandardDialog::PolicyAffirm);
    affirm->setText(tr("Continue"));
    // One report per press, however often the box was prepared.
    disconnect(affirm, &QTKBaseButton::clicked, QGAInfoDelegate::GADelegateObject(), nullptr);
    connect(affirm, &QTKBaseButton::clicked, QGAInfoDelegate::GADelegateObject(), &QGAInfoDelegate::OnOwBtnContinue);
    m_noteBox->getPolicyBtn(QTKStandardDialog::PolicyCancel)->setText(tr("Cancel"));
    // A non-zero exec result means the affirm button was pressed.
    return m_noteBox->exec() != 0;
}

bool QBaseStartWgt::onShowDataSize(long long bytes)
{
    // Negative byte counts are shown as 0. The box is centred when the parent draws itself as a
    // QBaseDrawWidget.
    QWidget* parent = parentWidget() ? parentWidget() : this;
    QNoteMessageBox box(parent);
    box.showOnlyButton(QTKStandardDialog::PolicyAffirm);
    box.getPolicyBtn(QTKStandardDialog::PolicyAffirm)->setText(tr("Logged In"));
    box.setMessage(tr("Please log into %1 on the destination device, otherwise the restored data will be invisible.")
                       .arg(currentAppName().toHtmlEscaped()));
    box.setNote(tr("Please ensure that there is enough free space (about %1) on the destination device.")
                    .arg(QRichTextName::accent(QFileUtil::size2String(bytes > 0 ? bytes : 0))));
    if (auto* host = dynamic_cast<QBaseDrawWidget*>(parent))
        host->CenterDlg(box);
    // Only an exec result of 1, the affirm answer, counts as agreement.
    return box.exec() == 1;
}

void QBaseStartWgt::onLinkActivated(QString key)
{
    if (key == QLatin1String(kLinkUnrecognized)) {
        QGAInfoDelegate::GADelegateObject()->OnBtnUnrecognized();
        QWidget* parent = parentWidget() ? parentWidget() : this;
        QDeviceRecognizedDlg help(parent);
        if (auto* host = dynamic_cast<QBaseDrawWidget*>(parent))
            host->CenterDlg(help);
        help.exec();
    } else if (key == QLatin1String(kLinkBackUp)) {
        QGAInfoDelegate::GADelegateObject()->OnOwBtnBackup();
        emit emitJumpToBackup();
        // Closing the note box ends its exec in onShowCoverData without agreement.
        m_noteBox->close();
    }
}

void QBaseStartWgt::showWaitUnlockDlg(QString udid)
{
    // A prompt that is already open is left in place, so repeated wait-unlock events do not move
    // it.
    if (m_engineUnlock->isVisible())
        return;
    m_engineUnlock->setIphoneName(getDeviceName(udid));
    placeOverParent(m_engineUnlock);
    m_engineUnlock->setWindowModality(Qt::ApplicationModal);
    m_engineUnlock->show();
}

void QBaseStartWgt::showWaitSotpDlg()
{
    if (m_stopBusy->isVisible())
        return;
    m_stopBusy->setMessage(tr("Canceling, please wait..."));
    placeOverParent(m_stopBusy);
    m_stopBusy->setWindowModality(Qt::ApplicationModal);
    m_stopBusy->show();
}

void QBaseStartWgt::onBackupPassword(QString udid)
{
    // An open dialog is kept. Otherwise a new one is made for each request, over the parent
    // widget, and its finished(int) reaches onSynchronizerPassword.
    if (m_passwordDlg && m_passwordDlg->isVisible())
        return;
    delete m_passwordDlg;
    m_passwordDlg = new QCheckPasswordDlg(parentWidget() ? parentWidget() : this);
    connect(m_passwordDlg, &QDialog::finished, this, &QBaseStartWgt::onSynchronizerPassword);
    m_passwordDlg->setDeviceName(getDeviceName(udid));
    // After a wrong password the new dialog says so from the start.
    if (m_passwordFailed)
        m_passwordDlg->showWrongPassword();
    placeOverParent(m_passwordDlg);
    m_passwordDlg->setWindowModality(Qt::ApplicationModal);
    m_passwordDlg->show();
}

bool QBaseStartWgt::answerBackupEvent(int code, QBackupSynchronizerObject& backup)
{
    // Any code other than BackupWaitUnlock clears this flag, which stopDeviceBackup reads.
    m_waitingForUnlock = code == TK_ENGINE::BackupWaitUnlock;
    switch (code) {
    case TK_ENGINE::BackupWaitUnlock:
        // After a wrong password, the unlock prompt and the stop ban are skipped.
        if (!m_passwordFailed) {
            // Back may not stop the run until BackupUnlocked allows it again.
            emit emitCanStopNow(false);
            showWaitUnlockDlg(m_curDevice);
        }
        return true;
    case TK_ENGINE::BackupUnlocked:
        m_engineUnlock->accept();
        emit emitCanStopNow(true);
        return true;
    case TK_ENGINE::BackupNeedPassword:
        onBackupPassword(m_curDevice);
        return true;
    case TK_ENGINE::BackupWrongPassword:
        // The device asks again; the dialog then says the last one was wrong.
        // Should the attempts run out, the run fails with this reason.
        m_passwordFailed = true;
        m_engineUnlock->accept();
        return true;
    case TK_ENGINE::BackupDiskFull:
        // The run has ended; the page ends it as a failure.
        m_fullFolder = backup.folder();
        return false;
    default:
        return false;
    }
}

void QBaseStartWgt::answerBackupPassword(int result, QBackupSynchronizerObject& backup)
{
    // Accepting clears the wrong-password state, so a later wait-unlock shows its prompt again. A
    // rejected answer, or a dialog that no longer exists, stops the backup.
    if (result == QDialog::Accepted && m_passwordDlg) {
        m_passwordFailed = false;
        // Read while the dialog still holds it: it overwrites the text once it has finished.
        QString password = m_passwordDlg->password();
        backup.setPassword(password);
        // The local copy is wiped once it has been handed over.
        QSecretText::wipe(password);
        return;
    }
    stopDeviceBackup(backup);
}

void QBaseStartWgt::stopDeviceBackup(QBackupSynchronizerObject& backup)
{
    // The busy dialog shows only while the device waited for its unlock.
    if (m_waitingForUnlock)
        showWaitSotpDlg();
    m_engineUnlock->accept();
    closePasswordDlg();
    backup.stopBackup();
}

void QBaseStartWgt::clearRunOutcome()
{
    m_userStopped = false;
    m_passwordFailed = false;
    m_waitingForUnlock = false;
    m_fullFolder.clear();
    m_backupDamaged = false;
    m_unreadableFiles.clear();
}

void QBaseStartWgt::takeRestoreOutcome(const QBackupRestoreObject* restorer)
{
    m_backupDamaged = restorer && restorer->backupDamaged();
    m_unreadableFiles = restorer ? restorer->unreadableFiles() : QStringList();
    m_fullFolder = restorer ? restorer->fullFolder() : QString();
}

QString QBaseStartWgt::backupFailureIssue() const
{
    // The first cause that matches wins. Example: a full disk together with a damaged backup gives
    // the full-disk text.
    if (m_passwordFailed)
        return QStringLiteral("<a style='color: %1;'> %2</a>")
            .arg(QColor(255, 0, 0).name(), tr("The backup password is incorrect. Please check and try again."));
    if (!m_fullFolder.isEmpty())
        return QNoSpaceText::issue(m_fullFolder);
    if (m_backupDamaged)
        return QAppDamageText::issue(currentAppName());
    if (!m_unreadableFiles.isEmpty())
        return QUnreadableFilesText::issue(m_unreadableFiles);
    return tr("Please re-plug the device and try again, or give us your feedback.");
}

void QBaseStartWgt::acceptJobDialogs()
{
    m_engineUnlock->accept();
    m_stopBusy->accept();
    closePasswordDlg();
}

void QBaseStartWgt::closePasswordDlg()
{
    // Hiding, unlike accepting, reports no result, so no half-typed password
    // reaches the device backup.
    if (m_passwordDlg)
        m_passwordDlg->hide();
}

QString QBaseStartWgt::currentAppName() const
{
    return appTypeName(getAppType());
}

void QBaseStartWgt::resetControlLocation()
{
    QBaseOperateWgt::resetControlLocation();
    m_title->move((width() - m_title->width()) / 2, 60);
    // The button sits 64 px above the bottom. The link sits 12 px below the button's last pixel,
    // since bottom() is inclusive.
    m_btnStart->move((width() - m_btnStart->width()) / 2, height() - 64 - m_btnStart->height());
    m_linkLabel->move((width() - m_linkLabel->width()) / 2, m_btnStart->geometry().bottom() + 1 + 12);
}

void QBaseStartWgt::showEvent(QShowEvent* event)
{
    QBaseOperateWgt::showEvent(event);
    // The combo is refilled each time the page is shown.
    onDeviceStateChange();
}

void QBaseStartWgt::timerEvent(QTimerEvent* event)
{
    if (!m_listener)
        return;
    // A current device that has left ends the wait of every timer.
    const int state = m_listener->getConnectState(m_curDevice);
    if (state == TK_ENGINE::DeviceStateUnknown) {
        emit emitCurDeviceInfoChange();
        return;
    }
    const int id = event->timerId();
    // Each timer ends its wait when the state it waits on changes. Example: the trust timer fires
    // while the state is Connected, the signal is emitted, and the loop quits.
    if (id == m_findMyTimer.timerId()) {
        if (!m_listener->checkFMIIsAssociated(m_curDevice))
            emit emitCurDeviceInfoChange();
    } else if (id == m_trustTimer.timerId()) {
        if (state != TK_ENGINE::DeviceStateNotTrusted)
            emit emitCurDeviceInfoChange();
    } else if (state != TK_ENGINE::DeviceStateLocked && id == m_unlockTimer.timerId()) {
        emit emitCurDeviceInfoChange();
    }
}

void QBaseStartWgt::waitInPrompt(QDialog* prompt, QBasicTimer& timer)
{
    // A timer that is already running is not restarted.
    if (!timer.isActive())
        timer.start(kPollMillis, this);
    placeOverParent(prompt);
    prompt->setWindowModality(Qt::ApplicationModal);
    prompt->show();
    // The nested loop keeps handling events, so device state and listener calls may change during
    // the wait. It ends on the change signal, a rejection or an acceptance; in each case the
    // prompt is then accepted and the timer stopped.
    QEventLoop loop;
    connect(this, &QBaseStartWgt::emitCurDeviceInfoChange, &loop, &QEventLoop::quit);
    connect(prompt, &QDialog::rejected, &loop, &QEventLoop::quit);
    connect(prompt, &QDialog::accepted, &loop, &QEventLoop::quit);
    loop.exec();
    prompt->accept();
    timer.stop();
}

void QBaseStartWgt::placeOverParent(QWidget* dialog)
{
    QWidget* over = parentWidget() ? parentWidget() : this;
    // Centred over the parent widget and 10 px higher, then mapped to global coordinates for the
    // dialog window.
    const QPoint topLeft(over->width() / 2 - dialog->width() / 2, over->height() / 2 - dialog->height() / 2 - 10);
    dialog->move(over->mapToGlobal(topLeft));
}

void QBaseStartWgt::refreshPromptNames()
{
    // Nothing is refreshed when there is no current device.
    if (m_curDevice.isEmpty())
        return;
    const QString name = getDeviceName(m_curDevice);
    if (m_trustDlg->isVisible())
        m_trustDlg->setDeviceName(name);
    if (m_findMyDlg->isVisible())
        m_findMyDlg->setDeviceName(name);
    if (m_checkUnlock->isVisible())
        m_checkUnlock->setIphoneName(name);
}

void QBaseStartWgt::noteDeviceWriting()
{
    // The flag lets a wait that starts later show the writing text at once; the signal updates a
    // wait that is already open.
    m_deviceWriting = true;
    emit emitDeviceWriting();
}

void QBaseStartWgt::waitForRestoreEnd(const QString& name)
{
    // The wait gets its busy dialog and fallback timer from QCancelWait::run.
    QCancelWait::run(this, name, [this](QWaitIndicatorDlg* busy, QTimer* fallback) {
        // Once the device is being written the restore ends as it finishes or
        // fails, and the user is told so at once; the wait lasts until that end.
        const auto tellWriting = [busy, fallback] {
            // Once writing has begun the fallback timer is stopped, so only emitRunEnded ends the
            // wait.
            fallback->stop();
            busy->setMessage(tr("The data is already being written to the device, so the restore can no longer "
                                "be stopped. Please wait until it is finished..."));
        };
        if (m_deviceWriting)
            tellWriting();
        connect(this, &QBaseStartWgt::emitDeviceWriting, busy, tellWriting);
        // The busy dialog is accepted when the restore ends, however it ended.
        connect(this, &QBaseStartWgt::emitRunEnded, busy, &QDialog::accept);
    });
}
