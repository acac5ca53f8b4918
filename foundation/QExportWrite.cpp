/*
 * Writes buffers through a replaceable write function, looping until every byte is taken and
 * turning each failure into an errno value.
 */
#include "QExportWrite.h"

#include <cerrno>
#include <unistd.h>

QExportWrite::Function QExportWrite::system()
{
    return [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
}

int QExportWrite::writeAll(const Function& write, int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        // An interrupted call wrote nothing, so the same bytes are tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno != 0 ? errno : EIO;
        // A write that takes nothing of a non-empty buffer finds no room.
        if (written == 0)
            return ENOSPC;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}
