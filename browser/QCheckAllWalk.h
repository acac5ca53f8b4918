#pragma once

#include "QSlicedWalk.h"
#include "QTreeNode.h"

#include <QObject>

#include <functional>
#include <memory>

// Ticks or unticks every node of a tree a slice at a time on the GUI thread:
// a heavy user's category holds millions of nodes, more than a second of
// walking. What the user ticks meanwhile is settled first and left as the user
// set it (QTreeNode::CheckWalk), so a press costs at most the chat or file it
// changes, never the rest of the walk.
class QCheckAllWalk : public QObject
{
public:
    // done follows the last node of a walk that did not end within start.
    explicit QCheckAllWalk(std::function<void()> done, QObject* parent = nullptr);

    // Sets a slice now and the rest from the event loop, leaving a walk under
    // way where it is: every node it set so far is counted.
    void start(QTreeNode* root, bool checked);
    // Sets the rest now.
    void finish();
    // The tree goes: the rest is never set.
    void stop();
    bool isActive() const { return m_walk != nullptr; }
    // The root's checked files once the walk under way ends; -1 with none.
    int checkedFilesOnceWalked() const { return m_walk ? m_walk->checkedFilesOnceWalked() : -1; }
    // The state a child of the root holds once the walk under way ends.
    int stateOnceWalked(const QTreeNode& child) const
    {
        return m_walk ? m_walk->stateOnceWalked(child) : child.GetCheck();
    }

private:
    bool walkSlice();
    void walked();

    std::function<void()> m_done;
    std::unique_ptr<QTreeNode::CheckWalk> m_walk;
    QSlicedWalk m_slices{[this] { return walkSlice(); }, [this] { walked(); }, this};
};
