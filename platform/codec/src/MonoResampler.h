#pragma once

// Decoded sound frames as 16-bit mono samples, at each frame's own rate or at
// one given rate; the context is rebuilt only when the input's format changes.

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwrContext;

namespace ravel {

class MonoResampler
{
public:
    // outRate 0 keeps each frame's own rate.
    explicit MonoResampler(int outRate = 0);
    ~MonoResampler();
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    // The number of samples written to out, or a negative number on failure.
    int convert(AVFrame* frame, int16_t* out, int capacity);
    // Appends the frame's samples to out, or for a null frame what the
    // context still holds back; false on failure.
    bool append(AVFrame* frame, std::vector<int16_t>& out);

private:
    bool fits(const AVFrame* frame) const;
    bool rebuild(AVFrame* frame);

    int m_outRate;
    SwrContext* m_context = nullptr;
    int m_format = -1;
    int m_rate = 0;
    AVChannelLayout m_layout{};
};

} // namespace ravel
