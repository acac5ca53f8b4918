/*
 * Plays a media file on up to four threads sharing one mutex and one condition variable. open
 * picks FFmpeg or, for an animated WebP, WebpAnimation. The demux thread reads packets into
 * m_packets, and the decode thread turns them into shown-format pictures in m_pictures and 16-bit
 * mono sound in m_sounds; for an animation, one thread draws the pictures instead. The present
 * thread hands each picture to the callbacks when the clock reaches it, and the sound thread
 * writes samples near the clock to the sink. Every queued item carries the serial current when it
 * was read, and seekLocked bumps m_serial, so stale work is dropped wherever it is found.
 */
#include "Player.h"

#include "AudioSink.h"
#include "CodecObjects.h"
#include "CodecTables.h"
#include "Picture.h"
#include "PictureScale.h"
#include "SoundResampler.h"
#include "FormatInput.h"
#include "WebpAnimation.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace ravel {

namespace {

// The demux thread waits while m_packets holds this many packets; the decode and animation threads
// wait while m_pictures holds this many pictures.
constexpr size_t kMaxPackets = 256;
constexpr size_t kMaxPictures = 6;
// Sound decoded ahead of the clock, and kept behind it for PCM blocks.
constexpr int64_t kSoundAhead = 3000000;
constexpr int64_t kSoundBehind = 1000000;
// The longest a waiting thread sleeps before looking at the shared state again.
constexpr auto kIdleWait = std::chrono::milliseconds(20);
// How far ahead of the clock sound goes to the sink.
constexpr int64_t kSinkLead = 200000;
// How long frameStep waits for a picture to be shown.
constexpr auto kStepWait = std::chrono::seconds(5);
// Volume is a percentage, capped at twice the decoded level.
constexpr unsigned kMaxVolume = 200;
// The RIFF, fmt and data chunk heads that pcmBlock writes.
constexpr size_t kWavHeaderSize = 44;

// Pictures go to the view as planar YUV 4:2:0, or as straight-alpha BGRA
// where they have transparency (a sticker), for the view to show its own
// background through.
AVPixelFormat shownFormat(int format)
{
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    // A format with an alpha flag stays BGRA; every other format goes to YUV 4:2:0.
    return described && (described->flags & AV_PIX_FMT_FLAG_ALPHA) ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P;
}

// A shown picture turned clockwise by rotation (90, 180, 270), then mirrored.
FramePtr turned(const AVFrame* frame, int rotation, bool mirror)
{
    FramePtr result(av_frame_alloc());
    if (!result)
        return nullptr;
    result->format = frame->format;
    result->width = swapsSides(rotation) ? frame->height : frame->width;
    result->height = swapsSides(rotation) ? frame->width : frame->height;
    // The result gets the turned sides and its own buffers, and av_frame_copy_props carries over
    // properties such as timestamps.
    if (av_frame_get_buffer(result.get(), 0) < 0 || av_frame_copy_props(result.get(), frame) < 0)
        return nullptr;
    // shownFormat leaves only two formats: BGRA is one plane of 32-bit pixels, and the other is
    // three 8-bit YUV 4:2:0 planes.
    if (frame->format == AV_PIX_FMT_BGRA) {
        turnPlane<uint32_t>(frame->data[0], frame->linesize[0], frame->width, frame->height, rotation, mirror,
                            result->data[0], result->linesize[0]);
        return result;
    }
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma planes are half size rounded up, so a 5 x 3 frame has 3 x 2 chroma planes, each
        // turned on its own with the same rotation.
        const int shift = plane == 0 ? 0 : 1;
        const int width = (frame->width + shift) >> shift;
        const int height = (frame->height + shift) >> shift;
        turnPlane<uint8_t>(frame->data[plane], frame->linesize[plane], width, height, rotation, mirror,
                           result->data[plane], result->linesize[plane]);
    }
    return result;
}

} // namespace

// Shown pictures at a given size; the scaling context is kept from frame to frame.
class Player::Scaler
{
public:
    Scaler() = default;
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;
    ~Scaler() { sws_freeContext(m_context); }

    // Converts to shownFormat at width x height. sws_getCachedContext reuses m_context while the
    // source and target stay the same, and otherwise replaces it.
    FramePtr convert(const AVFrame* frame, int width, int height)
    {
        FramePtr result(av_frame_alloc());
        if (!result)
            return nullptr;
        result->format = shownFormat(frame->format);
        result->width = width;
        result->height = height;
        m_context = sws_getCachedContext(m_context, frame->width, frame->height,
                                         static_cast<AVPixelFormat>(frame->format), width, height,
                                         static_cast<AVPixelFormat>(result->format), SWS_BILINEAR, nullptr, nullptr,
                                         nullptr);
        // Succeeds only when a context exists, the buffers are allocated and sws_scale writes at
        // least one row.
        const bool ok = m_context && av_frame_get_buffer(result.get(), 0) >= 0
            && sws_scale(m_context, frame->data, frame->linesize, 0, frame->height, result->data, result->linesize) > 0;
        if (!ok)
            return nullptr;
        return result;
    }

    // The decoder's frame itself when it already is in the format shown.
    FramePtr toShown(AVFrame* frame)
    {
        // A frame already in its shown format is not copied. Its references move into a new frame,
        // which leaves the decoder's frame empty for reuse.
        if (frame->format != shownFormat(frame->format))
            return convert(frame, frame->width, frame->height);
        FramePtr result(av_frame_alloc());
        if (result)
            av_frame_move_ref(result.get(), frame);
        return result;
    }

private:
    SwsContext* m_context = nullptr;
};

struct Player::Packet
{
    // The decode thread passes a null packet on to drain the decoders.
    AVPacket* packet; // null marks the end of the media
    int serial;
};

struct Player::VideoPicture
{
    FramePtr frame;
    int64_t pts;
    int serial;
};

// m_videoTime INT64_MIN means nothing has been shown yet, which frameStep checks before stepping
// back. Sound is resampled to signed 16-bit mono.
Player::Player()
    : m_videoTime(INT64_MIN)
    , m_decodeScaler(std::make_unique<Scaler>())
    , m_presentScaler(std::make_unique<Scaler>())
    , m_resampler(std::make_unique<SoundResampler>(AV_SAMPLE_FMT_S16, SoundResampler::Channels::Mono))
{
}

Player::~Player()
{
    shutDown();
}

void Player::windDown()
{
    // Sets m_stopping and raises the flag given to FormatInput, then drops both callbacks so that
    // no new delivery starts. It wakes every waiting thread and waits until any delivery under way
    // has returned.
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stopping = true;
    interruptFlag()->store(true);
    m_preview = Callback();
    m_original = Callback();
    m_changed.notify_all();
    // A picture being handed over is waited for (a callback is short); a decode is not.
    m_changed.wait(lock, [this] { return !m_delivering; });
}

void Player::shutDown()
{
    windDown();
    // Threads are joined only after windDown has let each loop see m_stopping. The queues,
    // decoders and input are freed after the joins, because the threads use the decoders and input
    // without the lock.
    for (std::thread* thread : {&m_demuxThread, &m_decodeThread, &m_presentThread, &m_soundThread}) {
        if (thread->joinable())
            thread->join();
    }
    m_sink.reset();
    for (Packet& packet : m_packets)
        av_packet_free(&packet.packet);
    m_packets.clear();
    m_pictures.clear();
    m_shown.reset();
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    m_input.reset();
}

bool Player::open(ReadStream* stream, int width, int height)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_open || !stream)
        return false;
    // 32 zero-filled bytes cover the 21 that isAnimated reads.
    uint8_t head[32] = {};
    const int64_t headLength = stream->readAt(0, head, sizeof head);
    const bool animated = headLength > 0 && WebpAnimation::isAnimated(head, static_cast<size_t>(headLength));
    // An animated WebP goes to libwebp; everything else, a still WebP included, goes to FFmpeg.
    if (!(animated ? openAnimation(stream) : openFile(stream)))
        return false;
    // Negative preview sizes become 0, which present reads as no preview scaling.
    m_previewWidth = std::max(0, width);
    m_previewHeight = std::max(0, height);
    m_open = true;
    // m_showNext makes the present thread show the first picture even before play.
    m_showNext = true;
    // An animation has no demuxer: one thread draws its frames in place of the demux and decode
    // threads.
    if (m_animation) {
        m_decodeThread = std::thread(&Player::animationLoop, this);
    } else {
        m_demuxThread = std::thread(&Player::demuxLoop, this);
        m_decodeThread = std::thread(&Player::decodeLoop, this);
    }
    m_presentThread = std::thread(&Player::presentLoop, this);
    // The sound thread starts only when an audio decoder opened and a sink opened at that
    // decoder's sample rate.
    if (m_audio && (m_sink = AudioSink::open(m_audioRate)))
        m_soundThread = std::thread(&Player::soundLoop, this);
    return true;
}

bool Player::openFile(ReadStream* stream)
{
    int exifTurn = 0;
    int exifMirror = 0;
    // The EXIF orientation is read before FormatInput takes the stream. It is applied below only
    // when the stream states no display rotation.
    jpegOrientation(stream, &exifTurn, &exifMirror);
    m_input = std::make_unique<FormatInput>(stream, interruptFlag().get());
    if (!m_input->open()) {
        m_input.reset();
        return false;
    }
    AVFormatContext* context = m_input->context();
    const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // An attached picture such as cover art is not played as video.
    if (video >= 0 && !(context->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)
        && (m_video = openDecoder(context->streams[video]).release()))
        m_videoIndex = video;
    if (audio >= 0 && (m_audio = openDecoder(context->streams[audio]).release()))
        m_audioIndex = audio;
    // A file with neither a decodable video stream nor a decodable audio stream fails, and the
    // input is released.
    if (m_videoIndex < 0 && m_audioIndex < 0) {
        m_input.reset();
        return false;
    }
    m_startTime = context->start_time != AV_NOPTS_VALUE ? context->start_time : 0;
    m_duration = context->duration != AV_NOPTS_VALUE && context->duration > 0 ? context->duration : 0;
    if (m_videoIndex >= 0) {
        const AVRational rate = av_guess_frame_rate(context, context->streams[m_videoIndex], nullptr);
        // The frame interval in microseconds: 30000/1001 frames a second gives av_rescale(1000000,
        // 1001, 30000) = 33,367.
        if (rate.num > 0 && rate.den > 0)
            m_frameInterval = av_rescale(AV_TIME_BASE, rate.den, rate.num);
    }
    if (m_audio)
        m_audioRate = m_audio->sample_rate;
    // What the threads and the queries read, fixed here: the decoders and the
    // demuxer change their own fields while they run.
    if (m_video) {
        // Sizes and aspect are those of the picture as shown, turned.
        const AVStream* stream = context->streams[m_videoIndex];
        m_rotation = displayRotation(stream);
        // A photo keeps its turn in EXIF.
        if (m_rotation == 0) {
            m_rotation = exifTurn;
            m_mirror = exifMirror != 0;
        }
        const bool turns = swapsSides(m_rotation);
        // Sides are reported as shown, so a 1920 x 1080 stream turned 90 reports 1080 x 1920.
        m_videoWidth = turns ? m_video->height : m_video->width;
        m_videoHeight = turns ? m_video->width : m_video->height;
        m_videoBase = stream->time_base;
        AVRational sample = av_guess_sample_aspect_ratio(context, context->streams[m_videoIndex], nullptr);
        if (sample.num <= 0 || sample.den <= 0)
            sample = AVRational{1, 1};
        // Turning swaps the sample aspect too: 4:3 pixels, once turned, read as 3:4.
        if (turns)
            sample = av_inv_q(sample);
        // The display aspect is width * sample.num to height * sample.den, reduced; 1920 x 1080
        // with square pixels gives 16:9.
        av_reduce(&m_aspectNumerator, &m_aspectDenominator, static_cast<int64_t>(m_videoWidth) * sample.num,
                  static_cast<int64_t>(m_videoHeight) * sample.den, INT_MAX);
    }
    if (m_audio)
        m_audioBase = context->streams[m_audioIndex]->time_base;
    return true;
}

// FFmpeg does not decode an animated WebP (a chat app's sticker): libwebp
// draws its frames, which go to the view with their transparency.
bool Player::openAnimation(ReadStream* stream)
{
    auto animation = std::make_unique<WebpAnimation>();
    if (!animation->open(stream))
        return false;
    // Index 0 makes hasVideo and frameStep see a video, though no demux thread reads packets for
    // an animation.
    m_videoIndex = 0;
    m_duration = animation->duration();
    // A still WebP has a shortestFrame of 0, so the interval is kept at least 1 microsecond.
    m_frameInterval = std::max<int64_t>(1, animation->shortestFrame());
    m_videoWidth = animation->width();
    m_videoHeight = animation->height();
    // The canvas pixels count as square, so a 512 x 512 canvas gives 1:1.
    av_reduce(&m_aspectNumerator, &m_aspectDenominator, m_videoWidth, m_videoHeight, INT_MAX);
    m_animation = std::move(animation);
    return true;
}

int64_t Player::clockLocked() const
{
    // The clock advances only while m_playing; the caller holds m_mutex.
    return m_clock.now(m_playing);
}

int64_t Player::streamTime(int64_t timestamp, const AVRational& base) const
{
    if (timestamp == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    // Rescales to microseconds and shifts so the file's start time reads as 0.
    return av_rescale_q(timestamp, base, AV_TIME_BASE_Q) - m_startTime;
}

// ---- demux thread ----

void Player::demuxLoop()
{
    AVFormatContext* context = m_input->context();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (m_seekPending) {
            // The seek runs here, on the thread that reads the format context, with the lock
            // released. A backward key-frame seek is tried first, then a seek to any frame.
            const int64_t target = m_seekTarget + m_startTime;
            lock.unlock();
            const bool ok = av_seek_frame(context, -1, target, AVSEEK_FLAG_BACKWARD) >= 0
                || av_seek_frame(context, -1, target, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) >= 0;
            lock.lock();
            m_seekOk = ok;
            m_seekPending = false;
            m_changed.notify_all();
            continue;
        }
        // At the end of the file or with a full queue, the thread waits to be woken, by a seek or
        // by the decode thread taking a packet.
        if (m_demuxEnded || m_packets.size() >= kMaxPackets) {
            m_changed.wait(lock);
            continue;
        }
        // The serial read before unlocking tells, after the read, whether a seek came in
        // meanwhile.
        const int serial = m_serial;
        lock.unlock();
        AVPacket* packet = av_packet_alloc();
        const int read = m_input->readFrame(packet);
        lock.lock();
        // Packets of streams that are not played are dropped; a failed read falls through to the
        // end marker below.
        if (read >= 0 && packet->stream_index != m_videoIndex && packet->stream_index != m_audioIndex) {
            av_packet_free(&packet);
            continue;
        }
        // A packet read across a seek belongs to the old position and is dropped.
        if (serial != m_serial || m_seekPending) {
            av_packet_free(&packet);
            continue;
        }
        // Any read failure, the end of the file included, queues a null packet as the end marker.
        // Reading then stops until the next seek clears m_demuxEnded.
        if (read < 0) {
            av_packet_free(&packet);
            m_demuxEnded = true;
        }
        m_packets.push_back(Packet{packet, serial});
        m_changed.notify_all();
    }
}

// ---- decode thread ----

bool Player::decodeMayRunLocked() const
{
    // Decoding needs a packet and room among the pictures. It pauses while the queued sound
    // already reaches kSoundAhead, 3 seconds, past the clock.
    if (m_packets.empty())
        return false;
    if (m_pictures.size() >= kMaxPictures)
        return false;
    return m_sounds.empty() || m_sounds.back().pts - clockLocked() < kSoundAhead;
}

void Player::decodeLoop()
{
    // The serial of the packets the decoders were last fed.
    int decoderSerial = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (!decodeMayRunLocked()) {
            m_changed.wait_for(lock, kIdleWait);
            continue;
        }
        Packet next = m_packets.front();
        m_packets.pop_front();
        m_changed.notify_all();
        // After a decode past its budget nothing more is decoded.
        if (next.serial != m_serial || decodeFailed()) {
            av_packet_free(&next.packet);
            continue;
        }
        // The seek target and its accuracy are taken under the lock for this packet.
        const int64_t target = m_seekTarget;
        const bool accurate = !m_scrubbing;
        lock.unlock();
        // The first packet of a new serial flushes both decoders, so frames buffered from before
        // the seek are not output.
        if (next.serial != decoderSerial) {
            for (AVCodecContext* decoder : {m_video, m_audio}) {
                if (decoder)
                    avcodec_flush_buffers(decoder);
            }
            decoderSerial = next.serial;
        }
        const bool inBudget = decodePacket(next.packet, next.serial, target, accurate);
        // The end marker or an overrun ends decoding.
        const bool ended = next.packet == nullptr || !inBudget;
        av_packet_free(&next.packet);
        lock.lock();
        if (!inBudget)
            failDecode();
        // m_decodeEnded is set only if no seek has come in since, so a newer position is not
        // marked as finished.
        if (ended && next.serial == m_serial) {
            m_decodeEnded = true;
            m_changed.notify_all();
        }
        // -1 forces a flush before the next packet, whatever its serial.
        if (ended)
            decoderSerial = -1;
    }
}

bool Player::decodePacket(AVPacket* packet, int serial, int64_t target, bool accurate)
{
    FramePtr frame(av_frame_alloc());
    m_watchdog.nextPacket();
    for (AVCodecContext* decoder : {m_video, m_audio}) {
        if (!decoder)
            continue;
        const int index = decoder == m_video ? m_videoIndex : m_audioIndex;
        // Each packet goes only to the decoder of its own stream; the null marker goes to both.
        if (packet && packet->stream_index != index)
            continue;
        // A null packet drains the decoder at the end of the media.
        if (m_watchdog.timed([&] { return avcodec_send_packet(decoder, packet); }) < 0 && packet)
            continue;
        // Frames are received until the decoder has none left or the watchdog reports an overrun.
        while (!m_watchdog.overrun() && m_watchdog.timed([&] { return avcodec_receive_frame(decoder, frame.get()); }) >= 0) {
            if (decoder == m_video)
                keepPicture(frame.get(), serial, target, accurate);
            else
                keepSound(frame.get(), serial, target, accurate);
            av_frame_unref(frame.get());
        }
    }
    // False on an overrun, which decodeLoop turns into failDecode.
    return !m_watchdog.overrun();
}

void Player::keepPicture(AVFrame* frame, int serial, int64_t target, bool accurate)
{
    const int64_t pts = streamTime(frame->best_effort_timestamp, m_videoBase);
    // An accurate seek drops frames more than half an interval before the target. With target
    // 10,000,000 and a 40,000 interval, a frame at 9,985,000 is kept and one at 9,960,000 is
    // dropped.
    if (accurate && pts != AV_NOPTS_VALUE && pts < target - m_frameInterval / 2)
        return;
    auto picture = std::make_shared<VideoPicture>();
    // Conversion and turning run without the lock; only the queue push takes it.
    picture->frame = m_decodeScaler->toShown(frame);
    // Shown as the file says it is shown: a phone's portrait video is stored turned.
    if (picture->frame && (m_rotation != 0 || m_mirror))
        picture->frame = turned(picture->frame.get(), m_rotation, m_mirror);
    // A frame without a timestamp is placed at the seek target.
    picture->pts = pts == AV_NOPTS_VALUE ? target : pts;
    picture->serial = serial;
    if (!picture->frame)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (serial != m_serial)
        return;
    // m_mediaEnd keeps the latest end seen, with each picture lasting one frame interval; the
    // present thread prefers it to the container duration.
    m_mediaEnd = std::max(m_mediaEnd, picture->pts + m_frameInterval);
    m_pictures.push_back(std::move(picture));
    m_changed.notify_all();
}

void Player::keepSound(AVFrame* frame, int serial, int64_t target, bool accurate)
{
    const int64_t pts = streamTime(frame->best_effort_timestamp, m_audioBase);
    // The frame's length in microseconds: 1024 samples at 48000 Hz is 21,333.
    const int64_t length = av_rescale(frame->nb_samples, AV_TIME_BASE, std::max(1, frame->sample_rate));
    // Sound is dropped only when it ends before the target.
    if (accurate && pts != AV_NOPTS_VALUE && pts + length < target)
        return;
    Sound sound;
    sound.pts = pts == AV_NOPTS_VALUE ? target : pts;
    // Room for nb_samples plus 32 converted samples; the vector is trimmed to what the resampler
    // wrote.
    sound.samples.resize(static_cast<size_t>(frame->nb_samples) + 32);
    const int converted = m_resampler->convert(frame, sound.samples.data(), static_cast<int>(sound.samples.size()));
    if (converted <= 0)
        return;
    sound.samples.resize(static_cast<size_t>(converted));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (serial != m_serial)
        return;
    m_mediaEnd = std::max(m_mediaEnd, sound.pts + length);
    // Sound more than one second behind the clock is trimmed as each frame is kept. What stays
    // behind the clock is what pcmBlock can read.
    const int64_t keepFrom = clockLocked() - kSoundBehind;
    while (!m_sounds.empty() && m_sounds.front().pts < keepFrom)
        m_sounds.pop_front();
    m_sounds.push_back(std::move(sound));
}

// ---- animation thread, in place of the demux and decode threads ----

void Player::animationLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (m_seekPending) {
            // Each frame draws over the ones before it: a seek decodes again from the first.
            m_seekOk = m_animation->rewind();
            m_seekPending = false;
            m_changed.notify_all();
            continue;
        }
        // Waits after the last or a failed frame, and while m_pictures is full.
        if (m_decodeEnded || m_pictures.size() >= kMaxPictures) {
            m_changed.wait_for(lock, kIdleWait);
            continue;
        }
        const int serial = m_serial;
        const int64_t target = m_seekTarget;
        const int index = m_animation->nextIndex();
        // Frames over before the time sought are drawn, not shown.
        const bool passed = index + 1 < m_animation->frameCount() && m_animation->endOf(index) <= target;
        lock.unlock();
        Picture canvas;
        // The frame is decoded with the lock released; after open, only this loop calls rewind and
        // next on m_animation.
        const bool decoded = m_animation->next(passed ? nullptr : &canvas);
        auto picture = std::make_shared<VideoPicture>();
        if (decoded && !passed)
            picture->frame = bgraFrame(canvas);
        lock.lock();
        // A frame drawn only to be passed over leaves nothing to queue, and a seek that came in
        // meanwhile discards the result.
        if (serial != m_serial || (decoded && passed))
            continue;
        // No frame here means the last one was drawn or one failed to decode, so drawing is over
        // for this serial.
        if (!picture->frame) {
            m_decodeEnded = true;
            m_changed.notify_all();
            continue;
        }
        // A frame that started before the seek target is stamped at the target, so the clock,
        // which is set from the first shown picture, starts there.
        picture->pts = std::max(m_animation->startOf(index), target);
        picture->serial = serial;
        // The frame's end, not its start, extends the media end.
        m_mediaEnd = std::max(m_mediaEnd, m_animation->endOf(index));
        m_pictures.push_back(std::move(picture));
        m_changed.notify_all();
    }
}

// ---- present thread ----

void Player::present(std::unique_lock<std::mutex>& lock, const std::shared_ptr<VideoPicture>& picture)
{
    // Marks the picture shown and copies what delivery needs under the lock. It then scales and
    // calls the callbacks without the lock, and m_delivering makes windDown wait for that.
    m_shown = picture;
    m_videoTime = picture->pts;
    const Callback preview = m_preview;
    const Callback original = m_original;
    const bool pictureOff = (m_openParameter & kOpenNoPicture) != 0;
    const int previewWidth = m_previewWidth;
    const int previewHeight = m_previewHeight;
    m_delivering = true;
    lock.unlock();
    // With pictures turned off, the picture still counts as shown and sets m_videoTime, but no
    // callback runs.
    if (!pictureOff) {
        const AVFrame* frame = picture->frame.get();
        FramePtr scaled;
        // The preview is scaled only when a preview size is set and differs from the frame's;
        // otherwise the preview callback gets the frame itself.
        if (previewWidth > 0 && previewHeight > 0
            && (previewWidth != frame->width || previewHeight != frame->height))
            scaled = m_presentScaler->convert(frame, previewWidth, previewHeight);
        auto deliver = [](const Callback& callback, const AVFrame* shown) {
            if (!callback.call || !shown)
                return;
            FrameView view;
            view.format = libraryPixelFormat(static_cast<AVPixelFormat>(shown->format));
            view.width = shown->width;
            view.height = shown->height;
            // Copies planes up to the first absent one: one for BGRA, three for YUV 4:2:0.
            for (int plane = 0; plane < 3 && shown->data[plane]; ++plane) {
                view.data[plane] = shown->data[plane];
                view.lineSize[plane] = shown->linesize[plane];
            }
            callback.call(callback.context, &view);
        };
        deliver(preview, scaled ? scaled.get() : frame);
        // The original callback always gets the unscaled frame.
        deliver(original, frame);
    }
    lock.lock();
    m_delivering = false;
    m_changed.notify_all();
}

void Player::presentLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        // Pictures from before a seek are dropped first, on each pass.
        while (!m_pictures.empty() && m_pictures.front()->serial != m_serial)
            m_pictures.pop_front();
        // A refresh hands the current picture to the callbacks again without touching the queue.
        if (m_refresh) {
            m_refresh = false;
            if (m_shown) {
                const std::shared_ptr<VideoPicture> shown = m_shown;
                present(lock, shown);
            }
            continue;
        }
        // The first picture after open or a seek, or the one frameStep asks for, is shown at once.
        // While paused it also sets the clock to its time, so play resumes from that picture.
        if (m_showNext && !m_pictures.empty()) {
            const std::shared_ptr<VideoPicture> next = m_pictures.front();
            m_pictures.pop_front();
            m_showNext = false;
            if (!m_playing)
                m_clock.setBase(std::max<int64_t>(0, next->pts));
            present(lock, next);
            continue;
        }
        if (!m_playing) {
            m_changed.wait_for(lock, kIdleWait);
            continue;
        }
        const int64_t now = clockLocked();
        if (!m_pictures.empty()) {
            // Late pictures give way to the newest one that is due.
            while (m_pictures.size() > 1 && m_pictures[1]->pts <= now)
                m_pictures.pop_front();
            if (m_pictures.front()->pts <= now) {
                const std::shared_ptr<VideoPicture> next = m_pictures.front();
                m_pictures.pop_front();
                present(lock, next);
            } else {
                const auto wait = std::chrono::microseconds(m_pictures.front()->pts - now);
                // Waits until the front picture is due, but at most 20 ms, so state changes are
                // still seen.
                m_changed.wait_for(lock, std::min<std::chrono::microseconds>(wait, kIdleWait));
            }
            continue;
        }
        // The end is the latest end decoded, or the container duration when nothing was kept.
        const int64_t end = m_mediaEnd > 0 ? m_mediaEnd : m_duration;
        // Playback ends only when decoding is over and the clock has passed the end. The clock is
        // then held at that end and m_ended is set, which play turns into a seek to 0.
        if (m_decodeEnded && now >= end) {
            m_playing = false;
            m_ended = true;
            m_clock.setBase(end);
            m_changed.notify_all();
            continue;
        }
        m_changed.wait_for(lock, kIdleWait);
    }
}

// ---- sound thread ----

template <typename Visit>
void Player::forEachSampleLocked(int64_t begin, int64_t end, Visit visit) const
{
    for (const Sound& sound : m_sounds) {
        for (size_t i = 0; i < sound.samples.size(); ++i) {
            // A sample's time is its sound's pts plus its index at the audio rate: at 48000 Hz,
            // sample 480 of a sound at 1,000,000 falls at 1,010,000. Only times from begin up to,
            // but not including, end are visited.
            const int64_t at = sound.pts + av_rescale(static_cast<int64_t>(i), AV_TIME_BASE, m_audioRate);
            if (at >= begin && at < end)
                visit(at, sound.samples[i]);
        }
    }
}

void Player::soundLoop()
{
    std::vector<int16_t> out;
    // running, serial and cursor describe the stretch being written: its serial, and the time just
    // past the last sample sent.
    bool running = false;
    int serial = 0;
    int64_t cursor = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        const bool wanted = m_playing && !(m_openParameter & kOpenNoSound);
        if (running && (!wanted || serial != m_serial)) {
            // Paused or moved: what the server still holds is not heard.
            running = false;
            lock.unlock();
            m_sink->flush();
            lock.lock();
            continue;
        }
        if (!wanted) {
            m_changed.wait_for(lock, kIdleWait);
            continue;
        }
        const int64_t now = clockLocked();
        if (!running) {
            running = true;
            serial = m_serial;
            // Writing starts at the clock, so queued sound before it is skipped.
            cursor = now;
        }
        out.clear();
        // Sends samples from the cursor up to 200 ms past the clock, scaled by volume and clamped
        // to 16 bits: a sample of 20,000 at volume 200 becomes 32,767.
        forEachSampleLocked(cursor, now + kSinkLead, [this, &out, &cursor](int64_t at, int16_t sample) {
            const int64_t scaled = static_cast<int64_t>(sample) * m_volume / 100;
            out.push_back(static_cast<int16_t>(std::max<int64_t>(INT16_MIN, std::min<int64_t>(INT16_MAX, scaled))));
            // The cursor moves one microsecond past the last sample sent, so that sample is not
            // sent again.
            cursor = at + 1;
        });
        if (!out.empty()) {
            lock.unlock();
            const bool written = m_sink->write(out.data(), out.size());
            countSound(out.data(), out.size());
            lock.lock();
            // A failed write ends this loop for good.
            if (!written)
                break;
        }
        m_changed.wait_for(lock, kIdleWait);
    }
}

// ---- controls ----

bool Player::play()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_open)
        return false;
    // After the end, play starts again from the beginning.
    if (m_ended)
        seekLocked(lock, 0);
    if (!m_playing) {
        m_playing = true;
        m_clock.start();
    }
    m_changed.notify_all();
    return true;
}

bool Player::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return false;
    // The clock base is set to the current time before stopping, so the paused clock reads where
    // it stopped.
    m_clock.setBase(clockLocked());
    m_playing = false;
    m_changed.notify_all();
    return true;
}

void Player::stop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_open)
        return;
    m_playing = false;
    // Stopping is a pause followed by a seek to 0, which shows the first picture again.
    seekLocked(lock, 0);
}

bool Player::isPlaying() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playing;
}

int64_t Player::duration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_duration;
}

int64_t Player::currentTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return 0;
    const int64_t now = std::max<int64_t>(0, clockLocked());
    // Clamped to 0 and, when the duration is known, to the duration.
    return m_duration > 0 ? std::min(now, m_duration) : now;
}

int64_t Player::videoTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoTime;
}

bool Player::atEnd() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended;
}

bool Player::seek(int64_t time)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_open && seekLocked(lock, time);
}

bool Player::seekLocked(std::unique_lock<std::mutex>& lock, int64_t time)
{
    // The time is clamped from 0 to the duration when that is known: 12,000,000 in a 10,000,000
    // file seeks to 10,000,000.
    time = std::max<int64_t>(0, m_duration > 0 ? std::min(time, m_duration) : time);
    // The new serial makes every thread drop work from before this call.
    ++m_serial;
    for (Packet& packet : m_packets)
        av_packet_free(&packet.packet);
    m_packets.clear();
    m_pictures.clear();
    m_sounds.clear();
    m_seekTarget = time;
    m_seekPending = true;
    m_demuxEnded = false;
    // A decode that overran its budget stays ended, so nothing more is decoded after a seek.
    m_decodeEnded = decodeFailed();
    m_mediaEnd = 0;
    m_ended = false;
    m_clock.moveTo(time);
    m_showNext = true;
    m_changed.notify_all();
    // The lock is released while waiting. The demux or animation thread does the seek and clears
    // m_seekPending.
    m_changed.wait(lock, [this] { return !m_seekPending || m_stopping; });
    return m_seekOk && !m_stopping;
}

void Player::seekBegin(int64_t /*window*/)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // While the slider is dragged, each seek shows the nearest key frame.
    m_scrubbing = true;
}

void Player::seekEnd()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_scrubbing)
        return;
    m_scrubbing = false;
    // Seeks again to the last target, this time accurately, so the exact frame replaces the key
    // frame.
    if (m_open)
        seekLocked(lock, m_seekTarget);
}

bool Player::frameStep(int direction)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_open || m_videoIndex < 0 || direction == 0)
        return false;
    m_clock.setBase(clockLocked());
    m_playing = false;
    if (direction < 0) {
        // Stepping back seeks one frame interval before the shown picture, which needs a picture
        // to have been shown.
        if (m_videoTime == INT64_MIN || !seekLocked(lock, std::max<int64_t>(0, m_videoTime - m_frameInterval)))
            return false;
    } else {
        // Stepping forward asks the present thread for the next queued picture.
        m_showNext = true;
        m_changed.notify_all();
    }
    // True only when a picture was shown within 5 seconds. False on timeout, on stopping, or when
    // decoding ended with no picture left.
    return m_changed.wait_for(lock, kStepWait, [this] {
        return !m_showNext || m_stopping || (m_decodeEnded && m_pictures.empty());
    }) && !m_showNext;
}

void Player::setVolume(unsigned volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pendingVolume = std::min(volume, kMaxVolume);
    // While a hold is on, the new volume waits in m_pendingVolume.
    if (!m_holdVolume)
        m_volume = m_pendingVolume;
}

void Player::volumeUpdate(int holding)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Changes made while held take effect together when the hold ends.
    m_holdVolume = holding != 0;
    if (!m_holdVolume)
        m_volume = m_pendingVolume;
}

void Player::refreshFrame()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refresh = true;
    m_changed.notify_all();
}

void Player::setPcmWindow(int64_t microseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A zero or negative window is ignored.
    if (microseconds > 0)
        m_pcmWindow = microseconds;
}

bool Player::applyOpenParameter(uint32_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the two known bits are accepted, and at least one of them must be set.
    if (!m_open || value == 0 || (value & ~(kOpenNoPicture | kOpenNoSound)) != 0)
        return false;
    const bool pictureLeft = m_videoIndex >= 0 && !(value & kOpenNoPicture);
    const bool soundLeft = m_audioIndex >= 0 && !(value & kOpenNoSound);
    // Refused when it would leave nothing to play.
    if (!pictureLeft && !soundLeft)
        return false;
    m_openParameter = value;
    return true;
}

bool Player::hasVideo() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoIndex >= 0 && !(m_openParameter & kOpenNoPicture);
}

bool Player::hasAudio() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_audioIndex >= 0 && !(m_openParameter & kOpenNoSound);
}

int Player::videoWidth() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoWidth;
}

int Player::videoHeight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_videoHeight;
}

void Player::displayAspect(int* numerator, int* denominator) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (numerator)
        *numerator = m_aspectNumerator;
    if (denominator)
        *denominator = m_aspectDenominator;
}

void Player::setPreviewCallback(FrameCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preview = Callback{callback, context};
}

void Player::setOriginalCallback(FrameCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_original = Callback{callback, context};
}

// Builds a mono 16-bit PCM WAV in a malloc'd block that the caller frees. It holds the scaled
// magnitudes of the samples in the m_pcmWindow microseconds before the clock.
unsigned char* Player::pcmBlock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open || m_audioIndex < 0 || (m_openParameter & kOpenNoSound) || m_audioRate <= 0)
        return nullptr;
    const int64_t end = clockLocked();
    const int64_t begin = end - m_pcmWindow;
    std::vector<uint16_t> levels;
    forEachSampleLocked(begin, end, [this, &levels](int64_t, int16_t sample) {
        // Level views read the samples as unsigned: they get magnitudes.
        const uint64_t magnitude = static_cast<uint64_t>(std::abs(static_cast<int>(sample))) * m_volume / 100;
        levels.push_back(static_cast<uint16_t>(std::min<uint64_t>(magnitude, 65535)));
    });
    if (levels.empty())
        return nullptr;
    const uint32_t dataBytes = static_cast<uint32_t>(levels.size() * 2);
    auto* block = static_cast<unsigned char*>(std::malloc(kWavHeaderSize + dataBytes));
    if (!block)
        return nullptr;
    std::memcpy(block, "RIFF", 4);
    // The RIFF size is the file length less 8: 44 + data - 8 = 36 + data.
    putLittleEndian32(block + 4, 36 + dataBytes);
    std::memcpy(block + 8, "WAVEfmt ", 8);
    putLittleEndian32(block + 16, 16);
    putLittleEndian16(block + 20, 1);
    putLittleEndian16(block + 22, 1);
    putLittleEndian32(block + 24, static_cast<uint32_t>(m_audioRate));
    // The byte rate is the rate x 2, since a mono sample takes 2 bytes; block align 2, 16 bits a
    // sample.
    putLittleEndian32(block + 28, static_cast<uint32_t>(m_audioRate) * 2);
    putLittleEndian16(block + 32, 2);
    putLittleEndian16(block + 34, 16);
    std::memcpy(block + 36, "data", 4);
    putLittleEndian32(block + 40, dataBytes);
    for (size_t i = 0; i < levels.size(); ++i)
        putLittleEndian16(block + kWavHeaderSize + 2 * i, levels[i]);
    return block;
}

unsigned char* Player::snapshot(int width, int height, int* length)
{
    // The shown picture is taken under the lock but converted outside it; the shared pointer keeps
    // its frame alive if presenting moves on.
    std::shared_ptr<VideoPicture> shown;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shown = m_shown;
    }
    if (!shown)
        return nullptr;
    const AVFrame* frame = shown->frame.get();
    // Non-positive sizes mean the frame's own size.
    if (width <= 0 || height <= 0) {
        width = frame->width;
        height = frame->height;
    }
    const ravel::Picture picture =
        scaleToBgra(frame->data, frame->linesize, frame->format, frame->width, frame->height, width, height);
    size_t size = 0;
    unsigned char* bmp = encodeBmp(picture, &size);
    if (length)
        *length = bmp ? static_cast<int>(size) : 0;
    return bmp;
}

} // namespace ravel
