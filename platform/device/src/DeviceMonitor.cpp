/*
 * Runs lab scans on one thread and delivers their events to listeners. A caller needing a result
 * at once queues an optional job and takes a ticket from m_requested. The thread snapshots that
 * count, runs the jobs, scans, and raises m_completed to the snapshot, which releases the waiters
 * it covers. m_deliverMutex keeps each pass of jobs, scan and callbacks whole. Listeners added
 * between passes join at the next pass and hear only of devices already present.
 */
#include "DeviceMonitor.h"

#include <algorithm>
#include <chrono>

#include "DeviceHandles.h"

namespace ravel {

namespace {
// How often a hand edit of the lab is noticed.
constexpr std::chrono::milliseconds kPollInterval(500);
} // namespace

DeviceMonitor::DeviceMonitor(DeviceLab& lab)
    : m_lab(lab)
{
}

DeviceMonitor::~DeviceMonitor()
{
    stop();
}

void DeviceMonitor::start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running)
        return;
    m_running = true;
    m_stopping = false;
    m_thread = std::thread(&DeviceMonitor::run, this);
}

void DeviceMonitor::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running)
            return;
        m_stopping = true;
    }
    m_wake.notify_all();
    if (onMonitorThread()) {
        // Called from a callback, stop cannot join its own thread, so the thread is left to end on
        // its own.
        m_thread.detach();
    } else if (m_thread.joinable()) {
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    // Marks every ticket done, so no sync caller keeps waiting on a thread that has ended.
    m_completed = m_requested;
    m_done.notify_all();
}

bool DeviceMonitor::addListener(devt_monitor_callback_t callback, void* context)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_newListeners.push_back({callback, context});
        // Counting a request wakes the thread for a pass at once, and that pass greets the new
        // listener.
        ++m_requested;
    }
    m_wake.notify_all();
    return true;
}

bool DeviceMonitor::removeListener(void* context)
{
    // Waits for a delivery under way, so that the caller may free the context afterwards.
    std::lock_guard<std::recursive_mutex> delivering(m_deliverMutex);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto matches = [context](const Listener& listener) { return listener.context == context; };
    const size_t before = m_listeners.size() + m_newListeners.size();
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(), matches), m_listeners.end());
    m_newListeners.erase(std::remove_if(m_newListeners.begin(), m_newListeners.end(), matches),
                         m_newListeners.end());
    return m_listeners.size() + m_newListeners.size() != before;
}

void DeviceMonitor::sync(const std::function<void()>& job)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_running || onMonitorThread()) {
        lock.unlock();
        scanAndDeliver(job ? std::vector<std::function<void()>>{job} : std::vector<std::function<void()>>{});
        return;
    }
    if (job)
        m_jobs.push_back(job);
    const unsigned long ticket = ++m_requested;
    m_wake.notify_all();
    m_done.wait(lock, [&] { return m_completed >= ticket || !m_running; });
}

void DeviceMonitor::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        // Example: with requested 4 and completed 3, a waiter holding ticket 4 is released when
        // this pass sets completed to 4. A request that arrives mid-scan makes requested 5, so the
        // wait below returns at once and another pass runs.
        const unsigned long target = m_requested;
        std::vector<std::function<void()>> jobs(m_jobs.begin(), m_jobs.end());
        m_jobs.clear();
        lock.unlock();
        scanAndDeliver(std::move(jobs));
        lock.lock();
        m_completed = std::max(m_completed, target);
        m_done.notify_all();
        m_wake.wait_for(lock, kPollInterval, [&] { return m_stopping || m_requested != m_completed; });
    }
}

void DeviceMonitor::scanAndDeliver(std::vector<std::function<void()>> jobs)
{
    std::lock_guard<std::recursive_mutex> delivering(m_deliverMutex);
    // Jobs run before the scan, so a folder switch is seen by this same scan.
    for (const auto& job : jobs)
        job();
    const std::vector<DeviceLab::Change> changes = m_lab.scan();
    std::vector<Listener> listeners;
    std::vector<Listener> newcomers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        listeners = m_listeners;
        newcomers.swap(m_newListeners);
        // Newcomers join m_listeners before any callback so that isListening accepts them, but
        // they get no change events in this pass.
        m_listeners.insert(m_listeners.end(), newcomers.begin(), newcomers.end());
    }
    for (const Listener& listener : listeners) {
        for (const DeviceLab::Change& change : changes) {
            // A callback may remove a listener; it is not called again after that.
            if (isListening(listener.context))
                listener.callback(toHandle(change.device.get()), change.event, listener.context);
        }
    }
    const std::vector<std::shared_ptr<SimDevice>> present = m_lab.presentDevices();
    for (const Listener& listener : newcomers) {
        for (const auto& device : present) {
            if (isListening(listener.context))
                listener.callback(toHandle(device.get()), DEVT_DEVICE_ARRIVED, listener.context);
        }
    }
}

bool DeviceMonitor::isListening(void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [context](const Listener& listener) { return listener.context == context; });
}

bool DeviceMonitor::onMonitorThread() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

} // namespace ravel
