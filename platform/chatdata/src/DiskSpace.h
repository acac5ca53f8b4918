#pragma once

// The computer's disk as one backup writer sees it: whether one of its writes
// found the disk full, and, for simulated computers, a limit after which its
// writes are refused with a chosen system error, as a full or broken disk
// refuses them. Used from the writer's copying threads at once.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ravel {

class DiskSpace
{
public:
    // ENOSPC, or EDQUOT: the user's share of the disk is used up.
    static bool isFullError(int systemError);

    // Refuses every byte beyond the next `bytes` with systemError.
    void refuseAfter(std::uint64_t bytes, int systemError);
    // How many of length bytes the disk takes; when fewer, refusal() says why.
    std::size_t take(std::size_t length);
    int refusal() const { return m_refusal; }

    // Records the system error of a write that failed.
    void noteFailure(int systemError);
    bool wasFull() const { return m_full; }

private:
    std::atomic<bool> m_limited{false};
    std::atomic<std::uint64_t> m_left{0};
    std::atomic<int> m_refusal{0};
    std::atomic<bool> m_full{false};
};

} // namespace ravel
