/*
 * A cancel holds an atomic flag and an eventfd. trigger sets the flag and writes to the eventfd,
 * and a thread joins a cancel by storing it in a thread-local shared pointer. readableBefore polls
 * the awaited descriptor together with that eventfd, so a trigger from another thread ends the
 * wait at once. The eventfd is never read, so once triggered it stays readable and every later
 * poll returns immediately.
 */
#include "JobCancel.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ravel {

namespace {

// Each thread holds its own reference, so a cancel lives while any joined thread still holds it.
thread_local std::shared_ptr<JobCancel> t_cancel;

} // namespace

JobCancel::JobCancel()
    : m_wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

JobCancel::~JobCancel()
{
    if (m_wake >= 0)
        close(m_wake);
}

void JobCancel::trigger()
{
    // The flag is set before the wake, so a poll woken by the write already sees it.
    m_triggered = true;
    if (m_wake >= 0) {
        const uint64_t one = 1;
        // Only an interrupted write is retried. The eventfd is non-blocking, so the write never
        // waits.
        while (write(m_wake, &one, sizeof(one)) < 0 && errno == EINTR) {
        }
    }
}

void JobCancel::joinHere(std::shared_ptr<JobCancel> cancel) { t_cancel = std::move(cancel); }

bool JobCancel::cancelledHere() { return t_cancel && t_cancel->m_triggered; }

bool JobCancel::readableBefore(int from, std::chrono::steady_clock::time_point deadline)
{
    const int wake = t_cancel ? t_cancel->m_wake : -1;
    for (;;) {
        if (cancelledHere())
            return false;
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Without an eventfd (none could be made) the flag is looked at every so often.
        constexpr int kLookEveryMilliseconds = 100;
        // With an eventfd the poll may wait the whole time left. Without one it wakes every 100 ms
        // to look at the flag.
        const int wait = wake >= 0 ? static_cast<int>(left.count())
                                   : static_cast<int>(std::min<long long>(left.count(), kLookEveryMilliseconds));
        pollfd waiting[] = {{from, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = poll(waiting, wake >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno != EINTR)
            return false;
        // An interrupted poll, or a wake from the eventfd alone, goes around the loop, which then
        // returns false through cancelledHere or the deadline.
        if (ready > 0 && waiting[0].revents != 0 && !cancelledHere())
            return true;
    }
}

} // namespace ravel
