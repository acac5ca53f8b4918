/*
 * Forges the worker's answers for test files that name a lie, so that tests can see the program
 * refuse them. answerRecordLie picks the kind of answer from the job's prefix. A prober's job gets
 * its facts record, built from a truthful short video with one named change, and then stays open
 * through keptProberAnswering to answer later asks. Packet walks and sound reads write records of
 * numbers to the result slot and answer with a "done" line. All of them share the worker's fixed
 * descriptor slots, and keptProberAnswering re-points the result slot for each ask before the
 * answer is built.
 */
#include "RecordLies.h"

#include "CodecTables.h"
#include "ProbeFacts.h"
#include "WorkerChannel.h"
#include "WorkerJobs.h"
#include "WorkerRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Times are in millionths of a second: 40000 is the 40 ms of a packet, and kSecond / 2 is half a
// second.
constexpr int64_t kSecond = 1000000;
// 2^32, which is past any 32-bit value: adding it to rotation 90 gives a number whose low 32 bits
// still read 90.
constexpr int64_t kPastInt = int64_t(1) << 32;

// A short video's facts, number by number as writeFacts lays them out, each
// list's count apart from its entries so that a lie may set either.
struct ForgedFacts
{
    int64_t flags[3] = {1, 1, 1}; // audio, picture, seeking
    int64_t videoCodec = ravel::libraryCodecId(AV_CODEC_ID_H264);
    int64_t audioCodec = ravel::libraryCodecId(AV_CODEC_ID_AAC);
    int64_t rotation = 0;
    int64_t mirror = 0;
    int64_t duration = kSecond;
    int64_t statedDuration = 0;
    // Counts the width and height pairs in sides, but factsRecord writes the count and the pairs
    // separately, so a lie can make them disagree.
    int64_t sizeCount = 1;
    std::vector<int64_t> sides = {320, 240};
    int64_t tagCount = 1;
    std::vector<std::string> tagNames = {"title"};
    int64_t chapterCount = 1;
    std::vector<int64_t> chapterTimes = {0, kSecond / 2}; // start and length of each
};

// Writes the format name, the ten fixed numbers in order, and then each list as it stands. Each
// count is written as given and never checked against its entries: tagCount -3 with no names
// yields a count and nothing after it. A chapter with an odd number of times drops its last one,
// and each chapter gets an empty title.
std::vector<uint8_t> factsRecord(const ForgedFacts& facts)
{
    ravel::RecordWriter record;
    record.putText("mov,mp4,m4a,3gp,3g2,mj2");
    for (const int64_t number : {facts.flags[0], facts.flags[1], facts.flags[2], facts.videoCodec, facts.audioCodec,
                                 facts.rotation, facts.mirror, facts.duration, facts.statedDuration, facts.sizeCount})
        record.putNumber(number);
    for (const int64_t side : facts.sides)
        record.putNumber(side);
    record.putNumber(facts.tagCount);
    for (const std::string& name : facts.tagNames) {
        record.putText(name);
        record.putText("a lie");
    }
    record.putNumber(facts.chapterCount);
    for (size_t at = 0; at + 1 < facts.chapterTimes.size(); at += 2) {
        record.putNumber(facts.chapterTimes[at]);
        record.putNumber(facts.chapterTimes[at + 1]);
        record.putText(std::string());
    }
    return record.bytes();
}

// The map is built once; a lie it does not name, such as "facts-filling-the-answer", leaves the
// facts truthful.
ForgedFacts factsTelling(const std::string& lie)
{
    static const std::map<std::string, std::function<void(ForgedFacts&)>> kLies = {
        {"facts-flag-of-2", [](ForgedFacts& facts) { facts.flags[0] = 2; }},
        {"facts-rotation-past-an-int", [](ForgedFacts& facts) { facts.rotation = kPastInt + 90; }},
        {"facts-width-past-an-int", [](ForgedFacts& facts) { facts.sides[0] = kPastInt + 320; }},
        // 2^32 x 2^32: 0 pixels once multiplied in 64 bits.
        {"facts-sides-wrapping-64-bits", [](ForgedFacts& facts) { facts.sides = {kPastInt, kPastInt}; }},
        {"facts-codec-unknown", [](ForgedFacts& facts) { facts.videoCodec = 0xFFFFFFFF; }},
        {"facts-codec-past-an-int", [](ForgedFacts& facts) { facts.videoCodec += kPastInt; }},
        {"facts-first-picture-unread", [](ForgedFacts& facts) { facts.sides = {-1, -1}; }},
        {"facts-tag-count-below-zero",
         [](ForgedFacts& facts) {
             facts.tagCount = -3;
             facts.tagNames.clear();
         }},
        {"facts-tag-repeated",
         [](ForgedFacts& facts) {
             facts.tagCount = 2;
             facts.tagNames = {"title", "title"};
         }},
        {"facts-tag-with-a-zero-byte", [](ForgedFacts& facts) { facts.tagNames = {std::string("ti\0tle", 6)}; }},
        {"facts-chapter-count-below-zero",
         [](ForgedFacts& facts) {
             facts.chapterCount = -7;
             facts.chapterTimes.clear();
         }},
        {"facts-chapter-at-the-end-of-time", [](ForgedFacts& facts) { facts.chapterTimes = {INT64_MAX, INT64_MAX}; }},
        {"facts-chapter-length-below-zero", [](ForgedFacts& facts) { facts.chapterTimes = {0, -1}; }},
        // Its start and its length each within what the file's 38 bytes hold (4.75 s), their sum not.
        {"facts-chapter-past-the-end", [](ForgedFacts& facts) { facts.chapterTimes = {4 * kSecond, 4 * kSecond}; }},
    };
    ForgedFacts facts;
    const auto found = kLies.find(lie);
    if (found != kLies.end())
        found->second(facts);
    return facts;
}

bool writeRecord(const ravel::RecordWriter& record)
{
    return ravel::writeWorkerResult(record.bytes().data(), record.bytes().size());
}

// Sizes the job's file through its descriptor slot, giving 0 when fstat fails.
int64_t fileBytes()
{
    struct stat status{};
    return fstat(ravel::kWorkerFileSlot, &status) == 0 ? int64_t(status.st_size) : 0;
}

// How many records a lie of kind ("packets", "sound") about their count
// sends, each one a truthful record's: as many as the file has bytes, one
// more, or as many as a walk may hold (the answer filled); 0 for any other lie.
int64_t recordsTelling(const std::string& kind, const std::string& lie)
{
    // A lie of another kind leaves count empty: "sound-as-many-as-bytes" asked as "packets" gives
    // 0.
    const std::string head = kind + "-";
    const std::string count = lie.compare(0, head.size(), head) == 0 ? lie.substr(head.size()) : std::string();
    if (count == "as-many-as-bytes")
        return fileBytes();
    if (count == "one-past-the-bytes")
        return fileBytes() + 1;
    return count == "filling-the-answer" ? ravel::kMaxWalkRecords : 0;
}

// The facts, then bytes of no fact up to the most the facts of the file may take.
std::vector<uint8_t> paddedToTheirMost(std::vector<uint8_t> facts)
{
    // Pads with 0x5a bytes; the max keeps facts that are already longer than the cap from being
    // cut.
    facts.resize(static_cast<size_t>(std::max<int64_t>(ravel::mostFactsBytes(fileBytes()), int64_t(facts.size()))),
                 0x5a);
    return facts;
}

// Two packets of 40 ms, or one with a lie in it; "done 0", not cut, or a cut
// neither 0 nor 1.
std::string packetsTelling(const std::string& lie)
{
    // Each packet is three numbers, the third its duration, so each lie here is a single packet
    // and the default is two packets, the second starting at 40000.
    static const std::map<std::string, std::vector<int64_t>> kLies = {
        {"packets-time-at-the-end-of-time", {INT64_MAX, 0, 40000}},
        {"packets-time-at-the-start-of-time", {INT64_MIN + 1, INT64_MIN + 1, 40000}},
        {"packets-decoding-at-the-end-of-time", {INT64_MIN, INT64_MAX, 40000}},
        {"packets-duration-below-zero", {0, 0, -1}},
        {"packets-duration-past-the-file", {0, 0, INT64_MAX}},
    };
    const auto found = kLies.find(lie);
    std::vector<int64_t> numbers
        = found != kLies.end() ? found->second : std::vector<int64_t>{0, 0, 40000, 40000, 40000, 40000};
    const int64_t records = recordsTelling("packets", lie);
    // Extra packets are all zeros: a 38-byte file asked "as-many-as-bytes" gets 114 numbers, the
    // two true packets and then 36 packets of zeros.
    if (records > 0)
        numbers.resize(static_cast<size_t>(records * 3), 0);
    ravel::RecordWriter record;
    for (const int64_t number : numbers)
        record.putNumber(number);
    if (!writeRecord(record))
        return "refused";
    // The answer's number is the cut: 2 only for "packets-cut-of-2", otherwise 0.
    return lie == "packets-cut-of-2" ? "done 2" : "done 0";
}

struct SoundFrame
{
    int64_t time;
    int64_t duration;
    double peak;
};

// Two frames of 20 ms, the second without samples, and the sound's length;
// or one of them a lie.
std::string soundTelling(const std::string& lie)
{
    constexpr double kLoud = 0.5;
    static const std::map<std::string, SoundFrame> kFrameLies = {
        {"sound-time-at-the-start-of-time", {INT64_MIN, 20000, kLoud}},
        {"sound-time-at-the-end-of-time", {INT64_MAX, 20000, kLoud}},
        {"sound-duration-below-zero", {0, -20000, kLoud}},
        {"sound-peak-not-a-number", {0, 20000, std::nan("")}},
        {"sound-peak-infinite", {0, 20000, HUGE_VAL}},
        {"sound-peak-past-a-float", {0, 20000, 1e300}},
    };
    static const std::map<std::string, std::string> kLengthLies = {
        {"sound-length-below-zero", "-5"},
        {"sound-length-past-64-bits", "18446744073709551617"},
        {"sound-length-past-the-file", "9223372036854775807"},
    };
    const auto frameLie = kFrameLies.find(lie);
    // The second default frame has minus infinity as its peak, which is how a frame without
    // samples is written here.
    std::vector<SoundFrame> frames = frameLie != kFrameLies.end()
        ? std::vector<SoundFrame>{frameLie->second}
        : std::vector<SoundFrame>{{0, 20000, kLoud}, {20000, 20000, -HUGE_VAL}};
    const int64_t records = recordsTelling("sound", lie);
    // Added frames copy the first frame, so every record repeats its time.
    if (records > 0)
        frames.resize(static_cast<size_t>(records), frames.front());
    const auto lengthLie = kLengthLies.find(lie);
    ravel::RecordWriter record;
    for (const SoundFrame& frame : frames) {
        record.putNumber(frame.time);
        record.putNumber(frame.duration);
        record.putReal(frame.peak);
    }
    // The length goes out as text after "done ", so it can hold values no int64_t holds; "40000"
    // is the two 20 ms frames.
    return writeRecord(record) ? "done " + (lengthLie != kLengthLies.end() ? lengthLie->second : "40000") : "refused";
}

// The facts, then the kept prober's asks: its packet walk lies, nothing else is answered.
std::string probeTelling(const std::string& lie)
{
    const std::vector<uint8_t> facts = factsRecord(factsTelling(lie));
    // Only "facts-filling-the-answer" is padded; every other lie sends its facts as built.
    return keptProberAnswering(lie == "facts-filling-the-answer" ? paddedToTheirMost(facts) : facts,
                               [&lie](const std::string& ask) {
        return ask == "packets" ? packetsTelling(lie) : std::string("refused");
    });
}

bool startsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

} // namespace

std::string keptProberAnswering(const std::vector<uint8_t>& facts,
                                const std::function<std::string(const std::string& ask)>& answer)
{
    // The facts and "done" go out first; if either fails, no ask is served.
    if (!ravel::writeWorkerResult(facts.data(), facts.size()) || !ravel::sendAnswer(ravel::kWorkerAnswerSlot, "done"))
        return "refused";
    std::string ask;
    int result = -1;
    // The loop ends once an ask can't be received or an answer can't be sent, and either end gives
    // "ended".
    while (ravel::receiveAsk(ravel::kWorkerAnswerSlot, &ask, &result)) {
        // Each ask brings its own result descriptor, which is moved onto the result slot, so
        // writeRecord in packetsTelling writes to that ask's result; the received copy is then
        // closed.
        dup2(result, ravel::kWorkerResultSlot);
        close(result);
        if (!ravel::sendAnswer(ravel::kWorkerAnswerSlot, answer(ask)))
            break;
    }
    return "ended";
}

std::string answerRecordLie(const std::string& job, const std::string& lie)
{
    // A job with none of these three prefixes gets an empty answer.
    if (startsWith(job, "probe:"))
        return probeTelling(lie);
    if (startsWith(job, "packets:"))
        return packetsTelling(lie);
    if (startsWith(job, "audio:"))
        return soundTelling(lie);
    return std::string();
}
