/*
 * Shows one transfer run as a percentage and two step markers: setProgress maps the run's 0..100
 * value onto the markers, and showStepTitle names the step from the backup marker unless the
 * base's checking state puts up its checking title. resetView returns the page to waiting before a
 * run, and setShowDeviceName feeds the source and destination into the issues list.
 */
#include "QTransferProgressWgt.h"

#include "QAppNaming.h"
#include "QLanguageList.h"
#include "QProgressStateWgt.h"
#include "QTKBaseButton.h"
#include "QTKBaseProgress.h"
#include "QTKProjectPath.h"

#include <QLabel>
#include <QtGlobal>

QTransferProgressWgt::QTransferProgressWgt(QWidget* parent)
    : QBaseProgressWgt(parent),
      m_backupMarker(new QProgressStateWgt(this)),
      m_restoreMarker(new QProgressStateWgt(this))
{
    setMainImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/Transfer/transfer_progress.gif")));
    for (QProgressStateWgt* marker : {m_backupMarker, m_restoreMarker}) {
        marker->setFixedSize(24, 24);
        // Both steps start as waiting.
        marker->showProState(QProgressStateWgt::ProWaiting);
    }
    backButton()->show();
    retranslateUi();
}

void QTransferProgressWgt::updateToChange()
{
    refreshAppTexts();
    resetControlLocation();
}

void QTransferProgressWgt::retranslateUi()
{
    // Languages with short texts keep the title gap at 0; all others get -20.
    setMainTitleTopGap(QLanguageList::current().shortTexts ? 0 : -20);
    QBaseProgressWgt::retranslateUi();
    refreshAppTexts();
    setShowDeviceName(sourceDeviceName(), targetDeviceName());
    showStepTitle();
    setMainNote(tr("Note:"));
    setNoteList({tr("1. Please keep the device connected to the computer."),
                 tr("2. When there's a lot of data, it might take a while. Please be patient.")},
                15);
    resetControlLocation();
}

void QTransferProgressWgt::setShowDeviceName(QString source, QString target)
{
    QBaseProgressWgt::setShowDeviceName(source, target);
    // Names are HTML-escaped so a device name is shown as text, not read as markup.
    setIssuesList({QStringLiteral("<b>%1</b> %2").arg(tr("Source:").toHtmlEscaped(), source.toHtmlEscaped()),
                   QStringLiteral("<b>%1</b> %2").arg(tr("Destination:").toHtmlEscaped(), target.toHtmlEscaped())});
    resetControlLocation();
}

void QTransferProgressWgt::resetControlLocation()
{
    QBaseProgressWgt::resetControlLocation();
    const int barLeft = progressBar()->x();
    const QList<QLabel*>& lines = progressLines();
    // Step lines sit 34 px right of the bar's left edge, leaving room for the 24-px markers.
    for (QLabel* line : lines)
        line->move(barLeft + 34, line->y());
    QProgressStateWgt* markers[] = {m_backupMarker, m_restoreMarker};
    for (int i = 0; i < 2 && i < lines.size(); ++i) {
        const QRect line = lines.at(i)->geometry();
        // Each marker is centred on its line, one pixel lower.
        markers[i]->move(barLeft, line.center().y() - markers[i]->height() / 2 + 1);
    }
}

void QTransferProgressWgt::setBackupChecking(bool checking)
{
    QBaseProgressWgt::setBackupChecking(checking);
    showStepTitle();
}

void QTransferProgressWgt::resetView()
{
    setBackupChecking(false);
    setProgress(0);
    setShowDeviceName(QString(), QString());
    setBackEnable(false);
    // Set after setProgress, which would mark the backup as running, so a fresh view shows both
    // steps waiting.
    m_backupMarker->showProState(QProgressStateWgt::ProWaiting);
    m_restoreMarker->showProState(QProgressStateWgt::ProWaiting);
}

void QTransferProgressWgt::setProgress(float value)
{
    // The bar never shows less than 1.
    const float p = qMax(value, 1.0f);
    QBaseProgressWgt::setProgress(p);
    const double exact = p;
    QProgressStateWgt::ProState backup = QProgressStateWgt::ProFinished;
    QProgressStateWgt::ProState restore = QProgressStateWgt::ProFinished;
    if (p >= 100.0f) {
        // both finished
    } else if (exact >= 49.9999 && exact <= 50.0001) {
        restore = QProgressStateWgt::ProWaiting;
    } else if (exact > 50.0001) {
        restore = QProgressStateWgt::ProRunning;
    } else {
        backup = QProgressStateWgt::ProRunning;
        restore = QProgressStateWgt::ProWaiting;
    }
    m_backupMarker->showProState(backup);
    m_restoreMarker->showProState(restore);
    // The title follows the backup marker, so at exactly 50 it already names the restore.
    showStepTitle();
}

void QTransferProgressWgt::showStepTitle()
{
    // Once the backup is done the restore is the step under way, also while it waits to begin.
    if (isBackupChecking())
        setProgressTitle(checkingTitle());
    else
        setProgressTitle(m_backupMarker->proState() == QProgressStateWgt::ProFinished
                             ? tr("Restoring data to the destination device...")
                             : tr("Backing up data in the source device..."));
}

void QTransferProgressWgt::refreshAppTexts()
{
    const QString app = appTypeName(getAppType());
    setMainTitle(tr("Transferring %1 data, please wait...").arg(app));
    setProgressIssues({tr("Back up %1 data in the source device").arg(app),
                       tr("Restore %1 data to the destination device").arg(app)});
}
