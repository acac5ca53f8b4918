#pragma once

#include <vector>

// How the process hands memory back. Large trees are built on worker threads
// (the chat parser) and freed on a thread of their own. Each thread keeps a
// heap of its own (the C library's default): the GUI thread's lasting blocks,
// made while a preview shows, then never sit among the trees and hold their pages.
namespace QProcessMemory {

// At start, before any thread is made: a worker heap's freed end goes back to
// the system, and large blocks get pages of their own.
void setHeapPolicy();

// After large trees were freed: the free pages go back to the system.
void giveBackFreed();

// Empties rows and frees their memory, which clear() keeps: a large backup's
// rows must not outlive its preview.
template <typename T>
void emptyAndFree(std::vector<T>& rows)
{
    std::vector<T>().swap(rows);
}

} // namespace QProcessMemory
