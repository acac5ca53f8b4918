#pragma once

#include <string>

namespace ravel {

// A folder a task works in, held open by its handle for the whole task. The
// part of its path that is there is taken as it is (links of the computer's
// own layout and of the caller's choice too); each missing folder is made
// inside the one held above it and opened without following a link.
class HeldFolder
{
public:
    // The open folder (the caller closes it), or -1 with errno set.
    static int make(const std::string& path);
    // A path that reaches the held folder through its handle, for code that opens by path.
    static std::string pathOf(int folder);
};

} // namespace ravel
