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
    // Whether a sound log holds whole frames but its first is not its own
    // (another salt: a log reset after a checkpoint, or damage). SQLite reads
    // none of it, so every row in it would be lost without a word.
    static bool holdsNoFrameOfItsOwn(const std::string& path);
};

} // namespace ravel
