// The C calls of streams and probers.

#include "ravel_codec.h"

#include "InterruptHandle.h"
#include "OpenProber.h"
#include "ReadStream.h"

#include <cstdlib>

#include <atomic>

// The prober chosen at the last open; a call under way keeps the one it took.
struct devcodec_prober
{
    // The atomic load gives each call its own share, so a concurrent open or close cannot free the
    // prober under it.
    std::shared_ptr<ravel::Prober> current() const { return std::atomic_load(&chosen); }
    void choose(std::shared_ptr<ravel::Prober> prober) { std::atomic_store(&chosen, std::move(prober)); }

    // Starts on the empty prober rather than null, so the calls below dereference current()
    // without a check.
    std::shared_ptr<ravel::Prober> chosen = ravel::emptyProber();
};

namespace {

// A stream handle and a ReadStream are the same object; these two casts convert between them.
ravel::ReadStream* impl(devcodec_stream_t* stream)
{
    return reinterpret_cast<ravel::ReadStream*>(stream);
}

devcodec_stream_t* handle(ravel::ReadStream* stream)
{
    return reinterpret_cast<devcodec_stream_t*>(stream);
}

const ravel::MediaProber::Metadata* impl(const devcodec_metadata_t* entry)
{
    return reinterpret_cast<const ravel::MediaProber::Metadata*>(entry);
}

} // namespace

extern "C" {

devcodec_stream_t* devcodec_stream_open_file(const char* path, int /*flags*/)
{
    // The flags are ignored.
    return path ? handle(ravel::ReadStream::openFile(path)) : nullptr;
}

devcodec_stream_t* devcodec_stream_open_file_interruptible(const char* path, int flags,
                                                           devcodec_interrupt_t* interrupt)
{
    devcodec_stream_t* stream = devcodec_stream_open_file(path, flags);
    // The interrupt flag is attached only after the open succeeds; a null interrupt gives a stream
    // that cannot be interrupted.
    if (stream && interrupt)
        impl(stream)->setInterrupt(interrupt->flag);
    return stream;
}

devcodec_stream_t* devcodec_stream_open_memory(const void* bytes, int64_t length, int copy)
{
    return handle(ravel::ReadStream::openMemory(bytes, length, copy != 0));
}

void devcodec_stream_release(devcodec_stream_t* stream)
{
    // The stream is released, not deleted; it is retained elsewhere through
    // devcodec_stream_retain.
    if (stream)
        impl(stream)->release();
}

int64_t devcodec_stream_size(devcodec_stream_t* stream)
{
    return stream ? impl(stream)->size() : -1;
}

int64_t devcodec_stream_read(devcodec_stream_t* stream, void* buffer, int64_t count)
{
    return stream ? impl(stream)->read(buffer, count) : -1;
}

int devcodec_stream_set_key(devcodec_stream_t* stream, const char* name, const char* value)
{
    // Gives 0 when any argument is missing and 1 once the key is set.
    if (!stream || !name || !value)
        return 0;
    impl(stream)->setKey(name, value);
    return 1;
}

const char* devcodec_stream_key(devcodec_stream_t* stream, const char* name)
{
    return stream && name ? impl(stream)->key(name) : nullptr;
}

devcodec_stream_t* devcodec_stream_create_file(const char* path, int /*flags*/)
{
    return path ? handle(ravel::ReadStream::createFile(path)) : nullptr;
}

devcodec_stream_t* devcodec_stream_open_sub(devcodec_stream_t* base, int64_t offset)
{
    return base ? handle(ravel::ReadStream::openSub(impl(base), offset)) : nullptr;
}

int64_t devcodec_stream_write(devcodec_stream_t* stream, const void* buffer, int64_t count)
{
    return stream ? impl(stream)->write(buffer, count) : -1;
}

int devcodec_stream_seek(devcodec_stream_t* stream, int64_t position)
{
    return stream && impl(stream)->seek(position) ? 1 : 0;
}

int devcodec_stream_set_scramble_key(devcodec_stream_t* stream, uint32_t key)
{
    if (!stream)
        return 0;
    impl(stream)->setScrambleKey(key);
    return 1;
}

devcodec_prober_t* devcodec_prober_create(int /*kind*/)
{
    // The kind is ignored; every prober starts on the empty prober.
    return new devcodec_prober;
}

int devcodec_prober_open_file(devcodec_prober_t* prober, const char* path)
{
    if (!prober || !path)
        return 0;
    // StreamPtr gives up its hold on the stream when this call returns.
    ravel::StreamPtr stream(ravel::ReadStream::openFile(path));
    return stream && devcodec_prober_open_stream(prober, handle(stream.get())) ? 1 : 0;
}

int devcodec_prober_open_stream(devcodec_prober_t* prober, devcodec_stream_t* stream)
{
    if (!prober || !stream)
        return 0;
    bool opened = false;
    // The result replaces the previous prober even when the open failed.
    prober->choose(ravel::openProber(impl(stream), &opened));
    return opened ? 1 : 0;
}

const char* devcodec_prober_format_name(const devcodec_prober_t* prober)
{
    // The string belongs to the prober that current() returned, so a later open or close can end
    // it.
    return prober ? prober->current()->formatName().c_str() : "";
}

int devcodec_prober_has_audio(const devcodec_prober_t* prober)
{
    return prober && prober->current()->hasAudio() ? 1 : 0;
}

int devcodec_prober_has_picture(const devcodec_prober_t* prober)
{
    return prober && prober->current()->hasPicture() ? 1 : 0;
}

unsigned devcodec_prober_video_codec(const devcodec_prober_t* prober)
{
    return prober ? prober->current()->videoCodec() : 0;
}

unsigned devcodec_prober_audio_codec(const devcodec_prober_t* prober)
{
    return prober ? prober->current()->audioCodec() : 0;
}

const devcodec_metadata_t* devcodec_prober_metadata(devcodec_prober_t* prober, const char* key)
{
    if (!prober || !key)
        return nullptr;
    // Metadata entries are the prober's own records, cast to the handle type; null when the key is
    // not found.
    return reinterpret_cast<const devcodec_metadata_t*>(prober->current()->metadata(key));
}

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
    return prober && prober->current()->selectImage(index) ? 1 : 0;
}

int devcodec_prober_width(const devcodec_prober_t* prober)
{
    return prober ? prober->current()->width() : 0;
}

int devcodec_prober_height(const devcodec_prober_t* prober)
{
    return prober ? prober->current()->height() : 0;
}

void devcodec_prober_get_orientation(const devcodec_prober_t* prober, int* rotation, int* mirror)
{
    if (prober) {
        prober->current()->orientation(rotation, mirror);
        return;
    }
    // With a null prober, each non-null output is set to zero.
    if (rotation)
        *rotation = 0;
    if (mirror)
        *mirror = 0;
}

void devcodec_prober_set_orientation(devcodec_prober_t* prober, int rotation, int mirror)
{
    if (prober)
        prober->current()->setOrientation(rotation, mirror);
}

int64_t devcodec_prober_duration(const devcodec_prober_t* prober)
{
    return prober ? prober->current()->duration() : 0;
}

int devcodec_prober_can_seek(const devcodec_prober_t* prober)
{
    return prober && prober->current()->canSeek() ? 1 : 0;
}

unsigned char* devcodec_prober_decode_frame(devcodec_prober_t* prober, int64_t time, int /*flags*/, int width,
                                            int height, int /*reserved*/)
{
    // The flags and the reserved argument are ignored.
    return prober ? prober->current()->decodeFrame(time, width, height) : nullptr;
}

unsigned char* devcodec_prober_current_picture(devcodec_prober_t* prober, int width, int height, int format)
{
    // Only BMP32 is served; any other format gives null.
    return prober && format == DEVCODEC_PICTURE_BMP32 ? prober->current()->currentPicture(width, height) : nullptr;
}

int devcodec_prober_read_packet(devcodec_prober_t* prober, int64_t* presentation, int64_t* decoding,
                                int64_t* duration)
{
    // Null output pointers are pointed at scratch slots so the prober always has somewhere to
    // write.
    int64_t unused[3] = {};
    return prober
            && prober->current()->readPacket(presentation ? presentation : &unused[0], decoding ? decoding : &unused[1],
                                         duration ? duration : &unused[2])
        ? 1
        : 0;
}

int devcodec_prober_packets_cut(const devcodec_prober_t* prober)
{
    return prober && prober->current()->packetsCut() ? 1 : 0;
}

int64_t devcodec_prober_stated_duration(const devcodec_prober_t* prober)
{
    return prober ? prober->current()->statedDuration() : 0;
}

// Always reports success.
int devcodec_global_init(int /*first*/, int /*second*/)
{
    // FFmpeg 5.1 registers its formats and codecs by itself.
    return 1;
}

int devcodec_global_set_path(const char* /*path*/)
{
    return DEVCODEC_UNSUPPORTED;
}

int devcodec_global_set_values(const int32_t* /*values*/, int /*count*/)
{
    return DEVCODEC_UNSUPPORTED;
}

void devcodec_prober_free_frame(unsigned char* frame)
{
    // Frames from decodeFrame and currentPicture are freed with free, not delete.
    std::free(frame);
}

void devcodec_prober_close(devcodec_prober_t* prober)
{
    // Closing swaps in the empty prober; a call already under way keeps the one it took.
    if (prober)
        prober->choose(ravel::emptyProber());
}

void devcodec_prober_release(devcodec_prober_t* prober)
{
    delete prober;
}

} // extern "C"

int devcodec_prober_chapter_count(const devcodec_prober_t* prober)
{
    return prober ? static_cast<int>(prober->current()->chapters().size()) : 0;
}

int devcodec_prober_chapter(const devcodec_prober_t* prober, int index, int64_t* start, int64_t* length,
                            const char** title)
{
    // The index is checked against the chapter count before it is used.
    if (!prober || index < 0 || index >= devcodec_prober_chapter_count(prober))
        return 0;
    // The held share keeps the chapter alive while its fields are copied; the title pointer lasts
    // only while that prober is still held.
    const std::shared_ptr<ravel::Prober> chosen = prober->current();
    const ravel::MediaProber::Chapter& chapter = chosen->chapters()[static_cast<size_t>(index)];
    if (start)
        *start = chapter.start;
    if (length)
        *length = chapter.length;
    if (title)
        *title = chapter.title.c_str();
    return 1;
}

void devcodec_stream_retain(devcodec_stream_t* stream)
{
    // A null stream is ignored.
    if (stream)
        impl(stream)->retain();
}
