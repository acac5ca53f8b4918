#include "ProbeFacts.h"

#include "CodecTables.h"
#include "FileTimes.h"
#include "WorkerRecord.h"

#include <algorithm>
#include <cstdint>

namespace ravel {

namespace {

// More than any file names; a count past it is no prober's.
constexpr int64_t kMaxEntries = 1 << 20;
// The facts besides the file's own bytes: names, numbers, chapters' records.
constexpr int64_t kFactsBaseBytes = 1024 * 1024;
// The most facts of any file: covers and all metadata.
constexpr int64_t kMaxFactsBytes = 64LL * 1024 * 1024;

bool isCount(int64_t count)
{
    return count >= 0 && count <= kMaxEntries;
}

bool isFlag(int64_t flag)
{
    return flag == 0 || flag == 1;
}

// No codec (0), or one of the library's ids.
bool isCodec(int64_t codec)
{
    return codec == 0
           || (codec > 0 && codec <= UINT32_MAX && ffmpegCodecId(static_cast<unsigned>(codec)) != AV_CODEC_ID_NONE);
}

// No picture (0 x 0), an item that could not be read (-1 x -1), or a picture
// of a count of pixels an int holds. Not the decoders' caps: a song's cover
// may declare 23000 x 23000, which no decoder takes, and the song still plays.
bool isPictureSize(int64_t width, int64_t height)
{
    if ((width == 0 && height == 0) || (width == -1 && height == -1))
        return true;
    return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX && width * height <= INT32_MAX;
}

bool isQuarterTurn(int64_t rotation)
{
    return rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270;
}

// A file's prober answers with its first picture until another is chosen:
// that one was read (a HEIF file whose first item is not does not open).
bool hasItsFirstPicture(const ProbeFacts& facts)
{
    return !facts.sizes.empty() && facts.sizes.front().first >= 0;
}

// The facts' numbers, each checked in its full width, then narrowed.
bool takeNumbers(RecordReader& record, int64_t fileBytes, ProbeFacts* facts)
{
    int64_t flags[3];
    for (int64_t& flag : flags)
        flag = record.takeNumber();
    const int64_t videoCodec = record.takeNumber();
    const int64_t audioCodec = record.takeNumber();
    const int64_t rotation = record.takeNumber();
    const int64_t mirror = record.takeNumber();
    facts->duration = record.takeNumber();
    facts->statedDuration = record.takeNumber();
    if (!isFlag(flags[0]) || !isFlag(flags[1]) || !isFlag(flags[2]) || !isCodec(videoCodec) || !isCodec(audioCodec)
        || !isQuarterTurn(rotation) || !isFlag(mirror) || !isDurationOfFile(facts->duration, fileBytes)
        || !isDurationOfFile(facts->statedDuration, fileBytes))
        return false;
    facts->hasAudio = flags[0] == 1;
    facts->hasPicture = flags[1] == 1;
    facts->canSeek = flags[2] == 1;
    facts->videoCodec = static_cast<unsigned>(videoCodec);
    facts->audioCodec = static_cast<unsigned>(audioCodec);
    facts->rotation = static_cast<int>(rotation);
    facts->mirror = static_cast<int>(mirror);
    return true;
}

bool takeSizes(RecordReader& record, ProbeFacts* facts)
{
    const int64_t count = record.takeNumber();
    if (!isCount(count))
        return false;
    for (int64_t i = 0; i < count; ++i) {
        const int64_t width = record.takeNumber();
        const int64_t height = record.takeNumber();
        if (!record.good() || !isPictureSize(width, height))
            return false;
        facts->sizes.emplace_back(static_cast<int>(width), static_cast<int>(height));
    }
    return hasItsFirstPicture(*facts);
}

// Names as a prober's dictionary holds them: each once, none with a 0 byte.
bool takeMetadata(RecordReader& record, ProbeFacts* facts)
{
    const int64_t count = record.takeNumber();
    if (!isCount(count))
        return false;
    for (int64_t i = 0; i < count; ++i) {
        const std::string key = record.takeText();
        MediaProber::Metadata entry;
        entry.bytes = record.takeBlock();
        if (!record.good() || key.find('\0') != std::string::npos || facts->metadata.count(key) != 0)
            return false;
        entry.length = static_cast<int64_t>(entry.bytes.size());
        entry.bytes.push_back(0);
        facts->metadata[key] = std::move(entry);
    }
    return true;
}

bool takeChapters(RecordReader& record, int64_t fileBytes, ProbeFacts* facts)
{
    const int64_t count = record.takeNumber();
    if (!isCount(count))
        return false;
    for (int64_t i = 0; i < count; ++i) {
        MediaProber::Chapter chapter;
        chapter.start = record.takeNumber();
        chapter.length = record.takeNumber();
        chapter.title = record.takeText();
        if (!record.good() || !isChapterOfFile(chapter.start, chapter.length, fileBytes))
            return false;
        facts->chapters.push_back(std::move(chapter));
    }
    return true;
}

} // namespace

int64_t mostFactsBytes(int64_t fileBytes)
{
    if (fileBytes < 0 || fileBytes > kMaxFactsBytes)
        return kMaxFactsBytes;
    return std::min(kMaxFactsBytes, kFactsBaseBytes + 2 * fileBytes);
}

std::vector<uint8_t> writeFacts(const ProbeFacts& facts)
{
    RecordWriter record;
    record.putText(facts.formatName);
    for (const int64_t number : {int64_t(facts.hasAudio), int64_t(facts.hasPicture), int64_t(facts.canSeek),
                                 int64_t(facts.videoCodec), int64_t(facts.audioCodec), int64_t(facts.rotation),
                                 int64_t(facts.mirror), facts.duration, facts.statedDuration})
        record.putNumber(number);
    record.putNumber(static_cast<int64_t>(facts.sizes.size()));
    for (const auto& size : facts.sizes) {
        record.putNumber(size.first);
        record.putNumber(size.second);
    }
    record.putNumber(static_cast<int64_t>(facts.metadata.size()));
    for (const auto& entry : facts.metadata) {
        record.putText(entry.first);
        record.putBlock(entry.second.bytes.data(), static_cast<size_t>(entry.second.length));
    }
    record.putNumber(static_cast<int64_t>(facts.chapters.size()));
    for (const MediaProber::Chapter& chapter : facts.chapters) {
        record.putNumber(chapter.start);
        record.putNumber(chapter.length);
        record.putText(chapter.title);
    }
    return record.bytes();
}

bool readFacts(const std::vector<uint8_t>& bytes, int64_t fileBytes, ProbeFacts* facts)
{
    RecordReader record(bytes.data(), bytes.size());
    return readFacts(record, fileBytes, facts);
}

bool readFacts(RecordReader& record, int64_t fileBytes, ProbeFacts* facts)
{
    ProbeFacts read;
    read.formatName = record.takeText();
    if (!takeNumbers(record, fileBytes, &read) || !takeSizes(record, &read) || !takeMetadata(record, &read)
        || !takeChapters(record, fileBytes, &read) || !record.good() || !record.atEnd())
        return false;
    *facts = std::move(read);
    return true;
}

} // namespace ravel
