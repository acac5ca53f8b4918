#pragma once

// The bytes behind an http(s) address, read by offset through FFmpeg's avio.
// Only http and https are spoken, also after a redirect; certificates are
// checked against the system's authorities; an open and each read are bounded
// in time and end early once the interrupt flag turns true. What was fetched
// can be kept in a block cache, in memory or in a file, so that a demuxer
// going back and forth asks the server for each part once.

#include "WebSource.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVIOContext;

namespace ravel {

class UrlSource : public WebSource
{
public:
    // Null for another scheme, a redirect to one, a refused certificate, a
    // server that does not answer in time, or an interrupt.
    static std::unique_ptr<UrlSource> open(const std::string& url, std::shared_ptr<std::atomic<bool>> interrupt);
    ~UrlSource() override;
    UrlSource(const UrlSource&) = delete;
    UrlSource& operator=(const UrlSource&) = delete;

    int64_t size() const override { return m_size; }
    int64_t readAt(int64_t offset, void* buffer, int64_t count) override;
    bool cacheInMemory() override;
    bool cacheInFile(const std::string& path) override;
    bool setBuffer(Buffer which, int64_t bytes) override;

    static bool isWebAddress(const std::string& url);
    // Whether the address the bytes of an open avio context came from, after
    // any redirect FFmpeg followed, is a web address.
    static bool cameFromWebAddress(AVIOContext* io);

private:
    explicit UrlSource(std::shared_ptr<std::atomic<bool>> interrupt);
    static int interrupted(void* opaque);
    int64_t readNetwork(int64_t offset, unsigned char* buffer, int64_t count);
    int64_t readNetworkUntilDeadline(int64_t offset, unsigned char* buffer, int64_t count);
    bool fetchBlocks(int64_t first);
    int64_t readCached(int64_t offset, unsigned char* buffer, int64_t count);
    void dropCache();

    std::shared_ptr<std::atomic<bool>> m_interrupt;
    std::atomic<int64_t> m_openDeadline{0}; // steady-clock microseconds; 0 once open
    // Of the network read under way, however its bytes trickle in; 0 between reads.
    std::atomic<int64_t> m_readDeadline{0};
    bool m_readCut = false; // the last network read ended at its deadline
    AVIOContext* m_io = nullptr;
    int64_t m_size = -1;

    std::mutex m_mutex;
    int64_t m_position = 0; // of the connection
    int64_t m_readAhead = 2 * 1024 * 1024;
    int64_t m_blockSize = 128 * 1024;
    int64_t m_shortSeek = 256 * 1024;
    bool m_caching = false;
    int m_cacheFile = -1;
    std::map<int64_t, int64_t> m_blockLengths;              // cached blocks by index
    std::map<int64_t, std::vector<unsigned char>> m_memory; // their bytes, without a cache file
};

} // namespace ravel
