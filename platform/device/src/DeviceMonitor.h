#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "DeviceLab.h"

namespace ravel {

// The monitor thread: reads the lab every poll interval (and at once when asked), and
// tells every listener which devices arrived and left. Callbacks run only on this thread;
// once removeListener() returns, the listener is never called again.
class DeviceMonitor
{
public:
    explicit DeviceMonitor(DeviceLab& lab);
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    void start();
    void stop();

    // A new listener first hears of every device already present.
    bool addListener(devt_monitor_callback_t callback, void* context);
    bool removeListener(void* context);

    // Runs job (if any) on the monitor thread, reads the lab and makes the callbacks; returns
    // when that is done. From the monitor thread itself, or while it is not running, it
    // does the same on the calling thread.
    void sync(const std::function<void()>& job = {});

private:
    struct Listener
    {
        devt_monitor_callback_t callback;
        void* context;
    };

    void run();
    void scanAndDeliver(std::vector<std::function<void()>> jobs);
    bool onMonitorThread() const;
    bool isListening(void* context);

    DeviceLab& m_lab;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::recursive_mutex m_deliverMutex;
    std::vector<Listener> m_listeners;
    std::vector<Listener> m_newListeners;
    std::deque<std::function<void()>> m_jobs;
    unsigned long m_requested = 0;
    unsigned long m_completed = 0;
    bool m_running = false;
    bool m_stopping = false;
};

} // namespace ravel
