/*
 * Keeps a progress page's two titles in step with its state. The main title comes from the app and
 * the source device. The progress title comes from either the checking state or the phase the
 * percentage falls in. Each setter stores its value through the base class first and then calls
 * the update that reads it back, so the texts always match the stored values. Subclasses supply
 * the wording through titleText and phaseTitle, and the constructor fixes the phase boundary.
 */
#include "QPhasedProgressWgt.h"

#include "QAppNaming.h"
#include "QRichTextName.h"
#include "QTKProjectPath.h"

QPhasedProgressWgt::QPhasedProgressWgt(QWidget* parent, const QString& picture, float secondPhaseFrom)
    : QBaseProgressWgt(parent)
    , m_secondPhaseFrom(secondPhaseFrom)
{
    setMainImage(QTKProjectPath::getResourcePath(picture));
}

void QPhasedProgressWgt::resetView()
{
    // The base version clears checking without an update of its own, so setProgress(0) below works
    // out the title from the cleared state.
    QBaseProgressWgt::setBackupChecking(false);
    setProgress(0);
    setProgressTitle(phaseTitle(false));
    // A run that ended while its device waited for the unlock left Back disabled.
    setBackEnable(true);
}

void QPhasedProgressWgt::retranslateUi()
{
    const QStringList notes = {
        tr("1. Please keep the device connected to the computer."),
        tr("2. Please keep the device's screen unlocked."),
        tr("3. When there's a lot of data, it might take a while. Please be patient."),
    };
    updateTitle();
    updateProgressTitle();
    setMainNote(tr("Note:"));
    setNoteList(notes, 15);
    resetControlLocation();
}

void QPhasedProgressWgt::setShowDeviceName(QString source, QString target)
{
    QBaseProgressWgt::setShowDeviceName(source, target);
    updateTitle();
    resetControlLocation();
}

void QPhasedProgressWgt::updateToChange()
{
    updateTitle();
}

void QPhasedProgressWgt::setProgress(float percent)
{
    QBaseProgressWgt::setProgress(percent);
    updateProgressTitle();
}

void QPhasedProgressWgt::setBackupChecking(bool checking)
{
    QBaseProgressWgt::setBackupChecking(checking);
    updateProgressTitle();
}

void QPhasedProgressWgt::updateTitle()
{
    setMainTitle(titleText(appTypeName(getAppType()), QRichTextName::accent(sourceDeviceName())));
}

void QPhasedProgressWgt::updateProgressTitle()
{
    // Checking takes precedence over the phase. The boundary is inclusive: with secondPhaseFrom
    // 20, progress 19.9 shows the first phase's title and 20 shows the second.
    setProgressTitle(isBackupChecking() ? checkingTitle() : phaseTitle(progress() >= m_secondPhaseFrom));
}
