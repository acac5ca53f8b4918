#pragma once

#include <string>
#include <unordered_set>

class QBaseIOSFileNode;
class QTreeNode;

// The bytes an export of what is checked writes: each file of the backup once,
// however many categories show it (a chat's photo is in Messages and Photos,
// and the export writes its bytes once).
class QExportedSize
{
public:
    // The files of the checked messages of the checked chats of a Messages tree.
    void addMessages(const QTreeNode& root);
    // The checked files of a category's tree.
    void addFiles(const QTreeNode& root);
    // What arrived of a category, checked or not, in running totals of an
    // export of everything: a chat of a Messages tree, or one file.
    void addArrived(const QTreeNode& node, bool chat);
    long long bytes() const { return m_bytes; }

private:
    void add(const QTreeNode& node);
    void addFile(const QTreeNode& node);

    std::unordered_set<std::string> m_sources;
    long long m_bytes = 0;
};
