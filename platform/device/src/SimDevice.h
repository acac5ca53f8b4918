#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "DeviceFacts.h"

namespace ravel {

// One simulated iPhone: its last known facts, its folder in the lab, whether it is
// attached, and the one-shot triggers that tests set. The facts of a device that has left
// stay readable; its UDID never changes.
class SimDevice : public std::enable_shared_from_this<SimDevice>
{
public:
    SimDevice(const DeviceFacts& facts, const std::string& folder);

    const std::string& udid() const { return m_udid; }
    DeviceFacts facts() const;
    std::string folder() const;
    bool isPresent() const;
    // Stores what the lab says now and wakes every task waiting on the device; true when
    // anything the monitor reports changed.
    bool update(const DeviceFacts& facts, const std::string& folder, bool present);

    // DEVT_ERR_NONE when the device answers; else why not (not attached, wrong mode, locked,
    // not trusted). A locked device that does not trust this computer counts as locked:
    // it has to be unlocked before it can be asked to trust.
    int connectionError() const;
    // The same, except that a locked device counts as usable.
    int usableError() const;

    // One-shot triggers in percent of a task's progress; -1 is off.
    enum class Trigger { Fail, Lock, Hold };
    void setTrigger(Trigger trigger, int percent);
    // True once when percent reaches the trigger, which is then cleared.
    bool takeTrigger(Trigger trigger, int percent);
    // The disk refusal of the next backup (see devt_sim_refuse_disk_writes); bytes -1 clears.
    struct DiskRefusal
    {
        std::int64_t afterBytes = -1;
        int systemError = 0;
    };
    void setDiskRefusal(const DiskRefusal& refusal);
    // The refusal once, which is then cleared; afterBytes -1 when none is set.
    DiskRefusal takeDiskRefusal();
    void releaseHold();
    bool takeHoldRelease();
    void setPaceOverride(int millis);
    int transferMillis() const;

    // Waits until done() holds or stop() does; every update() and wake() looks again.
    // A timeout of zero waits without limit. False when stopped or timed out.
    bool waitUntil(const std::function<bool()>& done, const std::function<bool()>& stop,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    void wake();

private:
    int errorOf(bool lockCounts) const;

    const std::string m_udid;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    DeviceFacts m_facts;
    std::string m_folder;
    bool m_present = false;
    int m_failAt = -1;
    int m_lockAt = -1;
    int m_holdAt = -1;
    DiskRefusal m_diskRefusal;
    bool m_holdReleased = false;
    int m_paceOverride = -1;
    // Counts every change, so that a waiter never misses one made while it was looking.
    unsigned long m_generation = 0;
};

} // namespace ravel
