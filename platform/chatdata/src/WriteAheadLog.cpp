#include "WriteAheadLog.h"

#include "ContentFile.h"

#include <cstdint>
#include <cstring>

namespace ravel {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kFrameHeaderSize = 24;
constexpr std::uint32_t kMagic = 0x377f0682;
constexpr std::uint32_t kVersion = 3007000;

std::uint32_t bigEndian(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

std::uint32_t littleEndian(const unsigned char* bytes)
{
    return std::uint32_t(bytes[3]) << 24 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[1]) << 8 | bytes[0];
}

bool readWhole(ContentFile& file, unsigned char* bytes, std::size_t length)
{
    std::size_t got = 0;
    while (got < length) {
        const long read = file.read(reinterpret_cast<char*>(bytes) + got, length - got);
        if (read <= 0)
            return false;
        got += static_cast<std::size_t>(read);
    }
    return true;
}

bool isSoundHeader(const unsigned char* header)
{
    const std::uint32_t magic = bigEndian(header);
    const std::uint32_t pageSize = bigEndian(header + 8);
    if ((magic & ~1u) != kMagic || bigEndian(header + 4) != kVersion || pageSize < 512 || pageSize > 65536
        || (pageSize & (pageSize - 1)) != 0)
        return false;
    // The checksum over the first 24 bytes, read in the byte order the magic number's last bit names.
    const bool bigEndianWords = (magic & 1u) != 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    for (std::size_t offset = 0; offset < 24; offset += 8) {
        const std::uint32_t a = bigEndianWords ? bigEndian(header + offset) : littleEndian(header + offset);
        const std::uint32_t b = bigEndianWords ? bigEndian(header + offset + 4) : littleEndian(header + offset + 4);
        first += a + second;
        second += b + first;
    }
    return first == bigEndian(header + 24) && second == bigEndian(header + 28);
}

} // namespace

bool WriteAheadLog::isSound(const std::string& path)
{
    ContentFile file;
    if (!file.open(path))
        return false;
    if (file.size() == 0)
        return true;
    unsigned char header[kHeaderSize];
    return readWhole(file, header, kHeaderSize) && isSoundHeader(header);
}

bool WriteAheadLog::holdsNoFrameOfItsOwn(const std::string& path)
{
    ContentFile file;
    unsigned char header[kHeaderSize + kFrameHeaderSize];
    if (!file.open(path) || file.size() < sizeof(header) || !readWhole(file, header, sizeof(header))
        || !isSoundHeader(header))
        return false;
    const std::uint64_t pageSize = bigEndian(header + 8);
    if (file.size() < kHeaderSize + kFrameHeaderSize + pageSize)
        return false;
    // The salts sit at bytes 16-23 of the log's header and 8-15 of a frame's.
    return std::memcmp(header + 16, header + kHeaderSize + 8, 8) != 0;
}

} // namespace ravel
