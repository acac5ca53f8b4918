#pragma once

#include "QChatTreeWorkers.h"
#include "QResultPathFilter.h"
#include "QRowSpool.h"
#include "ravel_chat_data.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class QTreeNode;

// The chats of a scan that hands them over without their messages (the
// export's): the scan's parse results, kept open until this goes, and for each
// chat node handed over the library's chat and the rows its messages make, so
// that they are read again as they are written (QChatReadAhead), or the
// records the scan wrote of its messages are read back; and the
// starred node's entries, kept as records (QStarredCopy) until its page, and
// the files of each category, kept as records (QAppFileNodeBuilder) the same way.
class QHeldChats
{
public:
    struct Chat
    {
        ::Chat* chat = nullptr;
        int rows = 0;
        QChatTreeWorkers::Options options;
        // Where the scan wrote the chat's messages (an export's), in its
        // order; null: they are read again from its database.
        std::shared_ptr<QRowSpool> records;
        std::vector<QRowSpool::Extent> blocks;
    };

    explicit QHeldChats(const QResultPathFilter& paths);
    // Releases the parse results: their chats are gone.
    ~QHeldChats();
    QHeldChats(const QHeldChats&) = delete;
    QHeldChats& operator=(const QHeldChats&) = delete;

    // Kept until this goes.
    void addResult(parse_result result);
    void addChat(const QTreeNode* node, const Chat& chat);
    // The held chat of the node; null for a node of no held chat.
    const Chat* find(const QTreeNode* node) const;
    // The starred node's entries, of which rows are written rows (their
    // copies are files).
    struct Spooled
    {
        std::shared_ptr<QRowSpool> entries;
        int rows = 0;
    };
    void addSpooled(const QTreeNode* node, const Spooled& spooled);
    // The entries of the node; null for a node of none.
    const Spooled* spooled(const QTreeNode* node) const;
    // The records of files of the category (a Wat_Ui::typeClassify bit), after those added before.
    void addFiles(int classify, const std::shared_ptr<QRowSpool>& files);
    // The category's records, in the order added.
    std::vector<std::shared_ptr<QRowSpool>> files(int classify) const;
    // The folders the parse read, for the paths of the messages read again.
    const QResultPathFilter& paths() const { return m_paths; }

private:
    const QResultPathFilter m_paths;
    mutable std::mutex m_mutex;
    std::vector<parse_result> m_results;
    std::unordered_map<const QTreeNode*, Chat> m_chats;
    std::unordered_map<const QTreeNode*, Spooled> m_spooled;
    std::unordered_map<int, std::vector<std::shared_ptr<QRowSpool>>> m_files;
};
