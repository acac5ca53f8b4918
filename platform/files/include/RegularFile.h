#pragma once

#include <string>

struct stat;

namespace ravel {

// Opens a file for reading only when it is a regular file: never through a
// link at its last part, and a FIFO, a device, a socket or a folder is refused
// before a byte is read. The open does not block (a FIFO would wait for a
// writer there); the type is then checked on the descriptor itself, so what
// is read is what was checked.
class RegularFile
{
public:
    enum class Reads { NonBlocking, Blocking };

    // The descriptor, or -1 with errno set: the open's own error, or ENXIO
    // when the name holds something other than a regular file. status, when
    // given, receives the file's status.
    static int open(const std::string& path, Reads reads = Reads::NonBlocking, struct stat* status = nullptr);
    // The same for the entry name inside the open folder.
    static int openAt(int folder, const std::string& name, Reads reads = Reads::NonBlocking,
                      struct stat* status = nullptr);
};

} // namespace ravel
