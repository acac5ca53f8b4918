#pragma once

#include <string>

namespace ravel {

// The folder every library makes its private temporary folders and files in:
// $TMPDIR, else /tmp, without a trailing slash. One answer for all of them, so
// that a cleanup finds what any of them left.
class TemporaryRoot
{
public:
    static std::string path();
};

} // namespace ravel
