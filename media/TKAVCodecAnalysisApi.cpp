/*
 * Maps the codec tags, file extensions and container names found while analysing media onto codec
 * ids and format names, through fixed tables and a few special cases. Lookups compare whole
 * strings case-sensitively. When nothing matches, they fall back to 0, to the input itself, or to
 * a default. GetVideoFrameRate turns a measured rate into a fraction and snaps rates just under
 * 24, 30 and 60 to their 1001-denominator forms.
 */
#include "TKAVCodecAnalysisApi.h"

#include <cstring>
#include <utility>

namespace {

// Packs four characters with the first in the top byte, matching a four-character code read as a
// big-endian 32-bit integer; the fifth array element is the terminating zero.
constexpr unsigned int packFourcc(const char (&code)[5])
{
    return (static_cast<unsigned int>(static_cast<unsigned char>(code[0])) << 24)
        | (static_cast<unsigned int>(static_cast<unsigned char>(code[1])) << 16)
        | (static_cast<unsigned int>(static_cast<unsigned char>(code[2])) << 8)
        | static_cast<unsigned char>(code[3]);
}

template <typename Value>
struct CodecEntry
{
    const char* key;
    Value value;
};

// Linear scan returning the first match as a pointer into the static table, or nullptr when no key
// matches.
template <typename Value, size_t N>
const Value* lookUp(const CodecEntry<Value> (&table)[N], const std::string& key)
{
    for (const CodecEntry<Value>& entry : table) {
        if (key == entry.key)
            return &entry.value;
    }
    return nullptr;
}

// Keys are case-sensitive, so "h264" does not find "H264".
const CodecEntry<unsigned int> kCodecByFourcc[] = {
    {"AC3", 86019},   {"in24", 65549},  {"mp43", 17},    {"wma3", 86054},  {"wma2", 86024},
    {"wma1", 86023},  {"MP3", 86017},   {"VP8", 141},    {"VP9", 169},     {"AAC", 86018},
    {"MJPG", 8},      {"MP4V", 13},     {"OGG", 86021},  {"WMV1", 18},     {"WMV2", 19},
    {"VBIS", 86021},  {"mpg1", 1},      {"HMP2", 2},     {"mp2v", 2},      {"mp1v", 1},
    {"H263", 5},      {"H264", 28},     {"H265", 0x48323635}, {"Xvid", 0x44495658},
    {"DIVX", 0x30355844}, {"MP2A", 86016}, {"PCM", 65536},   {"APE", 65536},
    {"caf", 69632},   {"DV60", 25},     {"flac", 86028}, {"AMRN", 73728},  {"flv1", 22},
    {"fmp3", 69645},  {"DV50", 25},     {"WMV3", 72},    {"vc-1", 71},     {"pcmb", 65537},
    {"alac", 86032},  {"OGV", 31},      {"AV1", 0x41563120},
};

const std::pair<unsigned int, unsigned int> kCodecBySampleEntry[] = {
    {packFourcc("mp4v"), 13},    {packFourcc("avc1"), 28},    {packFourcc("drmi"), 28},
    {packFourcc("aac "), 86018}, {packFourcc("ac-3"), 86019}, {packFourcc("ec-3"), 86057},
    {packFourcc("alaw"), 65543}, {packFourcc("ulaw"), 65542}, {packFourcc("tx3g"), 94213},
};

const CodecEntry<const char*> kFormatByExtension[] = {
    {"m4v", "mp4"},  {"wmv", "asf"},  {"mkv", "matroska"}, {"ts", "mpegts"},   {"m4a", "mp4"},
    {"DivX", "avi"}, {"ogv", "ogg"},  {"WebM", "webm"},    {"trp", "mpegts"},  {"wma", "asf"},
    {"mka", "matroska"}, {"aac", "adts"}, {"m4b", "mp4"},  {"m4r", "mp4"},     {"alac", "mov"},
};

// A text shorter than the prefix compares unequal, so the result is false.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

unsigned int TKAVCodecAnalysisApi::codecIDOfFourcc(std::string fourcc)
{
    const unsigned int* id = lookUp(kCodecByFourcc, fourcc);
    return id ? *id : 0;
}

unsigned int TKAVCodecAnalysisApi::M4vCodecIDOfFourcc(unsigned int fourcc)
{
    for (const auto& entry : kCodecBySampleEntry) {
        if (entry.first == fourcc)
            return entry.second;
    }
    // An unknown code is returned unchanged rather than as 0.
    return fourcc;
}

std::string TKAVCodecAnalysisApi::formatOfFourCC(std::string extension, std::string fourcc)
{
    // "mpg" is decided by the codec tag: "mp1v" gives "mpeg" and any other tag gives "vob".
    if (extension == "mpg")
        return fourcc == "mp1v" ? "mpeg" : "vob";
    const char* const* format = lookUp(kFormatByExtension, extension);
    // An unlisted extension is returned as its own format name.
    return format ? *format : extension;
}

std::string TKAVCodecAnalysisApi::formatOfCodecID(unsigned int codecId, std::string& extension)
{
    // Any other id, 0 included, gets "mp3" as both format and extension.
    switch (codecId) {
    case 86018:
        extension = "m4a";
        return "mp4";
    case 86058:
        extension = "asf";
        return "asf";
    default:
        extension = "mp3";
        return "mp3";
    }
}

std::string TKAVCodecAnalysisApi::formatForFormatName(std::string formatName, std::string brand)
{
    // Brands are compared padded to four characters, as in "qt  ". The prefix tests accept any
    // "3gp" or "3g2" brand variant, and any other brand gives "mp4".
    if (formatName == "mov,mp4,m4a,3gp,3g2,mj2") {
        if (brand == "qt  ")
            return "mov";
        if (brand == "f4v ")
            return "f4v";
        if (startsWith(brand, "3gp"))
            return "3gp";
        if (startsWith(brand, "3g2"))
            return "3g2";
        return "mp4";
    }
    if (formatName == "matroska,webm") {
        // Any other brand for this container name gives "mp4".
        if (brand == "matroska" || brand == "webm")
            return brand;
        return "mp4";
    }
    return formatName;
}

void TKAVCodecAnalysisApi::GetVideoFrameRate(double fps, unsigned int& numerator, unsigned int& denominator)
{
    numerator = 0;
    denominator = 1;
    // Example: 23.976 gives 24000/1001 and 29.97 gives 30000/1001. 25.0 becomes 25/1. The added
    // 0.01 turns 24.995 into 25.005, which truncates to 25.
    if (fps > 23.5 && fps < 23.99) {
        numerator = 24000;
        denominator = 1001;
    } else if (fps > 29.5 && fps < 29.99) {
        numerator = 30000;
        denominator = 1001;
    } else if (fps > 59.5 && fps < 59.99) {
        numerator = 60000;
        denominator = 1001;
    } else {
        numerator = static_cast<unsigned int>(fps + 0.01);
    }
}
