#include "QResultPathFilter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Avatars repeat for every message of a chat, most other paths never: the
// verdicts kept are those of the paths judged last.
constexpr std::size_t kMostVerdicts = 1024;

} // namespace

void QResultPathFilter::setFolders(const QStringList& folders)
{
    m_folders.clear();
    m_canonicalFolders.clear();
    m_verdicts.clear();
    m_canonicalParents.clear();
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
    if (known != m_verdicts.end())
        return known->second ? text : std::string();
    if (m_verdicts.size() >= kMostVerdicts)
        m_verdicts.clear();
    const bool inside = isInside(QString::fromUtf8(path));
    m_verdicts.emplace(text, inside);
    return inside ? text : std::string();
}

bool QResultPathFilter::isInside(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(path) || !isUnder(clean, m_folders))
        return false;
    // An existing file must also be inside once every link on its way is followed.
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return true;
    // A file that is no link lies in its folder: only the folder, shared by
    // many files, needs its links followed.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (clean != path || S_ISLNK(entry.st_mode) || slash <= 0)
        return isInsideResolved(path);
    const QString parent = path.left(slash);
    auto known = m_canonicalParents.constFind(parent);
    if (known == m_canonicalParents.constEnd())
        known = m_canonicalParents.insert(parent, QFileInfo(parent).canonicalFilePath());
    return known->isEmpty() ? isInsideResolved(path) : isUnder(*known + path.midRef(slash), m_canonicalFolders);
}

bool QResultPathFilter::isInsideResolved(const QString& path) const
{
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
