#include "QExportPaths.h"

#include "MMLog.h"
#include "QAppNaming.h"
#include "QFileUtil.h"
#include "QTKProjectPath.h"

#include <QDir>
#include <QFileInfo>

namespace {

// What stands in a name for each character a file name cannot hold.
const QChar kReplacement = QLatin1Char('_');

} // namespace

QString QExportPaths::safeName(const QString& name, const QString& fallback)
{
    QString cleaned = QFileUtil::formatFileName(name, kReplacement);
    for (QChar& character : cleaned) {
        if (character.category() == QChar::Other_Control)
            character = kReplacement;
    }
    if (cleaned.trimmed().isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return fallback;
    return QFileUtil::fitFileName(cleaned);
}

QString QExportPaths::createExportFolder(const QString& exportRoot, const QString& backupName, int app)
{
    const QExportPaths root(exportRoot);
    const QString name = safeName(backupName, QStringLiteral("NewDirectory"));
    const QString backupFolder = QFileUtil::createUniqueDirectory(root.folder(), name);
    if (backupFolder.isEmpty())
        return QString();
    QString folder = backupFolder + QLatin1Char('/') + appTypeName(app);
    QTKProjectPath::formatPath(folder);
    if (!root.contains(folder) || !QFileUtil::createDirectory(folder)) {
        MMLog("[UI] Cannot make the export folder %s", qUtf8Printable(folder));
        // Made just now and empty: nothing of the export stays behind.
        QDir().rmdir(backupFolder);
        return QString();
    }
    return folder;
}

QExportPaths::QExportPaths(const QString& exportFolder)
    : m_folder(QDir::cleanPath(QFileInfo(exportFolder).absoluteFilePath()))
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
