#include "IsoIndex.h"

#include "IsoBoxes.h"

#include <algorithm>
#include <vector>

namespace ravel {

namespace {

// FFmpeg's MOV demuxer builds the index of every sample at open, from the
// counts the tables declare, without reading the samples: 80 million 1-byte
// samples declared in a few KB cost it 2 GB. The counts are bounded here,
// before it is asked, by what the file can hold.
class IsoIndex
{
public:
    IsoIndex(ReadStream* stream, int64_t end)
        : m_stream(stream)
        , m_end(end)
    {
    }

    bool bounded()
    {
        m_fits = walk(0, m_end, 0, nullptr);
        return m_fits && m_entries <= kMaxIndexEntries;
    }

private:
    // A track's sample tables, as far as they size the index.
    struct Track
    {
        bool sound = false;
        uint64_t sampleSize = 0;
        uint64_t samples = 0;
        uint64_t chunks = 0;
        uint64_t timeEntries = 0;
        uint32_t firstDelta = 0;
        int64_t chunkTable = -1;
        uint64_t chunkEntries = 0;
    };

    // Every sample FFmpeg indexes costs it a few dozen bytes; no attachment
    // has millions (a 24-hour film has 2.6 at 30 pictures a second).
    static constexpr uint64_t kMaxIndexEntries = 4 * 1000 * 1000;
    // Boxes walked in one box or at the top: a fragmented film of hours has thousands.
    static constexpr int kMaxBoxes = 65536;
    // Containers in containers: a sample table lies 5 deep, a fragment's runs 3.
    static constexpr int kMaxDepth = 8;
    // The samples a byte of compressed sound holds at most (ADPCM, MACE).
    static constexpr uint64_t kSamplesPerByte = 8;
    // FFmpeg gathers uncompressed sound into packets of at least this many samples.
    static constexpr uint64_t kSamplesPerSoundPacket = 160;

    uint32_t word(int64_t at)
    {
        unsigned char bytes[4] = {};
        return m_stream->readAt(at, bytes, 4) == 4 ? bigEndian(bytes, 4) : 0;
    }

    // True when count entries of entryBytes each fit between table and end.
    static bool tableFits(uint64_t count, uint64_t entryBytes, uint64_t table, uint64_t end)
    {
        return table <= end && saturatedProduct(count, entryBytes) <= end - table;
    }

    bool walk(int64_t from, int64_t to, int depth, Track* track)
    {
        int boxes = 0;
        for (int64_t at = from; to - at >= 8;) {
            BoxHeader box;
            // A last box cut short (a file still being received) ends the walk;
            // a walk that gives up on what remains refuses, as the rest could declare anything.
            if (++boxes > kMaxBoxes)
                return false;
            if (!streamBoxAt(m_stream, at, to, &box))
                return true;
            at = static_cast<int64_t>(box.end);
            if (!readBox(box, depth, track))
                return false;
        }
        return true;
    }

    bool readBox(const BoxHeader& box, int depth, Track* track)
    {
        const uint32_t type = box.type;
        const int64_t body = static_cast<int64_t>(box.body);
        const uint64_t count = box.end - box.body >= 8 ? word(body + 4) : 0;
        if (type == fourCc("trak")) {
            Track own;
            return depth < kMaxDepth && walk(body, static_cast<int64_t>(box.end), depth + 1, &own) && addTrack(own);
        }
        if (type == fourCc("moov") || type == fourCc("mdia") || type == fourCc("minf") || type == fourCc("stbl")
            || type == fourCc("moof") || type == fourCc("traf"))
            return depth < kMaxDepth && walk(body, static_cast<int64_t>(box.end), depth + 1, track);
        if (type == fourCc("trun")) {
            // Per sample: duration, size, flags, composition offset, as the flags say.
            const uint32_t flags = word(body) & 0xFFFFFF;
            uint64_t fields = 0;
            for (const uint32_t field : {0x100u, 0x200u, 0x400u, 0x800u})
                fields += flags & field ? 4 : 0;
            const uint64_t table = box.body + 8 + (flags & 1 ? 4 : 0) + (flags & 4 ? 4 : 0);
            m_entries += count;
            return tableFits(count, fields, table, box.end) && count <= static_cast<uint64_t>(m_end);
        }
        if (!track)
            return true;
        if (type == fourCc("hdlr") && box.end - box.body >= 12) {
            // A MOV's 'minf' has a handler of its own, for its data ('alis').
            track->sound = track->sound || word(body + 8) == fourCc("soun");
        } else if (type == fourCc("stsz") && box.end - box.body >= 12) {
            track->sampleSize = word(body + 4);
            track->samples = word(body + 8);
            return track->sampleSize != 0 || tableFits(track->samples, 4, box.body + 12, box.end);
        } else if (type == fourCc("stz2") && box.end - box.body >= 12) {
            track->samples = word(body + 8);
            const uint64_t bits = word(body + 4) & 0xFF;
            return tableFits(track->samples, std::max<uint64_t>(bits, 8) / 8, box.body + 12, box.end);
        } else if (type == fourCc("stco") || type == fourCc("co64")) {
            track->chunks = count;
            return tableFits(count, type == fourCc("co64") ? 8 : 4, box.body + 8, box.end);
        } else if (type == fourCc("stsc")) {
            track->chunkTable = body + 8;
            track->chunkEntries = count;
            return tableFits(count, 12, box.body + 8, box.end);
        } else if (type == fourCc("stts")) {
            track->timeEntries = count;
            track->firstDelta = count > 0 && box.end - box.body >= 16 ? word(body + 12) : 0;
            return tableFits(count, 8, box.body + 8, box.end);
        }
        return true;
    }

    // The samples the chunks hold by the sample-to-chunk table.
    uint64_t chunkSamples(const Track& track)
    {
        uint64_t total = 0;
        std::vector<unsigned char> entries;
        constexpr uint64_t kEntriesRead = 4096;
        for (uint64_t first = 0; first < track.chunkEntries; first += kEntriesRead) {
            // One entry more, for where the last one read runs to.
            const uint64_t wanted = std::min(kEntriesRead + 1, track.chunkEntries - first);
            entries.resize(wanted * 12);
            if (m_stream->readAt(track.chunkTable + static_cast<int64_t>(first * 12), entries.data(),
                                 static_cast<int64_t>(entries.size()))
                != static_cast<int64_t>(entries.size()))
                return UINT64_MAX;
            for (uint64_t i = 0; i < std::min(kEntriesRead, wanted); ++i) {
                const uint64_t chunk = bigEndian(&entries[i * 12], 4);
                const uint64_t next = i + 1 < wanted ? bigEndian(&entries[(i + 1) * 12], 4) : track.chunks + 1;
                const uint64_t chunks = next > chunk ? next - chunk : 0;
                total = std::min(UINT64_MAX - 1, total + saturatedProduct(chunks, bigEndian(&entries[i * 12 + 4], 4)));
            }
        }
        return total;
    }

    bool addTrack(const Track& track)
    {
        const uint64_t fileBytes = static_cast<uint64_t>(m_end);
        // Uncompressed sound is indexed by chunks, in packets of many samples.
        if (track.sound && track.sampleSize > 0 && track.timeEntries == 1 && track.firstDelta == 1) {
            const uint64_t samples = std::max(track.samples, chunkSamples(track));
            m_entries += track.chunks + samples / kSamplesPerSoundPacket;
            return saturatedProduct(samples, track.sampleSize) <= saturatedProduct(fileBytes, kSamplesPerByte);
        }
        // Else every sample has an entry, and samples of one size have their bytes in the file.
        m_entries += track.samples;
        return saturatedProduct(track.samples, track.sampleSize) <= fileBytes;
    }

    ReadStream* m_stream;
    int64_t m_end;
    uint64_t m_entries = 0;
    bool m_fits = true;
};

} // namespace

bool indexBounded(ReadStream* stream, int64_t end)
{
    unsigned char head[8] = {};
    if (!stream || stream->urlSource() || end < 8 || stream->readAt(0, head, sizeof(head)) != 8 || !isIsoMedia(head))
        return true;
    return IsoIndex(stream, end).bounded();
}

} // namespace ravel
