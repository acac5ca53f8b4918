#include "StreamIo.h"

#include "Picture.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace ravel {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// What opening a container may read: the header and FFmpeg's probe of the
// first packets (probesize and analyzeduration bound the probe itself).
constexpr int64_t kOpenBytes = 64 * 1024 * 1024;
constexpr int64_t kProbeBytes = 5 * 1024 * 1024;
constexpr int64_t kAnalyzeMicroseconds = 5 * 1000 * 1000;
// What one packet may take, far above any frame of a real attachment.
constexpr int64_t kFrameBytes = 32 * 1024 * 1024;
constexpr std::chrono::seconds kTimeBudget(5);
// A run of zeros this long in a stream without an index is padding, never
// media: no encoder writes it, and sound that silent is no sound worth playing.
constexpr int64_t kZeroRunBytes = 4 * 1024 * 1024;
constexpr int64_t kZeroBlock = 4096;
constexpr char kNoProtocol[] = "none";
// A 'meta' box larger than this is no photo's.
constexpr uint64_t kMaxHeifMetaBytes = 16 * 1024 * 1024;

void quietFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Text files would otherwise pass as ANSI art "video".
bool isTextFormat(const char* name)
{
    return std::strcmp(name, "tty") == 0;
}

int64_t heifPosition(void* data)
{
    return static_cast<HeifInput*>(data)->position;
}

int heifRead(void* buffer, size_t size, void* data)
{
    auto* state = static_cast<HeifInput*>(data);
    const int64_t got = state->stream->readAt(state->position, buffer, static_cast<int64_t>(size));
    if (got != static_cast<int64_t>(size))
        return 1;
    state->position += got;
    return 0;
}

int heifSeek(int64_t position, void* data)
{
    auto* state = static_cast<HeifInput*>(data);
    if (position < 0 || position > state->stream->size())
        return 1;
    state->position = position;
    return 0;
}

heif_reader_grow_status heifWaitForSize(int64_t size, void* data)
{
    return size <= static_cast<HeifInput*>(data)->stream->size() ? heif_reader_grow_status_size_reached
                                                                        : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader kHeifReader = {1, heifPosition, heifRead, heifSeek, heifWaitForSize};

uint32_t bigEndian(const unsigned char* bytes, int length)
{
    uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// An ISO box header in bytes [at, end): its type and where its body starts
// and ends; false when it does not fit.
struct BoxHeader
{
    uint32_t type = 0;
    uint64_t body = 0;
    uint64_t end = 0;
};

bool boxAt(const unsigned char* bytes, uint64_t at, uint64_t end, BoxHeader* box)
{
    if (end < at || end - at < 8)
        return false;
    uint64_t size = bigEndian(bytes + at, 4);
    box->type = bigEndian(bytes + at + 4, 4);
    box->body = at + 8;
    if (size == 1) {
        if (end - at < 16)
            return false;
        size = uint64_t(bigEndian(bytes + at + 8, 4)) << 32 | bigEndian(bytes + at + 12, 4);
        box->body = at + 16;
    } else if (size == 0) {
        size = end - at;
    }
    box->end = at + size;
    return size >= box->body - at && size <= end - at;
}

constexpr uint32_t fourCc(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8
        | uint8_t(name[3]);
}

// An ISO media file (MP4, MOV, 3GP, M4A): its first box is one of these.
bool isIsoMedia(const unsigned char* head)
{
    const uint32_t type = bigEndian(head + 4, 4);
    for (const uint32_t top : {fourCc("ftyp"), fourCc("moov"), fourCc("mdat"), fourCc("wide"), fourCc("free"),
                               fourCc("skip"), fourCc("pnot"), fourCc("styp"), fourCc("moof"), fourCc("sidx")}) {
        if (type == top)
            return true;
    }
    return false;
}

// The header of the box at [at, end) of a stream.
bool streamBoxAt(ReadStream* stream, int64_t at, int64_t end, BoxHeader* box)
{
    unsigned char head[16] = {};
    if (end - at < 8 || stream->readAt(at, head, std::min<int64_t>(sizeof(head), end - at)) < 8
        || !boxAt(head, 0, static_cast<uint64_t>(end - at), box))
        return false;
    box->body += static_cast<uint64_t>(at);
    box->end += static_cast<uint64_t>(at);
    return true;
}

uint64_t saturatedProduct(uint64_t a, uint64_t b)
{
    return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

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
    // Top-level boxes walked: a fragmented film of hours has thousands.
    static constexpr int kMaxTopBoxes = 65536;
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
            // A last box cut short (a file still being received) ends the walk.
            if (!streamBoxAt(m_stream, at, to, &box) || ++boxes > kMaxTopBoxes)
                return depth > 0 || boxes <= kMaxTopBoxes;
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
            return walk(body, static_cast<int64_t>(box.end), depth + 1, &own) && addTrack(own);
        }
        if (type == fourCc("moov") || type == fourCc("mdia") || type == fourCc("minf") || type == fourCc("stbl")
            || type == fourCc("moof") || type == fourCc("traf"))
            return depth >= 8 || walk(body, static_cast<int64_t>(box.end), depth + 1, track);
        if (type == fourCc("trun")) {
            // Per sample: duration, size, flags, composition offset, as the flags say.
            const uint32_t flags = word(body) & 0xFFFFFF;
            const uint64_t fields = 4 * uint64_t(!!(flags & 0x100) + !!(flags & 0x200) + !!(flags & 0x400) + !!(flags & 0x800));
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

// True when the block at offset reads as zeros only.
bool zeroBlock(ReadStream* stream, int64_t offset)
{
    unsigned char block[kZeroBlock];
    const int64_t got = stream->readAt(offset, block, kZeroBlock);
    return got > 0 && std::all_of(block, block + got, [](unsigned char byte) { return byte == 0; });
}

// Where the zeros of [from, to) that reach to begin: the byte after the last
// one that is not zero.
int64_t endOfData(ReadStream* stream, int64_t from, int64_t to)
{
    unsigned char block[2 * kZeroBlock];
    const int64_t got = stream->readAt(from, block, std::min<int64_t>(to - from, sizeof(block)));
    for (int64_t at = got; at > 0; --at) {
        if (block[at - 1] != 0)
            return from + at;
    }
    return from;
}

// Zeros are no frame of a stream that has no index (MP3, ADTS, raw, a
// picture): a run this long ends its media, whatever follows. A container
// that states where its data lies (a PCM header's sample count, an index)
// keeps its zeros: there they are samples, digital silence.
bool statesItsExtent(ReadStream* stream)
{
    unsigned char head[16] = {};
    if (stream->readAt(0, head, sizeof(head)) != int64_t(sizeof(head)))
        return false;
    const auto tag = [&head](int at, const char* name) { return std::equal(name, name + 4, head + at); };
    static const unsigned char kWave64[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                              0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    static const unsigned char kEbml[4] = {0x1A, 0x45, 0xDF, 0xA3};
    return ((tag(0, "RIFF") || tag(0, "RF64")) && tag(8, "WAVE")) || (tag(0, "FORM") && (tag(8, "AIFF") || tag(8, "AIFC")))
        || tag(0, "caff") || tag(0, ".snd") || std::equal(kWave64, kWave64 + 16, head) || std::equal(kEbml, kEbml + 4, head)
        || isIsoMedia(head);
}

// True when length bytes from offset on read as zeros.
bool zerosFrom(ReadStream* stream, int64_t offset, int64_t length)
{
    std::vector<unsigned char> block(64 * 1024);
    for (int64_t at = offset; at < offset + length;) {
        const int64_t want = std::min<int64_t>(int64_t(block.size()), offset + length - at);
        if (stream->readAt(at, block.data(), want) != want
            || !std::all_of(block.begin(), block.begin() + want, [](unsigned char byte) { return byte == 0; }))
            return false;
        at += want;
    }
    return true;
}

// What decoding a HEIF item costs, walked through the item's whole
// derivation before libheif is asked: a grid decodes each of its tiles at the
// size the tile's own stream codes, and makes a picture of the size its
// descriptor says, whatever the 'ispe' properties claim; an 'iden' or 'iovl'
// item decodes what it points at; an alpha plane is decoded with its picture.
class HeifTree
{
public:
    explicit HeifTree(ReadStream* stream)
        : m_stream(stream)
    {
    }

    bool decodable(uint32_t item)
    {
        int64_t pixels = 0;
        return readMeta() && add(item, 0, &pixels);
    }

private:
    struct Item
    {
        uint32_t type = 0;
        uint32_t width = 0; // by 'ispe'
        uint32_t height = 0;
        uint64_t codedPixels = 0; // by the coded stream's own header
        std::vector<uint32_t> derivedFrom; // 'dimg'
        std::vector<uint32_t> auxiliaries; // 'auxl' items that point at it
        int method = -1;                   // of its data in 'iloc'; -1 without
        uint64_t dataOffset = 0;           // of its first extent
        uint64_t dataLength = 0;
    };

    // Tiles of one HEIC picture: a 48-megapixel photo has 192. libheif decodes
    // each with a decoder of its own, a cost that pixel bounds do not see.
    static constexpr int64_t kMaxDecodes = 256;
    static constexpr int kMaxDepth = 8;
    static constexpr int kMaxVisits = 4096;

    bool readMeta()
    {
        // The top-level boxes up to 'meta', read by their headers only.
        const int64_t size = m_stream->size();
        int64_t at = 0;
        while (m_meta.empty()) {
            BoxHeader box;
            if (!streamBoxAt(m_stream, at, size, &box))
                return false;
            if (box.type == fourCc("meta")) {
                if (box.end - static_cast<uint64_t>(at) > kMaxHeifMetaBytes)
                    return false;
                m_meta.resize(box.end - static_cast<uint64_t>(at));
                if (m_stream->readAt(at, m_meta.data(), static_cast<int64_t>(m_meta.size()))
                    != static_cast<int64_t>(m_meta.size()))
                    return false;
            }
            at = static_cast<int64_t>(box.end);
        }
        BoxHeader meta;
        if (!boxAt(m_meta.data(), 0, m_meta.size(), &meta) || meta.end - meta.body < 4)
            return false;
        std::vector<BoxHeader> properties;
        BoxHeader associations;
        associations.type = 0;
        // 'meta' is a full box: version and flags come first.
        for (uint64_t child = meta.body + 4; child < meta.end;) {
            BoxHeader box;
            if (!boxAt(m_meta.data(), child, meta.end, &box))
                return false;
            child = box.end;
            if (box.type == fourCc("iinf") && !readItems(box))
                return false;
            if (box.type == fourCc("iref") && !readReferences(box))
                return false;
            if (box.type == fourCc("iloc") && !readLocations(box))
                return false;
            if (box.type == fourCc("idat"))
                m_idat = box;
            if (box.type == fourCc("iprp")) {
                for (uint64_t inner = box.body; inner < box.end;) {
                    BoxHeader part;
                    if (!boxAt(m_meta.data(), inner, box.end, &part))
                        return false;
                    inner = part.end;
                    for (uint64_t property = part.body; part.type == fourCc("ipco") && property < part.end;) {
                        properties.emplace_back();
                        if (!boxAt(m_meta.data(), property, part.end, &properties.back()))
                            return false;
                        property = properties.back().end;
                    }
                    if (part.type == fourCc("ipma"))
                        associations = part;
                }
            }
        }
        return associations.type == 0 || readAssociations(associations, properties);
    }

    uint32_t number(uint64_t at, int length) const { return bigEndian(&m_meta[at], length); }
    bool has(uint64_t at, uint64_t length, uint64_t end) const { return at <= end && length <= end - at; }

    bool readItems(const BoxHeader& iinf)
    {
        const int countLength = m_meta[iinf.body] == 0 ? 2 : 4;
        for (uint64_t at = iinf.body + 4 + countLength; at < iinf.end;) {
            BoxHeader infe;
            if (!boxAt(m_meta.data(), at, iinf.end, &infe))
                return false;
            at = infe.end;
            const int version = m_meta[infe.body];
            // Versions 0 and 1 name no item type; libheif reads none of them as pictures.
            if (infe.type != fourCc("infe") || version < 2)
                continue;
            const int idLength = version == 2 ? 2 : 4;
            if (!has(infe.body + 4, idLength + 6, infe.end))
                return false;
            m_items[number(infe.body + 4, idLength)].type = number(infe.body + 4 + idLength + 2, 4);
        }
        return true;
    }

    bool readReferences(const BoxHeader& iref)
    {
        if (!has(iref.body, 4, iref.end))
            return false;
        const int idLength = m_meta[iref.body] == 0 ? 2 : 4;
        for (uint64_t at = iref.body + 4; at < iref.end;) {
            BoxHeader link;
            if (!boxAt(m_meta.data(), at, iref.end, &link) || !has(link.body, idLength + 2, link.end))
                return false;
            at = link.end;
            const uint32_t from = number(link.body, idLength);
            const uint32_t count = number(link.body + idLength, 2);
            if (!has(link.body + idLength + 2, uint64_t(count) * idLength, link.end))
                return false;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t to = number(link.body + idLength + 2 + uint64_t(i) * idLength, idLength);
                if (link.type == fourCc("dimg"))
                    m_items[from].derivedFrom.push_back(to);
                else if (link.type == fourCc("auxl"))
                    m_items[to].auxiliaries.push_back(from);
            }
        }
        return true;
    }

    bool readLocations(const BoxHeader& iloc)
    {
        if (!has(iloc.body, 8, iloc.end))
            return false;
        const int version = m_meta[iloc.body];
        const int offsetLength = m_meta[iloc.body + 4] >> 4;
        const int lengthLength = m_meta[iloc.body + 4] & 15;
        const int baseLength = m_meta[iloc.body + 5] >> 4;
        const int indexLength = version > 0 ? m_meta[iloc.body + 5] & 15 : 0;
        const int idLength = version < 2 ? 2 : 4;
        uint64_t at = iloc.body + 6;
        if (!has(at, idLength, iloc.end))
            return false;
        const uint32_t count = number(at, idLength);
        at += idLength;
        const auto field = [this](uint64_t at, int length) -> uint64_t {
            return length == 8 ? uint64_t(number(at, 4)) << 32 | number(at + 4, 4) : length ? number(at, length) : 0;
        };
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t head = idLength + (version > 0 ? 2 : 0) + 2 + baseLength + 2;
            if (!has(at, head, iloc.end))
                return false;
            Item& item = m_items[number(at, idLength)];
            item.method = version > 0 ? m_meta[at + idLength + 1] & 15 : 0;
            const uint64_t base = field(at + head - 2 - baseLength, baseLength);
            const uint32_t extents = number(at + head - 2, 2);
            at += head;
            const uint64_t extent = indexLength + offsetLength + lengthLength;
            if (!has(at, extent * extents, iloc.end))
                return false;
            if (extents > 0) {
                item.dataOffset = base + field(at + indexLength, offsetLength);
                item.dataLength = field(at + indexLength + offsetLength, lengthLength);
            }
            at += extent * extents;
        }
        return true;
    }

    bool readAssociations(const BoxHeader& ipma, const std::vector<BoxHeader>& properties)
    {
        if (!has(ipma.body, 8, ipma.end))
            return false;
        const int idLength = m_meta[ipma.body] < 1 ? 2 : 4;
        const int indexLength = m_meta[ipma.body + 3] & 1 ? 2 : 1;
        const uint32_t count = number(ipma.body + 4, 4);
        uint64_t at = ipma.body + 8;
        for (uint32_t i = 0; i < count; ++i) {
            if (!has(at, idLength + 1, ipma.end))
                return false;
            Item& item = m_items[number(at, idLength)];
            const int associations = m_meta[at + idLength];
            at += idLength + 1;
            if (!has(at, uint64_t(associations) * indexLength, ipma.end))
                return false;
            for (int j = 0; j < associations; ++j, at += indexLength) {
                const uint32_t index = number(at, indexLength) & (indexLength == 2 ? 0x7FFF : 0x7F);
                if (index == 0 || index > properties.size())
                    continue;
                const BoxHeader& property = properties[index - 1];
                if (property.type == fourCc("ispe") && has(property.body, 12, property.end)) {
                    item.width = number(property.body + 4, 4);
                    item.height = number(property.body + 8, 4);
                } else if (property.type == fourCc("hvcC")) {
                    item.codedPixels = std::max(item.codedPixels, hevcPixels(property));
                }
            }
        }
        return true;
    }

    // The picture size an HEVC sequence parameter set codes, 0 when unread.
    uint64_t hevcPixels(const BoxHeader& hvcC) const
    {
        uint64_t at = hvcC.body + 22;
        if (!has(at, 1, hvcC.end))
            return 0;
        const int arrays = m_meta[at++];
        for (int i = 0; i < arrays; ++i) {
            if (!has(at, 3, hvcC.end))
                return 0;
            const int kind = m_meta[at] & 0x3F;
            const int units = number(at + 1, 2);
            at += 3;
            for (int j = 0; j < units; ++j) {
                if (!has(at, 2, hvcC.end) || !has(at + 2, number(at, 2), hvcC.end))
                    return 0;
                const uint64_t length = number(at, 2);
                if (kind == 33)
                    return spsPixels(at + 2, length);
                at += 2 + length;
            }
        }
        return 0;
    }

    uint64_t spsPixels(uint64_t at, uint64_t length) const
    {
        // The payload without its two header bytes and emulation prevention bytes.
        std::vector<unsigned char> bits;
        for (uint64_t i = 2; i < length; ++i) {
            if (i >= 4 && m_meta[at + i] == 3 && m_meta[at + i - 1] == 0 && m_meta[at + i - 2] == 0)
                continue;
            bits.push_back(m_meta[at + i]);
        }
        size_t position = 0;
        const auto bit = [&]() -> uint32_t {
            if (position >= bits.size() * 8)
                return 0;
            const uint32_t value = bits[position / 8] >> (7 - position % 8) & 1;
            ++position;
            return value;
        };
        const auto read = [&](int count) {
            uint32_t value = 0;
            while (count-- > 0)
                value = value << 1 | bit();
            return value;
        };
        const auto golomb = [&]() -> uint64_t {
            int zeros = 0;
            while (bit() == 0 && zeros < 32 && position < bits.size() * 8)
                ++zeros;
            return (uint64_t(1) << zeros) - 1 + read(zeros);
        };
        read(4);
        const uint32_t subLayers = read(3);
        read(1);
        read(96); // general profile, tier and level
        std::vector<std::pair<bool, bool>> present;
        for (uint32_t i = 0; i < subLayers; ++i)
            present.emplace_back(bit(), bit());
        if (subLayers > 0)
            read(2 * (8 - subLayers));
        for (const auto& layer : present)
            read((layer.first ? 88 : 0) + (layer.second ? 8 : 0));
        golomb();
        if (golomb() == 3)
            bit();
        const uint64_t width = golomb();
        const uint64_t height = golomb();
        return position <= bits.size() * 8 ? saturatedProduct(width, height) : 0;
    }

    // The output size in a grid's or an overlay's descriptor.
    bool descriptorSize(const Item& item, uint64_t* pixels)
    {
        unsigned char bytes[20] = {};
        const bool grid = item.type == fourCc("grid");
        if (item.method == 1) {
            const uint64_t at = m_idat.body + item.dataOffset;
            if (m_idat.type != fourCc("idat") || !has(at, std::min<uint64_t>(item.dataLength, 20), m_idat.end))
                return false;
            std::copy_n(&m_meta[at], std::min<uint64_t>(item.dataLength, 20), bytes);
        } else if (item.method != 0
                   || m_stream->readAt(static_cast<int64_t>(item.dataOffset), bytes,
                                       static_cast<int64_t>(std::min<uint64_t>(item.dataLength, 20)))
                       < 8) {
            return false;
        }
        // After version and flags: a grid's rows and columns, an overlay's fill colour.
        const int at = grid ? 4 : 10;
        const int length = bytes[1] & 1 ? 4 : 2;
        if (item.dataLength < uint64_t(at + 2 * length))
            return false;
        *pixels = saturatedProduct(bigEndian(bytes + at, length), bigEndian(bytes + at + length, length));
        return *pixels > 0;
    }

    // Adds what decoding the item costs; pixels takes the size of its picture.
    bool add(uint32_t id, int depth, int64_t* pixels)
    {
        const auto found = m_items.find(id);
        if (found == m_items.end() || depth > kMaxDepth || ++m_visits > kMaxVisits
            || std::find(m_path.begin(), m_path.end(), id) != m_path.end())
            return false;
        const Item& item = found->second;
        m_path.push_back(id);
        const bool grid = item.type == fourCc("grid");
        const bool derived = grid || item.type == fourCc("iovl") || item.type == fourCc("iden");
        uint64_t own = 0;
        if (derived) {
            if (item.derivedFrom.empty() || (item.type == fourCc("iden") && item.derivedFrom.size() != 1)
                || (item.type != fourCc("iden") && !descriptorSize(item, &own)))
                return false;
            for (const uint32_t from : item.derivedFrom) {
                int64_t part = 0;
                if (!add(from, depth + 1, &part))
                    return false;
                if (item.type == fourCc("iden"))
                    own = static_cast<uint64_t>(part);
            }
            m_derivedPixels += std::min<uint64_t>(own, INT64_MAX / 2);
        } else {
            own = std::max(uint64_t(item.width) * item.height, item.codedPixels);
            ++m_decodes;
            m_codedPixels += std::min<uint64_t>(own, INT64_MAX / 2);
        }
        *pixels = static_cast<int64_t>(std::min<uint64_t>(own, INT64_MAX / 2));
        if (own == 0 || m_decodes > kMaxDecodes || m_codedPixels > kMaxPicturePixels
            || m_derivedPixels > kMaxPicturePixels)
            return false;
        for (const uint32_t auxiliary : item.auxiliaries) {
            int64_t part = 0;
            if (!add(auxiliary, depth + 1, &part))
                return false;
        }
        m_path.pop_back();
        return true;
    }

    ReadStream* m_stream;
    std::vector<unsigned char> m_meta;
    BoxHeader m_idat;
    std::map<uint32_t, Item> m_items;
    std::vector<uint32_t> m_path;
    int m_visits = 0;
    int64_t m_decodes = 0;
    uint64_t m_codedPixels = 0; // every decode's own picture, tiles at their coded size
    uint64_t m_derivedPixels = 0; // the pictures grids, overlays and 'iden' items make
};

} // namespace

FormatInput::FormatInput(ReadStream* stream, const std::atomic<bool>* interrupt)
    : m_stream(holdStream(stream))
    , m_interrupt(interrupt)
{
}

FormatInput::~FormatInput()
{
    if (!m_context)
        return;
    AVIOContext* io = m_context->pb;
    avformat_close_input(&m_context);
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

bool FormatInput::open(bool findStreamInfo)
{
    quietFfmpeg();
    if (!m_stream || m_context)
        return false;
    m_end = mediaEnd(m_stream.get());
    if (m_end < 0) {
        m_sizeKnown = false;
        m_end = INT64_MAX;
    }
    if (!indexBounded(m_stream.get(), m_end))
        return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, this, readPacket, nullptr, seek) : nullptr;
    m_context = avformat_alloc_context();
    if (!io || !m_context) {
        if (io)
            avio_context_free(&io);
        av_free(buffer);
        avformat_free_context(m_context);
        m_context = nullptr;
        return false;
    }
    m_context->pb = io;
    m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_context->interrupt_callback = AVIOInterruptCB{interrupted, this};
    // A playlist or a reference file would have FFmpeg open the addresses
    // and paths it names: local files, other protocols, any server. The
    // whitelist names no protocol, and demuxers hand it on to what they open.
    m_context->protocol_whitelist = av_strdup(kNoProtocol);
    m_context->probesize = kProbeBytes;
    m_context->max_analyze_duration = kAnalyzeMicroseconds;
    bound(kOpenBytes);
    if (avformat_open_input(&m_context, nullptr, nullptr, nullptr) < 0) {
        // avformat_open_input frees the context but never custom I/O.
        av_freep(&io->buffer);
        avio_context_free(&io);
        return false;
    }
    const bool ok = !m_exhausted && m_context->iformat && !isTextFormat(m_context->iformat->name);
    unbound();
    return ok && (!findStreamInfo || probeStreams());
}

bool FormatInput::probeStreams()
{
    // The probe decodes a frame of each stream: a picture larger than
    // decoders may make is left without a size rather than decoded.
    std::vector<AVDictionary*> options(m_context->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : options)
        av_dict_set_int(&streamOptions, "max_pixels", kMaxPicturePixels, 0);
    bound(kOpenBytes);
    const int found = avformat_find_stream_info(m_context, options.data());
    unbound();
    for (AVDictionary*& streamOptions : options)
        av_dict_free(&streamOptions);
    return found >= 0 && !m_exhausted;
}

int FormatInput::readFrame(AVPacket* packet)
{
    const int64_t bytes = std::min(kFrameBytes, m_packetBytesLeft);
    bound(bytes);
    int read = av_read_frame(m_context, packet);
    if (m_packetBytesLeft != INT64_MAX)
        m_packetBytesLeft -= bytes - m_bytesLeft;
    unbound();
    // FFmpeg hands out what it gathered before the failed read; a packet cut
    // at the bound is no packet of the file.
    if (read >= 0 && m_exhausted) {
        av_packet_unref(packet);
        read = AVERROR_INVALIDDATA;
    }
    return read;
}

void FormatInput::bound(int64_t bytes)
{
    m_bytesLeft = bytes;
    m_deadline = Clock::now() + kTimeBudget;
}

void FormatInput::unbound()
{
    m_bytesLeft = INT64_MAX;
    m_deadline = Clock::time_point::max();
}

int FormatInput::readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* self = static_cast<FormatInput*>(opaque);
    if (interrupted(opaque))
        return AVERROR_EXIT;
    // Past the bound the rest of the stream is unreadable for good, or each
    // further packet would read as far again.
    if (self->m_bytesLeft <= 0)
        self->m_exhausted = true;
    if (self->m_exhausted)
        return AVERROR_INVALIDDATA;
    if (self->m_position >= self->m_end)
        return AVERROR_EOF;
    const int64_t wanted = std::min({static_cast<int64_t>(size), self->m_bytesLeft, self->m_end - self->m_position});
    const int64_t got = self->m_stream->readAt(self->m_position, buffer, wanted);
    if (got < 0)
        return AVERROR(EIO);
    if (got == 0)
        return AVERROR_EOF;
    self->m_position += got;
    self->m_bytesLeft -= got;
    return static_cast<int>(got);
}

int64_t FormatInput::seek(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<FormatInput*>(opaque);
    const int64_t size = self->m_end;
    if (!self->m_sizeKnown && ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE || (whence & ~AVSEEK_FORCE) == SEEK_END))
        return -1;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return size;
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += self->m_position;
        break;
    case SEEK_END:
        offset += size;
        break;
    default:
        return -1;
    }
    if (offset < 0)
        return -1;
    self->m_position = offset;
    return offset;
}

int FormatInput::interrupted(void* opaque)
{
    const auto* self = static_cast<FormatInput*>(opaque);
    return (self->m_interrupt && self->m_interrupt->load()) || Clock::now() > self->m_deadline ? 1 : 0;
}

int64_t mediaEnd(ReadStream* stream)
{
    const int64_t size = stream ? stream->size() : 0;
    // An address is read as it comes; its end is never fetched ahead, and
    // one of unknown size (-1) is read until the server stops.
    if (size < kZeroRunBytes || stream->urlSource() || statesItsExtent(stream))
        return size;
    // A run of zeros at least as long as the media before it holds a power
    // of two; one reaching the end holds the last block. Each mark found in
    // zeros is followed back to where they begin, then the run is measured.
    std::vector<int64_t> marks;
    for (int64_t mark = kZeroRunBytes; mark < size - kZeroBlock; mark *= 2)
        marks.push_back(mark);
    marks.push_back(size - kZeroBlock);
    int64_t data = 0;
    for (const int64_t mark : marks) {
        if (!zeroBlock(stream, mark)) {
            data = mark;
            continue;
        }
        int64_t zeros = mark;
        while (zeros - data > kZeroBlock) {
            const int64_t middle = data + (zeros - data) / 2;
            (zeroBlock(stream, middle) ? zeros : data) = middle;
        }
        const int64_t start = zeroBlock(stream, data) ? data : endOfData(stream, data, zeros + kZeroBlock);
        if (zerosFrom(stream, start, kZeroRunBytes))
            return start;
        data = mark;
    }
    return size;
}

bool indexBounded(ReadStream* stream, int64_t end)
{
    unsigned char head[8] = {};
    if (!stream || stream->urlSource() || end < 8 || stream->readAt(0, head, sizeof(head)) != 8 || !isIsoMedia(head))
        return true;
    return IsoIndex(stream, end).bounded();
}

int64_t readHead(ReadStream* stream, unsigned char* head, int64_t length)
{
    return stream ? stream->readAt(0, head, length) : -1;
}

HeifInput::HeifInput(ReadStream* stream)
    : stream(holdStream(stream))
{
}

HeifInput::~HeifInput()
{
    if (m_context)
        heif_context_free(m_context);
}

bool HeifInput::open()
{
    unsigned char head[64] = {};
    const int64_t length = readHead(stream.get(), head, sizeof(head));
    if (m_context || length < 12 || heif_check_filetype(head, static_cast<int>(length)) != heif_filetype_yes_supported)
        return false;
    m_context = heif_context_alloc();
    heif_context_set_maximum_image_size_limit(m_context, kMaxPictureSide);
    position = 0;
    const heif_error error = heif_context_read_from_reader(m_context, &kHeifReader, this, nullptr);
    return error.code == heif_error_Ok && heif_context_get_number_of_top_level_images(m_context) > 0;
}

bool HeifInput::decodable(heif_image_handle* handle, uint32_t item)
{
    const int64_t pixels = int64_t(heif_image_handle_get_width(handle)) * heif_image_handle_get_height(handle);
    return pixels > 0 && pixels <= kMaxPicturePixels && HeifTree(stream.get()).decodable(item);
}

} // namespace ravel
