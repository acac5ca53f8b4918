// The C calls of ravel_codec.h for streams over web addresses.

#include "ravel_codec.h"

#include "InterruptHandle.h"
#include "ReadStream.h"
#include "UrlSource.h"

namespace {

// Null for a null stream; the cache and buffer calls below then fail.
ravel::WebSource* source(devcodec_stream_t* stream)
{
    return stream ? reinterpret_cast<ravel::ReadStream*>(stream)->urlSource() : nullptr;
}

// The stream with one more hold, for a cache call that took effect.
devcodec_stream_t* held(devcodec_stream_t* stream, bool done)
{
    // On success the caller gets the same stream with one more retain, which it must release
    // separately. On failure it gets null and no retain is taken.
    if (!done)
        return nullptr;
    reinterpret_cast<ravel::ReadStream*>(stream)->retain();
    return stream;
}

} // namespace

extern "C" {

devcodec_stream_t* devcodec_stream_open_url_interruptible(const char* url, int /*flags*/,
                                                          devcodec_interrupt_t* interrupt)
{
    if (!url)
        return nullptr;
    // The same flag goes to both the URL source and the stream wrapped around it.
    ravel::InterruptFlag flag = interrupt ? interrupt->flag : nullptr;
    return reinterpret_cast<devcodec_stream_t*>(ravel::ReadStream::openWeb(ravel::UrlSource::open(url, flag), flag));
}

devcodec_stream_t* devcodec_stream_cache_in_memory(devcodec_stream_t* stream)
{
    ravel::WebSource* url = source(stream);
    return held(stream, url && url->cacheInMemory());
}

devcodec_stream_t* devcodec_stream_cache_in_file(devcodec_stream_t* stream, const char* path, int /*flags*/)
{
    ravel::WebSource* url = source(stream);
    return held(stream, url && path && url->cacheInFile(path));
}

int devcodec_stream_set_buffer(devcodec_stream_t* stream, int which, int64_t bytes)
{
    ravel::WebSource* url = source(stream);
    // which must lie between the two named buffer constants, inclusive, before it is cast to
    // WebSource::Buffer.
    if (!url || which < DEVCODEC_BUFFER_READ_AHEAD || which > DEVCODEC_BUFFER_SHORT_SEEK)
        return 0;
    return url->setBuffer(static_cast<ravel::WebSource::Buffer>(which), bytes) ? 1 : 0;
}

} // extern "C"
