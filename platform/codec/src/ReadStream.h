#pragma once

// A reference-counted source of bytes, a file or a block of memory. Readers
// that need their own position (a prober, a player's demuxer) read by offset,
// so one stream can feed several of them at once.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ravel {

class ReadStream
{
public:
    static ReadStream* openFile(const std::string& path);
    static ReadStream* openMemory(const void* bytes, int64_t length, bool copy);

    void retain();
    void release();

    int64_t size() const { return m_size; }
    // Reads up to count bytes at offset; the bytes read or -1.
    int64_t readAt(int64_t offset, void* buffer, int64_t count);
    // Reads from the stream's own position on.
    int64_t read(void* buffer, int64_t count);

    // Reads fail once the flag turns true (a player's interrupt).
    void setInterrupt(std::shared_ptr<std::atomic<bool>> flag) { m_interrupt = std::move(flag); }

    void setKey(const std::string& name, const std::string& value);
    const char* key(const std::string& name);

private:
    ReadStream() = default;
    ~ReadStream();

    std::atomic<int> m_holds{1};
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::vector<unsigned char> m_copy;
    const unsigned char* m_bytes = nullptr;
    int64_t m_size = 0;
    int64_t m_position = 0;
    std::map<std::string, std::string> m_keys;
    std::shared_ptr<std::atomic<bool>> m_interrupt;
};

// Holds a stream for a scope or an owner.
struct StreamHold
{
    void operator()(ReadStream* stream) const { stream->release(); }
};
using StreamPtr = std::unique_ptr<ReadStream, StreamHold>;

inline StreamPtr holdStream(ReadStream* stream)
{
    if (stream)
        stream->retain();
    return StreamPtr(stream);
}

} // namespace ravel
