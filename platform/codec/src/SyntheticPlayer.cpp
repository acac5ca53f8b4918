/*
 * Plays caller-supplied video and audio tracks against a wall clock, with no decoder of its own
 * and no sound output. A present thread, started in the constructor, wakes at each frame boundary.
 * It fetches the video frame for the clock time, converts it to BGRA, blends an optional watermark
 * over it and hands it to the preview and original callbacks. The clock is m_clockBase plus the
 * time elapsed since m_clockStart while playing, clamped to the later track end. Methods that
 * touch state take m_mutex and wake the thread through m_changed; frame fetching, conversion and
 * callbacks run with the mutex released.
 */
#include "SyntheticPlayer.h"

#include "CodecObjects.h"
#include "CodecTables.h"
#include "ColourConvert.h"
#include "MediaProber.h"
#include "TrackObject.h"
#include "ravel_codec.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace ravel {

namespace {

// Microseconds per second; all times here are microseconds, and the frame rate is frames per
// second as numerator over denominator.
constexpr int64_t kMicroseconds = 1000000;

// Straight alpha over an opaque or translucent background, BGRA rows.
void blend(uint8_t* target, const uint8_t* source)
{
    // Each colour channel moves toward the source by its alpha, with +127 rounding to nearest:
    // alpha 128, source 255 over target 0 gives (32640 + 127) / 255 = 128.
    const int alpha = source[3];
    for (int channel = 0; channel < 3; ++channel)
        target[channel] = static_cast<uint8_t>((source[channel] * alpha + target[channel] * (255 - alpha) + 127) / 255);
    // Target alpha accumulates as a + t(1 - a): an opaque target stays 255, and a transparent one
    // takes the source alpha.
    target[3] = static_cast<uint8_t>(target[3] + (alpha * (255 - target[3]) + 127) / 255);
}

} // namespace

// The thread starts at once and sleeps in presentLoop until something is playing or a frame is
// requested.
SyntheticPlayer::SyntheticPlayer() : m_presentThread([this] { presentLoop(); }) {}

SyntheticPlayer::~SyntheticPlayer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so the thread cannot miss it between its check and its wait; the join
        // must follow so the thread is gone before the members it reads are destroyed.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_presentThread.join();
}

bool SyntheticPlayer::openTracks(devcodec_track* video, devcodec_track* audio)
{
    if (!video && !audio)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tracks are kept as raw pointers, so they must stay valid for as long as the player can reach
    // them.
    m_video = video;
    m_audio = audio;
    // Clock back to zero and paused; nothing is shown until something sets m_showPending.
    m_clockBase = 0;
    m_playing = false;
    m_ended = false;
    return true;
}

bool SyntheticPlayer::setFrameRate(int numerator, int denominator)
{
    // Non-positive parts are refused so the frame arithmetic never divides by zero.
    if (numerator <= 0 || denominator <= 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rateNumerator = numerator;
    m_rateDenominator = denominator;
    return true;
}

bool SyntheticPlayer::activate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_video && !m_audio)
        return false;
    m_playing = false;
    m_clockBase = 0;
    // Asks the present thread for the frame at time zero.
    m_showPending = true;
    m_changed.notify_all();
    return true;
}

void SyntheticPlayer::setWatermarkShown(bool shown)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_watermarkShown = shown;
    m_showPending = true;
    m_changed.notify_all();
}

bool SyntheticPlayer::open(ReadStream* /*stream*/, int /*width*/, int /*height*/)
{
    // Plays tracks only.
    return false;
}

bool SyntheticPlayer::play()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_video && !m_audio)
        return false;
    // A finished clip, or a clock left at or past the end, plays again from the start.
    if (m_ended || m_clockBase >= durationLocked())
        m_clockBase = 0;
    m_ended = false;
    m_playing = true;
    m_clockStart = Clock::now();
    m_changed.notify_all();
    return true;
}

bool SyntheticPlayer::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The clock is frozen before m_playing clears, because clockLocked only adds elapsed time
    // while playing.
    m_clockBase = clockLocked();
    m_playing = false;
    m_changed.notify_all();
    return true;
}

void SyntheticPlayer::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_playing = false;
    m_clockBase = 0;
    m_changed.notify_all();
}

bool SyntheticPlayer::isPlaying() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_playing;
}

int64_t SyntheticPlayer::duration() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return durationLocked();
}

int64_t SyntheticPlayer::durationLocked() const
{
    const int64_t video = m_video ? m_video->lastTime() : 0;
    const int64_t audio = m_audio ? m_audio->lastTime() : 0;
    // The later of the two tracks' last times, zero with no tracks.
    return std::max(video, audio);
}

int64_t SyntheticPlayer::clockLocked() const
{
    if (!m_playing)
        return m_clockBase;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_clockStart).count();
    // Clamped so the clock stops at the end; presentLoop then sees time >= duration and marks the
    // clip ended.
    return std::min(m_clockBase + elapsed, durationLocked());
}

int64_t SyntheticPlayer::frameIndexLocked(int64_t time) const
{
    // Index is floor(time * num / (den * 1e6)): at 30000/1001, time 1,000,000 gives floor(29.97) =
    // 29.
    return av_rescale_rnd(time, m_rateNumerator, m_rateDenominator * kMicroseconds, AV_ROUND_DOWN);
}

// Rounded up, so the start lies inside its own frame when a frame is not a whole number of microseconds.
int64_t SyntheticPlayer::frameStartLocked(int64_t index) const
{
    // Frame 29 at 30000/1001 starts at ceil(967633.3) = 967634, which maps back to index 29;
    // 967633 would map to 28.
    return av_rescale_rnd(index, m_rateDenominator * kMicroseconds, m_rateNumerator, AV_ROUND_UP);
}

int64_t SyntheticPlayer::frameBoundaryLocked(int64_t time) const
{
    // Snaps a time down to the start of its frame; presentLoop compares this with m_shownTime to
    // detect a new frame.
    return frameStartLocked(frameIndexLocked(time));
}

int64_t SyntheticPlayer::currentTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return clockLocked();
}

int64_t SyntheticPlayer::videoTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The boundary of the last frame actually presented, not the running clock.
    return m_shownTime;
}

bool SyntheticPlayer::atEnd() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended;
}

bool SyntheticPlayer::seek(int64_t time)
{
    devcodec_track* video = nullptr;
    devcodec_track* audio = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        video = m_video;
        audio = m_audio;
    }
    // The caller may have frames only for a window of the clip.
    for (devcodec_track* track : {video, audio}) {
        // Refill runs with the mutex released so the present thread is not held up while a track
        // reloads; the tracks are read again under the lock afterwards.
        if (track && track->param(DEVCODEC_TRACK_REFILL_ON_SEEK) == 1)
            track->refill(time);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_video && !m_audio)
        return false;
    // Clamped into [0, duration]; a seek while playing keeps playing from the new base because
    // m_clockStart restarts here.
    m_clockBase = std::max<int64_t>(0, std::min(time, durationLocked()));
    m_clockStart = Clock::now();
    m_ended = false;
    m_showPending = true;
    m_changed.notify_all();
    return true;
}

void SyntheticPlayer::seekBegin(int64_t /*window*/)
{
    // Every frame of a synthetic track is at hand: seeks are exact throughout.
}

void SyntheticPlayer::seekEnd() {}

bool SyntheticPlayer::frameStep(int direction)
{
    int64_t target = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_video || (direction != 1 && direction != -1))
            return false;
        // Steps from the current frame's index: at 30/1 and clock 1,000,000, index 30 plus one is
        // frame 31, starting at 1,033,334.
        target = frameStartLocked(frameIndexLocked(clockLocked()) + direction);
        if (target < 0 || target > durationLocked())
            return false;
        // A step always leaves the player paused; seek then sets the clock base.
        m_playing = false;
    }
    return seek(target);
}

void SyntheticPlayer::setVolume(unsigned volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Capped at 200.
    m_volume = std::min(volume, 200u);
}

void SyntheticPlayer::volumeUpdate(int /*holding*/)
{
    // No sound goes out, so there is nothing to hold back.
}

void SyntheticPlayer::refreshFrame()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_showPending = true;
    m_changed.notify_all();
}

void SyntheticPlayer::setPcmWindow(int64_t /*microseconds*/)
{
    // Silence has no PCM blocks to window.
}

bool SyntheticPlayer::applyOpenParameter(uint32_t /*value*/)
{
    return false;
}

bool SyntheticPlayer::hasVideo() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_video != nullptr;
}

bool SyntheticPlayer::hasAudio() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_audio != nullptr;
}

int SyntheticPlayer::videoWidth() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_video ? static_cast<int>(m_video->param(DEVCODEC_TRACK_WIDTH)) : 0;
}

int SyntheticPlayer::videoHeight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_video ? static_cast<int>(m_video->param(DEVCODEC_TRACK_HEIGHT)) : 0;
}

void SyntheticPlayer::displayAspect(int* numerator, int* denominator) const
{
    const int width = videoWidth();
    const int height = videoHeight();
    // Reduced by the greatest common divisor, so 1920x1080 reports 16:9; with no size both parts
    // are zero.
    const int divisor = width > 0 && height > 0 ? std::gcd(width, height) : 0;
    if (numerator)
        *numerator = divisor ? width / divisor : 0;
    if (denominator)
        *denominator = divisor ? height / divisor : 0;
}

void SyntheticPlayer::setPreviewCallback(FrameCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preview = {callback, context};
}

void SyntheticPlayer::setOriginalCallback(FrameCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_original = {callback, context};
}

unsigned char* SyntheticPlayer::pcmBlock()
{
    return nullptr;
}

unsigned char* SyntheticPlayer::snapshot(int width, int height, int* length)
{
    Picture shown;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied under the lock; scaling and encoding run without it.
        shown = m_shown;
    }
    if (shown.isNull())
        return nullptr;
    // Scaled only when both requested sides are positive and differ from the shown size; otherwise
    // encoded at the shown size.
    if (width > 0 && height > 0 && (width != shown.width || height != shown.height)) {
        const uint8_t* planes[1] = {shown.pixels.data()};
        // One packed BGRA plane, four bytes per pixel.
        const int lines[1] = {shown.width * 4};
        shown = scaleToBgra(planes, lines, AV_PIX_FMT_BGRA, shown.width, shown.height, width, height);
    }
    size_t size = 0;
    unsigned char* bmp = encodeBmp(shown, &size);
    if (length)
        *length = static_cast<int>(size);
    return bmp;
}

void SyntheticPlayer::presentLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        // Idle: nothing playing and no frame requested, so wait for a notify.
        if (!m_playing && !m_showPending) {
            m_changed.wait(lock);
            continue;
        }
        const int64_t time = clockLocked();
        // A frame is presented when asked for, or when the clock has crossed into a frame other
        // than the one last shown.
        const bool showNow = m_showPending || frameBoundaryLocked(time) != m_shownTime;
        m_showPending = false;
        // Reaching the end stops playback and parks the clock there, so a later play restarts from
        // zero.
        if (m_playing && time >= durationLocked()) {
            m_playing = false;
            m_ended = true;
            m_clockBase = time;
        }
        if (showNow) {
            // present takes the mutex itself, so it must be released here.
            lock.unlock();
            present(time);
            lock.lock();
        }
        if (m_playing) {
            const int64_t now = clockLocked();
            // Sleeps until the next frame starts: at 30/1 and now 1,010,000 that is 1,033,334 -
            // 1,010,000 = 23,334 µs, never under 1 ms; any notify wakes it sooner.
            const int64_t untilNext = frameStartLocked(frameIndexLocked(now) + 1) - now;
            m_changed.wait_for(lock, std::chrono::microseconds(std::max<int64_t>(1000, untilNext)));
        }
    }
}

void SyntheticPlayer::present(int64_t time)
{
    devcodec_track* video = nullptr;
    int64_t boundary = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        video = m_video;
        // The boundary comes from the same time as the frame, so m_shownTime matches what
        // presentLoop will compare.
        boundary = frameBoundaryLocked(time);
    }
    if (!video)
        return;
    FramePtr frame(video->frameAt(time));
    // On a missing frame or failed conversion m_shownTime is left unchanged, so that boundary
    // still counts as new to presentLoop.
    if (!frame)
        return;
    Picture picture = frameToBgra(frame.get());
    if (picture.isNull())
        return;
    // drawWatermark takes the mutex itself, so it runs outside the lock here.
    drawWatermark(picture, time);
    Callback preview;
    Callback original;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown = picture;
        m_shownTime = boundary;
        // Callbacks are copied under the lock and called without it, so a callback can call back
        // into the player without deadlocking on the non-recursive mutex.
        preview = m_preview;
        original = m_original;
    }
    FrameView view;
    view.format = kFrameFormatBgra;
    view.width = picture.width;
    view.height = picture.height;
    // The view points into the local picture's pixels, which live only until present returns.
    view.data[0] = picture.pixels.data();
    view.lineSize[0] = picture.width * 4;
    for (const Callback& callback : {preview, original}) {
        if (callback.call)
            callback.call(callback.context, &view);
    }
}

void SyntheticPlayer::drawWatermark(Picture& frame, int64_t time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drawn only within [start, start + length); a length of zero or less means no end.
    if (!m_watermarkShown || !m_watermark.stream || time < m_watermark.start
        || (m_watermark.length > 0 && time >= m_watermark.start + m_watermark.length))
        return;
    // Box position and size are fractions of the frame: a width of 0.25 on a 1920-wide frame gives
    // 480 pixels.
    const int boxX = static_cast<int>(m_watermark.x * frame.width);
    const int boxY = static_cast<int>(m_watermark.y * frame.height);
    const int boxWidth = static_cast<int>(m_watermark.width * frame.width);
    const int boxHeight = static_cast<int>(m_watermark.height * frame.height);
    if (boxWidth <= 0 || boxHeight <= 0)
        return;
    if (m_watermarkSource != m_watermark.stream.get() || m_watermarkPicture.isNull()
        || (m_watermarkPicture.width != boxWidth && m_watermarkPicture.height != boxHeight)) {
        // Decoded once per source and size: the picture keeps its proportions inside the box.
        MediaProber prober;
        m_watermarkPicture = {};
        m_watermarkSource = m_watermark.stream.get();
        if (prober.open(m_watermark.stream.get()) && prober.width() > 0 && prober.height() > 0) {
            // Fit inside the box: a 1000x1000 source in 480x270 gives fitWidth 270, so 270x270; a
            // 2000x500 source gives 1080 > 480, so 480x120.
            const int64_t fitWidth = static_cast<int64_t>(boxHeight) * prober.width() / prober.height();
            const int width = fitWidth <= boxWidth ? static_cast<int>(fitWidth) : boxWidth;
            const int height = fitWidth <= boxWidth
                ? boxHeight
                : static_cast<int>(static_cast<int64_t>(boxWidth) * prober.height() / prober.width());
            // At least one pixel per side, for very thin sources.
            m_watermarkPicture = prober.decodePicture(0, std::max(width, 1), std::max(height, 1));
        }
    }
    const Picture& mark = m_watermarkPicture;
    if (mark.isNull())
        return;
    // Centred in the box: a 270x270 mark in a 480x270 box sits at boxX + 105.
    const int left = boxX + (boxWidth - mark.width) / 2;
    const int top = boxY + (boxHeight - mark.height) / 2;
    // Rows and columns are clipped to the frame on all four sides, so a box partly off the frame
    // draws only its visible part.
    for (int y = std::max(0, -top); y < mark.height && top + y < frame.height; ++y) {
        for (int x = std::max(0, -left); x < mark.width && left + x < frame.width; ++x) {
            // Offsets are computed in size_t so that large frames don't overflow int.
            blend(&frame.pixels[(static_cast<size_t>(top + y) * frame.width + left + x) * 4],
                  &mark.pixels[(static_cast<size_t>(y) * mark.width + x) * 4]);
        }
    }
}

} // namespace ravel
