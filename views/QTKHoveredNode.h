#pragma once

class QTreeNode;

// The node under the mouse in a tree of nodes: it carries the hover flag that
// the delegates read, and only while it is under the mouse.
class QTKHoveredNode
{
public:
    QTreeNode* node() const { return m_node; }
    // Moves the flag to the node (off every node for null); false when it is
    // there already.
    bool set(QTreeNode* node);
    // Forgets the node without touching it: call it before the nodes are freed or replaced.
    void forget() { m_node = nullptr; }

private:
    QTreeNode* m_node = nullptr;
};
