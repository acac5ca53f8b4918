/*
 * Moves the hover flag between tree nodes, clearing it on the old node before setting it on the
 * new one.
 */
#include "QTKHoveredNode.h"

#include "QTreeNode.h"

bool QTKHoveredNode::set(QTreeNode* node)
{
    if (node == m_node)
        return false;
    if (m_node)
        m_node->setBoolValue(QTreeNode::kHoverKey, false);
    m_node = node;
    if (m_node)
        m_node->setBoolValue(QTreeNode::kHoverKey, true);
    return true;
}
