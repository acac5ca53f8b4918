#pragma once

// The pieces the converter and the merger share: settings and output tracks
// that encode or copy into a muxer.

#include "CodecObjects.h"
#include "Effects.h"
#include "OutputParam.h"
#include "ReadStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ravel {

class PictureFilter;
class SoundFilter;

constexpr unsigned kNoCodec = 0xFFFFFFFFu;

// Threads an encoder may use; 0 lets FFmpeg choose.
void setThreadLimit(int limit);
int threadLimit();

int64_t setting(const OutputParam::Scope& scope, const char* name, size_t index, int64_t fallback);
// A value set as doubles or as integers.
double number(const OutputParam::Scope& scope, const char* name, size_t index, double fallback);
std::string text(const OutputParam::Scope& scope, const char* name);
bool isAudioOnlyFormat(const std::string& format);
// The muxer that writes format (null for none named): "m4a" is FFmpeg's "ipod".
const char* muxerName(const std::string& format);
// A time in stream units as microseconds; 0 when unknown.
int64_t microseconds(int64_t time, AVRational base);
// How long the input plays from its first timestamp, microseconds; 0 when unknown. Matroska states
// where its last frame ends, not how long it plays after its first; stream is the input's bytes.
int64_t playingLength(const AVFormatContext* input, ReadStream* stream);
// The time of a decoded frame in microseconds; 0 when it has none.
int64_t frameTime(const AVFrame* frame, const AVCodecContext* decoder);
// Copies the title setting and the chapters into the output, before its header.
void setTitleAndChapters(AVFormatContext* output, const OutputParam::Scope& settings,
                         const std::vector<OutputParam::Chapter>& chapters);
// The muxer's options the settings ask for (fast start).
AVDictionary* muxerOptions(const OutputParam::Scope& settings);

// An output's bytes written into a stream (which the writer holds), read
// back where the muxer asks (fast start moves the index to the front).
class StreamWriter
{
public:
    // A reader only, unless writing.
    StreamWriter(ReadStream* stream, bool writing);
    ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    AVIOContext* context() const { return m_context; }
    // Makes output write into the stream; the muxer's second look at what
    // it wrote (fast start) reads the stream back.
    void attach(AVFormatContext* output);

private:
    static int openAgain(AVFormatContext* output, AVIOContext** context, const char* url, int flags,
                         AVDictionary** options);
    static int closeAgain(AVFormatContext* output, AVIOContext* context);

    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int writePacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    StreamPtr m_stream;
    int64_t m_position = 0;
    AVIOContext* m_context = nullptr;
};

// The input's streams an output takes, -1 for none: the best picture
// stream (no cover), or the item-th when item is 0 or above, unless the
// container holds sound only, and the best sound, each unless the settings
// leave that track out. found is false when the item-th is not there.
struct StreamChoice
{
    int video = -1;
    int audio = -1;
    bool found = true;
};
StreamChoice chooseStreams(AVFormatContext* input, const std::string& format, const OutputParam::Scope& settings,
                           int item = -1);

// One stream of an output file: packets copied as they come, or frames
// passed through the effects and encoded to the codec the settings name.
struct OutputTrack
{
    OutputTrack();
    ~OutputTrack();
    OutputTrack(const OutputTrack&) = delete;
    OutputTrack& operator=(const OutputTrack&) = delete;

    bool openCopy(AVFormatContext* output, const AVStream* source);
    // The effects stay the caller's; the first's size decides the output's.
    bool openVideo(AVFormatContext* output, const AVCodecContext* decoder, AVRational rate,
                   const OutputParam::Scope& settings, const PictureEffects* effects);
    // Null decoder: a sound track for an input without sound (its background sound over silence).
    bool openAudio(AVFormatContext* output, const AVCodecContext* decoder, const OutputParam::Scope& settings,
                   const SoundEffects* effects);
    // length microseconds of silence through the effects (the background sound mixes into it).
    bool addSilence(AVFormatContext* output, int64_t length);
    // Sound past the output time until (microseconds) is dropped; INT64_MAX lifts the limit.
    void limitSound(int64_t until);
    // What the effects still hold is written, then silence up to the output time until.
    bool endSound(AVFormatContext* output, int64_t until);
    // Resamples the sound of decoder (null: silence made in the encoder's
    // format) from now on; the samples still held by the previous source go
    // to the encoder first.
    bool takeAudioFrom(const AVCodecContext* decoder);
    // Later frames take these effects; what the earlier ones left is written first.
    bool usePictureEffects(AVFormatContext* output, const PictureEffects* effects);
    bool useSoundEffects(AVFormatContext* output, const SoundEffects* effects);

    // Writes a packet of source as it is, its times moved by shift microseconds
    // and kept rising.
    bool copyPacket(AVFormatContext* output, AVPacket* packet, const AVStream* source, int64_t shift);
    // time in microseconds of the output.
    bool encodeVideo(AVFormatContext* output, const AVFrame* decoded, int64_t time);
    // Null decoded with flush writes the samples left over.
    bool encodeAudio(AVFormatContext* output, const AVFrame* decoded, bool flush);
    // Writes what the effects and the encoder still hold.
    bool finish(AVFormatContext* output);
    // The pictures so far end, the last lasting until the output time until
    // (microseconds); later ones start a new stretch.
    bool endPictures(AVFormatContext* output, int64_t until);
    // One picture of the output's rate, in microseconds.
    int64_t frameLength() const;
    // Silence up to the output time until (microseconds), after the sound so far.
    bool fillSilence(AVFormatContext* output, int64_t until);

    AVStream* stream = nullptr;
    CodecPtr encoder;
    int64_t nextPts = 0;
    int64_t packetsWritten = 0; // encoded or copied

private:
    // Frames of samples of silence in the encoder's format, each handed to take.
    bool silence(int64_t samples, const std::function<bool(AVFrame*)>& take);
    // A picture encoder of that size at the rate chosen, opened; false when the encoder refuses it.
    bool openVideoEncoder(AVFormatContext* output, const AVCodec* codec, int width, int height,
                          const OutputParam::Scope& settings, const AVCodecContext* decoder);
    // Encodes frame (null flushes the encoder) and writes what comes out.
    bool encode(AVFormatContext* output, AVFrame* frame);
    // Encodes every picture the filter has ready.
    bool drainPictures(AVFormatContext* output);
    // Moves what the sound filter has ready into the fifo.
    bool drainSound();
    // Makes the resampler for sound of this kind; the one before is drained first.
    bool resampleFrom(int format, int rate, const AVChannelLayout& layout);
    bool resample(const uint8_t* const* data, int samples);

    std::unique_ptr<PictureFilter> m_pictures;
    std::unique_ptr<SoundFilter> m_sounds;
    AVRational m_rate{25, 1};
    int64_t m_lastPts = -1;
    int64_t m_lastDts = INT64_MIN;
    SwrContext* m_resampler = nullptr;
    int m_sourceFormat = -1;
    int m_sourceRate = 0;
    AVChannelLayout m_sourceLayout{};
    AVAudioFifo* m_fifo = nullptr;
    int64_t m_soundLimit = INT64_MAX; // in the encoder's samples
};

} // namespace ravel
