#pragma once

#include <string>

namespace ravel {

// The paths a restore writes onto a device come from a backup. The backup
// reader leaves out those that climb out of their domain already; a restore
// looks again before it writes.
class RestorePaths
{
public:
    // A path inside its domain: not empty, relative, and not climbing out with "..".
    static bool staysInside(const std::string& relativePath);
};

} // namespace ravel
