#pragma once

#include "QBaseCommonAppConfigure.h"

// A settings class as the shell makes one: its own keys bound after the
// common ones, and a flag that tells when it is destroyed.
class ProgramSettings : public QBaseCommonAppConfigure
{
public:
    explicit ProgramSettings(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~ProgramSettings() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    void InitValues() override
    {
        QBaseCommonAppConfigure::InitValues();
        m_backupPath = QStringLiteral("/default/backup");
        m_exportCount = 0;
        ++m_initCount;
    }

    void BindValues() override
    {
        QBaseCommonAppConfigure::BindValues();
        m_setting.Bind(QLatin1String(kSection), QStringLiteral("sc_backup_path"), SVT_STRING, &m_backupPath);
        m_setting.Bind(QLatin1String(kSection), QStringLiteral("ic_export_count"), SVT_INT, &m_exportCount);
    }

    int bindingCount() { return m_setting.getValues().size(); }

    QString m_backupPath;
    int m_exportCount = 0;
    int m_initCount = 0;

private:
    bool* m_destroyed;
};
