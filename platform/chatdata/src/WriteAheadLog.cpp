#include "WriteAheadLog.h"

#include "ContentFile.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace ravel {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kFrameHeaderSize = 24;
constexpr std::uint32_t kMagic = 0x377f0682;
constexpr std::uint32_t kVersion = 3007000;
// A frame's header: the page number, the database's size in pages after a
// commit (0 for any other frame), the salts, the checksum.
constexpr std::size_t kSaltInHeader = 16;
constexpr std::size_t kSaltInFrame = 8;
constexpr std::size_t kSaltSize = 8;

std::uint32_t bigEndian(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

std::uint32_t littleEndian(const unsigned char* bytes)
{
    return std::uint32_t(bytes[3]) << 24 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[1]) << 8 | bytes[0];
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
    return file.readAt(0, reinterpret_cast<char*>(header), kHeaderSize) && isSoundHeader(header);
}

bool WriteAheadLog::holdsChangesTheDatabaseLacks(const std::string& path, const std::string& databasePath)
{
    ContentFile log;
    unsigned char header[kHeaderSize];
    if (!log.open(path) || !log.readAt(0, reinterpret_cast<char*>(header), kHeaderSize) || !isSoundHeader(header))
        return false;
    const std::uint64_t pageSize = bigEndian(header + 8);
    const std::uint64_t frameSize = kFrameHeaderSize + pageSize;
    const std::uint64_t frames = (log.size() - kHeaderSize) / frameSize;
    unsigned char frame[kFrameHeaderSize];
    unsigned char salt[kSaltSize];
    if (frames == 0 || !log.readAt(kHeaderSize, reinterpret_cast<char*>(frame), kFrameHeaderSize))
        return false;
    // Frames of its own: SQLite reads them.
    if (std::memcmp(header + kSaltInHeader, frame + kSaltInFrame, kSaltSize) == 0)
        return false;
    std::memcpy(salt, frame + kSaltInFrame, kSaltSize);
    // The last generation before the restart begins at the first frame and
    // ends where another salt begins; of its frames, SQLite wrote into the
    // database those up to its last commit, the last copy of each page winning.
    std::unordered_map<std::uint32_t, std::uint64_t> committed;
    std::unordered_map<std::uint32_t, std::uint64_t> pending;
    std::uint32_t databasePages = 0;  // after the last commit: pages above it were cut off
    for (std::uint64_t index = 0; index < frames; ++index) {
        const std::uint64_t offset = kHeaderSize + index * frameSize;
        if (!log.readAt(offset, reinterpret_cast<char*>(frame), kFrameHeaderSize)
            || std::memcmp(frame + kSaltInFrame, salt, kSaltSize) != 0)
            break;
        pending[bigEndian(frame)] = offset + kFrameHeaderSize;
        if (bigEndian(frame + 4) != 0) {
            databasePages = bigEndian(frame + 4);
            for (const auto& copy : pending)
                committed[copy.first] = copy.second;
            pending.clear();
        }
    }
    ContentFile database;
    if (!database.open(databasePath))
        return !committed.empty();
    std::vector<char> logged(pageSize);
    std::vector<char> stored(pageSize);
    for (const auto& copy : committed) {
        if (copy.first > databasePages)
            continue;
        if (copy.first == 0 || !log.readAt(copy.second, logged.data(), pageSize)
            || !database.readAt((copy.first - 1) * pageSize, stored.data(), pageSize) || logged != stored)
            return true;
    }
    return false;
}

} // namespace ravel
