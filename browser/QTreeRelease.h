#pragma once

#include <functional>

class QTreeNode;

// Frees trees of nodes on a thread of its own, one after the other: a heavy
// user's preview holds over a million nodes, which took the GUI thread most of
// a second to free when the page closed.
namespace QTreeRelease {

// Frees the root and everything under it, then hands the freed pages back to
// the system. Nothing may read the tree any more: it goes with its last holder.
void release(QTreeNode* root);

// Runs free on that thread, after what was handed over before: what it
// frees (a heavy user's export size, millions of entries) goes in turn with
// the trees it may hold.
void releaseLater(std::function<void()> free);

// Returns once every tree handed over so far is freed.
void waitForAll();

} // namespace QTreeRelease
