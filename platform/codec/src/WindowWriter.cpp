/*
 * Writes the input's packets that fall in the window from start to end into the output's tracks.
 * write() reads packets in file order, polls goOn before each read and routes each packet by
 * stream index to the video or audio track. A track without a decoder goes through copy(), which
 * moves packet times by shift - start. A track with a decoder goes through drain(), which hands
 * frames inside the window to the encoder or to takePicture. A track closes once it passes end,
 * and reading stops when both are closed, a write fails or goOn returns false.
 */
#include "WindowWriter.h"

namespace ravel {

// Returns false once a frame at or past end comes out; write() stores that as the track's open
// flag, so that track's later packets are ignored.
bool WindowWriter::drain(FeedTrack& track, AVFrame* decoded, bool* ok)
{
    // A negative return (no frame ready yet, or the decoder fully flushed) ends the loop normally;
    // a failed write ends it through ok.
    while (*ok && avcodec_receive_frame(track.decoder, decoded) >= 0) {
        const int64_t time = frameTime(decoded, track.decoder);
        if (time >= end) {
            // The caller reuses this frame for every receive, so it is released on each way out.
            av_frame_unref(decoded);
            return false;
        }
        // Frames before start are decoded but dropped.
        if (time >= start) {
            reached(time);
            // The audio track is told apart by address, not by index.
            if (&track == &audio)
                *ok = track.out->encodeAudio(m_output, decoded, false);
            else
                *ok = takePicture ? takePicture(decoded) : track.out->encodeVideo(m_output, decoded, time - start + shift);
        }
        av_frame_unref(decoded);
    }
    return true;
}

bool WindowWriter::copy(FeedTrack& track, AVPacket* packet, const AVStream* source, bool* open)
{
    // The shown time falls back to dts when pts is unset.
    const int64_t shown = microseconds(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, source->time_base);
    // The decoding time falls back to the shown time when dts is unset.
    const int64_t decoded = packet->dts != AV_NOPTS_VALUE ? microseconds(packet->dts, source->time_base) : shown;
    std::vector<PacketPtr>& held = &track == &video ? m_heldVideo : m_heldAudio;
    // Decoded past the end, nothing later is shown before it.
    if (decoded >= end) {
        *open = false;
        // Reaching the end is not a failure; it only closes the track.
        return true;
    }
    // Shown past the end, it may still be the reference of a picture shown before it: kept until one comes.
    if (shown >= end) {
        held.emplace_back(av_packet_clone(packet));
        // False only when the clone could not be made.
        return held.back() != nullptr;
    }
    bool ok = true;
    // Held packets go out first, in the order they were read, ahead of the packet that follows
    // them; after the first failure the rest are skipped, yet all are cleared.
    for (PacketPtr& reference : held)
        ok = ok && track.out->copyPacket(m_output, reference.get(), source, shift - start);
    held.clear();
    reached(shown);
    return ok && track.out->copyPacket(m_output, packet, source, shift - start);
}

bool WindowWriter::write()
{
    // One packet and one frame are allocated per call and reused for every read.
    PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    // A track with no stream (index -1) starts closed, so a file with neither track reads nothing.
    bool videoOpen = video.index >= 0;
    bool audioOpen = audio.index >= 0;
    bool ok = true;
    bool going = true;
    // going keeps goOn's last answer, so the decoders are not flushed after a stop; readFrame is
    // not called once ok is false.
    while (ok && (videoOpen || audioOpen) && (going = goOn()) && m_reader.readFrame(packet.get()) >= 0) {
        FeedTrack* track = packet->stream_index == video.index ? &video
            : packet->stream_index == audio.index              ? &audio
                                                               : nullptr;
        // For a packet of another stream this points at audioOpen, but it is unused because track
        // is null.
        bool* open = track == &video ? &videoOpen : &audioOpen;
        if (track && *open) {
            const AVStream* source = m_input->streams[packet->stream_index];
            if (!track->decoder) {
                ok = copy(*track, packet.get(), source, open);
            } else if (avcodec_send_packet(track->decoder, packet.get()) >= 0) {
                *open = drain(*track, decoded.get(), &ok);
            }
        }
        av_packet_unref(packet.get());
    }
    // What the decoders still hold, unless stopped.
    for (FeedTrack* track : {&video, &audio}) {
        // Sending a null packet puts the decoder into draining, so drain() gets its buffered
        // frames; the window check still drops those past end.
        if (ok && going && track->decoder && avcodec_send_packet(track->decoder, nullptr) >= 0)
            drain(*track, decoded.get(), &ok);
    }
    return ok;
}

} // namespace ravel
