/*
 * Backs a ReadStream by a stdio file or by memory, borrowed or copied, and counts holders so that
 * the last release deletes it. readAt serves any offset without touching the stream's one
 * position, so several readers can each track their own, while read advances that shared position.
 * A mutex guards the file's seek-and-read pair, the position and the key map.
 */
#include "ReadStream.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace ravel {

ReadStream* ReadStream::openFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file)
        return nullptr;
    struct stat info {};
    // Only regular files: a fifo or a device would block or never end.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    auto* stream = new ReadStream;
    stream->m_file = file;
    // The size is fixed at open: bytes a file gains later are never read.
    stream->m_size = static_cast<int64_t>(info.st_size);
    return stream;
}

ReadStream* ReadStream::openMemory(const void* bytes, int64_t length, bool copy)
{
    // A null pointer is accepted only with length 0.
    if ((!bytes && length > 0) || length < 0)
        return nullptr;
    auto* stream = new ReadStream;
    stream->m_size = length;
    if (copy) {
        const auto* begin = static_cast<const unsigned char*>(bytes);
        stream->m_copy.assign(begin, begin + length);
        // A copy is owned by the stream; without copy the caller's bytes must outlive it.
        stream->m_bytes = stream->m_copy.data();
    } else {
        stream->m_bytes = static_cast<const unsigned char*>(bytes);
    }
    return stream;
}

ReadStream::~ReadStream()
{
    if (m_file)
        std::fclose(m_file);
}

void ReadStream::retain()
{
    m_holds.fetch_add(1, std::memory_order_relaxed);
}

void ReadStream::release()
{
    // fetch_sub returns the count before it, so 1 means this was the last hold.
    if (m_holds.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int64_t ReadStream::readAt(int64_t offset, void* buffer, int64_t count)
{
    if (offset < 0 || count < 0 || (!buffer && count > 0) || (m_interrupt && m_interrupt->load()))
        return -1;
    // With size 100, offset 90 and count 20, 10 bytes are read; offset 150 gives 0, an end rather
    // than an error.
    const int64_t wanted = std::min(count, std::max<int64_t>(0, m_size - offset));
    if (wanted == 0)
        return 0;
    if (m_bytes) {
        // Memory never changes after open, so it is read without the lock.
        std::memcpy(buffer, m_bytes + offset, static_cast<size_t>(wanted));
        return wanted;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return -1;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(wanted), m_file);
    // A short read returns what it got; only nothing read with an error flag gives -1.
    return got == 0 && std::ferror(m_file) ? -1 : static_cast<int64_t>(got);
}

int64_t ReadStream::read(void* buffer, int64_t count)
{
    int64_t position = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        position = m_position;
    }
    // The lock is dropped first because readAt takes the same non-recursive mutex for files.
    const int64_t got = readAt(position, buffer, count);
    if (got > 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Failures and the end leave the position where it was.
        m_position = position + got;
    }
    return got;
}

void ReadStream::setKey(const std::string& name, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keys[name] = value;
}

const char* ReadStream::key(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_keys.find(name);
    // The pointer stays valid until this key is set again.
    return found == m_keys.end() ? nullptr : found->second.c_str();
}

} // namespace ravel
