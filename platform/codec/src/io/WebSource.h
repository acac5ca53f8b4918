#pragma once

// The bytes behind a web address as a read stream sees them. The one source
// (UrlSource) runs FFmpeg and lives in the in-process module; a stream reads
// it through this interface only, so that streams over files and memory need
// no FFmpeg.

#include <cstdint>
#include <string>

namespace ravel {

class WebSource
{
public:
    enum class Buffer {
        ReadAhead = 0, // bytes fetched from the server for one cache miss
        CacheBlock = 1, // the cache's unit
        ShortSeek = 2, // a forward gap up to this is read through instead of a new request
    };

    virtual ~WebSource() = default;

    // -1 when the server did not say.
    virtual int64_t size() const = 0;
    virtual int64_t readAt(int64_t offset, void* buffer, int64_t count) = 0;

    // Keeps fetched blocks in memory, or in a new private file at path, which
    // is unlinked at once (nothing stays behind, two players never share it).
    virtual bool cacheInMemory() = 0;
    virtual bool cacheInFile(const std::string& path) = 0;
    virtual bool setBuffer(Buffer which, int64_t bytes) = 0;
};

} // namespace ravel
