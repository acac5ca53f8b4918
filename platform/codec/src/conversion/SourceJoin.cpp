/*
 * Joins several sources into one Matroska input by copying packets, never decoding them.
 * joinSources drops null sources and hands a single source back untouched. For two or more, a
 * Joiner opens each source as a FormatInput sharing the caller's stop flag and picks one picture
 * track and one sound track. It then makes an unnamed temporary file, declares the two tracks on a
 * Matroska muxer, and writes the inputs' packets interleaved by time. join() runs these steps in
 * that fixed order, and any failing step yields a null stream.
 */
#include "SourceJoin.h"

#include "CodecObjects.h"
#include "Encoding.h"
#include "FormatInput.h"
#include "TemporaryRoot.h"

#include <cstdio>
#include <random>
#include <vector>

namespace ravel {

namespace {

// One input track copied into the joined file.
struct JoinedTrack
{
    int input = -1;
    int stream = -1;
    AVStream* out = nullptr;
};

// Returns the best stream of the type, or -1 when there is none or when it is only an attached
// picture, which is a single still rather than a track to copy.
int bestStream(AVFormatContext* context, AVMediaType type)
{
    const int index = av_find_best_stream(context, type, -1, -1, nullptr, 0);
    if (index < 0 || (context->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return -1;
    return index;
}

// A new private file in the temporary folder, gone from the folder at once.
StreamPtr anonymousFile()
{
    std::random_device random;
    char name[48];
    // Two random 32-bit values as 16 hex digits keep concurrent joins from picking the same name.
    std::snprintf(name, sizeof name, "/ravel-join-%08x%08x.mkv", random(), random());
    const std::string path = TemporaryRoot::path() + name;
    StreamPtr file(ReadStream::createFile(path));
    std::remove(path.c_str());
    return file;
}

class Joiner
{
public:
    Joiner(const std::vector<ReadStream*>& sources, const std::atomic<bool>& stop) : m_stop(stop)
    {
        for (ReadStream* source : sources)
            m_inputs.push_back(std::make_unique<FormatInput>(source, &stop));
    }

    ~Joiner()
    {
        if (m_output) {
            m_output->pb = nullptr; // the writer's own
            avformat_free_context(m_output);
        }
    }

    // Each step depends on the one before: tracks can only be picked once every input is open, and
    // packets only copied after the header fixes the output time bases.
    StreamPtr join()
    {
        for (auto& input : m_inputs) {
            if (!input->open())
                return StreamPtr();
        }
        if (!pickTracks())
            return StreamPtr();
        StreamPtr file = anonymousFile();
        // The muxer is chosen by name, so no file name is needed to guess the format.
        if (!file || avformat_alloc_output_context2(&m_output, nullptr, "matroska", nullptr) < 0 || !m_output)
            return StreamPtr();
        for (JoinedTrack& track : m_tracks) {
            if (!addTrack(track))
                return StreamPtr();
        }
        StreamWriter writer(file.get(), true);
        writer.attach(m_output);
        // A stop ends the reads as if the inputs ended: the copy is then incomplete.
        if (!writer.context() || avformat_write_header(m_output, nullptr) < 0 || !copyPackets() || m_stop
            || av_write_trailer(m_output) < 0)
            return StreamPtr();
        return file;
    }

private:
    // Every source must give a track: the picture's, the sound's, or both.
    bool pickTracks()
    {
        // Sources A (picture and sound) and B (sound only) give A's picture and B's sound. A and B
        // both picture-only give A's picture, no sound, and B unused, so the join fails. Three or
        // more sources always fail, since at most two inputs are used.
        JoinedTrack picture;
        JoinedTrack sound;
        for (size_t i = 0; i < m_inputs.size() && picture.input < 0; ++i) {
            picture.stream = bestStream(m_inputs[i]->context(), AVMEDIA_TYPE_VIDEO);
            picture.input = picture.stream >= 0 ? static_cast<int>(i) : -1;
        }
        for (size_t i = 0; i < m_inputs.size() && sound.input < 0; ++i) {
            // The picture's own input is skipped so another source can supply the sound.
            if (static_cast<int>(i) == picture.input)
                continue;
            sound.stream = bestStream(m_inputs[i]->context(), AVMEDIA_TYPE_AUDIO);
            sound.input = sound.stream >= 0 ? static_cast<int>(i) : -1;
        }
        // Falls back to the picture input's own sound only when no other source has any.
        if (sound.input < 0 && picture.input >= 0) {
            sound.stream = bestStream(m_inputs[static_cast<size_t>(picture.input)]->context(), AVMEDIA_TYPE_AUDIO);
            sound.input = sound.stream >= 0 ? picture.input : -1;
        }
        for (const JoinedTrack& track : {picture, sound}) {
            if (track.input >= 0)
                m_tracks.push_back(track);
        }
        for (size_t i = 0; i < m_inputs.size(); ++i) {
            if (static_cast<int>(i) != picture.input && static_cast<int>(i) != sound.input)
                return false;
        }
        return true;
    }

    bool addTrack(JoinedTrack& track)
    {
        const AVStream* source = m_inputs[static_cast<size_t>(track.input)]->context()->streams[track.stream];
        // Only 1 means Matroska can hold the codec; 0 or a negative "unknown" both refuse it.
        if (avformat_query_codec(m_output->oformat, source->codecpar->codec_id, FF_COMPLIANCE_NORMAL) != 1)
            return false;
        track.out = avformat_new_stream(m_output, nullptr);
        if (!track.out || avcodec_parameters_copy(track.out->codecpar, source->codecpar) < 0)
            return false;
        // The source container's tag may mean nothing in Matroska, so the muxer picks its own.
        track.out->codecpar->codec_tag = 0;
        // This is only a request: the header may change it, which is why packets are rescaled
        // after the header is written.
        track.out->time_base = source->time_base;
        return true;
    }

    const JoinedTrack* trackOf(int input, int stream) const
    {
        for (const JoinedTrack& track : m_tracks) {
            if (track.input == input && track.stream == stream)
                return &track;
        }
        return nullptr;
    }

    // Each input's next packet of a joined track, written in time order;
    // every input is read once to its end.
    bool copyPackets()
    {
        // Each input keeps at most one packet waiting here until it is the earliest one and gets
        // written.
        struct Pending
        {
            PacketPtr packet{av_packet_alloc()};
            const JoinedTrack* track = nullptr;
            bool ended = false;
        };
        std::vector<Pending> pending(m_inputs.size());
        for (;;) {
            Pending* next = nullptr;
            int64_t nextTime = INT64_MAX;
            for (size_t i = 0; i < pending.size(); ++i) {
                Pending& slot = pending[i];
                // Packets of streams that were not picked are dropped. A read failure, or a packet
                // that failed to allocate, marks the input ended.
                while (!slot.track && !slot.ended) {
                    if (!slot.packet || m_inputs[i]->readFrame(slot.packet.get()) < 0) {
                        slot.ended = true;
                    } else if (!(slot.track = trackOf(static_cast<int>(i), slot.packet->stream_index))) {
                        av_packet_unref(slot.packet.get());
                    }
                }
                if (!slot.track)
                    continue;
                const AVStream* source = m_inputs[i]->context()->streams[slot.packet->stream_index];
                // Decode time comes first, then shown time. A packet with neither counts as 0 and
                // goes out first. Example: input 0 at 40000 µs and input 1 at 20000 µs write input
                // 1's packet first; on ties the strict < keeps the lower index.
                const int64_t stamp = slot.packet->dts != AV_NOPTS_VALUE ? slot.packet->dts : slot.packet->pts;
                const int64_t time = stamp == AV_NOPTS_VALUE ? 0 : microseconds(stamp, source->time_base);
                if (!next || time < nextTime) {
                    next = &slot;
                    nextTime = time;
                }
            }
            // The loop ends only once every input has ended.
            if (!next)
                return true;
            const size_t input = static_cast<size_t>(next->track->input);
            const AVStream* source = m_inputs[input]->context()->streams[next->packet->stream_index];
            av_packet_rescale_ts(next->packet.get(), source->time_base, next->track->out->time_base);
            next->packet->stream_index = next->track->out->index;
            // A byte position in the source means nothing in the output.
            next->packet->pos = -1;
            if (next->packet->pts == AV_NOPTS_VALUE)
                next->packet->pts = next->packet->dts; // Matroska needs a time on every packet
            // Clearing the track lets the next pass refill this input's slot.
            next->track = nullptr;
            // The copy is bounded as every walk over a file's packets is: past it the join fails.
            m_copied += next->packet->size;
            // The count covers every input together. A successful write takes over the packet's
            // data and leaves it blank for the next read.
            if (m_copied > kPacketWalkBytes || av_interleaved_write_frame(m_output, next->packet.get()) < 0)
                return false;
        }
    }

    const std::atomic<bool>& m_stop;
    std::vector<std::unique_ptr<FormatInput>> m_inputs;
    std::vector<JoinedTrack> m_tracks;
    AVFormatContext* m_output = nullptr;
    int64_t m_copied = 0;
};

} // namespace

// Null sources are dropped, and a count of zero or less gives an empty list and so a null stream.
StreamPtr joinSources(ReadStream* const* sources, int count, const std::atomic<bool>& stop)
{
    std::vector<ReadStream*> given;
    for (int i = 0; i < count; ++i) {
        if (sources[i])
            given.push_back(sources[i]);
    }
    if (given.empty())
        return StreamPtr();
    if (given.size() == 1)
        return holdStream(given.front());
    return Joiner(given, stop).join();
}

} // namespace ravel
