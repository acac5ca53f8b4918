/*
 * Writes a prober's facts as one record in a fixed field order with RecordWriter, and reads them
 * back with RecordReader in the same order. A read succeeds only when every byte is consumed
 * without running short, no list count passes kMaxEntries, and the facts fit the file's size.
 * Otherwise the caller's facts stay untouched. The two functions must keep the same order, or
 * every later field is read from the wrong bytes.
 */
#include "ProbeFacts.h"

#include "DurationBound.h"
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

// With fileBytes of -1 the bound is INT64_MAX, so any non-negative duration passes.
bool isDuration(int64_t duration, int64_t fileBytes)
{
    return duration >= 0 && duration <= durationTheBytesHold(INT64_MAX, fileBytes);
}

// No picture (0 x 0), an item that could not be read (-1 x -1), or a picture
// of a count of pixels an int holds. Not the decoders' caps: a song's cover
// may declare 23000 x 23000, which no decoder takes, and the song still plays.
bool isPictureSize(const std::pair<int, int>& size)
{
    // For example 1920 x 1080 passes, while 46341 x 46341 is 2147488281 pixels, past INT32_MAX
    // (2147483647), and is refused. The product is taken in 64 bits so it cannot wrap.
    if ((size.first == 0 && size.second == 0) || (size.first == -1 && size.second == -1))
        return true;
    return size.first > 0 && size.second > 0 && int64_t(size.first) * size.second <= INT32_MAX;
}

bool areFactsOfAProber(const ProbeFacts& facts, int64_t fileBytes)
{
    // Rotation must be a quarter turn and mirror a plain flag, and every picture size must pass
    // isPictureSize.
    return isDuration(facts.duration, fileBytes) && isDuration(facts.statedDuration, fileBytes)
           && (facts.rotation == 0 || facts.rotation == 90 || facts.rotation == 180 || facts.rotation == 270)
           && (facts.mirror == 0 || facts.mirror == 1)
           && std::all_of(facts.sizes.begin(), facts.sizes.end(), isPictureSize);
}

} // namespace

int64_t mostFactsBytes(int64_t fileBytes)
{
    // An unknown size (-1) or one past 64 MiB gets the full 64 MiB. A 10 MiB file gets min(64 MiB,
    // 1 MiB + 20 MiB) = 21 MiB.
    if (fileBytes < 0 || fileBytes > kMaxFactsBytes)
        return kMaxFactsBytes;
    return std::min(kMaxFactsBytes, kFactsBaseBytes + 2 * fileBytes);
}

std::vector<uint8_t> writeFacts(const ProbeFacts& facts)
{
    RecordWriter record;
    record.putText(facts.formatName);
    // The booleans, codecs and rotation are widened to int64 numbers so every scalar takes the
    // same 8 bytes. readFacts takes them back in this exact order.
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
        // Only length bytes are written, so the terminating zero that readFacts adds is not part
        // of the record.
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
    ProbeFacts read;
    read.formatName = record.takeText();
    read.hasAudio = record.takeNumber() != 0;
    read.hasPicture = record.takeNumber() != 0;
    read.canSeek = record.takeNumber() != 0;
    read.videoCodec = static_cast<unsigned>(record.takeNumber());
    read.audioCodec = static_cast<unsigned>(record.takeNumber());
    read.rotation = static_cast<int>(record.takeNumber());
    read.mirror = static_cast<int>(record.takeNumber());
    read.duration = record.takeNumber();
    read.statedDuration = record.takeNumber();
    const int64_t sizes = record.takeNumber();
    // The loop stops once the record runs short. A count past kMaxEntries reads nothing here and
    // is refused below, so a huge count cannot make the loop spin or allocate.
    for (int64_t i = 0; record.good() && sizes <= kMaxEntries && i < sizes; ++i) {
        const int width = static_cast<int>(record.takeNumber());
        read.sizes.emplace_back(width, static_cast<int>(record.takeNumber()));
    }
    const int64_t entries = record.takeNumber();
    for (int64_t i = 0; record.good() && entries <= kMaxEntries && i < entries; ++i) {
        const std::string key = record.takeText();
        MediaProber::Metadata entry;
        entry.bytes = record.takeBlock();
        entry.length = static_cast<int64_t>(entry.bytes.size());
        // A zero is appended after the bytes, while length keeps counting only the bytes read.
        entry.bytes.push_back(0);
        read.metadata[key] = std::move(entry);
    }
    const int64_t chapters = record.takeNumber();
    for (int64_t i = 0; record.good() && chapters <= kMaxEntries && i < chapters; ++i) {
        MediaProber::Chapter chapter;
        chapter.start = record.takeNumber();
        chapter.length = record.takeNumber();
        chapter.title = record.takeText();
        read.chapters.push_back(std::move(chapter));
    }
    // Trailing bytes are refused like missing ones, so the record must be exactly what writeFacts
    // made.
    if (!record.good() || !record.atEnd() || sizes > kMaxEntries || entries > kMaxEntries || chapters > kMaxEntries
        || !areFactsOfAProber(read, fileBytes))
        return false;
    *facts = std::move(read);
    return true;
}

} // namespace ravel
