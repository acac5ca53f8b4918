#pragma once

#include "QBaseCommonAppConfigure.h"

// The program's settings: the common keys plus the backup and export
// destinations, the export's auto-open flag and the analytics identifiers.
// Pages read and change the public fields in memory through the settings
// holder; the holder writes them to "ProjectDatas.xml" at process exit.
class QProjectSetting : public QBaseCommonAppConfigure
{
public:
    QProjectSetting() = default;

    // A file that does not parse is moved aside, so that the save at exit
    // cannot overwrite what the user had; the keys keep their defaults.
    bool loadValues() override;
    void InitValues() override;
    void BindValues() override;

    // The settings file was there and read: its values, not the defaults, rule.
    bool isLoadedFromFile() const;
    // Where an unreadable settings file was moved to at load, or empty.
    QString setAsidePath() const;

    QString m_backupOutPath;
    QString m_exportOutPath;
    bool m_autoOpenExport = true;

    // Identifiers of the analytics client; never written to the log.
    QString m_gaMeasurementId;
    QString m_gaApiSecret;
    QString m_gaClientSuffix;
    // Scheme and host the hits are posted to.
    QString m_gaEndpoint;

private:
    bool m_loadedFromFile = false;
    QString m_setAsidePath;
};
