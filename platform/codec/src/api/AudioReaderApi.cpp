// The C calls of the audio readers.

#include "ravel_codec.h"

#include "InProcessModule.h"
#include "WorkerAudioReader.h"

namespace {

// Gives null when no in-process calls are set up, so the reader has no local way to open the
// sound.
std::unique_ptr<ravel::SoundFrames> openLocalSound(ravel::ReadStream* stream)
{
    const ravel::InProcessCalls* calls = ravel::inProcessCalls();
    return calls ? calls->openLocalSound(stream) : nullptr;
}

} // namespace

struct devcodec_audio_reader
{
    ravel::WorkerAudioReader reader{&openLocalSound};
};

struct devcodec_audio_frame
{
    std::unique_ptr<ravel::AudioFrame> frame;
};

extern "C" {

devcodec_audio_reader_t* devcodec_audio_reader_create(int kind)
{
    // Only kind 2 makes a reader; any other kind gives null.
    return kind == 2 ? new devcodec_audio_reader : nullptr;
}

void devcodec_audio_reader_release(devcodec_audio_reader_t* reader)
{
    delete reader;
}

int devcodec_audio_reader_set_option(devcodec_audio_reader_t* reader, int, int)
{
    // Every option is refused on a reader; a null reader gives 0.
    return reader ? DEVCODEC_UNSUPPORTED : 0;
}

int devcodec_audio_reader_open_stream(devcodec_audio_reader_t* reader, devcodec_stream_t* stream, int, int, int,
                                      int)
{
    // A stream handle is a ReadStream under another type.
    auto* source = reinterpret_cast<ravel::ReadStream*>(stream);
    // Returns 1 only when both pointers are set and the reader opens the stream.
    return reader && stream && reader->reader.open(source) ? 1 : 0;
}

int devcodec_audio_reader_check(devcodec_audio_reader_t* reader)
{
    return reader && reader->reader.isOpen() ? 1 : 0;
}

int64_t devcodec_audio_reader_duration(devcodec_audio_reader_t* reader)
{
    return reader ? reader->reader.duration() : 0;
}

devcodec_audio_frame_t* devcodec_audio_reader_read(devcodec_audio_reader_t* reader)
{
    if (!reader)
        return nullptr;
    std::unique_ptr<ravel::AudioFrame> frame = reader->reader.read();
    // Each frame gets its own heap handle, which the caller frees with
    // devcodec_audio_frame_release; null when no frame was read.
    return frame ? new devcodec_audio_frame{std::move(frame)} : nullptr;
}

int devcodec_audio_reader_rewind(devcodec_audio_reader_t* reader)
{
    return reader && reader->reader.rewind() ? 1 : 0;
}

int64_t devcodec_audio_frame_time(const devcodec_audio_frame_t* frame)
{
    // A frame handle is made only around a non-null frame, so frame->frame can be used once the
    // handle is checked.
    return frame ? frame->frame->time : 0;
}

int64_t devcodec_audio_frame_duration(const devcodec_audio_frame_t* frame)
{
    return frame ? frame->frame->duration : 0;
}

int devcodec_audio_frame_is_silent(const devcodec_audio_frame_t* frame, double threshold)
{
    // A null frame counts as not silent.
    return frame && frame->frame->silent(threshold) ? 1 : 0;
}

void devcodec_audio_frame_release(devcodec_audio_frame_t* frame)
{
    delete frame;
}

} // extern "C"
