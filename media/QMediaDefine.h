#pragma once

#include <cstdint>

// Named values shared by the player and the media tools.
namespace Wat_Media {

// Media times are microseconds, as the codec library gives them.
using MediaTime = int64_t;
constexpr MediaTime kMicrosecondsPerSecond = 1000000;

// Player volumes run from 0 to 200; 100 plays the media as recorded.
constexpr unsigned kDefaultVolume = 100;
constexpr unsigned kMaxVolume = 200;

} // namespace Wat_Media
