/*
 * Decodes the best audio stream of a ReadStream through FormatInput and resamples each frame to
 * 16-bit mono at sampleRate into one vector. Frames are drained before more packets are read, and
 * end of input sends the decoder a flush packet. Once the decoder is dry, the resampler is flushed
 * too. The vector is cut at the sample count that maxDuration gives.
 */
#include "SoundDecoder.h"

#include "CodecObjects.h"
#include "SoundResampler.h"
#include "FormatInput.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace ravel {

std::vector<int16_t> decodeSound(ReadStream* stream, int sampleRate, int64_t maxDuration,
                                 const std::atomic<bool>* interrupt)
{
    std::vector<int16_t> samples;
    FormatInput input(stream, interrupt);
    if (!stream || sampleRate <= 0 || !input.open())
        return samples;
    AVFormatContext* context = input.context();
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    CodecPtr decoder = index >= 0 ? openDecoder(context->streams[index]) : nullptr;
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!decoder || !frame || !packet)
        return samples;
    // maxDuration is in AV_TIME_BASE units (microseconds). For example 10,000,000 at 48000 Hz
    // gives a limit of 480000 samples.
    const size_t limit = static_cast<size_t>(av_rescale(maxDuration, sampleRate, AV_TIME_BASE));
    SoundResampler resampler(AV_SAMPLE_FMT_S16, SoundResampler::Channels::Mono, sampleRate);
    bool flushed = false;
    while (samples.size() < limit) {
        // A frame ready from the decoder is taken before any new packet is sent. When the decoder
        // needs input, this fails and the code falls through to reading.
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received >= 0) {
            const bool converted = resampler.append(frame.get(), samples);
            av_frame_unref(frame.get());
            if (!converted)
                break;
            continue;
        }
        // After the flush packet the decoder has no more frames, so the resampler's buffered tail
        // is appended before stopping.
        if (flushed) {
            resampler.append(nullptr, samples);
            break;
        }
        if (input.readFrame(packet.get()) < 0) {
            avcodec_send_packet(decoder.get(), nullptr);
            flushed = true;
            continue;
        }
        // Packets of other streams are dropped, but every packet is unreferenced so it can be
        // reused.
        if (packet->stream_index == index)
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
    }
    // The last frame can carry the total past the limit, so the vector is trimmed to exactly limit
    // samples.
    if (samples.size() > limit)
        samples.resize(limit);
    return samples;
}

} // namespace ravel
