#pragma once

// Interrupts the statement running on an SQLite connection once the read's
// stop is stopped, asking it from a thread of its own. SQLite's consistency check runs
// as one step of its machine, so a progress handler is not asked during it;
// sqlite3_interrupt is, and may be called from any thread.

#include "ReadStop.h"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ravel {

class SqlStopWatch
{
public:
    // Watches database until destroyed; stop is asked from the watching
    // thread, once at its start and then every few hundredths of a second.
    SqlStopWatch(sqlite3* database, const ReadStop& stop);
    ~SqlStopWatch();
    SqlStopWatch(const SqlStopWatch&) = delete;
    SqlStopWatch& operator=(const SqlStopWatch&) = delete;

private:
    void watch();

    sqlite3* m_database;
    const ReadStop& m_stop;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;  // guarded by m_mutex
    std::thread m_thread;
};

} // namespace ravel
