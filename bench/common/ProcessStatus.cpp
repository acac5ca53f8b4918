#include "ProcessStatus.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace ProcessStatus {

long kilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::size_t length = std::strlen(field);
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    }
    return -1;
}

} // namespace ProcessStatus
