// The media worker's allocation functions. A decoder that is refused memory
// by the worker's address-space limit may carry on without the frame, as
// FFmpeg's probe does, and the worker would then call the file fine although
// the program, which has no such limit, would go on to spend that memory. In
// the worker a refused allocation therefore ends the process (SIGABRT), which
// the program takes as a file past its limits. Only this executable has these
// functions; glibc's own do the work.

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if !defined(__SANITIZE_ADDRESS__)

extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

} // extern "C"

namespace {

void* granted(void* block)
{
    if (!block)
        std::abort();
    return block;
}

bool isPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept
{
    return granted(__libc_malloc(size));
}

void* calloc(size_t count, size_t size) noexcept
{
    return granted(__libc_calloc(count, size));
}

void* realloc(void* block, size_t size) noexcept
{
    void* moved = __libc_realloc(block, size);
    // Shrinking to nothing frees the block and may answer null.
    return size == 0 ? moved : granted(moved);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    return granted(__libc_memalign(alignment, size));
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    return granted(__libc_memalign(alignment, size));
}

int posix_memalign(void** block, size_t alignment, size_t size) noexcept
{
    // A wrong alignment is the caller's mistake, answered as glibc does.
    if (!isPowerOfTwo(alignment) || alignment % sizeof(void*) != 0)
        return EINVAL;
    *block = granted(__libc_memalign(alignment, size));
    return 0;
}

void* valloc(size_t size) noexcept
{
    return granted(__libc_valloc(size));
}

void* pvalloc(size_t size) noexcept
{
    return granted(__libc_pvalloc(size));
}

} // extern "C"

#endif
