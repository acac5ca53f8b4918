/*
 * Encodes a bplist00 document in memory: each add method appends one Object to m_objects and
 * returns its index as its reference. Scalars hold their full encoding in bytes; containers hold
 * only marker and count, plus a list of references whose byte width is fixed only in finish, once
 * the object count is known. finish writes the magic, every object in add order, the offset table,
 * then the 32-byte trailer.
 */
#include "BinaryPlistWriter.h"

namespace ravel {

namespace {

// The high nibble names the object type; the low nibble carries a count or a size.
enum Marker : unsigned char {
    kInteger = 0x10,
    kData = 0x40,
    kAsciiString = 0x50,
    kUtf16String = 0x60,
    kUid = 0x80,
    kArray = 0xA0,
    kDict = 0xD0,
};

// Bytes needed to hold value: 1, 2, 4 or 8.
unsigned widthOf(std::uint64_t value)
{
    // For example 300 needs 2 bytes and 70000 needs 4.
    return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFu ? 4 : 8;
}

void appendBigEndian(std::string& out, std::uint64_t value, unsigned width)
{
    // Writes the low width bytes, most significant first: 0x1234 at width 2 gives 0x12, 0x34;
    // higher bytes are dropped.
    for (unsigned shift = width * 8; shift > 0; shift -= 8)
        out.push_back(static_cast<char>((value >> (shift - 8)) & 0xFF));
}

unsigned log2Of(unsigned width)
{
    // Turns a byte width into the exponent the integer marker's low nibble holds.
    return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
}

void appendInteger(std::string& out, std::uint64_t value)
{
    // Eight bytes are read back as a signed value, which is what every writer does.
    const unsigned width = widthOf(value);
    // For 300 this writes 0x11, then 0x01 0x2C.
    out.push_back(static_cast<char>(kInteger | log2Of(width)));
    appendBigEndian(out, value, width);
}

// A marker with its count: in the low nibble, or after it as an integer.
std::string header(unsigned char marker, std::uint64_t count)
{
    std::string out;
    // Counts 0 to 14 fit in the nibble; 15 means an integer follows, so 20 bytes of data start
    // 0x4F, 0x10, 0x14.
    if (count < 15) {
        out.push_back(static_cast<char>(marker | count));
    } else {
        out.push_back(static_cast<char>(marker | 0x0F));
        appendInteger(out, count);
    }
    return out;
}

// UTF-16 code units of UTF-8 text, with U+FFFD for each byte that does not
// start a well-formed sequence.
std::u16string utf16Of(const std::string& text)
{
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4; a continuation byte or 0xF8 and
        // up gives 0, an invalid start.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t k = 1; k < length; ++k) {
            // Reading past the end yields 0, which fails the continuation test, so a cut-off
            // sequence is invalid.
            const auto next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            if ((next & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // The least code point each length may carry; anything lower is overlong, so C0 80 decodes
        // to 0, which is below 0x80, and is rejected.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (length == 0 || code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            units.push_back(0xFFFD);
            // Only the lead byte is consumed, so the bytes after it are examined again, each stray
            // continuation byte giving its own U+FFFD.
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // For U+1F600: 0xF600 remains, giving the pair 0xD83D, 0xDE00.
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 | (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return units;
}

} // namespace

BinaryPlistWriter::Ref BinaryPlistWriter::add(Object object)
{
    m_objects.push_back(std::move(object));
    return static_cast<Ref>(m_objects.size() - 1);
}

BinaryPlistWriter::Ref BinaryPlistWriter::integer(std::uint64_t value)
{
    Object object;
    appendInteger(object.bytes, value);
    return add(std::move(object));
}

BinaryPlistWriter::Ref BinaryPlistWriter::string(const std::string& text)
{
    Object object;
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        // An ASCII string's count is its byte count; the UTF-16 branch counts code units instead.
        object.bytes = header(kAsciiString, text.size());
        object.bytes += text;
    } else {
        const std::u16string units = utf16Of(text);
        object.bytes = header(kUtf16String, units.size());
        for (char16_t unit : units)
            appendBigEndian(object.bytes, unit, 2);
    }
    return add(std::move(object));
}

BinaryPlistWriter::Ref BinaryPlistWriter::data(const std::string& bytes)
{
    Object object;
    object.bytes = header(kData, bytes.size());
    object.bytes += bytes;
    return add(std::move(object));
}

BinaryPlistWriter::Ref BinaryPlistWriter::uid(std::uint64_t value)
{
    Object object;
    const unsigned width = widthOf(value);
    // The UID low nibble is width minus one (0, 1, 3 or 7), not a log2 as for integers: 300 gives
    // 0x81, then two bytes.
    object.bytes.push_back(static_cast<char>(kUid | (width - 1)));
    appendBigEndian(object.bytes, value, width);
    return add(std::move(object));
}

BinaryPlistWriter::Ref BinaryPlistWriter::array(std::initializer_list<Ref> items)
{
    return array(std::vector<Ref>(items));
}

BinaryPlistWriter::Ref BinaryPlistWriter::array(const std::vector<Ref>& items)
{
    return add({header(kArray, items.size()), items});
}

BinaryPlistWriter::Ref BinaryPlistWriter::dict(std::initializer_list<std::pair<Ref, Ref>> entries)
{
    return dict(std::vector<std::pair<Ref, Ref>>(entries));
}

BinaryPlistWriter::Ref BinaryPlistWriter::dict(const std::vector<std::pair<Ref, Ref>>& entries)
{
    // The count is the number of pairs; refs holds all keys, then all values, written out in that
    // order by finish.
    Object object{header(kDict, entries.size()), {}};
    object.refs.reserve(entries.size() * 2);
    for (const auto& entry : entries)
        object.refs.push_back(entry.first);
    for (const auto& entry : entries)
        object.refs.push_back(entry.second);
    return add(std::move(object));
}

std::string BinaryPlistWriter::finish(Ref top) const
{
    // Width comes from the largest index: 256 objects need 1 byte per reference, 257 need 2.
    const unsigned refWidth = widthOf(m_objects.empty() ? 0 : m_objects.size() - 1);
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    offsets.reserve(m_objects.size());
    for (const Object& object : m_objects) {
        // Offsets count from the start of output, magic included, so the first object lies at 8.
        offsets.push_back(out.size());
        out += object.bytes;
        for (Ref ref : object.refs)
            appendBigEndian(out, ref, refWidth);
    }
    const std::uint64_t tableOffset = out.size();
    // The table starts past every object, so its offset is the largest and sets the width of all
    // entries.
    const unsigned offsetWidth = widthOf(tableOffset);
    for (std::uint64_t offset : offsets)
        appendBigEndian(out, offset, offsetWidth);
    // Trailer: six unused bytes, the two widths, then the object count, the root and the table's place.
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetWidth));
    out.push_back(static_cast<char>(refWidth));
    appendBigEndian(out, m_objects.size(), 8);
    appendBigEndian(out, top, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

} // namespace ravel
