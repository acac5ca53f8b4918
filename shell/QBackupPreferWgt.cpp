/*
 * Fills the QPathPreferWgt hooks for the backup path. The stored path points into the current
 * settings, and the default comes from fresh settings after InitValues.
 */
#include "QBackupPreferWgt.h"

#include "QProjectSetting.h"

QBackupPreferWgt::QBackupPreferWgt(QWidget* parent)
    : QPathPreferWgt(85, parent)
{
    setObjectName(QStringLiteral("QBackupPreferWgt"));
    addTitleLab(getTagName(), 15);
    showStoredPath();
    retranslateUi();
}

QString QBackupPreferWgt::getTagName() const
{
    return tr("Backup");
}

int QBackupPreferWgt::getWgtHeight() const
{
    return 125;
}

QString* QBackupPreferWgt::storedPath() const
{
    QProjectSetting* setting = QProjectSetting::current();
    // Null when there are no current settings, so the caller must allow for none.
    return setting ? &setting->m_backupOutPath : nullptr;
}

QString QBackupPreferWgt::defaultPath() const
{
    QProjectSetting defaults;
    defaults.InitValues();
    return defaults.m_backupOutPath;
}

QString QBackupPreferWgt::pathLabelText() const
{
    return tr("Data Backup Path:");
}
