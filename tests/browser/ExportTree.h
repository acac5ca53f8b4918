#pragma once

#include <QDir>
#include <QDirIterator>
#include <QStringList>

// Every entry below folder, relative to it, sorted; links are listed, not followed.
inline QStringList listTree(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(folder).relativeFilePath(it.next());
    entries.sort();
    return entries;
}
