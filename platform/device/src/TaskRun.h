#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "ravel_device.h"
#include "SimDevice.h"

namespace ravel {

// One run of a backup or restore task on the library's thread: the caller's callbacks, the
// device, and how the run ends. Between its steps a job calls checkpoint(), which ends the
// run on an interrupt, a lost device or a simulated fault, waits while the device is
// locked (events 3 and 4) and keeps the device's pace.
class TaskRun
{
public:
    TaskRun(std::shared_ptr<SimDevice> device, devt_progress_callback_t progress, devt_event_callback_t event,
            void* context, const std::atomic<bool>& interrupted, std::atomic<bool>& ended);

    SimDevice& device() { return *m_device; }
    bool isInterrupted() const { return m_interrupted.load(); }

    const char* event(int code);
    // Reports progress when it moves; value in 0..DEVT_PROGRESS_MAX.
    void progress(int value, int filesDone);
    bool checkpoint(int value, int filesDone);
    // The last step that may end the run on an interrupt: sends DEVT_EVENT_WRITING, after
    // which the job changes the device and no interrupt stops it. A hold at 100 %
    // waits here, past that point, until released or the device leaves; a fault
    // at 100 % fails the run here, as a connection broken while the device is written.
    bool beginWriting();
    // Waits while the device is locked; false when the run ends instead.
    bool waitUnlocked();

    // Record how the run ends and return false, for `return run.fail(code);`.
    bool fail(int code);
    bool stop();
    // Sends the closing event: finished (after the last progress), stopped or failed.
    void finish(bool ok);

private:
    enum class Outcome { Running, Stopped, Failed };

    void keepPace(int value);
    bool endWhenLost();

    std::shared_ptr<SimDevice> m_device;
    devt_progress_callback_t m_progress;
    devt_event_callback_t m_event;
    void* m_context;
    const std::atomic<bool>& m_interrupted;
    std::atomic<bool>& m_ended; // set before the closing event, when a new run may start
    std::chrono::steady_clock::time_point m_started;
    int m_lastProgress = -1;
    int m_filesDone = 0;
    Outcome m_outcome = Outcome::Running;
    int m_error = DEVT_ERR_NONE;
};

} // namespace ravel
