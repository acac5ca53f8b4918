#pragma once

// How the process hands memory back. Large trees are built on worker threads
// (the chat parser) and freed on the GUI thread; with the C library's default
// of one heap per thread that memory would stay in heaps no later worker uses.
namespace QProcessMemory {

// At start, before any thread is made: every thread but the main one shares
// one heap, so what one worker freed the next one reuses.
void shareWorkerHeap();

// After large trees were freed: the free pages go back to the system.
void giveBackFreed();

} // namespace QProcessMemory
