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
    // Each thread that mallocs keeps its heap of its own: with fewer heaps the
    // scan's readers, tree builders and the export's copiers wait on each
    // other's locks (the 200,000-message export took half as long again on
    // two), while what the heaps keep after Back is the same (docs/measurements).
#endif
}

void giveBackFreed()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace QProcessMemory
