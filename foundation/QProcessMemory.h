#pragma once

#include <vector>

// How the process hands memory back. Large trees are built on worker threads
// (the chat parser) and freed on the GUI thread; with the C library's default
// of one heap per thread that memory would stay in heaps no later worker uses.
namespace QProcessMemory {

// At start, before any thread is made: every thread but the main one shares
// one heap, so what one worker freed the next one reuses, and large blocks
// get pages of their own.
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
