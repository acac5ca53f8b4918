#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ravel_device.h"
#include "SimDevice.h"

namespace ravel {

class TaskRun;

// A backup or restore task handle: the device it works on and the one thread that runs
// its current job.
class TransferTask
{
public:
    using Job = std::function<void(TaskRun&)>;

    explicit TransferTask(std::shared_ptr<SimDevice> device);
    ~TransferTask();
    TransferTask(const TransferTask&) = delete;
    TransferTask& operator=(const TransferTask&) = delete;

    // Whether a job may start on the device with this folder; false with the error set.
    static bool canStart(const SimDevice* device, const std::string& folder);

    void setDevice(std::shared_ptr<SimDevice> device);
    std::shared_ptr<SimDevice> device() const;

    // Runs the job on the task's thread; fails with DEVT_ERR_BUSY while an earlier job runs
    // that was not interrupted and has not reported its end (such a one is waited for).
    bool start(Job job, devt_progress_callback_t progress, devt_event_callback_t event, void* context);
    void interrupt();

private:
    void joinFinished();

    mutable std::mutex m_mutex;
    std::shared_ptr<SimDevice> m_device;
    std::thread m_thread;
    // Shared with the running thread, which may outlive a handle released from its own callback.
    struct RunState
    {
        std::atomic<bool> interrupted{false};
        std::atomic<bool> running{false};
        std::atomic<bool> ended{false};
    };
    std::shared_ptr<RunState> m_state = std::make_shared<RunState>();
};

} // namespace ravel
