#pragma once

// What a prober's open learns about a file: written once by the worker that
// opened it, read back by the program, which answers every question about the
// file from it without opening the file itself.

#include "MediaProber.h"
#include "WorkerRecord.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ravel {

struct ProbeFacts
{
    std::string formatName;
    bool hasAudio = false;
    bool hasPicture = false;
    bool canSeek = false;
    unsigned videoCodec = 0;
    unsigned audioCodec = 0;
    int rotation = 0;
    int mirror = 0;
    int64_t duration = 0;
    int64_t statedDuration = 0;
    // The stored (unrotated) size of each picture: a HEIF file's top-level
    // pictures in order, else the one picture (or cover).
    std::vector<std::pair<int, int>> sizes;
    std::map<std::string, MediaProber::Metadata> metadata;
    std::vector<MediaProber::Chapter> chapters;
};

// The most bytes the facts of a file of fileBytes take: its metadata (covers
// included) is the file's own bytes, and the rest is small. A worker that
// claims more is not believed, nor is its result copied.
int64_t mostFactsBytes(int64_t fileBytes);

std::vector<uint8_t> writeFacts(const ProbeFacts& facts);
// False when the bytes are not facts as writeFacts writes them, or when a
// fact, taken in its full width before anything narrows it, is no prober's of
// a file of fileBytes: a flag other than 0 or 1, a codec id the library does
// not know, a rotation other than a quarter turn, a duration below zero or
// past what the file can hold (FileTimes), a count below zero or past 2^20, a
// picture's side of zero or below or more pixels than an int counts, a first
// picture that was not read, a metadata name repeated or holding a 0 byte, a
// chapter that starts or ends outside what the file can hold.
// Each fact is checked as it is taken from record: nothing after the first
// not believed is read.
bool readFacts(RecordReader& record, int64_t fileBytes, ProbeFacts* facts);
bool readFacts(const std::vector<uint8_t>& bytes, int64_t fileBytes, ProbeFacts* facts);

} // namespace ravel
