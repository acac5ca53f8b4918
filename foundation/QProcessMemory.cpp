#include "QProcessMemory.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace QProcessMemory {

void setHeapPolicy()
{
#if defined(__GLIBC__)
    // The main thread's heap and one for all the others.
    mallopt(M_ARENA_MAX, 2);
    // By default the size from which a block is mapped on its own grows to
    // the largest one freed; a scan's large lists then come from the heap,
    // and the small blocks made among them keep its pages after Back.
    constexpr int kOwnPagesFrom = 256 * 1024;
    mallopt(M_MMAP_THRESHOLD, kOwnPagesFrom);
#endif
}

void giveBackFreed()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace QProcessMemory
