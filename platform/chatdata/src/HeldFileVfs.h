#pragma once

// The SQLite file system a database held open by the program is read
// through: SQLite reads the descriptor it is given, never a name, so that
// what it reads is what was opened and found a regular file, whatever is
// later put at the name. Read-only and immutable; SQLite's own temporary
// files go where TemporaryFileVfs puts them.

#include <string>

namespace ravel {

class HeldFileVfs
{
public:
    // The name to open a connection with (registered on first use).
    static const char* name();
    // The file name to open, as an immutable read-only URI, to read descriptor.
    static std::string uriOf(int descriptor);
};

} // namespace ravel
