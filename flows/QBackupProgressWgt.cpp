#include "QBackupProgressWgt.h"

#include "QAppNaming.h"
#include "QRichTextName.h"
#include "QTKProjectPath.h"

namespace {

// Below this percentage the device is still being asked about the app.
constexpr float kBackingUpFrom = 20.0f;

} // namespace

QBackupProgressWgt::QBackupProgressWgt(QWidget* parent)
    : QBaseProgressWgt(parent)
{
    setMainImage(QTKProjectPath::getResourcePath("/image/MainWgt/Backup/backup_progress.gif"));
    retranslateUi();
}

void QBackupProgressWgt::resetView()
{
    setProgress(0);
    setProgressTitle(tr("Checking app state..."));
    // A run that ended while its device waited for the unlock left Back disabled.
    setBackEnable(true);
}

void QBackupProgressWgt::retranslateUi()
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

void QBackupProgressWgt::setShowDeviceName(QString source, QString target)
{
    QBaseProgressWgt::setShowDeviceName(source, target);
    updateTitle();
    resetControlLocation();
}

void QBackupProgressWgt::updateToChange()
{
    updateTitle();
}

void QBackupProgressWgt::setProgress(float percent)
{
    QBaseProgressWgt::setProgress(percent);
    updateProgressTitle();
}

void QBackupProgressWgt::updateTitle()
{
    setMainTitle(tr("Backing up %1 data in %2, please wait...")
                     .arg(appTypeName(getAppType()), QRichTextName::accent(sourceDeviceName())));
}

void QBackupProgressWgt::updateProgressTitle()
{
    setProgressTitle(progress() < kBackingUpFrom ? tr("Checking app state...")
                                                 : tr("Backing up data in the source device..."));
}
