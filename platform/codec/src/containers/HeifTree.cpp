#include "HeifTree.h"

#include "CodedSize.h"
#include "IsoBoxes.h"
#include "Picture.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace ravel {

namespace {

// A 'meta' box larger than this is no photo's.
constexpr uint64_t kMaxHeifMetaBytes = 16 * 1024 * 1024;
// A tile's coded bytes: a 512 x 512 tile of a photo takes well under 1 MB.
constexpr uint64_t kMaxTileBytes = 32 * 1024 * 1024;

void put32(std::vector<unsigned char>* bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes->push_back(static_cast<unsigned char>(value >> shift));
}

void put16(std::vector<unsigned char>* bytes, uint32_t value)
{
    bytes->push_back(static_cast<unsigned char>(value >> 8));
    bytes->push_back(static_cast<unsigned char>(value));
}

// A box of the given type around body; version and flags first for a full box.
std::vector<unsigned char> makeBox(const char (&type)[5], const std::vector<unsigned char>& body, int version = -1)
{
    std::vector<unsigned char> box;
    put32(&box, static_cast<uint32_t>(body.size() + 8 + (version >= 0 ? 4 : 0)));
    put32(&box, fourCc(type));
    if (version >= 0)
        put32(&box, static_cast<uint32_t>(version) << 24);
    box.insert(box.end(), body.begin(), body.end());
    return box;
}

void append(std::vector<unsigned char>* bytes, const std::vector<unsigned char>& more)
{
    bytes->insert(bytes->end(), more.begin(), more.end());
}

} // namespace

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

    bool read() { return readMeta(); }

    // Read, and no item's coded stream names more than a picture's parameter sets.
    bool acceptable()
    {
        return readMeta()
               && std::none_of(m_items.begin(), m_items.end(),
                               [](const auto& item) { return item.second.codedPixels == kUnboundedPixels; });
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
        uint32_t extents = 0;
        std::vector<size_t> properties; // in 'ipma' order, indices into m_properties
        int nalLengthSize = 4; // of the coded data's units, by 'hvcC'
    };

    // Tiles of one HEIC picture: a 48-megapixel photo has 192. libheif decodes
    // each with a decoder of its own, a cost that pixel bounds do not see.
    static constexpr int64_t kMaxDecodes = 256;
    static constexpr int kMaxDepth = 8;
    static constexpr int kMaxVisits = 4096;
    // Items a file names: a 48-megapixel photo with its thumbnail, metadata
    // and gain map has a few hundred; each costs a map entry before any bound sees it.
    static constexpr size_t kMaxItems = 2048;
    // Parameter sets and units before a picture's slices: a phone's tile has
    // three sets and a slice or two.
    static constexpr int kMaxParameterSets = 64;
    // The head of a parameter set read for the sizes it codes, which lie in
    // its first few dozen bytes however long it is.
    static constexpr uint64_t kMaxParameterSetBytes = 4096;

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
        std::vector<BoxHeader>& properties = m_properties;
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
                        m_propertyStarts.push_back(property);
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

    // The item of id, made on first mention; null past the bound, which refuses the file.
    Item* item(uint32_t id)
    {
        const auto found = m_items.find(id);
        if (found != m_items.end())
            return &found->second;
        return m_items.size() < kMaxItems ? &m_items[id] : nullptr;
    }

    uint32_t number(uint64_t at, int length) const { return bigEndian(&m_meta[at], length); }
    bool has(uint64_t at, uint64_t length, uint64_t end) const { return at <= end && length <= end - at; }

    bool readItems(const BoxHeader& iinf)
    {
        if (!has(iinf.body, 4, iinf.end))
            return false;
        const int countLength = m_meta[iinf.body] == 0 ? 2 : 4;
        for (uint64_t at = iinf.body + 4 + countLength; at < iinf.end;) {
            BoxHeader infe;
            if (!boxAt(m_meta.data(), at, iinf.end, &infe))
                return false;
            at = infe.end;
            if (!has(infe.body, 4, infe.end))
                return false;
            const int version = m_meta[infe.body];
            // Versions 0 and 1 name no item type; libheif reads none of them as pictures.
            if (infe.type != fourCc("infe") || version < 2)
                continue;
            const int idLength = version == 2 ? 2 : 4;
            if (!has(infe.body + 4, idLength + 6, infe.end))
                return false;
            Item* named = item(number(infe.body + 4, idLength));
            if (!named)
                return false;
            named->type = number(infe.body + 4 + idLength + 2, 4);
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
                const bool derivation = link.type == fourCc("dimg");
                if (!derivation && link.type != fourCc("auxl"))
                    continue;
                Item* holder = item(derivation ? from : to);
                if (!holder)
                    return false;
                (derivation ? holder->derivedFrom : holder->auxiliaries).push_back(derivation ? to : from);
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
            Item* located = item(number(at, idLength));
            if (!located)
                return false;
            located->method = version > 0 ? m_meta[at + idLength + 1] & 15 : 0;
            const uint64_t base = field(at + head - 2 - baseLength, baseLength);
            const uint32_t extents = number(at + head - 2, 2);
            at += head;
            const uint64_t extent = indexLength + offsetLength + lengthLength;
            if (!has(at, extent * extents, iloc.end))
                return false;
            located->extents = extents;
            if (extents > 0) {
                located->dataOffset = base + field(at + indexLength, offsetLength);
                located->dataLength = field(at + indexLength + offsetLength, lengthLength);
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
            Item* associated = item(number(at, idLength));
            if (!associated)
                return false;
            Item& item = *associated;
            const int associations = m_meta[at + idLength];
            at += idLength + 1;
            if (!has(at, uint64_t(associations) * indexLength, ipma.end))
                return false;
            for (int j = 0; j < associations; ++j, at += indexLength) {
                const uint32_t index = number(at, indexLength) & (indexLength == 2 ? 0x7FFF : 0x7F);
                if (index == 0 || index > properties.size())
                    continue;
                const BoxHeader& property = properties[index - 1];
                item.properties.push_back(index - 1);
                if (property.type == fourCc("ispe") && has(property.body, 12, property.end)) {
                    item.width = number(property.body + 4, 4);
                    item.height = number(property.body + 8, 4);
                } else if (property.type == fourCc("hvcC")) {
                    item.codedPixels = std::max(item.codedPixels, hevcPixels(property, &item));
                } else if (property.type == fourCc("av1C") && has(property.body, 4, property.end)) {
                    item.codedPixels = std::max(item.codedPixels, av1ObuPixels(&m_meta[property.body + 4],
                                                                               property.end - property.body - 4));
                }
            }
        }
        return true;
    }

    // The largest picture the parameter sets of an 'hvcC' code. A picture
    // needs a few; more is a cost of its own, refused.
    uint64_t hevcPixels(const BoxHeader& hvcC, Item* item) const
    {
        uint64_t at = hvcC.body + 21;
        if (!has(at, 2, hvcC.end))
            return 0;
        item->nalLengthSize = (m_meta[at] & 3) + 1;
        const int arrays = m_meta[at + 1];
        at += 2;
        uint64_t most = 0;
        int total = 0;
        for (int i = 0; i < arrays; ++i) {
            if (!has(at, 3, hvcC.end))
                return 0;
            const int kind = m_meta[at] & 0x3F;
            const int units = number(at + 1, 2);
            at += 3;
            for (int j = 0; j < units; ++j) {
                if (++total > kMaxParameterSets)
                    return kUnboundedPixels;
                if (!has(at, 2, hvcC.end) || !has(at + 2, number(at, 2), hvcC.end))
                    return most;
                const uint64_t length = number(at, 2);
                if (kind == 33)
                    most = std::max(most, hevcSpsPixels(&m_meta[at + 2], length));
                at += 2 + length;
            }
        }
        return most;
    }

    // The coded item's parameter sets and, where withData, its data of at
    // most maxBytes in one extent of the file; false where it is no such item.
    bool readCoded(const Item& coded, uint64_t maxBytes, bool withData, HeifCodedPicture* picture) const
    {
        if (coded.type != fourCc("hvc1") || coded.method != 0 || coded.extents != 1 || coded.dataLength == 0
            || (withData && coded.dataLength > maxBytes))
            return false;
        picture->configuration.clear();
        for (const size_t index : coded.properties) {
            const BoxHeader& property = m_properties[index];
            if (property.type == fourCc("hvcC"))
                picture->configuration.assign(m_meta.begin() + static_cast<ptrdiff_t>(property.body),
                                              m_meta.begin() + static_cast<ptrdiff_t>(property.end));
        }
        picture->colours = namedColours(coded);
        picture->lengthSize = coded.nalLengthSize;
        picture->data.resize(withData ? coded.dataLength : 0);
        return !picture->configuration.empty()
            && (!withData || readData(coded, 0, picture->data.data(), coded.dataLength));
    }

    // The colours the item's 'nclx' colour box names, the last one as libheif takes it.
    HeifNamedColours namedColours(const Item& item) const
    {
        HeifNamedColours colours;
        // After its type: primaries, transfer and matrix, two bytes each, then the range's bit.
        for (const size_t index : item.properties) {
            const BoxHeader& colr = m_properties[index];
            if (colr.type != fourCc("colr") || colr.end - colr.body < 11)
                continue;
            const unsigned char* body = &m_meta[colr.body];
            if (bigEndian(body, 4) == fourCc("nclx")) {
                colours.named = true;
                colours.matrix = int(bigEndian(body + 8, 2));
                colours.fullRange = (body[10] & 0x80) != 0;
            }
        }
        return colours;
    }

    // Reads length bytes of the item's data from offset on (its first extent).
    bool readData(const Item& item, uint64_t offset, unsigned char* bytes, uint64_t length) const
    {
        if (offset > item.dataLength || length > item.dataLength - offset)
            return false;
        if (item.method == 1) {
            const uint64_t at = m_idat.body + item.dataOffset + offset;
            if (m_idat.type != fourCc("idat") || !has(at, length, m_idat.end))
                return false;
            std::copy_n(&m_meta[at], length, bytes);
            return true;
        }
        return item.method == 0
               && m_stream->readAt(static_cast<int64_t>(item.dataOffset + offset), bytes, static_cast<int64_t>(length))
                      == static_cast<int64_t>(length);
    }

    // The largest picture the parameter sets in a coded item's own data code:
    // a decoder takes them as it takes those of the properties. Only the
    // headers of the data's units are read, and a few of them.
    uint64_t dataPixels(const Item& item) const
    {
        const bool hevc = item.type == fourCc("hvc1");
        if (!hevc && item.type != fourCc("av01"))
            return 0;
        if (!hevc) {
            std::vector<unsigned char> head(std::min<uint64_t>(item.dataLength, kMaxParameterSetBytes));
            return readData(item, 0, head.data(), head.size()) ? av1ObuPixels(head.data(), head.size()) : 0;
        }
        uint64_t most = 0;
        uint64_t at = 0;
        for (int units = 0; at < item.dataLength; ++units) {
            unsigned char header[6] = {};
            const int size = item.nalLengthSize;
            if (units == kMaxParameterSets || !readData(item, at, header, uint64_t(size) + 2))
                return units == kMaxParameterSets ? kUnboundedPixels : most;
            const uint64_t length = bigEndian(header, size);
            const int kind = header[size] >> 1 & 0x3F;
            // A set of any length: its sizes lie in its first bytes.
            if (kind == 33) {
                std::vector<unsigned char> nal(std::min(length, kMaxParameterSetBytes));
                if (readData(item, at + size, nal.data(), nal.size()))
                    most = std::max(most, hevcSpsPixels(nal.data(), nal.size()));
            }
            at += size + length;
        }
        return most;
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
            own = std::max({uint64_t(item.width) * item.height, item.codedPixels, dataPixels(item)});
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
    std::vector<BoxHeader> m_properties;
    std::vector<uint64_t> m_propertyStarts;
    BoxHeader m_idat;
    std::map<uint32_t, Item> m_items;
    std::vector<uint32_t> m_path;
    int m_visits = 0;
    int64_t m_decodes = 0;
    uint64_t m_codedPixels = 0; // every decode's own picture, tiles at their coded size
    uint64_t m_derivedPixels = 0; // the pictures grids, overlays and 'iden' items make

    friend class HeifGrid;
    friend bool readHeifCodedPicture(ReadStream* stream, uint32_t item, uint64_t maxBytes, HeifCodedPicture* picture);
};

bool heifMetaAcceptable(ReadStream* stream)
{
    return stream && HeifTree(stream).acceptable();
}

bool heifDerivationDecodable(ReadStream* stream, uint32_t item)
{
    return stream && HeifTree(stream).decodable(item);
}

HeifGrid::HeifGrid() = default;
HeifGrid::~HeifGrid() = default;

bool HeifGrid::open(ReadStream* stream, uint32_t item)
{
    m_tree = std::make_unique<HeifTree>(stream);
    if (!stream || !m_tree->read())
        return false;
    const auto found = m_tree->m_items.find(item);
    if (found == m_tree->m_items.end() || found->second.type != fourCc("grid"))
        return false;
    const HeifTree::Item& grid = found->second;
    unsigned char descriptor[12] = {};
    // The descriptor in the file, or in 'idat' as a phone's camera keeps it.
    if (grid.extents != 1 || grid.dataLength < 8 || grid.dataLength > sizeof(descriptor)
        || !m_tree->readData(grid, 0, descriptor, grid.dataLength))
        return false;
    const int length = descriptor[1] & 1 ? 4 : 2;
    if (descriptor[0] != 0 || grid.dataLength < uint64_t(4 + 2 * length))
        return false;
    rows = descriptor[2] + 1;
    columns = descriptor[3] + 1;
    const uint32_t outputWidth = bigEndian(descriptor + 4, length);
    const uint32_t outputHeight = bigEndian(descriptor + 4 + length, length);
    if (outputWidth == 0 || outputHeight == 0 || outputWidth > uint32_t(kMaxPictureSide)
        || outputHeight > uint32_t(kMaxPictureSide) || grid.derivedFrom.size() != size_t(rows) * columns)
        return false;
    width = static_cast<int>(outputWidth);
    height = static_cast<int>(outputHeight);
    tileWidth = tileHeight = 0;
    for (const uint32_t tile : grid.derivedFrom) {
        const auto part = m_tree->m_items.find(tile);
        if (part == m_tree->m_items.end())
            return false;
        const HeifTree::Item& coded = part->second;
        // Coded tiles of one size in one extent of the file, without planes of their own.
        if (coded.type != fourCc("hvc1") || coded.method != 0 || coded.extents != 1 || coded.dataLength == 0
            || coded.dataLength > kMaxTileBytes || !coded.auxiliaries.empty() || coded.width == 0
            || coded.height == 0 || (tileWidth && (int(coded.width) != tileWidth || int(coded.height) != tileHeight)))
            return false;
        // A tile turned, mirrored or cropped of its own is shown so by libheif
        // before it takes its place.
        std::vector<Transform> own;
        if (!transformsOf(*m_tree, tile, &own) || !own.empty())
            return false;
        tileWidth = static_cast<int>(coded.width);
        tileHeight = static_cast<int>(coded.height);
    }
    if (int64_t(tileWidth) * columns < width || int64_t(tileHeight) * rows < height)
        return false;
    if (!transformsOf(*m_tree, item, &transforms))
        return false;
    m_item = item;
    return true;
}

bool HeifGrid::transformsOf(const HeifTree& tree, uint32_t item, std::vector<Transform>* transforms)
{
    transforms->clear();
    int turns = 0;
    int mirrors = 0;
    for (const size_t index : tree.m_items.at(item).properties) {
        const BoxHeader& property = tree.m_properties[index];
        const bool has = property.end > property.body;
        if (property.type == fourCc("clap"))
            return false;
        // Two of a kind are refused, as libheif refuses them.
        if (property.type == fourCc("irot") && (++turns > 1 || !has))
            return false;
        if (property.type == fourCc("imir") && (++mirrors > 1 || !has))
            return false;
        if (property.type == fourCc("irot"))
            transforms->push_back({false, (tree.m_meta[property.body] & 3) * 90});
        if (property.type == fourCc("imir"))
            transforms->push_back({true, tree.m_meta[property.body] & 1});
    }
    return true;
}

bool HeifGrid::tileFile(int index, std::vector<unsigned char>* file) const
{
    const HeifTree::Item& grid = m_tree->m_items.at(m_item);
    if (index < 0 || size_t(index) >= grid.derivedFrom.size())
        return false;
    const HeifTree::Item& tile = m_tree->m_items.at(grid.derivedFrom[size_t(index)]);
    // The tile's stream, size and colour: libheif converts each tile of a grid
    // with its own colour box, else with the colours its stream names.
    std::vector<size_t> properties;
    for (const size_t property : tile.properties) {
        const uint32_t type = m_tree->m_properties[property].type;
        if (type == fourCc("hvcC") || type == fourCc("ispe") || type == fourCc("colr"))
            properties.push_back(property);
    }
    if (properties.size() > 127)
        return false;
    std::vector<unsigned char> ipco;
    std::vector<unsigned char> ipma;
    put32(&ipma, 1);
    put16(&ipma, 1);
    ipma.push_back(static_cast<unsigned char>(properties.size()));
    for (size_t i = 0; i < properties.size(); ++i) {
        const uint64_t start = m_tree->m_propertyStarts[properties[i]];
        const uint64_t end = m_tree->m_properties[properties[i]].end;
        ipco.insert(ipco.end(), m_tree->m_meta.begin() + static_cast<ptrdiff_t>(start),
                    m_tree->m_meta.begin() + static_cast<ptrdiff_t>(end));
        ipma.push_back(static_cast<unsigned char>(i + 1));
    }
    std::vector<unsigned char> iprp = makeBox("ipco", ipco);
    append(&iprp, makeBox("ipma", ipma, 0));

    std::vector<unsigned char> ftyp = {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
    std::vector<unsigned char> hdlr(4, 0);
    append(&hdlr, {'p', 'i', 'c', 't'});
    hdlr.resize(hdlr.size() + 13, 0);
    std::vector<unsigned char> pitm;
    put16(&pitm, 1);
    std::vector<unsigned char> infe;
    put16(&infe, 1);
    put16(&infe, 0);
    append(&infe, {'h', 'v', 'c', '1', 0});
    std::vector<unsigned char> iinf;
    put16(&iinf, 1);
    append(&iinf, makeBox("infe", infe, 2));
    // The offset of the tile's bytes is known once the boxes before them are.
    const auto meta = [&](uint32_t dataAt) {
        std::vector<unsigned char> iloc = {0x44, 0x00};
        put16(&iloc, 1);
        put16(&iloc, 1);
        put16(&iloc, 0);
        put16(&iloc, 1);
        put32(&iloc, dataAt);
        put32(&iloc, static_cast<uint32_t>(tile.dataLength));
        std::vector<unsigned char> body = makeBox("hdlr", hdlr, 0);
        append(&body, makeBox("pitm", pitm, 0));
        append(&body, makeBox("iinf", iinf, 0));
        append(&body, makeBox("iloc", iloc, 0));
        append(&body, makeBox("iprp", iprp));
        return makeBox("meta", body, 0);
    };
    file->clear();
    append(file, makeBox("ftyp", ftyp));
    append(file, meta(0));
    const size_t head = file->size() + 8;
    file->resize(makeBox("ftyp", ftyp).size());
    append(file, meta(static_cast<uint32_t>(head)));
    put32(file, static_cast<uint32_t>(tile.dataLength + 8));
    put32(file, fourCc("mdat"));
    const size_t at = file->size();
    file->resize(at + tile.dataLength);
    return m_tree->m_stream->readAt(static_cast<int64_t>(tile.dataOffset), file->data() + at,
                                    static_cast<int64_t>(tile.dataLength))
        == static_cast<int64_t>(tile.dataLength);
}

bool HeifGrid::tileFits(int index, int width, int height) const
{
    const int left = tileLeft(index);
    const int top = tileTop(index);
    return std::min(width, this->width - left) == std::min(tileWidth, this->width - left)
        && std::min(height, this->height - top) == std::min(tileHeight, this->height - top);
}

bool HeifGrid::codedTile(int index, uint64_t maxBytes, bool withData, HeifCodedPicture* picture) const
{
    const HeifTree::Item& grid = m_tree->m_items.at(m_item);
    if (index < 0 || size_t(index) >= grid.derivedFrom.size())
        return false;
    picture->transforms.clear();
    return m_tree->readCoded(m_tree->m_items.at(grid.derivedFrom[size_t(index)]), maxBytes, withData, picture);
}

bool readHeifCodedPicture(ReadStream* stream, uint32_t item, uint64_t maxBytes, HeifCodedPicture* picture)
{
    HeifTree tree(stream);
    if (!stream || !tree.read())
        return false;
    const auto found = tree.m_items.find(item);
    return found != tree.m_items.end() && found->second.auxiliaries.empty()
        && HeifGrid::transformsOf(tree, item, &picture->transforms)
        && tree.readCoded(found->second, maxBytes, true, picture);
}

} // namespace ravel
