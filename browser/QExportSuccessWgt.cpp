/*
 * Success page of the export flow. The constructor hides Home and Back and wires Done to
 * emitBtnDone, Open Folder to onBtnOpen and both buttons to the analytics delegate. The caller
 * sets the export path and the left-out counts; each count setter rebuilds the issue lines. When
 * the page is shown it opens the folder unless the settings turn that off.
 */
#include "QExportSuccessWgt.h"

#include "QAppNaming.h"
#include "QGAInfoDelegate.h"
#include "QInitCtrlStyle.h"
#include "QProjectSetting.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QUiCommonInterface.h"

namespace {

constexpr int kButtonMinWidth = 170;
constexpr int kButtonPadding = 8;

} // namespace

QExportSuccessWgt::QExportSuccessWgt(QWidget* parent)
    : QBaseTransferWgt(parent)
{
    setMainImage(QTKProjectPath::getResourcePath("/image/MainWgt/Backup/backup_success.png"));
    // Only the dark (Done) and light (Open Folder) buttons stay on this page.
    homeButton()->hide();
    backButton()->hide();
    darkButton()->show();
    lightButton()->show();
    connect(darkButton(), &QTKBaseButton::clicked, this, &QExportSuccessWgt::emitBtnDone);
    connect(lightButton(), &QTKBaseButton::clicked, this, &QExportSuccessWgt::onBtnOpen);
    QGAInfoDelegate* analytics = QGAInfoDelegate::GADelegateObject();
    connect(darkButton(), &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnEsBtnDone);
    connect(lightButton(), &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnEsBtnFolder);
    connect(homeButton(), &QTKBaseButton::clicked, analytics, &QGAInfoDelegate::OnEsBtnHome);
    retranslateUi();
}

void QExportSuccessWgt::retranslateUi()
{
    QBaseTransferWgt::retranslateUi();
    updateTitle();
    updateIssue();
    // Each button is sized to its translated text, with padding 8 and at least 170 wide, so a
    // longer translation widens it.
    QInitCtrlStyle::InitButtonWidth(darkButton(), tr("Done"), kButtonMinWidth, kButtonPadding);
    QInitCtrlStyle::InitButtonWidth(lightButton(), tr("Open Folder"), kButtonMinWidth, kButtonPadding);
    // Layout runs after the widths change so that the resized buttons are placed again.
    resetControlLocation();
}

void QExportSuccessWgt::updateToChange() { updateTitle(); }

void QExportSuccessWgt::setExportPath(const QString& path) { m_exportPath = path; }

void QExportSuccessWgt::setFilesLeftOut(int count)
{
    m_filesLeftOut = count;
    updateIssue();
}

void QExportSuccessWgt::setStatusMessagesLeftOut(int count)
{
    m_statusMessagesLeftOut = count;
    updateIssue();
}

void QExportSuccessWgt::updateIssue()
{
    setMainIssues(tr("You can open the folder to view the exported data."));
    // What the export left out, a line each.
    QStringList leftOut;
    // A count of zero or below gives an empty line, which is dropped, so a clean export shows no
    // list.
    for (const QString& line : {filesLeftOutLine(), statusMessagesLeftOutLine()}) {
        if (!line.isEmpty())
            leftOut << line;
    }
    setIssuesList(leftOut);
}

QString QExportSuccessWgt::filesLeftOutLine() const
{
    if (m_filesLeftOut <= 0)
        return QString();
    return tr("Files that could not be read from the backup and were left out: %1. The pages mark them "
              "\"Not in the backup\".")
        .arg(m_filesLeftOut);
}

QString QExportSuccessWgt::statusMessagesLeftOutLine() const
{
    if (m_statusMessagesLeftOut <= 0)
        return QString();
    return tr("Messages of status updates, which belong to no chat, were left out: %1.").arg(m_statusMessagesLeftOut);
}

void QExportSuccessWgt::onBtnOpen()
{
    // With no path set the button does nothing.
    if (!m_exportPath.isEmpty())
        QUiCommonInterface::showFileInFolder(m_exportPath.toStdString());
}

void QExportSuccessWgt::showEvent(QShowEvent* event)
{
    QBaseTransferWgt::showEvent(event);
    const QProjectSetting* setting = QProjectSetting::current();
    // With no settings object the folder opens, the same as when auto-open is on.
    if (!setting || setting->m_autoOpenExport)
        onBtnOpen();
}

void QExportSuccessWgt::updateTitle()
{
    // The app name comes from the page's app type, so updateToChange refreshes it when that type
    // changes.
    setMainTitle(tr("%1 Data Export Succeed!").arg(appTypeName(getAppType())));
}
