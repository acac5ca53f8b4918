/*
 * Runs a player of synthetic tracks on two threads that the constructor starts. The present thread
 * wakes at each frame boundary, or when a show is pending, and gets the video track's frame at the
 * clock. It converts that frame to BGRA, blends in the watermark and passes it to the preview and
 * original callbacks. The sound thread decodes an attached background sound into memory and writes
 * it to the audio sink up to 0.2 s ahead of the clock. Every state change is made under m_mutex
 * and announced on m_changed, and m_serial tells the sound thread that the clock jumped. Slow
 * work, such as decoding, sink calls and callbacks, runs with the lock released.
 */
#include "SyntheticPlayer.h"

#include "AudioSink.h"
#include "CodecObjects.h"
#include "CodecTables.h"
#include "ColourConvert.h"
#include "PictureScale.h"
#include "MediaProber.h"
#include "SoundDecoder.h"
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

constexpr int64_t kMicroseconds = 1000000;
constexpr int kSoundRate = 44100;
// Sound goes to the sink this far ahead of the clock.
constexpr int64_t kSinkLead = 200000;
constexpr auto kSoundWait = std::chrono::milliseconds(20);
// A background sound is kept decoded in memory: ten minutes at most (53 MB).
constexpr int64_t kLongestBackground = 600 * kMicroseconds;

// Straight alpha over an opaque or translucent background, BGRA rows.
void blend(uint8_t* target, const uint8_t* source)
{
    // The +127 rounds to nearest. Example: a source channel of 0 at alpha 128 over a target of 255
    // gives (0 + 255*127 + 127)/255 = 127. The target alpha grows toward 255: a target alpha of 0
    // under source alpha 128 becomes 128.
    const int alpha = source[3];
    for (int channel = 0; channel < 3; ++channel)
        target[channel] = static_cast<uint8_t>((source[channel] * alpha + target[channel] * (255 - alpha) + 127) / 255);
    target[3] = static_cast<uint8_t>(target[3] + (alpha * (255 - target[3]) + 127) / 255);
}

} // namespace

// The two threads are the last members of the class, so every field they read is built before they
// start. Until a track is opened and played, or a show is asked for, both threads just wait on
// m_changed.
SyntheticPlayer::SyntheticPlayer()
    : m_presentThread([this] { presentLoop(); })
    , m_soundThread([this] { soundLoop(); })
{
}

SyntheticPlayer::~SyntheticPlayer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_stopping is set under the lock, so a thread that sits between its check and its wait
        // cannot miss the notify_all that follows.
        m_stopping = true;
    }
    // A background sound being decoded stops at its next read.
    interruptFlag()->store(true);
    m_changed.notify_all();
    // Both threads are joined before any member they use is destroyed.
    m_presentThread.join();
    m_soundThread.join();
}

bool SyntheticPlayer::openTracks(devcodec_track* video, devcodec_track* audio)
{
    if (!video && !audio)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_video = video;
    m_audio = audio;
    // Rewinds to 0 and bumps m_serial so a running sound stops. No show is asked for here;
    // activate does that.
    m_clock.setBase(0);
    ++m_serial;
    m_playing = false;
    m_ended = false;
    return true;
}

bool SyntheticPlayer::setFrameRate(int numerator, int denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The rate is kept as a fraction, so 30000/1001 is held exactly.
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
    // Does the same reset as openTracks, plus a pending show, so the first frame appears while the
    // player is paused.
    m_clock.setBase(0);
    ++m_serial;
    m_showPending = true;
    m_changed.notify_all();
    return true;
}

void SyntheticPlayer::setBackgroundShown(bool shown)
{
    changeBackground([shown](BackgroundSettings& settings) { settings.shown = shown; });
}

void SyntheticPlayer::setBackgroundLoop(bool loop)
{
    changeBackground([loop](BackgroundSettings& settings) { settings.loop = loop; });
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
    // Playing again after the end, or at or past the duration, starts from 0. The new serial makes
    // the sound thread restart its sample position.
    if (m_ended || m_clock.now(false) >= durationLocked()) {
        m_clock.setBase(0);
        ++m_serial;
    }
    m_ended = false;
    m_playing = true;
    // start() counts from the base left by pause or seek. m_soundFrom records that base so the
    // sound thread can begin there even if it wakes late.
    m_clock.start();
    m_soundFrom = m_clock.now(false);
    m_changed.notify_all();
    return true;
}

bool SyntheticPlayer::pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The clock is frozen at its present reading, capped at the duration, before m_playing is
    // cleared. The order matters because clockLocked only counts while m_playing is true.
    m_clock.setBase(clockLocked());
    m_playing = false;
    m_changed.notify_all();
    return true;
}

void SyntheticPlayer::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_playing = false;
    // Rewinds to 0 without setting a pending show, so no frame for time 0 is presented until a
    // seek, activate, refreshFrame or play.
    m_clock.setBase(0);
    ++m_serial;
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
    // The duration is the later of the two tracks' last frame starts that have data, and 0 when
    // neither track has such a frame.
    const int64_t video = m_video ? m_video->lastTime() : 0;
    const int64_t audio = m_audio ? m_audio->lastTime() : 0;
    return std::max(video, audio);
}

int64_t SyntheticPlayer::clockLocked() const
{
    // The clock never reads past the end. Example: with a duration of 4 s and a running clock at
    // 4.3 s, this returns 4 s.
    return std::min(m_clock.now(m_playing), durationLocked());
}

int64_t SyntheticPlayer::frameIndexLocked(int64_t time) const
{
    // Rounded down. Example at 30000/1001: 1,000,000 µs gives floor(29.97) = frame 29.
    return av_rescale_rnd(time, m_rateNumerator, m_rateDenominator * kMicroseconds, AV_ROUND_DOWN);
}

// Rounded up, so the start lies inside its own frame when a frame is not a whole number of microseconds.
int64_t SyntheticPlayer::frameStartLocked(int64_t index) const
{
    // Example at 30000/1001: frame 1 starts at 33366.67, rounded up to 33367, and 33367 maps back
    // to frame 1. Rounding down would give 33366, which maps back to frame 0.
    return av_rescale_rnd(index, m_rateDenominator * kMicroseconds, m_rateNumerator, AV_ROUND_UP);
}

int64_t SyntheticPlayer::frameBoundaryLocked(int64_t time) const
{
    // Snaps a time to the start of its frame. presentLoop compares this value with m_shownTime to
    // decide whether a new frame is due.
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
        // The tracks are read and refilled without the player's lock, so a refill callback that
        // calls back into the player cannot deadlock. The lock is then retaken and the tracks
        // checked again.
        video = m_video;
        audio = m_audio;
    }
    // The caller may have frames only for a window of the clip.
    for (devcodec_track* track : {video, audio}) {
        if (track && track->param(DEVCODEC_TRACK_REFILL_ON_SEEK) == 1)
            track->refill(time);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_video && !m_audio)
        return false;
    // The time is clamped to [0, duration] and the clock counts from there, so a seek does not
    // pause a playing clip.
    m_clock.moveTo(std::max<int64_t>(0, std::min(time, durationLocked())));
    m_soundFrom = m_clock.now(false);
    // The new serial makes the sound thread flush the sink and restart at m_soundFrom.
    ++m_serial;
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
        // Example at 25 fps with the clock at 1,000,000 µs (frame 25): a step forward targets
        // 1,040,000 and a step back targets 960,000. A step past either end of the clip fails.
        target = frameStartLocked(frameIndexLocked(clockLocked()) + direction);
        if (target < 0 || target > durationLocked())
            return false;
        // Playing stops before the seek, so the clock that seek sets stays on the stepped frame.
        m_playing = false;
    }
    return seek(target);
}

void SyntheticPlayer::setVolume(unsigned volume)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Capped at 200. backgroundSampleLocked scales by volume/100, so 100 leaves samples unchanged
    // and 200 doubles them.
    m_volume = std::min(volume, 200u);
}

void SyntheticPlayer::volumeUpdate(int /*holding*/)
{
    // The next samples take the new volume; what is queued is a fifth of a second.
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
    // Reduced by the gcd: 1920x1080 gives 16:9. Both outputs are 0 when there is no picture track
    // or a size is 0.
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
        // The shown picture is taken under the lock, then scaled and encoded without it, so the
        // present thread is not held up.
        shown = m_shown;
    }
    if (shown.isNull())
        return nullptr;
    // Scaling happens only when both requested sizes are positive and differ from the shown size.
    // Otherwise the BMP is at the shown size.
    if (width > 0 && height > 0 && (width != shown.width || height != shown.height)) {
        const uint8_t* planes[1] = {shown.pixels.data()};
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
        // Sleeps until the player plays or a show is asked for.
        if (!m_playing && !m_showPending) {
            m_changed.wait(lock);
            continue;
        }
        const int64_t time = clockLocked();
        // While playing, a frame is presented only when the clock has crossed into a frame other
        // than the last one shown.
        const bool showNow = m_showPending || frameBoundaryLocked(time) != m_shownTime;
        m_showPending = false;
        // At the end the clock freezes there and m_ended is set. The frame for that time is still
        // presented in this round.
        if (m_playing && time >= durationLocked()) {
            m_playing = false;
            m_ended = true;
            m_clock.setBase(time);
        }
        if (showNow) {
            // present takes m_mutex itself and calls user callbacks, so it must run unlocked.
            lock.unlock();
            present(time);
            lock.lock();
        }
        if (m_playing) {
            const int64_t now = clockLocked();
            // Example at 25 fps with now at 1,010,000: the next frame starts at 1,040,000, so the
            // wait is 30 ms. The 1 ms floor keeps the loop from spinning when the next start is
            // already due.
            const int64_t untilNext = frameStartLocked(frameIndexLocked(now) + 1) - now;
            m_changed.wait_for(lock, std::chrono::microseconds(std::max<int64_t>(1000, untilNext)));
        }
    }
}

void SyntheticPlayer::soundLoop()
{
    std::unique_ptr<AudioSink> sink;
    std::vector<int16_t> out;
    // running, serial and next are private to this thread. Each round does one thing and loops:
    // stop on a pause or jump, decode a new sound, open the sink, wait, or top the sink up.
    bool running = false;
    int serial = 0;
    int64_t next = 0; // the next sample, counted from the clip's start
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        const bool wanted = m_playing && m_background.shown && m_background.stream;
        if (running && (!wanted || serial != m_serial)) {
            running = false;
            // Paused or moved: what the sink still holds is not heard. At the
            // clip's end it plays out.
            if (!m_ended || serial != m_serial) {
                lock.unlock();
                sink->flush();
                lock.lock();
            }
            continue;
        }
        // Made ready as soon as a sound is attached, so that playing starts on time.
        if (decodeBackground(lock))
            continue;
        // The sink is opened without the lock because opening may block. continue rechecks any
        // state that changed meanwhile.
        if (!sink && m_background.shown && m_background.stream) {
            lock.unlock();
            sink = AudioSink::open(kSoundRate);
            lock.lock();
            continue;
        }
        if (!wanted) {
            m_changed.wait(lock);
            continue;
        }
        if (!running) {
            running = true;
            serial = m_serial;
            // A thread that woke a little late still plays from where the clock started.
            const int64_t now = clockLocked();
            // Example: with m_soundFrom at 1,000,000 and the clock at 1,150,000, the gap is within
            // the lead, so next is 44100 and the missed 0.15 s is written at once. With the clock
            // at 1,300,000 it starts at 57330.
            next = av_rescale(now - m_soundFrom <= kSinkLead ? m_soundFrom : now, kSoundRate, kMicroseconds);
        }
        // Writes up to 0.2 s past the clock, never past the duration. At a clock of 1 s, until is
        // 52920.
        const int64_t until = av_rescale(std::min(clockLocked() + kSinkLead, durationLocked()), kSoundRate,
                                         kMicroseconds);
        out.clear();
        for (; next < until; ++next)
            out.push_back(backgroundSampleLocked(next));
        if (!out.empty()) {
            lock.unlock();
            const bool written = sink->write(out.data(), out.size());
            countSound(out.data(), out.size());
            lock.lock();
            if (!written)
                sink.reset(); // the server went away: the next round opens again
        }
        // The sink is topped up every 20 ms, or sooner when something changes.
        m_changed.wait_for(lock, kSoundWait);
    }
}

bool SyntheticPlayer::decodeBackground(std::unique_lock<std::mutex>& lock)
{
    if (m_decodedVersion == m_backgroundVersion)
        return false;
    // The version is read before unlocking. If another sound is attached during the decode, the
    // result is dropped, but true is still returned so the loop comes back and decodes the newer
    // sound.
    const int version = m_backgroundVersion;
    StreamPtr source = holdStream(m_background.stream.get());
    lock.unlock();
    auto samples = std::make_shared<const std::vector<int16_t>>(
        decodeSound(source.get(), kSoundRate, kLongestBackground, interruptFlag().get()));
    lock.lock();
    if (version == m_backgroundVersion) {
        m_backgroundSamples = std::move(samples);
        m_decodedVersion = version;
    }
    return true;
}

// Maps a sample index on the clip's timeline to the decoded sound. It is silent before start and
// from start plus length on, otherwise it offsets by start in samples, wraps when looping, then
// scales and clamps. Example: with start at 2 s, index 100000 reads sample 100000 - 88200 = 11800.
int16_t SyntheticPlayer::backgroundSampleLocked(int64_t index) const
{
    const std::vector<int16_t>* samples = m_backgroundSamples.get();
    const int64_t time = av_rescale(index, kMicroseconds, kSoundRate);
    if (!samples || samples->empty() || time < m_background.start
        || (m_background.length > 0 && time >= m_background.start + m_background.length))
        return 0;
    int64_t offset = index - av_rescale(m_background.start, kSoundRate, kMicroseconds);
    const auto count = static_cast<int64_t>(samples->size());
    if (offset < 0 || (offset >= count && !m_background.loop))
        return 0;
    offset %= count;
    // Example: at volume 200 a sample of 20000 becomes 40000, which is clamped to 32767.
    const int64_t scaled = static_cast<int64_t>((*samples)[static_cast<size_t>(offset)]) * m_volume / 100;
    return static_cast<int16_t>(std::max<int64_t>(INT16_MIN, std::min<int64_t>(INT16_MAX, scaled)));
}

void SyntheticPlayer::present(int64_t time)
{
    devcodec_track* video = nullptr;
    int64_t boundary = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        video = m_video;
        // The boundary is taken with the lock, so m_shownTime holds the same frame start that
        // presentLoop compares. The frame itself is looked up at the exact time.
        boundary = frameBoundaryLocked(time);
    }
    if (!video)
        return;
    FramePtr frame(video->frameAt(time));
    if (!frame)
        return;
    Picture picture = frameToBgra(frame.get());
    if (picture.isNull())
        return;
    drawWatermark(picture, time);
    Callback preview;
    Callback original;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown = picture;
        m_shownTime = boundary;
        preview = m_preview;
        original = m_original;
    }
    FrameView view;
    view.format = kFrameFormatBgra;
    view.width = picture.width;
    view.height = picture.height;
    view.data[0] = picture.pixels.data();
    view.lineSize[0] = picture.width * 4;
    // The view points into picture, which outlives both calls. The callbacks run without the lock,
    // so they may call back into the player.
    for (const Callback& callback : {preview, original}) {
        if (callback.call)
            callback.call(callback.context, &view);
    }
}

void SyntheticPlayer::drawWatermark(Picture& frame, int64_t time)
{
    // The whole method runs under the player's lock, including any watermark decode.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_watermarkShown || !m_watermark.stream || time < m_watermark.start
        || (m_watermark.length > 0 && time >= m_watermark.start + m_watermark.length))
        return;
    // The box comes from fractions of the frame. Example: x 0.75 and width 0.25 on a 1920-wide
    // frame give a box at 1440 that is 480 wide.
    const int boxX = static_cast<int>(m_watermark.x * frame.width);
    const int boxY = static_cast<int>(m_watermark.y * frame.height);
    const int boxWidth = static_cast<int>(m_watermark.width * frame.width);
    const int boxHeight = static_cast<int>(m_watermark.height * frame.height);
    if (boxWidth <= 0 || boxHeight <= 0)
        return;
    // The picture is decoded again when the source changed (changeWatermark clears
    // m_watermarkSource), when nothing is cached, or when the cached picture matches neither side
    // of the box. A fitted picture matches at least one side, so it is kept across frames.
    if (m_watermarkSource != m_watermark.stream.get() || m_watermarkPicture.isNull()
        || (m_watermarkPicture.width != boxWidth && m_watermarkPicture.height != boxHeight)) {
        // Decoded once per source and size: the picture keeps its proportions inside the box.
        MediaProber prober;
        m_watermarkPicture = {};
        m_watermarkSource = m_watermark.stream.get();
        if (prober.open(m_watermark.stream.get()) && prober.width() > 0 && prober.height() > 0) {
            // Example: a box of 400x100 and an image of 1000x500 give fitWidth 200, which fits, so
            // 200x100. A box of 100x400 gives 800, too wide, so 100x50.
            const int64_t fitWidth = static_cast<int64_t>(boxHeight) * prober.width() / prober.height();
            const int width = fitWidth <= boxWidth ? static_cast<int>(fitWidth) : boxWidth;
            const int height = fitWidth <= boxWidth
                ? boxHeight
                : static_cast<int>(static_cast<int64_t>(boxWidth) * prober.height() / prober.width());
            m_watermarkPicture = prober.decodePicture(0, std::max(width, 1), std::max(height, 1));
        }
    }
    const Picture& mark = m_watermarkPicture;
    if (mark.isNull())
        return;
    // The mark is centred in its box.
    const int left = boxX + (boxWidth - mark.width) / 2;
    const int top = boxY + (boxHeight - mark.height) / 2;
    // Both loops skip rows and columns left or above the frame and stop at its right and bottom
    // edges, so a box partly outside the frame is clipped.
    for (int y = std::max(0, -top); y < mark.height && top + y < frame.height; ++y) {
        for (int x = std::max(0, -left); x < mark.width && left + x < frame.width; ++x) {
            blend(&frame.pixels[(static_cast<size_t>(top + y) * frame.width + left + x) * 4],
                  &mark.pixels[(static_cast<size_t>(y) * mark.width + x) * 4]);
        }
    }
}

} // namespace ravel
