/*
 * Sums the bytes an export would write, with each backup source counted once. Loose files are
 * learnt at once through addArrived. Chats are queued as a Walk in m_waiting, and countArrived
 * drains them in time slices. Each file becomes a File entry that points at a shared source index
 * and a chat index. checkedBytes walks those entries and skips sources already counted, unticked
 * nodes or chats, and the outline files of chats since built. Chat index 0 is the placeholder for
 * files of no chat, which is why m_chats and m_built start with one element.
 */
#include "QExportedSize.h"

#include "QAppFileNode.h"
#include "QBaseIOSFileNode.h"
#include "QMessageNode.h"
#include "QChatRowsToCome.h"
#include "TKCheckState.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

// A partly checked node counts as ticked: any state above Unchecked.
bool isTicked(const QTreeNode& node) { return node.GetCheck() > TK_UI::Unchecked; }

} // namespace

void QExportedSize::addArrived(const QTreeNode& file, const std::shared_ptr<const QTreeNode>& tree)
{
    hold(tree);
    // Chat index 0 means the file belongs to no chat.
    learn(file, 0);
}

void QExportedSize::addArrivedChat(const QTreeNode& chat, const std::shared_ptr<const QTreeNode>& tree)
{
    hold(tree);
    m_chats.push_back(&chat);
    m_built.push_back(false);
    // The chat's index is its position in m_chats. The first chat to arrive gets 1, because slot 0
    // is the no-chat placeholder.
    m_waiting.push_back({&chat, static_cast<uint32_t>(m_chats.size() - 1)});
}

void QExportedSize::addBuiltChat(const QTreeNode& chat)
{
    // Only a chat walked as its outline is in m_outlines. A chat never outlined, or already built
    // and erased, is ignored, so a repeated build call queues nothing.
    const auto outline = m_outlines.find(&chat);
    if (outline == m_outlines.end())
        return;
    // From now on checkedBytes drops this chat's outline files. The messages walked next are
    // learnt under the same chat index.
    m_built[outline->second] = true;
    m_waiting.push_back({&chat, outline->second});
    m_outlines.erase(outline);
}

bool QExportedSize::countArrived(const QElapsedTimer& timer, qint64 milliseconds)
{
    // A chat of half a million messages takes far longer than a slice of the GUI thread.
    constexpr int kMessagesBetweenLooks = 256;
    int sinceLook = 0;
    while (!m_waiting.empty()) {
        Walk& walk = m_waiting.front();
        // While rows are still to come, the chat's own node stands as the File node for each
        // outline file. This is the case checkedBytes recognises through m_built.
        if (const QChatRowsToCome* come = QChatRowsToCome::of(*walk.chat)) {
            const QOutlineFiles& files = come->files();
            // emplace never overwrites, so a walk resumed after a time slice records the same
            // index again without harm.
            m_outlines.emplace(walk.chat, walk.index);
            while (!walk.file.atEnd(files)) {
                learn(walk.file.path(files), walk.file.size(files), *walk.chat, walk.index);
                walk.file.next(files);
                // The timer is read only every 256 files. On returning false the Walk stays at the
                // front with its place kept, and the next call resumes there.
                if (++sinceLook == kMessagesBetweenLooks) {
                    sinceLook = 0;
                    if (timer.elapsed() >= milliseconds)
                        return false;
                }
            }
            m_waiting.pop_front();
            continue;
        }
        const std::vector<QTreeNode*>& days = walk.chat->getChildrenList();
        // message resets to 0 only when the day advances. A day left part-walked resumes at
        // walk.message, since walk.day is not reset on entry.
        for (; walk.day < days.size(); ++walk.day, walk.message = 0) {
            const std::vector<QTreeNode*>& messages = days[walk.day]->getChildrenList();
            while (walk.message < messages.size()) {
                learn(*messages[walk.message++], walk.index);
                if (++sinceLook == kMessagesBetweenLooks) {
                    sinceLook = 0;
                    if (timer.elapsed() >= milliseconds)
                        return false;
                }
            }
        }
        m_waiting.pop_front();
    }
    return true;
}

long long QExportedSize::checkedBytes() const
{
    // There is one flag per source, so a file shown in several categories adds its bytes once,
    // through the first ticked node that shows it.
    std::vector<bool> counted(m_sourceBytes.size());
    long long bytes = 0;
    for (const File& file : m_files) {
        // Take a photo ticked in Photos whose chat is unticked in Messages. The Messages entry is
        // skipped, and the Photos entry, with chat 0, counts the bytes.
        if (counted[file.source] || !isTicked(*file.node) || (file.chat != 0 && !isTicked(*m_chats[file.chat])))
            continue;
        // An outline's file, once its chat's messages are learnt in its place.
        if (file.node == m_chats[file.chat] && m_built[file.chat])
            continue;
        counted[file.source] = true;
        bytes += m_sourceBytes[file.source];
    }
    return bytes;
}

void QExportedSize::hold(const std::shared_ptr<const QTreeNode>& tree)
{
    // One tree a category: a handful.
    if (std::find(m_trees.begin(), m_trees.end(), tree) == m_trees.end())
        m_trees.push_back(tree);
}

void QExportedSize::learn(const QTreeNode& node, uint32_t chat)
{
    const auto* file = dynamic_cast<const QBaseIOSFileNode*>(&node);
    if (file && file->getSourceFilePath().empty())
        noteUnreadable(*file);
    // Nodes that are not files, and files of size 0 or less, are never learnt. A file with an
    // empty source but a positive size is still learnt, under an index of its own.
    const long long size = file ? file->getFileSize() : 0;
    if (size > 0)
        learn(file->getSourceFilePath(), size, node, chat);
}

void QExportedSize::learn(const std::string& source, long long size, const QTreeNode& node, uint32_t chat)
{
    // A file without a source path is its own.
    auto index = static_cast<uint32_t>(m_sourceBytes.size());
    // An empty source stays fresh, so every such file gets a new index and its bytes are counted
    // separately.
    bool fresh = true;
    if (!source.empty()) {
        // The shard is chosen by hash modulo the shard count. emplace inserts only when the source
        // is absent, and otherwise returns the existing entry, whose index is reused.
        auto& shard = m_sourceIndex[std::hash<std::string>{}(source) % kSourceShards];
        const auto known = shard.emplace(source, index);
        fresh = known.second;
        index = known.first->second;
    }
    // Only a new source adds to the totals. If the same source is learnt from Photos and then from
    // Messages, the second File shares the first index and m_bytes is unchanged.
    if (fresh) {
        m_sourceBytes.push_back(size);
        m_bytes += size;
    }
    m_files.push_back({&node, index, chat});
}

void QExportedSize::noteUnreadable(const QBaseIOSFileNode& file)
{
    // A contact or a text message shows no file; an app's file and an attachment do.
    if (const auto* message = dynamic_cast<const QMessageNode*>(&file)) {
        // Names go into a set, so two unreadable attachments with one name count once in
        // unreadableFiles.
        if (message->namesFile())
            m_unreadable.insert(message->getFileName());
    } else if (dynamic_cast<const QAppFileNode*>(&file)) {
        m_unreadable.insert(file.getItemName());
    }
}
