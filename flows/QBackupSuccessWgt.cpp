/*
 * Builds the success page. The frame's dark button becomes Done, and the light Restore and Export
 * buttons sit with it in one row under the issue text. Each button emits a navigation signal and
 * reports its click to the analytics delegate. The texts come from the app name and the source
 * device, and they and the row's layout are rebuilt on retranslation and on a new device name.
 */
#include "QBackupSuccessWgt.h"

#include "QAppNaming.h"
#include "QGAInfoDelegate.h"
#include "QInitCtrlStyle.h"
#include "QRichTextName.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

#include <QLabel>

namespace {

// Buttons start at 170×44. InitButtonWidth then fits each one to its text, at least 170 wide with
// padding 8.
const QSize kButtonSize(170, 44);
constexpr int kButtonMinWidth = 170;
constexpr int kButtonPadding = 8;
// The row sits 30 below the issue text, with 10 between buttons.
constexpr int kRowGap = 30;
constexpr int kButtonGap = 10;

QTKBaseButton* makeLightButton(QWidget* parent)
{
    auto* button = new QTKBaseButton(parent);
    QInitCtrlStyle::InitLightButton(button);
    QInitCtrlStyle::InitFont(button, 18, false);
    button->resize(kButtonSize);
    return button;
}

} // namespace

QBackupSuccessWgt::QBackupSuccessWgt(QWidget* parent)
    : QBaseTransferWgt(parent)
    , m_btnRestore(makeLightButton(this))
    , m_btnExport(makeLightButton(this))
{
    setMainImage(QTKProjectPath::getResourcePath("/image/MainWgt/Backup/backup_success.png"));
    // Done is the frame's dark button, freed to grow with its text.
    darkButton()->setMinimumSize(0, 0);
    darkButton()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    darkButton()->show();
    homeButton()->hide();
    backButton()->hide();

    QGAInfoDelegate* analytics = QGAInfoDelegate::GADelegateObject();
    // QBackupStartWgt connects this to showBackupStart, so Done returns to the start page.
    connect(darkButton(), &QTKBaseButton::clicked, this, &QBaseTransferWgt::emitBackToStart);
    connect(darkButton(), &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnBsBtnDone);
    connect(m_btnExport, &QTKBaseButton::clicked, this, &QBaseTransferWgt::emitBackToExport);
    connect(m_btnExport, &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnBsBtnExport);
    connect(m_btnRestore, &QTKBaseButton::clicked, this, &QBaseTransferWgt::emitBackToRestore);
    connect(m_btnRestore, &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnBsBtnRestore);
    connect(homeButton(), &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnBsBtnHome);
    retranslateUi();
}

void QBackupSuccessWgt::retranslateUi()
{
    QBaseTransferWgt::retranslateUi();
    updateTexts();
    // Widths are fitted to the new language before resetControlLocation places the row.
    QInitCtrlStyle::InitButtonWidth(m_btnExport, tr("Export"), kButtonMinWidth, kButtonPadding);
    // A key of its own: the language files give the word shown here.
    QInitCtrlStyle::InitButtonWidth(m_btnRestore, tr("Restore2"), kButtonMinWidth, kButtonPadding);
    QInitCtrlStyle::InitButtonWidth(darkButton(), tr("Done"), kButtonMinWidth, kButtonPadding);
    resetControlLocation();
}

void QBackupSuccessWgt::setShowDeviceName(QString source, QString /*target*/)
{
    // Only the source device is shown; the target is always passed on empty.
    QBaseTransferWgt::setShowDeviceName(source, QString());
    updateTexts();
    resetControlLocation();
}

void QBackupSuccessWgt::updateToChange()
{
    updateTexts();
}

void QBackupSuccessWgt::resetControlLocation()
{
    QBaseTransferWgt::resetControlLocation();
    const QRect issue = issueLabel()->geometry();
    // Example: an issue ending at 300 puts the row at 331. Restore at x 100, 170 wide, ends at
    // 269, so Export starts at 280 and Done at 460.
    const int y = issue.bottom() + 1 + kRowGap;
    m_btnRestore->move(issue.left(), y);
    m_btnExport->move(m_btnRestore->geometry().right() + 1 + kButtonGap, y);
    darkButton()->move(m_btnExport->geometry().right() + 1 + kButtonGap, y);
}

void QBackupSuccessWgt::updateTexts()
{
    const QString app = appTypeName(getAppType());
    setMainTitle(tr("%1 Data Backup Succeed!").arg(app));
    setMainIssues(tr("%1 data in %2 has been successfully backed up! You can restore or export it.")
                      .arg(app, QRichTextName::accent(sourceDeviceName())));
}
