#pragma once

#include "QSlicedWalk.h"
#include "QTreeNode.h"

#include <QObject>

#include <functional>
#include <memory>

// Ticks or unticks every node of a tree a slice at a time on the GUI thread:
// a heavy user's category holds millions of nodes, more than a second of
// walking. A press or a key while it runs finishes it first, so that nothing
// the user ticks then is overwritten by the walk.
class QCheckAllWalk : public QObject
{
public:
    // done follows the last node of a walk that did not end within start,
    // with what it set the nodes to.
    explicit QCheckAllWalk(std::function<void(bool checked)> done, QObject* parent = nullptr);

    // Sets a slice now and the rest from the event loop, leaving a walk under
    // way where it is: every node it set so far is counted.
    void start(QTreeNode* root, bool checked);
    // Sets the rest now.
    void finish();
    // The tree goes: the rest is never set.
    void stop();
    bool isActive() const { return m_walk != nullptr; }
    // What the walk under way sets every node to.
    bool checked() const { return m_walk && m_walk->checked(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool walkSlice();
    void walked();

    std::function<void(bool checked)> m_done;
    std::unique_ptr<QTreeNode::CheckWalk> m_walk;
    QSlicedWalk m_slices{[this] { return walkSlice(); }, [this] { walked(); }, this};
};
