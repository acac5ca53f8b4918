/*
 * Builds the program's folders from the executable's location and from Qt's writable standard
 * locations, and passes each result through formatPath. The static settings (resource prefix,
 * common prefix, short-name switch, fixed project name) are read on every call, so they change
 * only later results. productFolder is shared by the temporary, document and application-data
 * paths; it creates the folder on disk and falls back to its base folder when that fails.
 * getApplicationDirPath and the resource root are computed once and then kept.
 */
#include "QTKProjectPath.h"

#include "QFileUtil.h"

#include "QProjectConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString QTKProjectPath::m_resPrefix;
QString QTKProjectPath::m_comPathPrefix;
bool QTKProjectPath::m_bUseProjectShortName = false;
QString QTKProjectPath::m_fixProjectName;

namespace {

// The folder above the executable's folder, ending in "/" (not yet normalised).
QString parentOfExecutableFolder()
{
    QString path = QCoreApplication::applicationDirPath();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Example: "C:\\App\\bin" becomes "C:/App/bin"; the last '/' is at index 6, so the result is
    // "C:/App/".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        path.truncate(slash + 1);
    return path;
}

QString resourceRoot()
{
    // Made on first use, once, also when several threads ask at the same time.
    static const QString root = parentOfExecutableFolder() + QStringLiteral("/Resources");
    return root;
}

} // namespace

void QTKProjectPath::formatPath(QString& path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes are turned into slashes first, so a doubled separator of either kind collapses:
    // "a\\\\b" gives "a//b" and then "a/b".
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
}

QString QTKProjectPath::getApplicationDirPath()
{
    static const QString applicationDir = [] {
        // Adding another '/' and formatting makes sure there is exactly one trailing slash:
        // "C:/App/" + "/" gives "C:/App/".
        QString folder = parentOfExecutableFolder() + QLatin1Char('/');
        formatPath(folder);
        return folder;
    }();
    return applicationDir;
}

QString QTKProjectPath::getResourcePath(QString relative)
{
    // Example: with prefix "skin" and relative "img/a.png" this gives
    // "C:/App//Resources/skin/img/a.png", formatted to "C:/App/Resources/skin/img/a.png". An empty
    // relative returns the root, with the prefix folder when one is set.
    QString path = resourceRoot();
    if (!m_resPrefix.isEmpty())
        path += QLatin1Char('/') + m_resPrefix;
    if (!relative.isEmpty())
        path += QLatin1Char('/') + relative;
    formatPath(path);
    return path;
}

void QTKProjectPath::setResourcePathPrefix(const QString& prefix) { m_resPrefix = prefix; }
QString QTKProjectPath::resourcePathPrefix() { return m_resPrefix; }

QString QTKProjectPath::getTempSavePath(QString name, QString version)
{
    return productFolder(QStandardPaths::writableLocation(QStandardPaths::TempLocation), name, version);
}

QString QTKProjectPath::getDocumentPath(QString name, QString version)
{
    return productFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), name, version);
}

QString QTKProjectPath::getAppDataPath(QString name, QString version)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
    // Drops the last path segment of the data location, so "/home/u/.local/share/Org/App" becomes
    // "/home/u/.local/share/Org" before the product folder is added.
    const int slash = base.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        base.truncate(slash);
    return productFolder(base, name, version);
}

QString QTKProjectPath::getLogFilePath(const QString&, const QString&)
{
    // Whatever the arguments are, the log folder is the application-data folder built from the
    // project's own name and version.
    return getAppDataPath();
}

void QTKProjectPath::setCommonPathPrefix(const QString& prefix) { m_comPathPrefix = prefix; }
QString QTKProjectPath::commonPathPrefix() { return m_comPathPrefix; }
void QTKProjectPath::setUseProjectShortName(bool use) { m_bUseProjectShortName = use; }
bool QTKProjectPath::isUseProjectShortName() { return m_bUseProjectShortName; }
void QTKProjectPath::setFixProjectName(const QString& name) { m_fixProjectName = name; }
QString QTKProjectPath::getFixProjectName() { return m_fixProjectName; }

QString QTKProjectPath::productFolder(QString base, const QString& name, const QString& version)
{
    // Example: base "/tmp", common prefix "Co", empty name, project name "Tool", version "2.1"
    // gives "/tmp/Co/Tool 2.1".
    if (!m_comPathPrefix.isEmpty())
        base += QLatin1Char('/') + m_comPathPrefix;

    // getProjectConfig() must return a config here, because it is dereferenced without a check.
    const QProjectConfig* config = QProjectConfig::getProjectConfig();
    QString defaultName = m_bUseProjectShortName ? config->projectShortName() : config->projectName();
    // A fixed project name overrides both configured names, but a non-empty name argument still
    // wins over it.
    if (!m_fixProjectName.isEmpty())
        defaultName = m_fixProjectName;

    QString folderName = name.isEmpty() ? defaultName : name;
    const QString folderVersion = version.isEmpty() ? config->projectVersionName() : version;
    if (!folderVersion.isEmpty())
        folderName = QStringLiteral("%1 %2").arg(folderName, folderVersion);

    // When both the name and the version come out empty, the base folder itself is used and
    // created.
    QString path = folderName.isEmpty() ? base : QStringLiteral("%1/%2").arg(base, folderName);
    // On failure the base, with any common prefix already appended, is returned without being
    // formatted.
    if (!QFileUtil::createDirectory(path))
        return base;
    formatPath(path);
    return path;
}
