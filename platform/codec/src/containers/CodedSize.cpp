/*
 * Reads the picture size straight from an HEVC sequence parameter set or from AV1 sequence header
 * OBUs, using a small bit reader that takes the most significant bit first. hevcSpsPixels strips
 * the NAL header and emulation prevention bytes, steps over the profile fields and reads the width
 * and height as Exp-Golomb values. av1ObuPixels walks the OBUs by their LEB128 sizes and hands
 * each sequence header to av1SequencePixels. Sizes come back as width times height through
 * saturatedProduct; 0 or kUnboundedPixels marks a read that went past the data.
 */
#include "CodedSize.h"

#include "IsoBoxes.h"

#include <algorithm>
#include <vector>

namespace ravel {

namespace {

// bit() stops at the end of the data and returns zeros from there on. Only skip can move the
// position beyond the end, and past() reports that, so a parser checks once after all its reads.
class Bits
{
public:
    Bits(const unsigned char* bytes, size_t length)
        : m_bytes(bytes)
        , m_length(length)
    {
    }

    uint32_t bit()
    {
        if (m_position >= m_length * 8)
            return 0;
        const uint32_t value = m_bytes[m_position / 8] >> (7 - m_position % 8) & 1;
        ++m_position;
        return value;
    }

    uint32_t read(int count)
    {
        uint32_t value = 0;
        while (count-- > 0)
            value = value << 1 | bit();
        return value;
    }

    void skip(size_t count) { m_position += count; }

    // Exp-Golomb: counts leading zeros, then reads that many bits. For the bits 00101: 2 zeros,
    // then read(2) gives 1, so the result is (1 << 2) - 1 + 1 = 4. At the end of the data the
    // zeros run up to the cap of 32.
    uint64_t golomb()
    {
        int zeros = 0;
        while (bit() == 0 && zeros < 32 && !past())
            ++zeros;
        return (uint64_t(1) << zeros) - 1 + read(zeros);
    }

    bool past() const { return m_position > m_length * 8; }

private:
    const unsigned char* m_bytes;
    size_t m_length;
    size_t m_position = 0;
};

uint64_t av1SequencePixels(const unsigned char* payload, size_t length)
{
    Bits bits(payload, length);
    bits.skip(4); // profile, still picture
    const bool reduced = bits.bit();
    if (reduced) {
        bits.skip(5);
    } else {
        const bool timing = bits.bit();
        bool decoderModel = false;
        int bufferDelayLength = 0;
        if (timing) {
            bits.skip(64);
            if (bits.bit()) // equal picture interval
                bits.golomb();
            decoderModel = bits.bit();
            if (decoderModel) {
                bufferDelayLength = int(bits.read(5)) + 1;
                bits.skip(32 + 5 + 5);
            }
        }
        const bool displayDelay = bits.bit();
        const int points = int(bits.read(5)) + 1;
        for (int i = 0; i < points; ++i) {
            bits.skip(12);
            if (bits.read(5) > 7)
                bits.skip(1);
            if (decoderModel && bits.bit())
                bits.skip(size_t(2 * bufferDelayLength + 1));
            if (displayDelay && bits.bit())
                bits.skip(4);
        }
    }
    // Each field length is stored minus one. A stored 15 means the width takes 16 bits, and the
    // width read there is also stored minus one.
    const int widthBits = int(bits.read(4)) + 1;
    const int heightBits = int(bits.read(4)) + 1;
    const uint64_t width = uint64_t(bits.read(widthBits)) + 1;
    const uint64_t height = uint64_t(bits.read(heightBits)) + 1;
    // Only the skips can carry the position past the data, and then the size is not trusted.
    return bits.past() ? kUnboundedPixels : saturatedProduct(width, height);
}

} // namespace

uint64_t hevcSpsPixels(const unsigned char* nal, size_t length)
{
    // The payload without its two header bytes and emulation prevention bytes.
    std::vector<unsigned char> payload;
    for (size_t i = 2; i < length; ++i) {
        // Requiring i >= 4 keeps the two zero bytes it looks back at inside the payload, past the
        // two header bytes.
        if (i >= 4 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0)
            continue;
        payload.push_back(nal[i]);
    }
    Bits bits(payload.data(), payload.size());
    bits.read(4);
    const uint32_t subLayers = bits.read(3);
    bits.read(1);
    bits.skip(96); // general profile, tier and level
    std::vector<std::pair<bool, bool>> present;
    for (uint32_t i = 0; i < subLayers; ++i)
        present.emplace_back(bits.bit(), bits.bit());
    // The sub-layer flag pairs are padded to eight pairs, so with 2 sub-layers 12 padding bits
    // follow.
    if (subLayers > 0)
        bits.skip(2 * (8 - subLayers));
    for (const auto& layer : present)
        bits.skip((layer.first ? 88 : 0) + (layer.second ? 8 : 0));
    bits.golomb();
    // After the id comes the chroma format; format 3 is followed by one more flag bit.
    if (bits.golomb() == 3)
        bits.bit();
    const uint64_t width = bits.golomb();
    const uint64_t height = bits.golomb();
    return bits.past() ? 0 : saturatedProduct(width, height);
}

uint64_t av1ObuPixels(const unsigned char* obus, size_t length)
{
    uint64_t most = 0;
    for (size_t at = 0; at < length;) {
        const int type = obus[at] >> 3 & 15;
        // Bit 2 of the header adds an extension byte before the size field or body.
        size_t body = at + 1 + (obus[at] >> 2 & 1);
        // Without a size field the OBU runs to the end.
        uint64_t size = length > body ? length - body : 0;
        if (obus[at] >> 1 & 1) {
            size = 0;
            for (int shift = 0;; shift += 7) {
                // A size field that runs off the data, or that goes beyond eight bytes, gives
                // kUnboundedPixels. For example, the bytes 0x85 0x01 give 5 + (1 << 7) = 133.
                if (body >= length || shift > 56)
                    return kUnboundedPixels;
                size |= uint64_t(obus[body] & 0x7F) << shift;
                if (!(obus[body++] & 0x80))
                    break;
            }
        }
        // An OBU that claims more bytes than remain ends the walk with the largest size found so
        // far.
        if (body > length || size > length - body)
            return most;
        if (type == 1)
            most = std::max(most, av1SequencePixels(obus + body, size_t(size)));
        at = body + size_t(size);
    }
    return most;
}

} // namespace ravel
