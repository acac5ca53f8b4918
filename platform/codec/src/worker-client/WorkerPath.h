#pragma once

// Where the program finds its media worker's executable.

#include <string>

namespace ravel {

constexpr const char* kWorkerName = "parlowe-media-worker";

// The executable to start; empty when it cannot be told.
std::string workerPath();

} // namespace ravel
