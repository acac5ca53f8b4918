#pragma once

#include <QtGlobal>

#include <deque>
#include <memory>
#include <string>
#include <unordered_set>

class QBaseIOSFileNode;
class QElapsedTimer;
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
    // export of everything: one file,
    void addArrived(const QTreeNode& file);
    // or a chat of a Messages tree, whose messages wait for countArrived;
    // the tree the chat hangs under is held until then.
    void addArrived(const QTreeNode& chat, std::shared_ptr<const QTreeNode> tree);
    // Counts the messages of the chats that arrived until the timer reaches
    // milliseconds (at least a few hundred of them); true when none wait.
    bool countArrived(const QElapsedTimer& timer, qint64 milliseconds);
    bool arrivedCounted() const { return m_waiting.empty(); }
    long long bytes() const { return m_bytes; }

private:
    void add(const QTreeNode& node);
    void addFile(const QTreeNode& node);

    // Where the walk over the first waiting chat stands.
    struct Walk
    {
        const QTreeNode* chat;
        std::shared_ptr<const QTreeNode> tree;
        size_t day = 0;
        size_t message = 0;
    };

    std::unordered_set<std::string> m_sources;
    std::deque<Walk> m_waiting;
    long long m_bytes = 0;
};
