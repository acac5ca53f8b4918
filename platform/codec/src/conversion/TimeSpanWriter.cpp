#include "TimeSpanWriter.h"

#include <algorithm>

namespace ravel {

namespace {

// Microseconds.
constexpr int64_t kKeyFrameLead = 10 * 1000 * 1000;
// Packets of sound read at most before the first picture after a seek.
constexpr int kPacketsToAPicture = 1000;

} // namespace

TimeSpanWriter::TimeSpanWriter(FormatInput& input, AVFormatContext* output)
    : m_reader(input),
      m_input(input.context()),
      m_output(output),
      m_origin(m_input->start_time != AV_NOPTS_VALUE ? m_input->start_time : 0)
{
}

bool TimeSpanWriter::holdBeforeStart(const AVFrame* decoded, int64_t time)
{
    if (time >= start || m_pictureWritten)
        return false;
    m_shownAtStart.reset(av_frame_clone(decoded));
    return true;
}

bool TimeSpanWriter::putPicture(const AVFrame* picture, int64_t time)
{
    return takePicture ? takePicture(picture, time) : video.out->encodeVideo(m_output, picture, time - start + shift);
}

bool TimeSpanWriter::writePicture(const AVFrame* decoded, int64_t time)
{
    bool ok = true;
    if (!m_pictureWritten) {
        // A span starting between two pictures starts with the one shown there; pictures starting less
        // than a frame after it (behind the sound's priming) move back to it, where the sound starts.
        if (m_shownAtStart && time > start)
            ok = putPicture(m_shownAtStart.get(), start);
        else if (!takePicture && time - start < video.out->frameLength())
            m_pictureLead = time - start;
        m_shownAtStart.reset();
        m_pictureWritten = true;
    }
    return ok && putPicture(decoded, time - m_pictureLead);
}

bool TimeSpanWriter::drain(FeedTrack& track, AVFrame* decoded, bool* ok)
{
    while (*ok && !m_watchdog.overrun()
           && m_watchdog.timed([&] { return avcodec_receive_frame(track.decoder, decoded); }) >= 0) {
        const int64_t time = frameTime(decoded, track.decoder) - m_origin;
        if (time >= end) {
            av_frame_unref(decoded);
            return false;
        }
        const bool picture = &track == &video;
        if (picture && holdBeforeStart(decoded, time)) {
            av_frame_unref(decoded);
            continue;
        }
        if (time >= start) {
            reached(time);
            *ok = picture ? writePicture(decoded, time) : track.out->encodeAudio(m_output, decoded, false);
        }
        av_frame_unref(decoded);
    }
    if (m_watchdog.overrun())
        *ok = false;
    return true;
}

bool TimeSpanWriter::copy(FeedTrack& track, AVPacket* packet, const AVStream* source, bool* open)
{
    const int64_t shown = microseconds(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, source->time_base)
        - m_origin;
    const int64_t decoded = packet->dts != AV_NOPTS_VALUE ? microseconds(packet->dts, source->time_base) - m_origin
                                                          : shown;
    std::vector<PacketPtr>& held = &track == &video ? m_heldVideo : m_heldAudio;
    // Decoded past the end, nothing later is shown before it.
    if (decoded >= end) {
        *open = false;
        return true;
    }
    // Shown past the end, it may still be the reference of a picture shown before it: kept until one comes.
    if (shown >= end) {
        held.emplace_back(av_packet_clone(packet));
        return held.back() != nullptr;
    }
    bool ok = true;
    for (PacketPtr& reference : held)
        ok = ok && track.out->copyPacket(m_output, reference.get(), source, shift - start - m_origin);
    held.clear();
    reached(shown);
    return ok && track.out->copyPacket(m_output, packet, source, shift - start - m_origin);
}

bool TimeSpanWriter::keyFrameBy(int64_t time)
{
    PacketPtr packet(av_packet_alloc());
    for (int read = 0; packet && read < kPacketsToAPicture && m_reader.readFrame(packet.get()) >= 0; ++read) {
        if (packet->stream_index != video.index) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVStream* source = m_input->streams[video.index];
        const int64_t shown = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        return (packet->flags & AV_PKT_FLAG_KEY) && shown != AV_NOPTS_VALUE
            && microseconds(shown, source->time_base) - m_origin <= time;
    }
    return false;
}

void TimeSpanWriter::seekToStart()
{
    // Some containers land past the time (a fragmented MP4 on its next
    // fragment) or on a picture that is no key frame (MPEG-TS): then from a
    // lead before it, within which a phone's clip has a key frame; the
    // pictures before the span only lead up to it.
    av_seek_frame(m_input, -1, m_origin + start, AVSEEK_FLAG_BACKWARD);
    if (!video.decoder)
        return;
    // A lead past the input's start is a seek before it, to its first packet: one to the start itself lands
    // past the first key frame of an MPEG-TS whose pictures are decoded before its sound starts.
    const int64_t from = m_origin + start - (keyFrameBy(start) ? 0 : kKeyFrameLead);
    if (av_seek_frame(m_input, -1, from, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(m_input, -1, std::max(m_origin, from), AVSEEK_FLAG_BACKWARD);
}

bool TimeSpanWriter::write()
{
    if (start > 0)
        seekToStart();
    PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    bool videoOpen = video.index >= 0;
    bool audioOpen = audio.index >= 0;
    bool ok = true;
    bool going = true;
    while (ok && (videoOpen || audioOpen) && (going = goOn()) && m_reader.readFrame(packet.get()) >= 0) {
        FeedTrack* track = packet->stream_index == video.index ? &video
            : packet->stream_index == audio.index              ? &audio
                                                               : nullptr;
        bool* open = track == &video ? &videoOpen : &audioOpen;
        if (track && *open) {
            const AVStream* source = m_input->streams[packet->stream_index];
            if (!track->decoder) {
                ok = copy(*track, packet.get(), source, open);
            } else {
                m_watchdog.nextPacket();
                if (m_watchdog.timed([&] { return avcodec_send_packet(track->decoder, packet.get()); }) >= 0)
                    *open = drain(*track, decoded.get(), &ok);
                ok = ok && !m_watchdog.overrun();
            }
        }
        av_packet_unref(packet.get());
    }
    // What the decoders still hold, unless stopped.
    for (FeedTrack* track : {&video, &audio}) {
        if (!ok || !going || !track->decoder)
            continue;
        m_watchdog.nextPacket();
        if (m_watchdog.timed([&] { return avcodec_send_packet(track->decoder, nullptr); }) >= 0)
            drain(*track, decoded.get(), &ok);
    }
    // A span within one picture's showing still shows it.
    if (ok && going && m_shownAtStart && video.decoder)
        ok = putPicture(m_shownAtStart.get(), start);
    return ok;
}

} // namespace ravel
