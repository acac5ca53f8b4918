/*
 * Carries out the rules for the steps of one job run. The job calls checkpoint() between steps,
 * beginWriting() before it changes the device, and finish() once at the end. Each step first calls
 * endWhenLost(), which turns an interrupt into stop() and a device error into fail(). Only the
 * first outcome recorded counts, because fail() and stop() change nothing once the run has left
 * Running. Simulated triggers, keyed by percent, fail, lock or hold the run. keepPace() spreads
 * the run over the device's transfer time, measured from construction. finish() picks the closing
 * error and event from the recorded outcome.
 */
#include "TaskRun.h"

#include "DeviceLibrary.h"
#include "LibraryError.h"
#include "LibraryLog.h"

namespace ravel {

TaskRun::TaskRun(std::shared_ptr<SimDevice> device, devt_progress_callback_t progress,
                 devt_event_callback_t event, void* context, const std::atomic<bool>& interrupted,
                 std::atomic<bool>& ended)
    : m_device(std::move(device))
    , m_progress(progress)
    , m_event(event)
    , m_context(context)
    , m_interrupted(interrupted)
    , m_ended(ended)
    , m_started(std::chrono::steady_clock::now())
{
}

const char* TaskRun::event(int code)
{
    // Without an event callback this gives nullptr, so callers must accept that for any code.
    return m_event ? m_event(code, m_context) : nullptr;
}

void TaskRun::progress(int value, int filesDone)
{
    // The value is clamped before the comparison, so a value of -5 reports 0 and counts as a
    // repeat of an earlier 0.
    value = std::max(0, std::min(value, DEVT_PROGRESS_MAX));
    // The count is stored even when progress does not move, so finish() reports the latest count.
    m_filesDone = filesDone;
    if (value == m_lastProgress)
        return;
    m_lastProgress = value;
    if (m_progress)
        m_progress(value, filesDone, m_context);
}

bool TaskRun::checkpoint(int value, int filesDone)
{
    if (!endWhenLost())
        return false;
    // Integer division: the values 4900 and 4999 both give trigger percent 49.
    const int percent = value / 100;
    // A fault at this percent fails the run with DEVT_ERR_TRANSFER before the lock, hold or pace
    // is looked at.
    if (m_device->takeTrigger(SimDevice::Trigger::Fail, percent)) {
        LibraryLog::write("device %s: the connection broke at %d%%", m_device->udid().c_str(), percent);
        return fail(DEVT_ERR_TRANSFER);
    }
    // The flag is set through the library, so the waitUnlocked() right after sees the device
    // locked and waits.
    if (m_device->takeTrigger(SimDevice::Trigger::Lock, percent))
        DeviceLibrary::instance().setDeviceFlag(*m_device, "locked", true);
    if (!waitUnlocked())
        return false;
    if (m_device->takeTrigger(SimDevice::Trigger::Hold, percent)) {
        // Progress is reported before the hold, so the caller sees where the run stopped; an
        // interrupt or a lost device also ends the wait, and endWhenLost() then records which.
        progress(value, filesDone);
        m_device->waitUntil([this] { return m_device->takeHoldRelease(); },
                            [this] { return isInterrupted() || !m_device->isPresent(); });
        if (!endWhenLost())
            return false;
    }
    // The pace wait can end early on an interrupt, so the check after it is needed before progress
    // is reported.
    keepPace(value);
    if (!endWhenLost())
        return false;
    progress(value, filesDone);
    return true;
}

bool TaskRun::beginWriting()
{
    if (!endWhenLost())
        return false;
    event(DEVT_EVENT_WRITING);
    // This hold ignores interrupts, and no endWhenLost() follows it, so a device lost during the
    // wait is not recorded here.
    if (m_device->takeTrigger(SimDevice::Trigger::Hold, 100))
        m_device->waitUntil([this] { return m_device->takeHoldRelease(); }, [this] { return !m_device->isPresent(); });
    if (m_device->takeTrigger(SimDevice::Trigger::Fail, 100)) {
        LibraryLog::write("device %s: the connection broke while it was written", m_device->udid().c_str());
        return fail(DEVT_ERR_TRANSFER);
    }
    return true;
}

bool TaskRun::waitUnlocked()
{
    if (!m_device->facts().locked)
        return true;
    event(DEVT_EVENT_WAIT_UNLOCK);
    // The wait also ends on an interrupt or a lost device; DEVT_EVENT_UNLOCKED is sent only when
    // endWhenLost() finds neither.
    m_device->waitUntil([this] { return !m_device->facts().locked; },
                        [this] { return isInterrupted() || !m_device->isPresent(); });
    if (!endWhenLost())
        return false;
    event(DEVT_EVENT_UNLOCKED);
    return true;
}

bool TaskRun::endWhenLost()
{
    if (isInterrupted())
        return stop();
    const int error = m_device->usableError();
    // A zero error passes; any other code is recorded by fail(), which returns false.
    return error == DEVT_ERR_NONE || fail(error);
}

void TaskRun::keepPace(int value)
{
    const int millis = m_device->transferMillis();
    if (millis <= 0)
        return;
    // int64_t keeps millis * value from overflowing. With 20000 ms and value DEVT_PROGRESS_MAX /
    // 2, due is 10 s after construction.
    const auto due = m_started + std::chrono::milliseconds(int64_t(millis) * value / DEVT_PROGRESS_MAX);
    const auto now = std::chrono::steady_clock::now();
    if (due <= now)
        return;
    // The predicate is never true, so only the timeout or an interrupt ends the wait; the extra
    // millisecond covers what duration_cast truncates.
    m_device->waitUntil([] { return false; }, [this] { return isInterrupted(); },
                        std::chrono::duration_cast<std::chrono::milliseconds>(due - now)
                            + std::chrono::milliseconds(1));
}

bool TaskRun::fail(int code)
{
    // Only the first fail or stop is kept; later calls just return false.
    if (m_outcome == Outcome::Running) {
        m_outcome = Outcome::Failed;
        m_error = code;
    }
    return false;
}

bool TaskRun::stop()
{
    if (m_outcome == Outcome::Running)
        m_outcome = Outcome::Stopped;
    return false;
}

void TaskRun::finish(bool ok)
{
    // This goes through progress(), so nothing is sent when the maximum was already reported.
    if (ok && m_outcome == Outcome::Running)
        progress(DEVT_PROGRESS_MAX, m_filesDone);
    // This is set before the closing event, so a callback may start the next run from inside it.
    m_ended = true;
    if (ok && m_outcome == Outcome::Running) {
        LibraryError::set(DEVT_ERR_NONE);
        event(DEVT_EVENT_FINISHED);
    } else if (m_outcome == Outcome::Stopped || (m_outcome == Outcome::Running && isInterrupted())) {
        LibraryError::set(DEVT_ERR_INTERRUPTED);
        event(DEVT_EVENT_STOPPED);
    } else {
        // ok false while still Running and not interrupted reports DEVT_ERR_IO.
        LibraryError::set(m_outcome == Outcome::Failed ? m_error : DEVT_ERR_IO);
        event(DEVT_EVENT_FAILED);
    }
}

} // namespace ravel
