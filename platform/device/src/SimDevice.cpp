/*
 * Holds one simulated device's facts, folder, presence and test triggers behind one mutex. Every
 * change that a waiter may care about increments a generation counter and notifies the condition
 * variable; waitUntil sleeps until that counter moves and then looks again. The triggers and the
 * disk refusal are one-shot: each take call returns the armed value and clears it.
 */
#include "SimDevice.h"

#include "ravel_device.h"

#include <utility>

namespace ravel {

SimDevice::SimDevice(const DeviceFacts& facts, const std::string& folder)
    : m_udid(facts.udid)
    , m_facts(facts)
    , m_folder(folder)
{
}

DeviceFacts SimDevice::facts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_facts;
}

std::string SimDevice::folder() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folder;
}

bool SimDevice::isPresent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_present;
}

bool SimDevice::update(const DeviceFacts& facts, const std::string& folder, bool present)
{
    bool changed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The folder is stored but not compared, so a new folder alone reports no change.
        changed = m_present != present || m_facts != facts;
        m_facts = facts;
        m_folder = folder;
        m_present = present;
        ++m_generation;
    }
    m_changed.notify_all();
    return changed;
}

int SimDevice::errorOf(bool lockCounts) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_present)
        return DEVT_ERR_NOT_CONNECTED;
    // Checks run in a fixed order: absent, then wrong mode, then locked, then untrusted, so a
    // locked and untrusted device reports locked.
    if (m_facts.mode != "Normal")
        return DEVT_ERR_WRONG_MODE;
    if (m_facts.locked && lockCounts)
        return DEVT_ERR_DEVICE_LOCKED;
    if (!m_facts.trusted)
        return DEVT_ERR_NOT_TRUSTED;
    return DEVT_ERR_NONE;
}

int SimDevice::connectionError() const
{
    return errorOf(true);
}

int SimDevice::usableError() const
{
    return errorOf(false);
}

void SimDevice::setTrigger(Trigger trigger, int percent)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Any negative percent turns the trigger off, and values above 100 are clamped: 150
        // becomes 100, and -5 becomes -1.
        const int value = percent < 0 ? -1 : std::min(percent, 100);
        switch (trigger) {
        case Trigger::Fail: m_failAt = value; break;
        case Trigger::Lock: m_lockAt = value; break;
        case Trigger::Hold:
            m_holdAt = value;
            // Arming a hold again drops a release made for an earlier hold.
            m_holdReleased = false;
            break;
        }
        ++m_generation;
    }
    m_changed.notify_all();
}

bool SimDevice::takeTrigger(Trigger trigger, int percent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int& at = trigger == Trigger::Fail ? m_failAt : trigger == Trigger::Lock ? m_lockAt : m_holdAt;
    // With the trigger at 40, percent 39 answers false and 40 answers true, and the trigger is
    // then cleared.
    if (at < 0 || percent < at)
        return false;
    at = -1;
    return true;
}

void SimDevice::setDiskRefusal(const DiskRefusal& refusal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative afterBytes stores the default, which means no refusal.
    m_diskRefusal = refusal.afterBytes < 0 ? DiskRefusal() : refusal;
}

SimDevice::DiskRefusal SimDevice::takeDiskRefusal()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_diskRefusal, DiskRefusal());
}

void SimDevice::releaseHold()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdReleased = true;
        ++m_generation;
    }
    m_changed.notify_all();
}

bool SimDevice::takeHoldRelease()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool released = m_holdReleased;
    // A release is consumed once, so a second call answers false until releaseHold runs again.
    m_holdReleased = false;
    return released;
}

void SimDevice::setPaceOverride(int millis)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paceOverride = millis < 0 ? -1 : millis;
}

int SimDevice::transferMillis() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A non-negative override replaces the device's own transfer pace.
    return m_paceOverride >= 0 ? m_paceOverride : m_facts.transferMillis;
}

bool SimDevice::waitUntil(const std::function<bool()>& done, const std::function<bool()>& stop,
                          std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The counter is read before the lock is released and the predicates run, so a change made
        // meanwhile makes the wait below return at once.
        const unsigned long seen = m_generation;
        lock.unlock();
        if (stop())
            return false;
        if (done())
            return true;
        lock.lock();
        const auto changed = [&] { return m_generation != seen; };
        // A zero timeout waits with no deadline.
        if (timeout.count() == 0) {
            m_changed.wait(lock, changed);
        } else if (!m_changed.wait_until(lock, deadline, changed)) {
            lock.unlock();
            // At the deadline, one last look decides the result.
            return !stop() && done();
        }
    }
}

void SimDevice::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_generation;
    }
    m_changed.notify_all();
}

} // namespace ravel
