#pragma once

// Converts decoded sound frames to one interleaved sample format, at their own
// rate or at one given rate. A stream may change its format, rate or channel layout part-way (an
// MP3 going from stereo to mono), so the conversion is rebuilt whenever a
// frame differs from the one it was made for.

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwrContext;

namespace ravel {

class SoundResampler
{
public:
    enum class Channels { AsFrame, Mono };

    // format must be an interleaved one; outRate 0 keeps each frame's own rate.
    SoundResampler(AVSampleFormat format, Channels channels, int outRate = 0);
    ~SoundResampler();
    SoundResampler(const SoundResampler&) = delete;
    SoundResampler& operator=(const SoundResampler&) = delete;

    // The channels each sample of frame has once converted.
    int channelsOf(const AVFrame* frame) const;
    // Converts frame into out, room for capacity samples of channelsOf(frame)
    // channels; the samples written, or a negative number on failure.
    int convert(const AVFrame* frame, void* out, int capacity);
    // For 16-bit mono: appends the frame's samples to out, or for a null frame
    // what the conversion still holds back; false on failure.
    bool append(const AVFrame* frame, std::vector<int16_t>& out);

private:
    bool fits(const AVFrame* frame) const;
    bool rebuild(const AVFrame* frame);

    const AVSampleFormat m_format;
    const Channels m_channels;
    const int m_outRate;
    SwrContext* m_context = nullptr;
    int m_inputFormat = -1;
    int m_inputRate = 0;
    AVChannelLayout m_inputLayout{};
};

} // namespace ravel
