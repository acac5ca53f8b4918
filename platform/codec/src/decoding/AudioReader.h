#pragma once

// Decodes the sound of a media stream frame by frame as float samples, for
// level checks such as silence detection.

#include "ReadStream.h"
#include "SoundFrames.h"
#include "SoundResampler.h"
#include "FormatInput.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace ravel {

class AudioReader : public SoundFrames
{
public:
    AudioReader() = default;
    ~AudioReader() override;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    bool open(ReadStream* stream);
    bool isOpen() const override { return m_decoder != nullptr; }
    int64_t duration() const override { return m_duration; }
    std::unique_ptr<AudioFrame> read() override;
    bool rewind() override;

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
