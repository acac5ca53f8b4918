#pragma once

#include <string>

namespace ravel {

// Opens path read-write as a new file private to the user (0600), never
// through a link. A regular file of the user's own already at the name gives
// way to the new one; a link, a special file or another user's file stays as
// it is and the call fails. A descriptor, or -1.
int createPrivateFile(const std::string& path);

} // namespace ravel
