#pragma once

#include "QOutlineFiles.h"

#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QBaseIOSFileNode;
class QElapsedTimer;
class QTreeNode;

// The bytes an export writes: each file of the backup once, however many
// categories show it (a chat's photo is in Messages and Photos, and the
// export writes its bytes once). It learns the files as the trees arrive,
// each file's source once, so that what is checked is summed by a walk over
// the arrived files' nodes and checks alone, with no name compared. A chat
// that arrived as its outline is learnt from the files its outline keeps, all
// checked with the chat, until it is built; its messages are learnt then.
class QExportedSize
{
public:
    // A file of a category arrived; the tree it hangs under is held while
    // the size is.
    void addArrived(const QTreeNode& file, const std::shared_ptr<const QTreeNode>& tree);
    // A chat of a Messages tree arrived: its messages wait for countArrived.
    void addArrivedChat(const QTreeNode& chat, const std::shared_ptr<const QTreeNode>& tree);
    // A chat that arrived as its outline was built: its messages wait for
    // countArrived, in place of its outline's files.
    void addBuiltChat(const QTreeNode& chat);
    // Learns the messages of the chats that arrived until the timer reaches
    // milliseconds (at least a few hundred of them); true when none wait.
    bool countArrived(const QElapsedTimer& timer, qint64 milliseconds);
    bool arrivedCounted() const { return m_waiting.empty(); }
    // Of everything learnt, checked or not.
    long long bytes() const { return m_bytes; }
    // Of the checked files, a message's only when its chat is checked too.
    long long checkedBytes() const;
    // The files learnt that the backup could not give (missing, cut short,
    // no regular file: the node has no source), each once by its name.
    int unreadableFiles() const { return int(m_unreadable.size()); }

private:
    void hold(const std::shared_ptr<const QTreeNode>& tree);
    // Notes a node without a source that shows a file, by the file's name.
    void noteUnreadable(const QBaseIOSFileNode& file);
    void learn(const QTreeNode& node, uint32_t chat);
    // A file of source (empty: its own) and size, which node shows.
    void learn(const std::string& source, long long size, const QTreeNode& node, uint32_t chat);

    // A node that has a file, where its file's bytes are, and its chat (an
    // index into m_chats; 0 for a file of no chat). A file of a chat's
    // outline names the chat as its node.
    struct File
    {
        const QTreeNode* node;
        uint32_t source;
        uint32_t chat;
    };

    // Where the walk over the first waiting chat stands.
    struct Walk
    {
        const QTreeNode* chat;
        uint32_t index;
        size_t day = 0;
        size_t message = 0;
        // The next file of a chat still its outline.
        QOutlineFiles::Place file = {};
    };

    std::vector<std::shared_ptr<const QTreeNode>> m_trees;
    // In shards, each rehashed alone as it grows: one table of a heavy user's
    // sources took a tenth of a second of the GUI thread to rehash.
    static constexpr size_t kSourceShards = 256;
    using SourceShard = std::unordered_map<std::string, uint32_t>;
    std::vector<SourceShard> m_sourceIndex = std::vector<SourceShard>(kSourceShards);
    std::vector<long long> m_sourceBytes;
    // In blocks: a heavy user's 7 million files grown in one vector copied
    // over a hundred megabytes on the GUI thread at each doubling.
    std::deque<File> m_files;
    std::unordered_set<std::string> m_unreadable;
    std::vector<const QTreeNode*> m_chats{nullptr};
    // By chat index: whether its outline's files gave way to its messages.
    std::vector<bool> m_built{false};
    // The chats learnt as their outline, by node: their index.
    std::unordered_map<const QTreeNode*, uint32_t> m_outlines;
    std::deque<Walk> m_waiting;
    long long m_bytes = 0;
};
