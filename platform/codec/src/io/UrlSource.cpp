/*
 * Opens a web address through avio with a protocol whitelist, certificate checking and deadlines,
 * then serves reads by offset, either straight from the connection or through a block cache.
 * interrupted is avio's callback: it joins the caller's flag with an open deadline and with a
 * deadline that readNetwork arms around each transfer. readAt takes the mutex, then goes to
 * readNetwork or readCached. readCached fills missing blocks through fetchBlocks, which also reads
 * via readNetwork. The connection's position is tracked, so that short forward gaps are read
 * through rather than sought.
 */
#include "UrlSource.h"

#include "PrivateFile.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

// No file:, no pipes, no other network protocols, also not through a redirect.
constexpr char kProtocols[] = "http,https,tcp,tls";
// ca_file is passed only when this bundle is readable.
constexpr char kSystemAuthorities[] = "/etc/ssl/certs/ca-certificates.crt";
// This is in microseconds, like steadyMicroseconds: 20 seconds for the whole open.
constexpr int64_t kOpenLimit = 20 * 1000 * 1000;
// Given to avio as rw_timeout, in microseconds: 15 seconds without a byte.
constexpr char kReadLimit[] = "15000000";
// One read from the server in all, however its bytes trickle in: a read ends
// with what came by then (the read limit above restarts with every byte).
constexpr int64_t kReadBudget = 5 * 1000 * 1000;
// This is the largest value setBuffer accepts for any buffer (64 MiB).
constexpr int64_t kLargestBuffer = 64 * 1024 * 1024;
// A stream without end (a live one) is kept only this far; past it, reads go
// to the server each time.
constexpr int64_t kLargestCache = int64_t(4) * 1024 * 1024 * 1024;

int64_t steadyMicroseconds()
{
    // The steady clock does not jump when the wall clock is changed, so the deadlines hold.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

} // namespace

bool UrlSource::isWebAddress(const std::string& url)
{
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

bool UrlSource::cameFromWebAddress(AVIOContext* io)
{
    uint8_t* location = nullptr;
    // location is read from the protocol context under io, which holds the address after any
    // redirect. av_opt_get allocates the string, and av_free below takes null as well.
    const bool web = av_opt_get(io, "location", AV_OPT_SEARCH_CHILDREN, &location) >= 0 && location
        && isWebAddress(reinterpret_cast<const char*>(location));
    av_free(location);
    return web;
}

UrlSource::UrlSource(std::shared_ptr<std::atomic<bool>> interrupt)
    : m_interrupt(std::move(interrupt))
{
}

UrlSource::~UrlSource()
{
    avio_closep(&m_io);
    if (m_cacheFile >= 0)
        ::close(m_cacheFile);
}

std::unique_ptr<UrlSource> UrlSource::open(const std::string& url, std::shared_ptr<std::atomic<bool>> interrupt)
{
    if (!isWebAddress(url))
        return nullptr;
    std::unique_ptr<UrlSource> source(new UrlSource(std::move(interrupt)));
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
    av_dict_set(&options, "tls_verify", "1", 0);
    if (access(kSystemAuthorities, R_OK) == 0)
        av_dict_set(&options, "ca_file", kSystemAuthorities, 0);
    av_dict_set(&options, "rw_timeout", kReadLimit, 0);
    // The opaque is the source's own heap address, which stays fixed while m_io uses it.
    const AVIOInterruptCB callback{interrupted, source.get()};
    // The open deadline is armed just before the open and cleared just after, so later reads are
    // bounded only by their own deadline.
    source->m_openDeadline = steadyMicroseconds() + kOpenLimit;
    const int opened = avio_open2(&source->m_io, url.c_str(), AVIO_FLAG_READ, &callback, &options);
    av_dict_free(&options);
    source->m_openDeadline = 0;
    if (opened < 0 || !source->m_io)
        return nullptr;
    // A final address outside http(s) drops the source, and its destructor closes m_io.
    if (!cameFromWebAddress(source->m_io))
        return nullptr;
    // Every negative result from avio_size becomes -1, which WebSource uses for "unknown".
    source->m_size = std::max<int64_t>(-1, avio_size(source->m_io));
    return source;
}

int UrlSource::interrupted(void* opaque)
{
    const auto* self = static_cast<const UrlSource*>(opaque);
    if (self->m_interrupt && self->m_interrupt->load())
        return 1;
    const int64_t open = self->m_openDeadline.load();
    const int64_t read = self->m_readDeadline.load();
    // The clock is read only while a deadline is armed.
    const int64_t now = (open != 0 || read != 0) ? steadyMicroseconds() : 0;
    return (open != 0 && now > open) || (read != 0 && now > read) ? 1 : 0;
}

bool UrlSource::setBuffer(Buffer which, int64_t bytes)
{
    if (bytes < 1 || bytes > kLargestBuffer)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (which) {
    case Buffer::ReadAhead:
        m_readAhead = bytes;
        break;
    case Buffer::CacheBlock:
        // A new block size would make the cached indexes stand for other offsets, so the cache is
        // emptied; setting the same size keeps it.
        if (bytes != m_blockSize)
            dropCache();
        m_blockSize = bytes;
        break;
    case Buffer::ShortSeek:
        m_shortSeek = bytes;
        break;
    }
    return true;
}

bool UrlSource::cacheInMemory()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Switching to memory closes any cache file, and its bytes go with it, since that file was
    // unlinked.
    dropCache();
    if (m_cacheFile >= 0)
        ::close(m_cacheFile);
    m_cacheFile = -1;
    m_caching = true;
    return true;
}

bool UrlSource::cacheInFile(const std::string& path)
{
    // A fresh private file, never through a link; unlinked at once, so only
    // this source ever sees it and nothing is left after a crash.
    const int descriptor = createPrivateFile(path);
    if (descriptor < 0)
        return false;
    ::unlink(path.c_str());
    std::lock_guard<std::mutex> lock(m_mutex);
    dropCache();
    if (m_cacheFile >= 0)
        ::close(m_cacheFile);
    m_cacheFile = descriptor;
    m_caching = true;
    return true;
}

void UrlSource::dropCache()
{
    // With a file cache, only the index is cleared; blocks fetched again are written over the same
    // offsets.
    m_blockLengths.clear();
    m_memory.clear();
}

int64_t UrlSource::readAt(int64_t offset, void* buffer, int64_t count)
{
    if (offset < 0 || count < 0 || (!buffer && count > 0))
        return -1;
    // At or past a known size, the read returns 0 without taking the lock or using the network.
    if (count == 0 || (m_size >= 0 && offset >= m_size))
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* bytes = static_cast<unsigned char*>(buffer);
    return m_caching ? readCached(offset, bytes, count) : readNetwork(offset, bytes, count);
}

int64_t UrlSource::readCached(int64_t offset, unsigned char* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const int64_t position = offset + done;
        // Nothing past 4 GiB is cached. The rest of this read goes to the network, and on an error
        // the bytes already copied are kept.
        if (position >= kLargestCache) {
            const int64_t got = readNetwork(position, buffer + done, count - done);
            return got < 0 ? (done > 0 ? done : -1) : done + got;
        }
        // With 128 KiB blocks, position 300000 is block 2, which starts at 262144, at within
        // 37856.
        const int64_t index = position / m_blockSize;
        const int64_t within = position % m_blockSize;
        if (!m_blockLengths.count(index) && !fetchBlocks(index))
            return done > 0 ? done : -1;
        const auto cached = m_blockLengths.find(index);
        // A block no longer than within is the last one, so the read ends with what was copied.
        if (cached == m_blockLengths.end() || cached->second <= within)
            break; // the end of the data
        const int64_t length = std::min(count - done, cached->second - within);
        if (m_cacheFile >= 0) {
            if (pread(m_cacheFile, buffer + done, static_cast<size_t>(length), index * m_blockSize + within) != length)
                return done > 0 ? done : -1;
        } else {
            std::memcpy(buffer + done, m_memory[index].data() + within, static_cast<size_t>(length));
        }
        done += length;
        // A short block marks the end of the data, so nothing after it is read.
        if (cached->second < m_blockSize)
            break;
    }
    return done;
}

bool UrlSource::fetchBlocks(int64_t first)
{
    const int64_t start = first * m_blockSize;
    // 2 MiB read-ahead over 128 KiB blocks gives 16. Starting 128 KiB below the cache limit gives
    // min(2 MiB, 256 KiB - 1) / 128 KiB = 1, and never fewer than 1.
    const int64_t blocks =
        std::max<int64_t>(1, std::min(m_readAhead, kLargestCache - start + m_blockSize - 1) / m_blockSize);
    std::vector<unsigned char> data(static_cast<size_t>(blocks * m_blockSize));
    const int64_t got = readNetwork(start, data.data(), static_cast<int64_t>(data.size()));
    if (got < 0)
        return false;
    // A short read is the end only where the server's size says so; a broken
    // connection keeps just its whole blocks, the rest is asked for again.
    const bool atEnd = m_size >= 0 ? start + got >= m_size : !m_readCut && got < static_cast<int64_t>(data.size());
    // Whole blocks are stored in order. A partial block is kept only at the end and stops the
    // loop. The result tells readCached whether anything was stored.
    bool stored = false;
    for (int64_t i = 0; i < blocks; ++i) {
        const int64_t begin = i * m_blockSize;
        const int64_t length = std::max<int64_t>(0, std::min(m_blockSize, got - begin));
        if (length < m_blockSize && !atEnd)
            break;
        if (m_cacheFile >= 0) {
            if (length > 0
                && pwrite(m_cacheFile, data.data() + begin, static_cast<size_t>(length), start + begin) != length)
                break;
        } else {
            m_memory[first + i].assign(data.begin() + begin, data.begin() + begin + length);
        }
        // A length of 0 is recorded too, marking a block past the data, so readCached stops there
        // instead of fetching again.
        m_blockLengths[first + i] = length;
        stored = true;
        if (length < m_blockSize)
            break;
    }
    return stored;
}

int64_t UrlSource::readNetwork(int64_t offset, unsigned char* buffer, int64_t count)
{
    // This bounds the whole transfer to 5 seconds in total, on top of avio's timeout per byte.
    m_readDeadline = steadyMicroseconds() + kReadBudget;
    const int64_t got = readNetworkUntilDeadline(offset, buffer, count);
    // A cut read is not the end for fetchBlocks, and it forces the next read to seek anew.
    m_readCut = steadyMicroseconds() > m_readDeadline.load();
    m_readDeadline = 0;
    return got;
}

int64_t UrlSource::readNetworkUntilDeadline(int64_t offset, unsigned char* buffer, int64_t count)
{
    const int64_t gap = offset - m_position;
    // After a read cut at its deadline the connection is asked again.
    if (gap < 0 || gap > m_shortSeek || m_readCut) {
        if (avio_seek(m_io, offset, SEEK_SET) < 0)
            return -1;
        m_position = offset;
    }
    while (m_position < offset) {
        unsigned char skipped[4096];
        const int got = avio_read(m_io, skipped, static_cast<int>(std::min<int64_t>(sizeof(skipped), offset - m_position)));
        // End of file while skipping means the offset lies past the data, so the read returns 0.
        if (got <= 0)
            return got == AVERROR_EOF ? 0 : -1;
        m_position += got;
    }
    int64_t done = 0;
    while (done < count) {
        // Each call asks for at most 2^30 bytes, because avio_read takes an int size.
        const int got = avio_read(m_io, buffer + done, static_cast<int>(std::min<int64_t>(count - done, 1 << 30)));
        if (got == AVERROR_EOF || got == 0)
            break;
        // An error after some bytes returns those bytes; an error before any byte returns -1.
        if (got < 0)
            return done > 0 ? done : -1;
        done += got;
        m_position += got;
    }
    return done;
}

} // namespace ravel
