#pragma once

// Chooses a C prober when a stream opens: a worker's for a stream over a file
// a worker can be given, else one in the program. One that did not open, or
// was closed, answers as an empty one.

#include "Prober.h"

#include <memory>

namespace ravel {

class ReadStream;

// The prober for stream, opened; an empty one when it could not open.
std::shared_ptr<Prober> openProber(ReadStream* stream, bool* opened);
std::shared_ptr<Prober> emptyProber();

} // namespace ravel
