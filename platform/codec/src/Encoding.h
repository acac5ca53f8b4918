#pragma once

// The pieces the converter and the merger share: settings and output tracks
// that encode or copy into a muxer.

#include "CodecObjects.h"
#include "OutputParam.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>
#include <string>

namespace ravel {

constexpr unsigned kNoCodec = 0xFFFFFFFFu;

// Threads an encoder may use; 0 lets FFmpeg choose.
void setThreadLimit(int limit);
int threadLimit();

int64_t setting(const OutputParam::Scope& scope, const char* name, size_t index, int64_t fallback);
std::string text(const OutputParam::Scope& scope, const char* name);
bool isAudioOnlyFormat(const std::string& format);
// A time in stream units as microseconds; 0 when unknown.
int64_t microseconds(int64_t time, AVRational base);
// The time of a decoded frame in microseconds; 0 when it has none.
int64_t frameTime(const AVFrame* frame, const AVCodecContext* decoder);
// Copies the title setting into the output's metadata.
void setTitle(AVFormatContext* output, const OutputParam::Scope& settings);

// One stream of an output file: packets copied as they come, or frames
// scaled or resampled and encoded to the codec the settings name.
struct OutputTrack
{
    OutputTrack() = default;
    ~OutputTrack();
    OutputTrack(const OutputTrack&) = delete;
    OutputTrack& operator=(const OutputTrack&) = delete;

    bool openCopy(AVFormatContext* output, const AVStream* source);
    bool openVideo(AVFormatContext* output, const AVCodecContext* decoder, AVRational rate,
                   const OutputParam::Scope& settings);
    bool openAudio(AVFormatContext* output, const AVCodecContext* decoder, const OutputParam::Scope& settings);
    // Resamples the sound of decoder from now on; the samples still held by
    // the previous source go to the encoder first.
    bool takeAudioFrom(const AVCodecContext* decoder);

    // Encodes frame (null flushes the encoder) and writes what comes out.
    bool encode(AVFormatContext* output, AVFrame* frame);
    // pts in the encoder's time base; kept rising.
    bool encodeVideo(AVFormatContext* output, const AVFrame* decoded, int64_t pts);
    // Null decoded with flush writes the samples left over.
    bool encodeAudio(AVFormatContext* output, const AVFrame* decoded, bool flush);

    AVStream* stream = nullptr;
    CodecPtr encoder;
    int64_t nextPts = 0;
    int64_t lastPts = -1;

private:
    bool resample(const uint8_t* const* data, int samples);

    SwsContext* m_scaler = nullptr;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
};

} // namespace ravel
