#pragma once

// The one stop of a chat-data read, a check's or a parse's: the copies ask it
// between pieces, the readers between rows, SQLite through its progress
// handler and, inside its consistency check, through SqlStopWatch. Once
// stopped it stays stopped.

#include <atomic>
#include <functional>

namespace ravel {

class ReadStop
{
public:
    ReadStop() = default;
    // Stopped too once the caller's keepGoing says no; it is asked from every
    // thread of the read.
    explicit ReadStop(std::function<bool()> keepGoing) : m_keepGoing(std::move(keepGoing)) {}
    ReadStop(const ReadStop&) = delete;
    ReadStop& operator=(const ReadStop&) = delete;

    void request() { m_stopped = true; }
    bool stopped() const
    {
        if (!m_stopped && m_keepGoing && !m_keepGoing())
            m_stopped = true;
        return m_stopped;
    }

    // A stop that never comes: for reads nobody stops.
    static const ReadStop& never()
    {
        static const ReadStop none;
        return none;
    }

private:
    const std::function<bool()> m_keepGoing;
    mutable std::atomic<bool> m_stopped{false};
};

} // namespace ravel
