/*
 * Decodes a background sound's source, resamples it to planar float at the output's rate and
 * layout, and hands it out in blocks of any asked sample count. open must run first: it opens the
 * input, picks its best audio stream, a decoder, a resampler and a fifo, then seeks to the offset.
 * next starts each block silent and fills only the part inside the window. It calls decodeMore
 * whenever the fifo is empty, rewinds when the sound loops, and scales every sample by gainAt.
 * m_position counts the samples handed out and places both the pts and the window.
 */
#include "BackgroundSound.h"

#include <algorithm>

namespace ravel {

BackgroundSound::BackgroundSound(const BackgroundSetting& setting, int rate, const AVChannelLayout& layout)
    : m_setting(setting), m_rate(rate)
{
    // The layout is copied into the object, so the caller's may go away; the destructor
    // uninitialises this copy.
    av_channel_layout_copy(&m_layout, &layout);
}

BackgroundSound::~BackgroundSound()
{
    // An object whose open never ran holds a null resampler and fifo, so each is released only as
    // far as it exists.
    swr_free(&m_resampler);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    av_channel_layout_uninit(&m_layout);
}

bool BackgroundSound::open()
{
    // A new FormatInput is made from the setting's source on every open.
    m_input = std::make_unique<FormatInput>(m_setting.source.get());
    if (!m_input->open())
        return false;
    m_stream = av_find_best_stream(m_input->context(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // m_decoder is assigned inside the condition; a source without an audio stream makes open
    // return false.
    if (m_stream < 0 || !(m_decoder = openDecoder(m_input->context()->streams[m_stream], 1)))
        return false;
    m_resampler = swr_alloc();
    // The fifo starts with room for 4096 samples per channel; av_audio_fifo_write grows it when
    // more arrive.
    m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, m_layout.nb_channels, 4096);
    // rewind runs on the first open too, so a nonzero offset is sought before anything is decoded.
    return m_resampler && m_fifo && rewind();
}

bool BackgroundSound::rewind()
{
    // With stream index -1 the offset is read in AV_TIME_BASE units (microseconds). The backward
    // flag lands at or before it, which is why decodeMore drops early frames. A fresh input with
    // no offset needs no seek.
    if (m_setting.offset > 0 || m_position > 0)
        av_seek_frame(m_input->context(), -1, m_setting.offset, AVSEEK_FLAG_BACKWARD);
    // Drops the frames the decoder still held from before the seek.
    avcodec_flush_buffers(m_decoder.get());
    return true;
}

bool BackgroundSound::decodeMore()
{
    PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    while (av_read_frame(m_input->context(), packet.get()) >= 0) {
        // Packets of other streams, and packets the decoder refuses, are dropped without ending
        // the read.
        const bool ours = packet->stream_index == m_stream && avcodec_send_packet(m_decoder.get(), packet.get()) >= 0;
        av_packet_unref(packet.get());
        bool got = false;
        // One packet can give several frames or none, so this loop drains the decoder completely.
        while (ours && avcodec_receive_frame(m_decoder.get(), decoded.get()) >= 0) {
            // Sound before the offset, where the seek landed early, is skipped.
            if (m_setting.offset > 0 && decoded->best_effort_timestamp != AV_NOPTS_VALUE
                && av_rescale_q(decoded->best_effort_timestamp, m_decoder->pkt_timebase, AV_TIME_BASE_Q)
                    < m_setting.offset) {
                av_frame_unref(decoded.get());
                continue;
            }
            // swr_convert_frame allocates the converted frame's buffers from the format, rate and
            // layout set here.
            FramePtr converted(av_frame_alloc());
            converted->format = AV_SAMPLE_FMT_FLTP;
            converted->sample_rate = m_rate;
            av_channel_layout_copy(&converted->ch_layout, &m_layout);
            int result = swr_convert_frame(m_resampler, converted.get(), decoded.get());
            // On AVERROR_INPUT_CHANGED the resampler is reconfigured from this frame and converts
            // once more. A second failure returns false.
            if (result == AVERROR_INPUT_CHANGED) {
                // The source changed its layout or rate part-way.
                swr_close(m_resampler);
                result = swr_config_frame(m_resampler, converted.get(), decoded.get()) >= 0
                    ? swr_convert_frame(m_resampler, converted.get(), decoded.get())
                    : result;
            }
            av_frame_unref(decoded.get());
            if (result < 0)
                return false;
            // The resampler may hold samples back and give 0 for a frame; only samples actually
            // produced are written, and a short write counts as an error.
            if (converted->nb_samples > 0
                && av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(converted->data), converted->nb_samples)
                    < converted->nb_samples)
                return false;
            got = got || converted->nb_samples > 0;
        }
        // Returns as soon as one packet has yielded samples, so the fifo fills a packet at a time;
        // running off the file's end returns false.
        if (got)
            return true;
    }
    return false;
}

double BackgroundSound::gainAt(int64_t sample) const
{
    // start is held in microseconds, and dividing it by 1000 puts it in milliseconds, the unit of
    // time and the fades. Example: at 48000 Hz sample 96000 is 2000 ms; with start 1,000,000 and
    // fadeIn 2000 the factor is (2000-1000)/2000 = 0.5, and volume 80 makes the gain 0.4.
    const double time = double(sample) / m_rate * 1000; // milliseconds
    const double start = m_setting.start / 1000.0;
    double gain = m_setting.volume / 100.0;
    if (m_setting.fadeIn > 0)
        gain *= std::min(1.0, (time - start) / m_setting.fadeIn);
    // Without a window end, the fade-out ends at the output's length as set by
    // SoundEffects::setOutputLength.
    const int64_t end = m_setting.end > 0 ? m_setting.end : m_setting.outputEnd;
    if (m_setting.fadeOut > 0 && end > 0)
        gain *= std::min(1.0, (end / 1000.0 - time) / m_setting.fadeOut);
    // Before the start the fade-in factor is negative; clamping turns it into silence.
    return std::max(0.0, gain);
}

FramePtr BackgroundSound::next(int count)
{
    FramePtr frame(av_frame_alloc());
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = m_rate;
    frame->nb_samples = count;
    av_channel_layout_copy(&frame->ch_layout, &m_layout);
    // The frame is silenced first, so samples outside the window or after the end are left at
    // zero.
    if (av_frame_get_buffer(frame.get(), 0) < 0 || av_samples_set_silence(frame->extended_data, 0, count,
                                                                          m_layout.nb_channels, AV_SAMPLE_FMT_FLTP)
            < 0)
        return nullptr;
    frame->pts = m_position;
    // The window's microseconds become output samples: a start of 1,000,000 at 48000 Hz is sample
    // 48000.
    const int64_t first = av_rescale(m_setting.start, m_rate, AV_TIME_BASE);
    const int64_t end = m_setting.end > 0 ? av_rescale(m_setting.end, m_rate, AV_TIME_BASE) : INT64_MAX;
    // at and stop are the window's part within this block. Example: position 47000, count 1024 and
    // first 48000 give at 1000 and stop 1024, so samples 1000 to 1023 are filled.
    int at = static_cast<int>(std::clamp<int64_t>(first - m_position, 0, count));
    const int stop = static_cast<int>(std::clamp<int64_t>(end - m_position, 0, count));
    while (at < stop && !m_ended) {
        // When the fifo is empty and decoding gives nothing more, a looping sound rewinds and
        // decodes again. Otherwise m_ended leaves the rest of this block, and every later block,
        // silent.
        if (av_audio_fifo_size(m_fifo) == 0 && !decodeMore()) {
            // Played to its end: from the offset again when it loops, else silent.
            if (!m_setting.loop || !rewind() || !decodeMore())
                m_ended = true;
            continue;
        }
        // A read is bounded both by what is left of the window and by what the fifo holds.
        const int take = std::min(stop - at, av_audio_fifo_size(m_fifo));
        std::vector<void*> planes(static_cast<size_t>(m_layout.nb_channels));
        for (int c = 0; c < m_layout.nb_channels; ++c)
            planes[static_cast<size_t>(c)] = reinterpret_cast<float*>(frame->extended_data[c]) + at;
        if (av_audio_fifo_read(m_fifo, planes.data(), take) < take)
            return nullptr;
        for (int i = 0; i < take; ++i) {
            // The gain comes from each sample's absolute output position, so fades run smoothly
            // across block borders.
            const float gain = static_cast<float>(gainAt(m_position + at + i));
            for (int c = 0; c < m_layout.nb_channels; ++c)
                reinterpret_cast<float*>(frame->extended_data[c])[at + i] *= gain;
        }
        at += take;
    }
    // The position advances by the whole count even for silent blocks, which keeps pts on the
    // output's timeline.
    m_position += count;
    return frame;
}

} // namespace ravel
