#include "QBackupProgressWgt.h"

namespace {

// Below this percentage the device is still being asked about the app.
constexpr float kBackingUpFrom = 20.0f;

} // namespace

QBackupProgressWgt::QBackupProgressWgt(QWidget* parent)
    : QPhasedProgressWgt(parent, QStringLiteral("/image/MainWgt/Backup/backup_progress.gif"), kBackingUpFrom)
{
    retranslateUi();
}

QString QBackupProgressWgt::titleText(const QString& app, const QString& device) const
{
    return tr("Backing up %1 data in %2, please wait...").arg(app, device);
}

QString QBackupProgressWgt::phaseTitle(bool second) const
{
    return second ? tr("Backing up data in the source device...") : tr("Checking app state...");
}
