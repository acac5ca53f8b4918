#include "QExportedSize.h"

#include "QBaseIOSFileNode.h"
#include "TKCheckState.h"

#include <QElapsedTimer>

namespace {

bool isTicked(const QTreeNode& node) { return node.GetCheck() > TK_UI::Unchecked; }

} // namespace

void QExportedSize::addMessages(const QTreeNode& root)
{
    for (const QTreeNode* chat : root.getChildrenList()) {
        if (!isTicked(*chat))
            continue;
        for (const QTreeNode* day : chat->getChildrenList()) {
            for (const QTreeNode* message : day->getChildrenList())
                add(*message);
        }
    }
}

void QExportedSize::addFiles(const QTreeNode& root)
{
    for (const QTreeNode* child : root.getChildrenList())
        add(*child);
}

void QExportedSize::addArrived(const QTreeNode& file) { addFile(file); }

void QExportedSize::addArrived(const QTreeNode& chat, std::shared_ptr<const QTreeNode> tree)
{
    m_waiting.push_back({&chat, std::move(tree)});
}

bool QExportedSize::countArrived(const QElapsedTimer& timer, qint64 milliseconds)
{
    // A chat of half a million messages takes far longer than a slice of the GUI thread.
    constexpr int kMessagesBetweenLooks = 256;
    int sinceLook = 0;
    while (!m_waiting.empty()) {
        Walk& walk = m_waiting.front();
        const std::vector<QTreeNode*>& days = walk.chat->getChildrenList();
        for (; walk.day < days.size(); ++walk.day, walk.message = 0) {
            const std::vector<QTreeNode*>& messages = days[walk.day]->getChildrenList();
            while (walk.message < messages.size()) {
                addFile(*messages[walk.message++]);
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

void QExportedSize::add(const QTreeNode& node)
{
    if (isTicked(node))
        addFile(node);
}

void QExportedSize::addFile(const QTreeNode& node)
{
    const auto* file = dynamic_cast<const QBaseIOSFileNode*>(&node);
    if (!file || file->getFileSize() <= 0)
        return;
    const std::string source = file->getSourceFilePath();
    if (source.empty() || m_sources.insert(source).second)
        m_bytes += file->getFileSize();
}
