#pragma once

#include "QBaseCommonAppConfigure.h"

#include <QStringList>

// The program's settings: the common keys plus the backup and export
// destinations, the export's auto-open flag and the analytics identifiers.
// Pages read and change the public fields in memory through the settings
// holder; the holder writes them to "ProjectDatas.xml" at process exit. The
// analytics identifiers and the service addresses are written only when they
// differ from this build's, so that a release can move or rotate them.
class QProjectSetting : public QBaseCommonAppConfigure
{
public:
    static constexpr const char* kDefaultWebApiHost = "https://api.corvane.com";
    static constexpr const char* kDefaultSupportMail = "support@corvane.com";
    static constexpr const char* kDefaultUpdateFeedUrl = "https://api.corvane.com/update/97636/appcast.xml";
    static constexpr const char* kDefaultGaMeasurementId = "G-M3XV8TLB5C";
    static constexpr const char* kDefaultGaApiSecret = "t-KD3v-WQPZM8ran5e2xfy";
    static constexpr const char* kDefaultGaEndpoint = "https://www.google-analytics.com";

    QProjectSetting() = default;

    // The settings object of the process, or null before the main window made it.
    static QProjectSetting* current();

    // A file that does not parse is moved aside, so that the save at exit
    // cannot overwrite what the user had; the keys keep their defaults.
    bool loadValues() override;
    void InitValues() override;
    void BindValues() override;

    // The settings file was there and read: its values, not the defaults, rule.
    bool isLoadedFromFile() const;
    // Where an unreadable settings file was moved to at load, or empty.
    QString setAsidePath() const;
    // The folder settings of the file that named no folder and took their
    // default, each as its key and its length, for the log.
    QStringList unusableFolders() const;

    QString m_backupOutPath;
    QString m_exportOutPath;
    bool m_autoOpenExport = true;

    // Identifiers of the analytics client; never written to the log.
    QString m_gaMeasurementId;
    QString m_gaApiSecret;
    QString m_gaClientSuffix;
    // Scheme and host the hits are posted to.
    QString m_gaEndpoint;

    // Scheme and host of the maker's web service that the product pages redirect through.
    QString m_webApiHost;
    QString m_supportMail;
    // The update feed (an RSS appcast, over HTTPS) and when it was last read
    // by an automatic check (UTC, ISO 8601; empty before the first).
    QString m_updateFeedUrl;
    QString m_lastUpdateCheck;

private:
    // A folder setting that names no folder (relative, or longer than a path
    // can be) takes its default, and the log says so.
    void keepUsableFolders();

    bool m_loadedFromFile = false;
    QString m_setAsidePath;
    QStringList m_unusableFolders;
};
