#pragma once

// The SQLite file system the chat databases are opened through: the files
// SQLite makes for itself (a sort that outgrows memory, a transient table)
// go into the program's temporary folder as it is when each is made, 0600
// from their creation. SQLite alone reads $TMPDIR once per process and falls
// back to /var/tmp, so a full disk there would name a folder nobody chose.

namespace ravel {

class TemporaryFileVfs
{
public:
    // The name to open a connection with (registered on first use).
    static const char* name();
};

} // namespace ravel
