#include "QProcessMemory.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace QProcessMemory {

void shareWorkerHeap()
{
#if defined(__GLIBC__)
    // The main thread's heap and one for all the others.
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
