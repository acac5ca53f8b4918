// The C calls of ravel_codec.h.

#include "ravel_codec.h"

#include "MediaProber.h"
#include "ReadStream.h"

#include <cstdlib>

// Opaque object behind devcodec_prober_t. It holds one MediaProber, which devcodec_prober_create
// allocates and devcodec_prober_release deletes.
struct devcodec_prober
{
    ravel::MediaProber prober;
};

namespace {

// A stream handle is the ReadStream pointer itself, reinterpreted. This cast only undoes handle(),
// so it is valid only for pointers returned by the stream open functions.
ravel::ReadStream* impl(devcodec_stream_t* stream)
{
    return reinterpret_cast<ravel::ReadStream*>(stream);
}

devcodec_stream_t* handle(ravel::ReadStream* stream)
{
    return reinterpret_cast<devcodec_stream_t*>(stream);
}

// A devcodec_metadata_t is not a separate object. It points straight at the MediaProber::Metadata
// entry that metadata() returned.
const ravel::MediaProber::Metadata* impl(const devcodec_metadata_t* entry)
{
    return reinterpret_cast<const ravel::MediaProber::Metadata*>(entry);
}

} // namespace

extern "C" {

// A null path returns null without calling openFile. The flags argument is ignored.
devcodec_stream_t* devcodec_stream_open_file(const char* path, int /*flags*/)
{
    return path ? handle(ravel::ReadStream::openFile(path)) : nullptr;
}

// Any nonzero copy becomes true. The length and bytes go to openMemory unchecked.
devcodec_stream_t* devcodec_stream_open_memory(const void* bytes, int64_t length, int copy)
{
    return handle(ravel::ReadStream::openMemory(bytes, length, copy != 0));
}

// Uses release() rather than delete, so the ReadStream decides how it is freed.
void devcodec_stream_release(devcodec_stream_t* stream)
{
    if (stream)
        impl(stream)->release();
}

// Returns -1 for a null handle, so callers can tell it apart from an empty stream of size 0.
int64_t devcodec_stream_size(devcodec_stream_t* stream)
{
    return stream ? impl(stream)->size() : -1;
}

int64_t devcodec_stream_read(devcodec_stream_t* stream, void* buffer, int64_t count)
{
    return stream ? impl(stream)->read(buffer, count) : -1;
}

// Returns 1 once setKey has been called and 0 when any argument is null. setKey itself reports
// nothing.
int devcodec_stream_set_key(devcodec_stream_t* stream, const char* name, const char* value)
{
    if (!stream || !name || !value)
        return 0;
    impl(stream)->setKey(name, value);
    return 1;
}

const char* devcodec_stream_key(devcodec_stream_t* stream, const char* name)
{
    return stream && name ? impl(stream)->key(name) : nullptr;
}

// The kind argument is ignored, so every prober is the same MediaProber type.
devcodec_prober_t* devcodec_prober_create(int /*kind*/)
{
    return new devcodec_prober;
}

// The stream lives only in this local StreamPtr. This returns 0 when the file cannot be opened or
// when the prober rejects it.
int devcodec_prober_open_file(devcodec_prober_t* prober, const char* path)
{
    if (!prober || !path)
        return 0;
    ravel::StreamPtr stream(ravel::ReadStream::openFile(path));
    return stream && prober->prober.open(stream.get()) ? 1 : 0;
}

int devcodec_prober_open_stream(devcodec_prober_t* prober, devcodec_stream_t* stream)
{
    return prober && stream && prober->prober.open(impl(stream)) ? 1 : 0;
}

// A null prober gives an empty literal rather than null, so callers can print the result directly.
const char* devcodec_prober_format_name(const devcodec_prober_t* prober)
{
    return prober ? prober->prober.formatName().c_str() : "";
}

int devcodec_prober_has_audio(const devcodec_prober_t* prober)
{
    return prober && prober->prober.hasAudio() ? 1 : 0;
}

int devcodec_prober_has_picture(const devcodec_prober_t* prober)
{
    return prober && prober->prober.hasPicture() ? 1 : 0;
}

// Returns 0 for a null prober; otherwise the codec number comes from MediaProber unchanged.
unsigned devcodec_prober_video_codec(const devcodec_prober_t* prober)
{
    return prober ? prober->prober.videoCodec() : 0;
}

unsigned devcodec_prober_audio_codec(const devcodec_prober_t* prober)
{
    return prober ? prober->prober.audioCodec() : 0;
}

const devcodec_metadata_t* devcodec_prober_metadata(devcodec_prober_t* prober, const char* key)
{
    if (!prober || !key)
        return nullptr;
    return reinterpret_cast<const devcodec_metadata_t*>(prober->prober.metadata(key));
}

// A null entry gives null bytes and length 0.
const unsigned char* devcodec_metadata_bytes(const devcodec_metadata_t* entry)
{
    return entry ? impl(entry)->bytes.data() : nullptr;
}

int64_t devcodec_metadata_length(const devcodec_metadata_t* entry)
{
    return entry ? impl(entry)->length : 0;
}

int devcodec_prober_select_image(devcodec_prober_t* prober, int index)
{
    return prober && prober->prober.selectImage(index) ? 1 : 0;
}

int devcodec_prober_width(const devcodec_prober_t* prober)
{
    return prober ? prober->prober.width() : 0;
}

int devcodec_prober_height(const devcodec_prober_t* prober)
{
    return prober ? prober->prober.height() : 0;
}

// With a prober, both pointers go to orientation() as they are. Without one, each non-null output
// is set to 0.
void devcodec_prober_get_orientation(const devcodec_prober_t* prober, int* rotation, int* mirror)
{
    if (prober) {
        prober->prober.orientation(rotation, mirror);
        return;
    }
    if (rotation)
        *rotation = 0;
    if (mirror)
        *mirror = 0;
}

void devcodec_prober_set_orientation(devcodec_prober_t* prober, int rotation, int mirror)
{
    if (prober)
        prober->prober.setOrientation(rotation, mirror);
}

int64_t devcodec_prober_duration(const devcodec_prober_t* prober)
{
    return prober ? prober->prober.duration() : 0;
}

int devcodec_prober_can_seek(const devcodec_prober_t* prober)
{
    return prober && prober->prober.canSeek() ? 1 : 0;
}

// The flags and reserved arguments are ignored. A returned frame goes back through
// devcodec_prober_free_frame.
unsigned char* devcodec_prober_decode_frame(devcodec_prober_t* prober, int64_t time, int /*flags*/, int width,
                                            int height, int /*reserved*/)
{
    return prober ? prober->prober.decodeFrame(time, width, height) : nullptr;
}

void devcodec_prober_free_frame(unsigned char* frame)
{
    // std::free accepts null, so a failed decode result can be passed here as is.
    std::free(frame);
}

void devcodec_prober_close(devcodec_prober_t* prober)
{
    // Only closes the prober; the handle remains allocated until devcodec_prober_release.
    if (prober)
        prober->prober.close();
}

void devcodec_prober_release(devcodec_prober_t* prober)
{
    // Deleting null is a no-op, so a null handle is accepted.
    delete prober;
}

} // extern "C"
