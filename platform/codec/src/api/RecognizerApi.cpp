// Audio recognizers and track objects: the tags of a track through
// libavformat's metadata, and a queue of audio frames that share their
// samples with the caller's frames (reference-counted AVFrames).

#include "ravel_codec.h"

#include "MediaProber.h"
#include "ReadStream.h"
#include "TrackObject.h"

#include <deque>
#include <map>
#include <mutex>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

// One mutex guards every field. open means a file or track was accepted; hasTags means a container
// was probed; completed becomes true only at start, and only when hasTags is.
struct devcodec_recognizer
{
    std::mutex mutex;
    ravel::MediaProber prober;
    ravel::StreamPtr fileStream;
    bool open = false;
    bool hasTags = false; // a container was opened, so the tags can be read
    bool completed = false;
};

namespace {

// Indexed by sample_format 0 to 4; devcodec_silent_frame_create checks that range before indexing.
constexpr AVSampleFormat kSampleFormats[] = {AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S32,
                                             AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_DBL};

bool openOn(devcodec_recognizer* recognizer, ravel::ReadStream* stream)
{
    // Sets hasTags as well as returning it, so after an open on a stream, open and hasTags agree;
    // a null stream gives false without calling the prober.
    recognizer->hasTags = stream && recognizer->prober.open(stream);
    return recognizer->hasTags;
}

const ravel::MediaProber::Metadata* tag(devcodec_recognizer_t* recognizer, const char* key)
{
    if (!recognizer || !key)
        return nullptr;
    std::lock_guard<std::mutex> lock(recognizer->mutex);
    // Tags answer only after a start that found tags: before start, and for a bare track, null
    // comes back. The lock ends on return, so the caller reads the entry without the mutex.
    if (!recognizer->completed)
        return nullptr;
    return recognizer->prober.metadata(key);
}

} // namespace

extern "C" {

devcodec_recognizer_t* devcodec_recognizer_create(int /*kind*/)
{
    return new devcodec_recognizer;
}

void devcodec_recognizer_release(devcodec_recognizer_t* recognizer)
{
    delete recognizer;
}

int devcodec_recognizer_open_file(devcodec_recognizer_t* recognizer, const char* path)
{
    if (!recognizer || !path)
        return 0;
    // close_track is called before this lock is taken because it locks the same std::mutex, which
    // is not recursive; taking it twice in one thread would deadlock.
    devcodec_recognizer_close_track(recognizer);
    std::lock_guard<std::mutex> lock(recognizer->mutex);
    recognizer->fileStream.reset(ravel::ReadStream::openFile(path));
    recognizer->open = openOn(recognizer, recognizer->fileStream.get());
    // A failed open drops the file stream, so nothing is kept from it.
    if (!recognizer->open)
        recognizer->fileStream.reset();
    return recognizer->open ? 1 : 0;
}

int devcodec_recognizer_open_track(devcodec_recognizer_t* recognizer, int /*reserved1*/, devcodec_track_t* track,
                                   int /*reserved2*/)
{
    if (!recognizer || !track)
        return 0;
    devcodec_recognizer_close_track(recognizer);
    std::lock_guard<std::mutex> lock(recognizer->mutex);
    if (track->stream) {
        // The track's stream stays held by the track and is not copied into fileStream.
        recognizer->open = openOn(recognizer, track->stream.get());
    } else {
        // A bare track needs at least its rate and channels.
        recognizer->open = track->param(DEVCODEC_TRACK_SAMPLE_RATE) > 0 && track->param(DEVCODEC_TRACK_CHANNELS) > 0;
    }
    return recognizer->open ? 1 : 0;
}

int devcodec_recognizer_start(devcodec_recognizer_t* recognizer)
{
    if (!recognizer)
        return 0;
    std::lock_guard<std::mutex> lock(recognizer->mutex);
    if (!recognizer->open)
        return 0;
    // For example, a bare track of 44100 Hz and 2 channels opens and starts with 1, yet
    // is_completed answers 0 and no tag is found.
    recognizer->completed = recognizer->hasTags;
    return 1;
}

void devcodec_recognizer_stop(devcodec_recognizer_t* /*recognizer*/)
{
    // Tags are read at start; there is no running work to stop.
}

void devcodec_recognizer_close_track(devcodec_recognizer_t* recognizer)
{
    if (!recognizer)
        return;
    std::lock_guard<std::mutex> lock(recognizer->mutex);
    recognizer->prober.close();
    recognizer->fileStream.reset();
    // All three flags are cleared together, so the next open starts from nothing.
    recognizer->open = recognizer->hasTags = recognizer->completed = false;
}

int devcodec_recognizer_is_completed(devcodec_recognizer_t* recognizer)
{
    if (!recognizer)
        return 0;
    std::lock_guard<std::mutex> lock(recognizer->mutex);
    return recognizer->completed ? 1 : 0;
}

const char* devcodec_recognizer_metadata_text(devcodec_recognizer_t* recognizer, const char* key)
{
    const ravel::MediaProber::Metadata* entry = tag(recognizer, key);
    // The text points into the entry's own byte buffer, so it lasts only as long as that entry.
    return entry ? reinterpret_cast<const char*>(entry->bytes.data()) : nullptr;
}

const devcodec_metadata_t* devcodec_recognizer_metadata(devcodec_recognizer_t* recognizer, const char* key)
{
    // The C metadata handle is the MediaProber entry itself under another type.
    return reinterpret_cast<const devcodec_metadata_t*>(tag(recognizer, key));
}

devcodec_track_t* devcodec_track_create(int media_type)
{
    // Any other media type gives null; the type is not stored in the track.
    return media_type == DEVCODEC_TRACK_VIDEO || media_type == DEVCODEC_TRACK_AUDIO ? new devcodec_track : nullptr;
}

devcodec_track_t* devcodec_track_from_stream(devcodec_stream_t* stream)
{
    if (!stream)
        return nullptr;
    auto* track = new devcodec_track;
    // holdStream keeps the stream for as long as the track holds it.
    track->stream = ravel::holdStream(reinterpret_cast<ravel::ReadStream*>(stream));
    return track;
}

int devcodec_track_set_param(devcodec_track_t* track, int key, int64_t value)
{
    if (!track)
        return 0;
    std::lock_guard<std::mutex> lock(track->mutex);
    // Keys are not checked, so any int key may be set, and setting a key again overwrites its
    // value.
    track->params[key] = value;
    return 1;
}

int64_t devcodec_track_param(devcodec_track_t* track, int key)
{
    return track ? track->param(key) : 0;
}

int64_t devcodec_track_queue_size(devcodec_track_t* track)
{
    if (!track)
        return 0;
    std::lock_guard<std::mutex> lock(track->mutex);
    // The count is the packed sample bytes of every frame pushed.
    return track->queuedBytes;
}

int devcodec_track_push_frame(devcodec_track_t* track, void* frame)
{
    if (!track || !frame)
        return 0;
    const auto* source = static_cast<const AVFrame*>(frame);
    // A frame without data (the end of a range) has nothing to share: only its time is kept.
    AVFrame* copy = source->buf[0] ? av_frame_clone(source) : av_frame_alloc();
    if (!copy)
        return 0;
    // av_frame_alloc does not set the time, so a dataless frame has pts copied by hand;
    // av_frame_clone already carries it.
    if (!source->buf[0])
        copy->pts = source->pts;
    // Alignment 1 gives the packed size: 1024 samples of 2-channel S16 are 1024 × 2 × 2 = 4096
    // bytes. A negative answer, an error, adds 0 below.
    const int bytes = av_samples_get_buffer_size(nullptr, source->ch_layout.nb_channels, source->nb_samples,
                                                 static_cast<AVSampleFormat>(source->format), 1);
    // Only the queue changes are made under the lock; the clone is made before it.
    std::lock_guard<std::mutex> lock(track->mutex);
    track->queue.push_back(copy);
    track->queuedBytes += bytes > 0 ? bytes : 0;
    return 1;
}

void devcodec_track_release(devcodec_track_t* track)
{
    delete track;
}

void* devcodec_silent_frame_create(int sample_format, int sample_rate, int channels, int samples)
{
    // 0 to 4 is exactly the range of kSampleFormats.
    if (sample_format < 0 || sample_format > 4 || sample_rate <= 0 || channels <= 0 || samples <= 0)
        return nullptr;
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = kSampleFormats[sample_format];
    frame->sample_rate = sample_rate;
    frame->nb_samples = samples;
    av_channel_layout_default(&frame->ch_layout, channels);
    // Alignment 0 lets FFmpeg choose the buffer's alignment and line sizes.
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    // The new buffer's contents are not set, so silence is written over all the samples in every
    // channel.
    av_samples_set_silence(frame->extended_data, 0, samples, channels, kSampleFormats[sample_format]);
    return frame;
}

void devcodec_silent_frame_release(void* frame)
{
    auto* owned = static_cast<AVFrame*>(frame);
    av_frame_free(&owned);
}

} // extern "C"
