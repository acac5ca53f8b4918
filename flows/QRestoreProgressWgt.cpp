#include "QRestoreProgressWgt.h"

namespace {

// Below this percentage the restore data is still being prepared (and decrypted).
constexpr float kRestoringFrom = 20.0f;

} // namespace

QRestoreProgressWgt::QRestoreProgressWgt(QWidget* parent)
    : QPhasedProgressWgt(parent, QStringLiteral("/image/MainWgt/Restore/restore_progress.gif"), kRestoringFrom)
{
    retranslateUi();
}

QString QRestoreProgressWgt::titleText(const QString& app, const QString& device) const
{
    return tr("Restoring %1 data in %2, please wait...").arg(app, device);
}

QString QRestoreProgressWgt::phaseTitle(bool second) const
{
    return second ? tr("Restoring app data to the device...") : tr("Generate restoration data...");
}
