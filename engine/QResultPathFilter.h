#pragma once

#include <QHash>
#include <QStringList>

#include <string>
#include <unordered_map>

// Lets through only the paths of the chat-data library's results that lie inside
// the folders a parse may read (the backup or its decrypted copy, the download
// folder); any other path, or one that leaves them through a link, reads as missing.
// Used from one thread at a time.
class QResultPathFilter
{
public:
    void setFolders(const QStringList& folders);
    // The path itself when it lies inside one of the folders, else empty.
    std::string filter(const char* path);

private:
    bool isInside(const QString& path);
    // The same with every link on the path followed by the file system.
    bool isInsideResolved(const QString& path) const;
    static bool isUnder(const QString& path, const QStringList& folders);

    QStringList m_folders;
    QStringList m_canonicalFolders;
    // Avatars repeat for every message of a chat: each path is judged once
    // while it repeats; the verdicts kept are bounded.
    std::unordered_map<std::string, bool> m_verdicts;
    // The canonical path of each folder holding files judged: media files share
    // a few hundred folders.
    QHash<QString, QString> m_canonicalParents;
};
