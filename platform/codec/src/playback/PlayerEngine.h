#pragma once

// What the player calls of ravel_codec.h ask of a player: the file player
// (Player) and the player of synthetic tracks (SyntheticPlayer) both answer it.

#include "ReadStream.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ravel {

// What a frame callback gets: valid only during the call.
struct FrameView
{
    int format = 0; // the library's pixel-format number (CodecTables.h)
    int width = 0;
    int height = 0;
    const uint8_t* data[3] = {};
    int lineSize[3] = {};
};

using FrameCallback = void (*)(void* context, void* frame);

// Interrupts blocking reads of the streams and players that share it.
using InterruptFlag = std::shared_ptr<std::atomic<bool>>;

// The steady wall clock a player runs on: the time it was set to, plus,
// while the player runs, the time since it last started counting. Guarded by
// its player's lock.
class PlayClock
{
public:
    int64_t now(bool running) const
    {
        if (!running)
            return m_base;
        return m_base + std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_start).count();
    }
    // Sets the time without counting from it (a paused player).
    void setBase(int64_t time) { m_base = time; }
    // Counts from the time set on.
    void start() { m_start = Clock::now(); }
    void moveTo(int64_t time)
    {
        setBase(time);
        start();
    }

private:
    using Clock = std::chrono::steady_clock;
    int64_t m_base = 0;
    Clock::time_point m_start = Clock::now();
};

class PlayerEngine
{
public:
    virtual ~PlayerEngine() = default;

    virtual bool open(ReadStream* stream, int width, int height) = 0;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
    virtual int64_t duration() const = 0;
    virtual int64_t currentTime() const = 0;
    virtual int64_t videoTime() const = 0;
    virtual bool atEnd() const = 0;
    virtual bool seek(int64_t time) = 0;
    virtual void seekBegin(int64_t window) = 0;
    virtual void seekEnd() = 0;
    virtual bool frameStep(int direction) = 0;
    virtual void setVolume(unsigned volume) = 0;
    virtual void volumeUpdate(int holding) = 0;
    virtual void refreshFrame() = 0;
    virtual void setPcmWindow(int64_t microseconds) = 0;
    virtual bool applyOpenParameter(uint32_t value) = 0;
    virtual bool hasVideo() const = 0;
    virtual bool hasAudio() const = 0;
    virtual int videoWidth() const = 0;
    virtual int videoHeight() const = 0;
    virtual void displayAspect(int* numerator, int* denominator) const = 0;
    virtual void setPreviewCallback(FrameCallback callback, void* context) = 0;
    virtual void setOriginalCallback(FrameCallback callback, void* context) = 0;
    // A 44-byte WAV header and 16-bit sample magnitudes; malloc'd.
    virtual unsigned char* pcmBlock() = 0;
    // The current picture as a BMP file; malloc'd.
    virtual unsigned char* snapshot(int width, int height, int* length) = 0;
    const InterruptFlag& interruptFlag() const { return m_interrupt; }

    // The samples handed to the sound output so far, and how many of them
    // were not silence.
    void soundWritten(int64_t* samples, int64_t* audible) const
    {
        if (samples)
            *samples = m_samplesWritten.load();
        if (audible)
            *audible = m_audibleWritten.load();
    }

    // True once a decode went past its budget (DecodeWatchdog) and the
    // player stopped decoding.
    bool decodeFailed() const { return m_decodeFailed.load(); }

protected:
    void failDecode() { m_decodeFailed = true; }
    void countSound(const int16_t* samples, size_t count)
    {
        size_t audible = 0;
        for (size_t i = 0; i < count; ++i)
            audible += samples[i] != 0 ? 1 : 0;
        m_samplesWritten += static_cast<int64_t>(count);
        m_audibleWritten += static_cast<int64_t>(audible);
    }

    PlayClock m_clock;

private:
    InterruptFlag m_interrupt = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int64_t> m_samplesWritten{0};
    std::atomic<int64_t> m_audibleWritten{0};
    std::atomic<bool> m_decodeFailed{false};
};

} // namespace ravel
