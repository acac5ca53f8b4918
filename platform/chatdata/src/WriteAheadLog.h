#pragma once

// The write-ahead log beside an app database. SQLite passes over a log whose
// header is not its own without a word and reads the database as if the log
// were not there: a backup holding such a log would lose the rows the log held.

#include <string>

namespace ravel {

class WriteAheadLog
{
public:
    // Whether the file at path is empty or starts with a sound log header
    // (magic number, format version, page size and checksum).
    static bool isSound(const std::string& path);
    // Whether a sound log at path holds committed changes that SQLite will
    // not read and the database at databasePath lacks: its first frame is
    // not its own (another salt), and the last committed copy of some page
    // among the frames of that frame's salt differs from that page of the
    // database. SQLite restarts a log only once every frame is in the
    // database, so a log restarted before its first new frame holds copies
    // the database already has and loses nothing; any other such log would
    // lose its rows without a word.
    static bool holdsChangesTheDatabaseLacks(const std::string& path, const std::string& databasePath);
};

} // namespace ravel
