#pragma once

// A background sound laid over an output: decoded from its stream,
// resampled to the output's sound, silent outside its range, started again
// from its offset where it loops, faded in and out and set to its volume.

#include "Effects.h"
#include "FormatInput.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace ravel {

class BackgroundSound
{
public:
    BackgroundSound(const BackgroundSetting& setting, int rate, const AVChannelLayout& layout);
    ~BackgroundSound();
    BackgroundSound(const BackgroundSound&) = delete;
    BackgroundSound& operator=(const BackgroundSound&) = delete;

    bool open();
    // The next count samples as planar float, pts in samples of the output.
    FramePtr next(int count);
    int64_t given() const { return m_position; }

private:
    // Decodes more of the source into the fifo; false at its end.
    bool decodeMore();
    bool rewind();
    double gainAt(int64_t sample) const;

    const BackgroundSetting& m_setting;
    const int m_rate;
    AVChannelLayout m_layout{};
    std::unique_ptr<FormatInput> m_input;
    int m_stream = -1;
    CodecPtr m_decoder;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    int64_t m_position = 0; // samples given so far
    bool m_ended = false;
};

} // namespace ravel
