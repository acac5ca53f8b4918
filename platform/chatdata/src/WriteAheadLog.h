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
};

} // namespace ravel
