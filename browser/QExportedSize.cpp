#include "QExportedSize.h"

#include "QBaseIOSFileNode.h"
#include "TKCheckState.h"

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

void QExportedSize::addArrived(const QTreeNode& node, bool chat)
{
    if (!chat) {
        addFile(node);
        return;
    }
    for (const QTreeNode* day : node.getChildrenList()) {
        for (const QTreeNode* message : day->getChildrenList())
            addFile(*message);
    }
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
