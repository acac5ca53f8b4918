#include "QProcessMemory.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace QProcessMemory {

void setHeapPolicy()
{
#if defined(__GLIBC__)
    // Small blocks freed go straight to the free lists, where they merge with
    // their neighbours. On the fast lists they would never reach a worker
    // heap's free end, which that heap gives back only when a free merges into
    // it (malloc_trim trims the main heap's end alone): after a scan, worker
    // heaps of several MB stayed resident.
    mallopt(M_MXFAST, 0);
    // By default the size from which a block is mapped on its own grows to
    // the largest one freed; a scan's large lists then come from the heap,
    // and the small blocks made among them keep its pages after Back.
    constexpr int kOwnPagesFrom = 256 * 1024;
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
    // Each thread that mallocs would get a heap of its own (up to eight a
    // core), each keeping its freed pages: the scan's tree builders and the
    // export's copiers left several MB each. Two heaps cost little time; one
    // makes the tree builders wait on each other.
    mallopt(M_ARENA_MAX, 2);
#endif
}

void giveBackFreed()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace QProcessMemory
