#include "QResultPathFilter.h"

#include <QDir>
#include <QFileInfo>

void QResultPathFilter::setFolders(const QStringList& folders)
{
    m_folders.clear();
    m_canonicalFolders.clear();
    m_verdicts.clear();
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        m_folders << QDir::cleanPath(QDir(folder).absolutePath());
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty())
            m_canonicalFolders << canonical;
    }
}

std::string QResultPathFilter::filter(const char* path)
{
    if (!path || !*path)
        return std::string();
    std::string text(path);
    const auto known = m_verdicts.find(text);
    const bool inside = known != m_verdicts.end() ? known->second
                                                  : m_verdicts.emplace(text, isInside(QString::fromUtf8(path))).first->second;
    return inside ? text : std::string();
}

bool QResultPathFilter::isInside(const QString& path) const
{
    if (!QDir::isAbsolutePath(path) || !isUnder(QDir::cleanPath(path), m_folders))
        return false;
    // An existing file must also be inside once every link on its way is followed.
    const QFileInfo file(path);
    return !file.exists() || isUnder(file.canonicalFilePath(), m_canonicalFolders);
}

bool QResultPathFilter::isUnder(const QString& path, const QStringList& folders)
{
    for (const QString& folder : folders) {
        if (path.startsWith(folder)
            && (path.size() == folder.size() || path.at(folder.size()) == QLatin1Char('/') || folder.endsWith(QLatin1Char('/'))))
            return true;
    }
    return false;
}
