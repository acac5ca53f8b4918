#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

// How an export puts bytes into its files. The system's write by default; a
// test gives one that fills up like a disk.
class QExportWrite
{
public:
    using Function = std::function<ssize_t(int fd, const void* data, size_t size)>;

    // The system's write.
    static Function system();

    // Writes all of data, continuing after short writes: 0, or the error of
    // the write that failed (ENOSPC for a write that took nothing).
    static int writeAll(const Function& write, int fd, const char* data, size_t size);
};
