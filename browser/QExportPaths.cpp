#include "QExportPaths.h"

#include "MMLog.h"
#include "QAppNaming.h"
#include "QFileUtil.h"
#include "QMadeFolders.h"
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

std::shared_ptr<QMadeFolders> QExportPaths::makeExportFolder(const QString& exportRoot, const QString& backupName,
                                                             int app, int& error)
{
    auto folders = std::make_shared<QMadeFolders>();
    // The root too: a first export on a new computer finds no folder there.
    const QString name = safeName(backupName, QStringLiteral("NewDirectory"));
    if (folders->makePath(exportRoot, true) && !folders->makeUnique(name).isEmpty()
        && folders->makeChild(appTypeName(app))) {
        error = 0;
        return folders;
    }
    error = folders->error();
    MMLog("[UI] export failed: folder %s: %s", qUtf8Printable(QDir::cleanPath(QDir(exportRoot).absolutePath())),
          qUtf8Printable(qt_error_string(error)));
    // Nothing of the export stays behind.
    folders->removeMade();
    return nullptr;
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
