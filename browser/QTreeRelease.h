#pragma once

class QTreeNode;

// Frees trees of nodes on a thread of its own, one after the other: a heavy
// user's preview holds over a million nodes, which took the GUI thread most of
// a second to free when the page closed.
namespace QTreeRelease {

// Frees the root and everything under it, then hands the freed pages back to
// the system. Nothing may read the tree any more: it goes with its last holder.
void release(QTreeNode* root);

// Returns once every tree handed over so far is freed.
void waitForAll();

} // namespace QTreeRelease
