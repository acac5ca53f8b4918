/*
 * Replaces the program's global operator new and delete so that each block freed through delete is
 * searched, over its whole usable size, for a secret before it goes back to malloc. A
 * FreedMemoryWatch copies up to 256 bytes of the secret into shared globals and arms the search by
 * storing its length last; its destructor disarms it, and sawSecret reports a flag that stays set
 * once raised. All watches share this state, so a second live watch replaces the first one's
 * secret.
 */
#include "FreedMemoryWatch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

constexpr std::size_t kMaxSecret = 256;
char g_secret[kMaxSecret];
std::atomic<std::size_t> g_secretLength{0};
std::atomic<bool> g_seen{false};

void* allocate(std::size_t size)
{
    // A zero-byte request still gets a distinct, non-null block, as operator new requires.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void release(void* block) noexcept
{
    if (!block)
        return;
    const std::size_t length = g_secretLength.load();
    // An empty secret leaves the length at 0, so nothing is scanned and sawSecret stays false.
    if (length > 0 && memmem(block, malloc_usable_size(block), g_secret, length))
        g_seen = true;
    std::free(block);
}

} // namespace

FreedMemoryWatch::FreedMemoryWatch(const QByteArray& secret)
{
    const std::size_t length = std::min<std::size_t>(std::size_t(secret.size()), kMaxSecret);
    std::memcpy(g_secret, secret.constData(), length);
    g_seen = false;
    g_secretLength = length;
}

FreedMemoryWatch::~FreedMemoryWatch()
{
    g_secretLength = 0;
}

bool FreedMemoryWatch::sawSecret() const
{
    return g_seen;
}

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
