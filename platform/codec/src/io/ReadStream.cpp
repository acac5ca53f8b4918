/*
 * Implements one stream type over several backends, chosen by which field a factory fills: m_url
 * for a web source, m_base for a sub-stream, m_bytes for memory, otherwise m_file. readAt and
 * writeAt test them in that order. read and write keep a shared position under the mutex and do
 * the transfer through readAt and writeAt. Lifetime runs on m_holds, which starts at one; release
 * deletes the stream at zero, and sub-streams hold their base. workerView and openView carry a
 * stream to another process as a descriptor plus a comma list of keys and offsets.
 */
#include "ReadStream.h"

#include "PrivateFile.h"
#include "RegularFile.h"
#include "WebSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

ReadStream* ReadStream::openFile(const std::string& path)
{
    return openDescriptor(RegularFile::open(path));
}

ReadStream* ReadStream::openDescriptor(int descriptor)
{
    if (descriptor < 0)
        return nullptr;
    struct stat info {};
    // fstat runs on the descriptor itself, so the type checked is that of the file actually
    // opened.
    std::FILE* file = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) ? fdopen(descriptor, "rb") : nullptr;
    // The descriptor was handed over, so every failure closes it.
    if (!file) {
        ::close(descriptor);
        return nullptr;
    }
    auto* stream = new ReadStream;
    stream->m_file = file;
    stream->m_size = static_cast<int64_t>(info.st_size);
    return stream;
}

ReadStream* ReadStream::openMemory(const void* bytes, int64_t length, bool copy)
{
    // Null bytes are accepted only with length 0. Without copy, the caller's bytes must outlive
    // the stream.
    if ((!bytes && length > 0) || length < 0)
        return nullptr;
    auto* stream = new ReadStream;
    stream->m_size = length;
    if (copy) {
        const auto* begin = static_cast<const unsigned char*>(bytes);
        stream->m_copy.assign(begin, begin + length);
        // m_bytes points into m_copy, which the stream owns, so it stays valid for the stream's
        // whole life.
        stream->m_bytes = stream->m_copy.data();
    } else {
        stream->m_bytes = static_cast<const unsigned char*>(bytes);
    }
    return stream;
}

ReadStream* ReadStream::createFile(const std::string& path)
{
    const int descriptor = createPrivateFile(path);
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = fdopen(descriptor, "w+b");
    if (!file) {
        ::close(descriptor);
        return nullptr;
    }
    auto* stream = new ReadStream;
    stream->m_file = file;
    stream->m_writable = true;
    return stream;
}

ReadStream* ReadStream::openSub(ReadStream* base, int64_t offset)
{
    if (!base || offset < 0)
        return nullptr;
    base->retain();
    auto* stream = new ReadStream;
    stream->m_base = base;
    stream->m_baseOffset = offset;
    // A sub-stream is writable exactly when its base is. Its m_size stays 0, because size() works
    // it out from the base.
    stream->m_writable = base->m_writable;
    return stream;
}

ReadStream* ReadStream::openWeb(std::unique_ptr<WebSource> source, std::shared_ptr<std::atomic<bool>> interrupt)
{
    if (!source)
        return nullptr;
    auto* stream = new ReadStream;
    // The size is -1 when the server did not give one. readAt goes to m_url before it reaches any
    // size clamp.
    stream->m_size = source->size();
    stream->m_url = std::move(source);
    stream->m_interrupt = std::move(interrupt);
    return stream;
}

int ReadStream::descriptor() const
{
    // A stream made by createFile reports -1 here, so workerView hands a worker no descriptor for
    // it.
    return m_file && !m_writable ? fileno(m_file) : -1;
}

int ReadStream::memoryFile() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The file is made on the first call and kept. A failure leaves -1, so the next call tries
    // again.
    if (m_memoryFile < 0)
        m_memoryFile = sealedMemoryFile(m_bytes, m_size.load());
    return m_memoryFile;
}

int ReadStream::workerView(std::string* layers) const
{
    const std::string own = std::to_string(m_scrambleKey.load());
    if (!m_base) {
        *layers = own;
        return m_bytes ? memoryFile() : descriptor();
    }
    const int under = m_base->workerView(layers);
    *layers += "," + std::to_string(m_baseOffset) + "," + own;
    return under;
}

ReadStream* ReadStream::openView(int descriptor, const std::string& layers)
{
    StreamPtr stream(openDescriptor(descriptor));
    std::istringstream fields(layers);
    std::string field;
    // Fields alternate between key and offset. For "7,100,0", the loop sets key 7 on the file
    // stream, wraps it in a sub-stream at 100, then sets key 0 on that sub-stream. A null stream
    // ends the loop, and the function returns null.
    for (bool key = true; stream && std::getline(fields, field, ','); key = !key) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(field.c_str(), &end, 10);
        // An empty field or trailing non-digits reject the whole view. A key keeps only its low 32
        // bits.
        if (field.empty() || *end != '\0')
            return nullptr;
        if (key)
            stream->setScrambleKey(static_cast<uint32_t>(value));
        else
            stream.reset(openSub(stream.get(), static_cast<int64_t>(value)));
    }
    return stream.release();
}

ReadStream::~ReadStream()
{
    if (m_file)
        std::fclose(m_file);
    if (m_memoryFile >= 0)
        ::close(m_memoryFile);
    if (m_base)
        m_base->release();
}

int64_t ReadStream::size() const
{
    // The result is clamped at 0, so an offset past the base's end reads as an empty stream.
    if (m_base)
        return std::max<int64_t>(0, m_base->size() - m_baseOffset);
    return m_size.load();
}

void ReadStream::scramble(int64_t offset, unsigned char* bytes, int64_t count) const
{
    const uint32_t key = m_scrambleKey.load();
    if (key == 0)
        return;
    // Keyed by position, so that any range reads back on its own.
    for (int64_t i = 0; i < count; ++i) {
        // The byte at offset 5 uses shift 24 - 8*1 = 16, which is the key's second-highest byte;
        // offsets 0, 4 and 8 use the highest.
        const int shift = 24 - 8 * static_cast<int>((offset + i) % 4);
        bytes[i] ^= static_cast<unsigned char>(key >> shift);
    }
}

void ReadStream::retain()
{
    m_holds.fetch_add(1, std::memory_order_relaxed);
}

void ReadStream::release()
{
    // acq_rel ensures that the thread doing the delete sees every other holder's writes.
    if (m_holds.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int64_t ReadStream::readAt(int64_t offset, void* buffer, int64_t count)
{
    // Once the interrupt flag is set, every read fails, whatever the backend.
    if (offset < 0 || count < 0 || (!buffer && count > 0) || (m_interrupt && m_interrupt->load()))
        return -1;
    if (m_url) {
        const int64_t got = m_url->readAt(offset, buffer, count);
        if (got > 0)
            scramble(offset, static_cast<unsigned char*>(buffer), got);
        return got;
    }
    if (m_base) {
        const int64_t got = m_base->readAt(m_baseOffset + offset, buffer, count);
        // The base has already applied its own key at base offsets. This layer then XORs with its
        // own key at its own offsets, so each layer turns back independently of the others.
        if (got > 0)
            scramble(offset, static_cast<unsigned char*>(buffer), got);
        return got;
    }
    // With size 10, offset 8 and count 5, this gives 2; offset 12 gives 0, and the read returns at
    // once.
    const int64_t wanted = std::min(count, std::max<int64_t>(0, m_size - offset));
    if (wanted == 0)
        return 0;
    if (m_bytes) {
        std::memcpy(buffer, m_bytes + offset, static_cast<size_t>(wanted));
        scramble(offset, static_cast<unsigned char*>(buffer), wanted);
        return wanted;
    }
    // The lock keeps each fseeko and fread pair together on the shared FILE, so concurrent readAt
    // calls at different offsets do not disturb each other.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return -1;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(wanted), m_file);
    // A short read without the error flag is end of file and returns the bytes it got.
    if (got == 0 && std::ferror(m_file))
        return -1;
    scramble(offset, static_cast<unsigned char*>(buffer), static_cast<int64_t>(got));
    return static_cast<int64_t>(got);
}

int64_t ReadStream::writeAt(int64_t offset, const void* buffer, int64_t count)
{
    if (!m_writable || offset < 0 || count < 0 || (!buffer && count > 0))
        return -1;
    // The scrambling happens in a copy, so the caller's buffer stays as given. XOR makes the same
    // step both turn and restore the bytes.
    std::vector<unsigned char> bytes(static_cast<const unsigned char*>(buffer),
                                     static_cast<const unsigned char*>(buffer) + count);
    scramble(offset, bytes.data(), count);
    if (m_base)
        return m_base->writeAt(m_baseOffset + offset, bytes.data(), count);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return -1;
    const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), m_file);
    if (written != bytes.size() || std::fflush(m_file) != 0)
        return -1;
    // The size grows to the furthest byte written and never shrinks.
    m_size.store(std::max(m_size.load(), offset + count));
    return count;
}

int64_t ReadStream::write(const void* buffer, int64_t count)
{
    int64_t position = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        position = m_position;
    }
    // The position is taken under the lock, but the write runs outside it. The position advances
    // only by what was written, so a failure leaves it unchanged.
    const int64_t written = writeAt(position, buffer, count);
    if (written > 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_position = position + written;
    }
    return written;
}

bool ReadStream::seek(int64_t position)
{
    if (position < 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_position = position;
    return true;
}

int64_t ReadStream::read(void* buffer, int64_t count)
{
    int64_t position = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        position = m_position;
    }
    const int64_t got = readAt(position, buffer, count);
    if (got > 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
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
    // The pointer stays valid until the same name is set again.
    return found == m_keys.end() ? nullptr : found->second.c_str();
}

} // namespace ravel
