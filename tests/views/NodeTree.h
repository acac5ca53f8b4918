#pragma once

#include "QFileUtil.h"
#include "QTreeNode.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A page's node tree in the small: a hidden root, group rows and file rows under
// them; nodes are found by name. Owns and frees the whole tree.
struct NodeTree
{
    using Group = std::pair<const char*, std::vector<const char*>>;

    explicit NodeTree(std::initializer_list<Group> groups)
    {
        for (const Group& group : groups) {
            QTreeNode* row = add(root, group.first, false);
            for (const char* file : group.second)
                add(row, file, true);
        }
    }
    ~NodeTree() { QFileUtil::releaseAllItem(root); }
    NodeTree(const NodeTree&) = delete;
    NodeTree& operator=(const NodeTree&) = delete;

    QTreeNode* add(QTreeNode* parent, const std::string& name, bool isFile)
    {
        auto* node = new QTreeNode(name);
        node->setIsFile(isFile);
        parent->addChildren(node);
        nodes[name] = node;
        return node;
    }
    QTreeNode* operator[](const std::string& name) const { return nodes.at(name); }

    QTreeNode* root = new QTreeNode("root");
    std::map<std::string, QTreeNode*> nodes;
};
