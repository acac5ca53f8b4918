#pragma once

// The in-process module (InProcessCalls.h), loaded once, the first time a
// call needs it, from beside this library.

#include "InProcessCalls.h"

namespace ravel {

// The module's calls; null when it could not be loaded, which is written to
// the standard error once.
const InProcessCalls* inProcessCalls();

} // namespace ravel
