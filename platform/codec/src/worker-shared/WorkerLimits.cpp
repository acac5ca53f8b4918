#include "WorkerLimits.h"

namespace ravel {

namespace {

constexpr int64_t kMegabyte = 1024 * 1024;

struct NamedLimits
{
    LimitSet set;
    const char* name;
    WorkerLimits limits; // address space, CPU and wall clock; no result
};

// The one table of the limits. Memory is the hard bound: each address space
// is what a job may take above its server's own mappings (about 265 MB for the
// general server, 280 MB for the picture server: the libraries, Qt's among
// them). Each CPU budget is at least 5 times what the costliest control of its
// kind takes on a quiet machine (docs/measurements), since CPU time grows on
// a busy one (caches and cores shared). The wall clock is a generous cap
// behind the watch that ends a job making no progress (ProgressWatch): at
// least 7 times the CPU budget, so that a job given a third of a core still
// meets its budget before it.
const NamedLimits kLimitSets[] = {
    // Costliest control: the 4K H.264 video, opened and thumbnailed from its
    // key frame nearest a third of the way in (QUIET_OPEN); the 4K HEVC video
    // of 10 bits costs as much on a quiet machine, less on a busy one. A 4K
    // video's frames fit its memory; a picture of 8192 x 8192 at 4 bytes a
    // pixel (256 MB) does not, whatever the machine's speed.
    {LimitSet::Open, "open", {256 * kMegabyte, 4000, 30000}},
    // The program opens the file itself once the worker has, doing the same
    // work again, so what fits here must fit the program: a 4K video's open
    // does, a picture of 8192 x 8192 at 4 bytes a pixel (256 MB, which a
    // 28-byte WebP declares and decodes in about 2 s) never does, whatever the
    // CPU it takes. Costliest control: the 4K H.264 video's open (QUIET_PLAYER).
    {LimitSet::PlayerOpen, "player-open", {192 * kMegabyte, 2500, 30000}},
    // A 48-megapixel photo of real detail decodes its 192 tiles on 4 threads,
    // whose CPU time adds up, into a 192 MB BMP file (QUIET_WHOLE).
    {LimitSet::WholePicture, "whole-picture", {512 * kMegabyte, 40000, 300000}},
    // The 48-megapixel JPEG decoded whole (186 MB) fits, a picture of
    // 8192 x 8192 (256 MB) does not (QUIET_PICTURE).
    {LimitSet::PictureReader, "picture-reader", {232 * kMegabyte, 12000, 90000}},
    // A level check decodes the whole sound: an hour's voice note in Opus is
    // the costliest (QUIET_AUDIO); room for the most frame records (24 MB).
    {LimitSet::AudioReader, "audio-reader", {128 * kMegabyte, 15000, 120000}},
};

} // namespace

WorkerLimits limitsOf(LimitSet set, int64_t resultBytes)
{
    for (const NamedLimits& named : kLimitSets) {
        if (named.set == set) {
            WorkerLimits limits = named.limits;
            limits.resultBytes = resultBytes;
            return limits;
        }
    }
    return WorkerLimits();
}

bool withinLimitSets(int64_t addressBytes, int64_t cpuMilliseconds, int64_t wallMilliseconds, int64_t resultBytes)
{
    if (addressBytes <= 0 || cpuMilliseconds <= 0 || wallMilliseconds <= 0 || resultBytes < 0)
        return false;
    for (const NamedLimits& named : kLimitSets) {
        const WorkerLimits& set = named.limits;
        if (addressBytes <= set.addressBytes && cpuMilliseconds <= set.cpuMilliseconds
            && wallMilliseconds <= set.wallMilliseconds && resultBytes <= set.addressBytes)
            return true;
    }
    return false;
}

bool limitsNamed(const std::string& name, WorkerLimits* limits)
{
    for (const NamedLimits& named : kLimitSets) {
        if (name == named.name) {
            *limits = named.limits;
            return true;
        }
    }
    return false;
}

} // namespace ravel
