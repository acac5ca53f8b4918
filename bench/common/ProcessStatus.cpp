/*
 * Reads the benchmark's own memory and CPU figures as Linux reports them: fields of
 * /proc/self/status, the heap glibc's mallinfo2 counts as handed out, and user plus system time
 * from getrusage.
 */
#include "ProcessStatus.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ProcessStatus {

long kilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::size_t length = std::strlen(field);
    std::string line;
    while (std::getline(status, line)) {
        // The field name is matched as the line's prefix; atol skips the padding after it and
        // stops at the trailing kB unit.
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    }
    return -1;
}

long heapInUseKilobytes()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#else
    return -1;
#endif
}

double cpuSeconds()
{
    rusage spent{};
    getrusage(RUSAGE_SELF, &spent);
    return double(spent.ru_utime.tv_sec + spent.ru_stime.tv_sec)
        + double(spent.ru_utime.tv_usec + spent.ru_stime.tv_usec) / 1e6;
}

} // namespace ProcessStatus
