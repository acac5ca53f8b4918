#pragma once

// A reference-counted source of bytes, a file or a block of memory. Readers
// that need their own position (a prober, a player's demuxer) read by offset,
// so one stream can feed several of them at once. A stream over a file made by
// createFile can be written too; a sub-stream sees its base from an offset on;
// a scramble key turns the bytes read and written (an obfuscation of a file
// format, no protection of anything).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ravel {

class WebSource;

class ReadStream
{
public:
    // A regular file only (see RegularFile): null for a link, a FIFO, a
    // device or a folder.
    static ReadStream* openFile(const std::string& path);
    // A stream over a descriptor of a regular file, which it takes over
    // (closed on a failure too).
    static ReadStream* openDescriptor(int descriptor);
    static ReadStream* openMemory(const void* bytes, int64_t length, bool copy);
    // A new private file, readable and writable; an existing regular file of
    // the user's own is replaced by it. Null for a link, a special file or
    // another user's file at the name, and on a failure.
    static ReadStream* createFile(const std::string& path);
    // The base from offset on (the sub-stream holds the base).
    static ReadStream* openSub(ReadStream* base, int64_t offset);
    // A web address's bytes (an open UrlSource); its reads fail once
    // interrupt turns true. Null for a null source.
    static ReadStream* openWeb(std::unique_ptr<WebSource> source, std::shared_ptr<std::atomic<bool>> interrupt);
    // The descriptor of a file opened for reading, -1 for any other stream.
    int descriptor() const;
    // How a worker reads the same bytes: the descriptor of the file under the
    // stream (for bytes in memory, a sealed memory file of them, made once),
    // -1 when there is none, with *layers set to the file's scramble key,
    // then each sub-stream's offset and key ("KEY[,OFFSET,KEY]...").
    int workerView(std::string* layers) const;
    // In a worker: the stream workerView described, over the file at
    // descriptor (taken over); null when the layers do not read.
    static ReadStream* openView(int descriptor, const std::string& layers);
    // The address's source, null for files and memory.
    WebSource* urlSource() const { return m_url.get(); }

    void retain();
    void release();

    int64_t size() const;
    // Reads up to count bytes at offset; the bytes read or -1.
    int64_t readAt(int64_t offset, void* buffer, int64_t count);
    // Reads from the stream's own position on.
    int64_t read(void* buffer, int64_t count);
    // Writes at offset, or at the stream's own position; -1 when the stream
    // cannot be written.
    int64_t writeAt(int64_t offset, const void* buffer, int64_t count);
    int64_t write(const void* buffer, int64_t count);
    bool seek(int64_t position);
    // 0 leaves the bytes as they are.
    void setScrambleKey(uint32_t key) { m_scrambleKey.store(key); }
    uint32_t scrambleKey() const { return m_scrambleKey.load(); }

    // Reads fail once the flag turns true (a player's interrupt).
    void setInterrupt(std::shared_ptr<std::atomic<bool>> flag) { m_interrupt = std::move(flag); }

    void setKey(const std::string& name, const std::string& value);
    const char* key(const std::string& name);

private:
    ReadStream() = default;
    ~ReadStream();
    void scramble(int64_t offset, unsigned char* bytes, int64_t count) const;
    int memoryFile() const;

    std::atomic<int> m_holds{1};
    mutable std::mutex m_mutex;
    mutable int m_memoryFile = -1; // the bytes in memory as a worker is given them
    std::FILE* m_file = nullptr;
    std::vector<unsigned char> m_copy;
    const unsigned char* m_bytes = nullptr;
    std::atomic<int64_t> m_size{0};
    int64_t m_position = 0;
    bool m_writable = false;
    ReadStream* m_base = nullptr; // held; sub-streams only
    int64_t m_baseOffset = 0;
    std::atomic<uint32_t> m_scrambleKey{0};
    std::map<std::string, std::string> m_keys;
    std::shared_ptr<std::atomic<bool>> m_interrupt;
    std::unique_ptr<WebSource> m_url;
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
