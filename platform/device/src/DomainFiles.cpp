/*
 * Lists the files and empty folders of one backup domain in a device folder, sorted by their path
 * relative to the domain.
 */
#include "DomainFiles.h"

#include <QDir>
#include <QDirIterator>
#include <algorithm>

namespace ravel {

std::vector<DomainFiles::Item> DomainFiles::list(const std::string& deviceFolder, const std::string& domain)
{
    std::vector<Item> items;
    const QDir root(QDir(QString::fromStdString(deviceFolder)).filePath(QString::fromStdString(domain)));
    if (!root.exists())
        return items;
    QDirIterator it(root.path(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        const bool isFolder = info.isDir();
        // Folders with contents are skipped. With a/b.txt and an empty folder c, the items are
        // "a/b.txt" and the folder "c", not "a".
        if (isFolder && !QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            continue;
        items.push_back({domain, root.relativeFilePath(path).toStdString(), path.toStdString(), isFolder});
    }
    // Sorting makes the order independent of how the file system returns entries.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.relativePath < b.relativePath; });
    return items;
}

} // namespace ravel
