#pragma once

// A player of synthetic tracks (see TrackObject.h): a present thread shows
// the picture track's frame that holds at the clock, with a watermark picture
// laid over it, at the frame rate it is given. A sound thread plays a
// background sound over its range (looping when asked) through the audio
// sink, a little ahead of the clock, as the file player does; the sound
// track's own silence adds nothing. The clock is the steady wall clock of
// PlayerEngine.

#include "PlayerEngine.h"
#include "Picture.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct devcodec_track;

namespace ravel {

// A picture laid over the frames in a box given as fractions of the frame.
struct WatermarkSettings
{
    StreamPtr stream;
    int64_t start = 0;
    int64_t length = 0; // 0: to the end
    double x = 0.0;
    double y = 0.0;
    double width = 1.0;
    double height = 1.0;
};

// A sound played under the clip from start for length (0: to the end).
struct BackgroundSettings
{
    StreamPtr stream;
    int64_t start = 0;
    int64_t length = 0;
    bool shown = false;
    bool loop = false;
};

class SyntheticPlayer : public PlayerEngine
{
public:
    SyntheticPlayer();
    ~SyntheticPlayer() override;
    SyntheticPlayer(const SyntheticPlayer&) = delete;
    SyntheticPlayer& operator=(const SyntheticPlayer&) = delete;

    bool openTracks(devcodec_track* video, devcodec_track* audio);
    bool setFrameRate(int numerator, int denominator);
    bool activate();
    void setWatermarkShown(bool shown);
    // Changed under the player's lock.
    template <typename Change>
    void changeWatermark(Change change);
    void setBackgroundShown(bool shown);
    void setBackgroundLoop(bool loop);
    template <typename Change>
    void changeBackground(Change change);

    bool open(ReadStream* stream, int width, int height) override;
    bool play() override;
    bool pause() override;
    void stop() override;
    bool isPlaying() const override;
    int64_t duration() const override;
    int64_t currentTime() const override;
    int64_t videoTime() const override;
    bool atEnd() const override;
    bool seek(int64_t time) override;
    void seekBegin(int64_t window) override;
    void seekEnd() override;
    bool frameStep(int direction) override;
    void setVolume(unsigned volume) override;
    void volumeUpdate(int holding) override;
    void refreshFrame() override;
    void setPcmWindow(int64_t microseconds) override;
    bool applyOpenParameter(uint32_t value) override;
    bool hasVideo() const override;
    bool hasAudio() const override;
    int videoWidth() const override;
    int videoHeight() const override;
    void displayAspect(int* numerator, int* denominator) const override;
    void setPreviewCallback(FrameCallback callback, void* context) override;
    void setOriginalCallback(FrameCallback callback, void* context) override;
    unsigned char* pcmBlock() override;
    unsigned char* snapshot(int width, int height, int* length) override;

private:
    struct Callback
    {
        FrameCallback call = nullptr;
        void* context = nullptr;
    };

    void presentLoop();
    void soundLoop();
    // Decodes a newly attached sound, outside the lock; false when none is due.
    bool decodeBackground(std::unique_lock<std::mutex>& lock);
    int16_t backgroundSampleLocked(int64_t index) const;
    void present(int64_t time);
    void drawWatermark(Picture& frame, int64_t time);
    int64_t clockLocked() const;
    int64_t durationLocked() const;
    int64_t frameIndexLocked(int64_t time) const;
    int64_t frameStartLocked(int64_t index) const;
    int64_t frameBoundaryLocked(int64_t time) const;

    devcodec_track* m_video = nullptr;
    devcodec_track* m_audio = nullptr;
    int m_rateNumerator = 25;
    int m_rateDenominator = 1;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_playing = false;
    bool m_ended = false;
    bool m_showPending = false;
    int m_serial = 0; // grows with every jump of the clock
    int64_t m_soundFrom = 0; // where the clock last started
    int64_t m_shownTime = INT64_MIN;
    Picture m_shown;
    unsigned m_volume = 100;
    bool m_watermarkShown = false;
    WatermarkSettings m_watermark;
    // The watermark picture at the size it was last drawn.
    Picture m_watermarkPicture;
    const ReadStream* m_watermarkSource = nullptr;
    BackgroundSettings m_background;
    int m_backgroundVersion = 0; // grows with every attached sound
    int m_decodedVersion = 0;
    std::shared_ptr<const std::vector<int16_t>> m_backgroundSamples;
    Callback m_preview;
    Callback m_original;
    std::thread m_presentThread;
    std::thread m_soundThread;
};

template <typename Change>
void SyntheticPlayer::changeWatermark(Change change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    change(m_watermark);
    m_watermarkSource = nullptr;
    m_showPending = true;
    m_changed.notify_all();
}

template <typename Change>
void SyntheticPlayer::changeBackground(Change change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const ReadStream* before = m_background.stream.get();
    change(m_background);
    if (m_background.stream.get() != before || !m_background.stream)
        ++m_backgroundVersion;
    ++m_serial;
    m_changed.notify_all();
}

} // namespace ravel
