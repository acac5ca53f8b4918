#pragma once

// Decodes the sound of a media stream frame by frame as float samples, for
// level checks such as silence detection.

#include "ReadStream.h"
#include "SoundResampler.h"
#include "FormatInput.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace ravel {

struct AudioFrame
{
    int64_t time = 0; // microseconds
    int64_t duration = 0;
    // The largest size of a sample (full scale is 1.0); below any threshold
    // for a frame without samples.
    float peak = -std::numeric_limits<float>::infinity();

    // True when no sample reaches threshold.
    bool silent(double threshold) const { return !(peak >= threshold); }
};

class AudioReader
{
public:
    AudioReader() = default;
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    bool open(ReadStream* stream);
    bool isOpen() const { return m_decoder != nullptr; }
    int64_t duration() const { return m_duration; }
    // The next frame, null at the end.
    std::unique_ptr<AudioFrame> read();
    bool rewind();

private:
    std::unique_ptr<AudioFrame> convert();
    void close();

    std::unique_ptr<FormatInput> m_input;
    AVCodecContext* m_decoder = nullptr;
    SoundResampler m_resampler{AV_SAMPLE_FMT_FLT, SoundResampler::Channels::AsFrame};
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::vector<float> m_samples; // the frame's, interleaved
    int m_stream = -1;
    int64_t m_duration = 0;
    bool m_flushed = false;
};

} // namespace ravel
