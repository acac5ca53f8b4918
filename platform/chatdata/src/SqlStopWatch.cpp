#include "SqlStopWatch.h"

#include <chrono>

namespace ravel {

namespace {

// How soon a stop reaches SQLite.
constexpr std::chrono::milliseconds kPollInterval{50};

} // namespace

SqlStopWatch::SqlStopWatch(sqlite3* database, const ReadStop& stop)
    : m_database(database)
    , m_stop(stop)
    , m_thread(&SqlStopWatch::watch, this)
{
}

SqlStopWatch::~SqlStopWatch()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_ended.notify_all();
    m_thread.join();
}

void SqlStopWatch::watch()
{
    // Asked at once, and the interrupt sent again at every turn: one sent
    // before the statement starts is forgotten when it does.
    std::unique_lock<std::mutex> lock(m_mutex);
    do {
        if (m_stop.stopped())
            sqlite3_interrupt(m_database);
    } while (!m_ended.wait_for(lock, kPollInterval, [this] { return m_done; }));
}

} // namespace ravel
