#pragma once

// What a player's sound thread wrote over a clip, checked as it holds
// whatever the scheduler did. The thread writes on the wall clock's time: one
// that waited for a CPU starts where the clock stands, one the clip's end
// overtook writes no more. What it wrote is a stretch of the clip, and each
// sample it left out could have been audible, no other; on time it writes
// the whole clip, and the check is exact.

#include "ravel_codec.h"

#include <QString>

#include <cstdint>

namespace SoundWritten {

// Empty when the sound written so far fits the player's clip, at 44.1 kHz,
// of which audibleSamples are not silence (give or take a hundredth of a
// second); else what was written.
inline QString misfit(devcodec_player_t* player, int64_t audibleSamples)
{
    constexpr int64_t kRate = 44100;
    constexpr int64_t kHundredth = kRate / 100;
    const int64_t clipSamples = (devcodec_player_duration(player) * kRate + 999999) / 1000000;
    int64_t written = 0;
    int64_t audible = 0;
    // Written first: audible, read after it, counts no fewer samples than it.
    devcodec_player_sound_written(player, &written, &audible);
    const int64_t leftOut = clipSamples - written;
    const bool fits = written <= clipSamples && audible <= audibleSamples + kHundredth
                      && audible >= audibleSamples - leftOut - kHundredth;
    return fits ? QString() : QStringLiteral("%1 audible of %2 written").arg(audible).arg(written);
}

} // namespace SoundWritten
