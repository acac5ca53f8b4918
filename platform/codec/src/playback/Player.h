#pragma once

// A media player over one read stream: a demux thread reads packets, a decode
// thread turns them into planar YUV 4:2:0 pictures (straight-alpha BGRA where
// they have transparency) and 16-bit mono sound, and
// a present thread hands each picture to the frame callbacks when the clock
// reaches it. The clock is a steady wall clock; a sound thread feeds the
// desktop's sound server a little ahead of it, or sound goes to a null sink
// when there is no sound server (see AudioSink), and is kept for the PCM
// blocks of level views either way. An animated WebP, which FFmpeg does not
// decode, has an animation thread draw its frames in place of the demux and
// decode threads.

#include "DecodeWatchdog.h"
#include "PlayerEngine.h"
#include "ReadStream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace ravel {

class AudioSink;
class FormatInput;
class SoundResampler;
class WebpAnimation;

class Player : public PlayerEngine
{
public:
    // What applyOpenParameter accepts: outputs a caller can switch off.
    static constexpr uint32_t kOpenNoPicture = 1;
    static constexpr uint32_t kOpenNoSound = 2;

    Player();
    // Joins the threads: a decode under way is waited for (see windDown).
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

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
    // A 44-byte WAV header and 16-bit sample magnitudes; malloc'd.
    unsigned char* pcmBlock() override;
    // The current picture as a BMP file; malloc'd.
    unsigned char* snapshot(int width, int height, int* length) override;
    // Stops the threads' work and the callbacks without waiting for a decode
    // under way: no callback runs once it returns. The destructor, which may
    // then run on another thread, waits for the rest.
    void windDown();

private:
    struct Packet;
    struct VideoPicture;
    struct Sound
    {
        int64_t pts;
        std::vector<int16_t> samples;
    };
    struct Callback
    {
        FrameCallback call = nullptr;
        void* context = nullptr;
    };
    class Scaler;

    // With the lock held: what the threads read, from a file FFmpeg reads or an animated WebP.
    bool openFile(ReadStream* stream);
    bool openAnimation(ReadStream* stream);
    void demuxLoop();
    void decodeLoop();
    void animationLoop();
    void presentLoop();
    void soundLoop();
    template <typename Visit>
    void forEachSampleLocked(int64_t begin, int64_t end, Visit visit) const;
    // False when the packet's decode went past the watchdog's budget.
    bool decodePacket(AVPacket* packet, int serial, int64_t target, bool accurate);
    void keepPicture(AVFrame* frame, int serial, int64_t target, bool accurate);
    void keepSound(AVFrame* frame, int serial, int64_t target, bool accurate);
    void present(std::unique_lock<std::mutex>& lock, const std::shared_ptr<VideoPicture>& picture);
    bool seekLocked(std::unique_lock<std::mutex>& lock, int64_t time);
    int64_t clockLocked() const;
    int64_t streamTime(int64_t timestamp, const AVRational& base) const;
    bool decodeMayRunLocked() const;
    void shutDown();

    std::unique_ptr<FormatInput> m_input;
    std::unique_ptr<WebpAnimation> m_animation; // animation thread
    AVCodecContext* m_video = nullptr;
    AVCodecContext* m_audio = nullptr;
    int m_videoIndex = -1;
    int m_audioIndex = -1;
    int64_t m_startTime = 0;
    int64_t m_duration = 0;
    int64_t m_frameInterval = 40000;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    int m_audioRate = 0;
    int m_rotation = 0; // clockwise, to show the stored picture as the file says
    bool m_mirror = false; // then left to right
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    int m_aspectNumerator = 0;
    int m_aspectDenominator = 0;
    AVRational m_videoBase{1, 1};
    AVRational m_audioBase{1, 1};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_open = false;
    int m_serial = 0;
    std::deque<Packet> m_packets;
    std::deque<std::shared_ptr<VideoPicture>> m_pictures;
    std::deque<Sound> m_sounds;
    bool m_seekPending = false;
    bool m_seekOk = true;
    int64_t m_seekTarget = 0;
    bool m_scrubbing = false;
    bool m_demuxEnded = false;
    bool m_decodeEnded = false;
    int64_t m_mediaEnd = 0;
    bool m_playing = false;
    bool m_ended = false;
    bool m_showNext = false;
    bool m_refresh = false;
    bool m_delivering = false; // a picture is with the callbacks
    std::shared_ptr<VideoPicture> m_shown;
    int64_t m_videoTime;
    unsigned m_volume = 100;
    unsigned m_pendingVolume = 100;
    bool m_holdVolume = false;
    int64_t m_pcmWindow = 50000;
    uint32_t m_openParameter = 0;
    Callback m_preview;
    Callback m_original;

    // Conversion state kept between frames, each used by one thread only.
    std::unique_ptr<Scaler> m_decodeScaler;   // decode thread
    std::unique_ptr<Scaler> m_presentScaler;  // present thread
    std::unique_ptr<SoundResampler> m_resampler; // decode thread
    DecodeWatchdog m_watchdog;                    // decode thread

    std::thread m_demuxThread;
    std::thread m_decodeThread;
    std::thread m_presentThread;
    std::unique_ptr<AudioSink> m_sink;
    std::thread m_soundThread;
};

} // namespace ravel
