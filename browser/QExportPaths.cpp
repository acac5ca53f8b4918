#include "QExportPaths.h"

#include "QAppNaming.h"
#include "QFileUtil.h"
#include "QTKProjectPath.h"

#include <QDir>
#include <QFileInfo>

QString QExportPaths::safeName(const QString& name, const QString& fallback)
{
    QString cleaned = name;
    cleaned.remove(QLatin1Char('/')).remove(QLatin1Char('\\')).remove(QChar(0));
    QFileUtil::trimInvalidChar(cleaned);
    if (cleaned.trimmed().isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return fallback;
    return cleaned;
}

QString QExportPaths::getUniqueFilePath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return path;
    const QString folder = info.path() + QLatin1Char('/');
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
    for (int n = 1;; ++n) {
        const QString candidate = folder + QStringLiteral("%1(%2)%3").arg(stem, QString::number(n), suffix);
        const QFileInfo next(candidate);
        if (!next.exists() && !next.isSymLink())
            return candidate;
    }
}

QString QExportPaths::createExportFolder(const QString& exportRoot, const QString& backupName, int app)
{
    const QString name = safeName(backupName, QStringLiteral("NewDirectory"));
    QString folder = QFileUtil::createUniqueDirectory(exportRoot, name) + QLatin1Char('/') + appTypeName(app);
    QTKProjectPath::formatPath(folder);
    if (!QExportPaths(exportRoot).contains(folder) || !QFileUtil::createDirectory(folder))
        return QString();
    return folder;
}

QExportPaths::QExportPaths(const QString& exportFolder)
    : m_folder(QDir::cleanPath(exportFolder))
    , m_canonical(QFileInfo(m_folder).canonicalFilePath())
{
}

bool QExportPaths::contains(const QString& path) const
{
    if (m_canonical.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(m_folder).absoluteFilePath(path));
    if (!clean.startsWith(m_folder + QLatin1Char('/')))
        return false;
    // Every folder between the export folder and the entry must be a real one of its own.
    for (QFileInfo step(QFileInfo(clean).path()); step.filePath().size() > m_folder.size();
         step = QFileInfo(step.path())) {
        if (step.isSymLink())
            return false;
    }
    const QString parent = QFileInfo(QFileInfo(clean).path()).canonicalFilePath();
    return parent.isEmpty() || parent == m_canonical || parent.startsWith(m_canonical + QLatin1Char('/'));
}
