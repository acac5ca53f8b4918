/*
 * Extends the common settings with output folders, the export auto-open flag, analytics
 * identifiers and service addresses. InitValues sets the defaults, BindValues ties each field to a
 * key in kSection, and loadValues reads the file through the base class. After reading, loadValues
 * puts back the default of any folder setting that names no usable folder. If the file did not
 * load although it exists and has content, loadValues also moves it aside.
 */
#include "QProjectSetting.h"

#include "QFileUtil.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"

#include <QFile>
#include <QFileInfo>

#include <climits>

namespace {

// A folder setting that can name a folder: absolute, no longer than a path can
// be, and without a NUL, at which the system would cut it short.
bool isUsableFolderPath(const QString& path)
{
    if (path.contains(QChar(0)))
        return false;
    // A UTF-16 unit never takes more than 3 bytes of UTF-8: most paths are measured without converting.
    if (path.size() > PATH_MAX || (path.size() * 3 > PATH_MAX && path.toUtf8().size() > PATH_MAX))
        return false;
    // An empty path passes; any other path must be absolute, so a relative one falls back to its
    // default.
    return path.isEmpty() || QFileInfo(path).isAbsolute();
}

QString productDocumentFolder(const char* leaf)
{
    // The leaf is appended as it is, so it brings its own leading slash.
    return QTKProjectPath::getDocumentPath(QString(), QString()) + QLatin1String(leaf);
}

} // namespace

QProjectSetting* QProjectSetting::current()
{
    // dynamic_cast gives null when the holder's config object is of another type.
    return dynamic_cast<QProjectSetting*>(QTKProjectSetting::projectInstance()->getProDataConfig());
}

bool QProjectSetting::loadValues()
{
    // The base result is kept: false makes the file a candidate for being set aside below.
    m_loadedFromFile = QBaseCommonAppConfigure::loadValues();
    m_setAsidePath.clear();
    // Folders are checked after every load, whatever it returned, so m_unusableFolders always
    // describes the latest load.
    keepUsableFolders();
    const QFileInfo file(appPath());
    // Only a file that exists and holds bytes is moved aside; a missing or zero-byte file stays,
    // and the defaults stay in memory.
    if (!m_loadedFromFile && file.exists() && file.size() > 0)
        m_setAsidePath = QFileUtil::setFileAside(file.filePath());
    return m_loadedFromFile;
}

void QProjectSetting::InitValues()
{
    QBaseCommonAppConfigure::InitValues();
    // The open path starts at the same folder as the backup destination.
    m_backupOutPath = productDocumentFolder("/backup");
    m_exportOutPath = productDocumentFolder("/export");
    m_defaultOpenPath = productDocumentFolder("/backup");
    m_autoOpenExport = true;
    // The log is on until the user switches it off, and the preference shows that.
    m_showLogs = true;
    m_gaMeasurementId = QLatin1String(kDefaultGaMeasurementId);
    m_gaApiSecret = QLatin1String(kDefaultGaApiSecret);
    // The client suffix is bound with plain Bind, so unlike the identifiers around it the file is
    // not compared with a build value for it.
    m_gaClientSuffix = QStringLiteral("97636");
    m_gaEndpoint = QLatin1String(kDefaultGaEndpoint);
    m_webApiHost = QLatin1String(kDefaultWebApiHost);
    m_supportMail = QLatin1String(kDefaultSupportMail);
    m_updateFeedUrl = QLatin1String(kDefaultUpdateFeedUrl);
    m_lastUpdateCheck.clear();
}

void QProjectSetting::BindValues()
{
    QBaseCommonAppConfigure::BindValues();
    const QString section = QLatin1String(kSection);
    m_setting.Bind(section, QStringLiteral("sc_backup_out_path"), SVT_STRING, &m_backupOutPath);
    m_setting.Bind(section, QStringLiteral("sc_export_out_path"), SVT_STRING, &m_exportOutPath);
    m_setting.Bind(section, QStringLiteral("bc_auto_open_export"), SVT_BOOL, &m_autoOpenExport);
    // Identifiers and service addresses are bound with the same constants InitValues set, while
    // the user's own choices use Bind.
    m_setting.BindBuildValue(section, QStringLiteral("sc_ga_measurement_id"), &m_gaMeasurementId,
                             QLatin1String(kDefaultGaMeasurementId));
    m_setting.BindBuildValue(section, QStringLiteral("sc_ga_api_secret"), &m_gaApiSecret,
                             QLatin1String(kDefaultGaApiSecret));
    m_setting.Bind(section, QStringLiteral("sc_ga_client_suffix"), SVT_STRING, &m_gaClientSuffix);
    m_setting.BindBuildValue(section, QStringLiteral("sc_ga_endpoint"), &m_gaEndpoint, QLatin1String(kDefaultGaEndpoint));
    m_setting.BindBuildValue(section, QStringLiteral("sc_web_api_host"), &m_webApiHost,
                             QLatin1String(kDefaultWebApiHost));
    m_setting.Bind(section, QStringLiteral("sc_support_mail"), SVT_STRING, &m_supportMail);
    m_setting.BindBuildValue(section, QStringLiteral("sc_update_feed_url"), &m_updateFeedUrl,
                             QLatin1String(kDefaultUpdateFeedUrl));
    m_setting.Bind(section, QStringLiteral("sc_last_update_check"), SVT_STRING, &m_lastUpdateCheck);
}

void QProjectSetting::keepUsableFolders()
{
    // A fresh object with InitValues applied supplies the defaults; the fallback references point
    // into it, so they are valid only inside this function.
    QProjectSetting defaults;
    defaults.InitValues();
    const struct
    {
        const char* key;
        QString* value;
        const QString& fallback;
    } folders[] = {
        {"sc_backup_out_path", &m_backupOutPath, defaults.m_backupOutPath},
        {"sc_export_out_path", &m_exportOutPath, defaults.m_exportOutPath},
        {"sc_default_open_path", &m_defaultOpenPath, defaults.m_defaultOpenPath},
    };
    // Cleared first so that the list names only the folders of the latest load.
    m_unusableFolders.clear();
    // For example an sc_export_out_path of "exports/x" is relative, so the log entry reads
    // "sc_export_out_path (9 characters)" and the field takes the default export folder.
    for (const auto& folder : folders) {
        if (isUsableFolderPath(*folder.value))
            continue;
        // A damaged or planted file: its text is no folder, and only its size is told.
        m_unusableFolders << QStringLiteral("%1 (%2 characters)").arg(QLatin1String(folder.key)).arg(folder.value->size());
        *folder.value = folder.fallback;
    }
}

QStringList QProjectSetting::unusableFolders() const
{
    return m_unusableFolders;
}

bool QProjectSetting::isLoadedFromFile() const
{
    return m_loadedFromFile;
}

QString QProjectSetting::setAsidePath() const
{
    return m_setAsidePath;
}
