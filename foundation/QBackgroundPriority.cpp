#include "QBackgroundPriority.h"

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace QBackgroundPriority {

void lowerThisThread()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    // Linux reads and sets the nice value of the one thread its id names. A
    // thread already lower (the program started under nice) stays so.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, thread);
    lowered = (errno == 0 && now >= kBackgroundNice) || setpriority(PRIO_PROCESS, thread, kBackgroundNice) == 0;
}

} // namespace QBackgroundPriority
