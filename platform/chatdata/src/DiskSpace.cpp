/*
 * Spots full-disk errors and, once refuseAfter sets a limit, shares a byte budget among threads,
 * take subtracting from it atomically.
 */
#include "DiskSpace.h"

#include <algorithm>
#include <cerrno>

namespace ravel {

bool DiskSpace::isFullError(int systemError)
{
    return systemError == ENOSPC || systemError == EDQUOT;
}

void DiskSpace::refuseAfter(std::uint64_t bytes, int systemError)
{
    m_left = bytes;
    m_refusal = systemError;
    m_limited = true;
}

std::size_t DiskSpace::take(std::size_t length)
{
    if (!m_limited)
        return length;
    std::uint64_t left = m_left;
    std::uint64_t granted = 0;
    do {
        granted = std::min<std::uint64_t>(left, length);
    } while (!m_left.compare_exchange_weak(left, left - granted));
    return static_cast<std::size_t>(granted);
}

void DiskSpace::noteFailure(int systemError)
{
    if (isFullError(systemError))
        m_full = true;
}

} // namespace ravel
