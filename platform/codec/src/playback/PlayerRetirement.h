#pragma once

// Where released file players end: a player being released may be inside a
// decode that takes seconds, which no caller (the UI thread least) should
// wait for. It is wound down at once, and one thread of the library joins
// its threads and frees it afterwards; at the program's exit that thread
// finishes what it was given before the library goes.

#include "Player.h"

#include <memory>

namespace ravel {

namespace PlayerRetirement {

// Winds the player down (no callback runs once this returns) and frees it in
// the background.
void retire(std::unique_ptr<Player> player);

} // namespace PlayerRetirement

} // namespace ravel
