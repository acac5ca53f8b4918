#pragma once

// The version of this build: the log's header names it and the update check
// compares the feed's versions with it.
constexpr const char* kProductBuildVersion = "1.0.0.4";
