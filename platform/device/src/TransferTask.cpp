/*
 * Owns the single thread that runs a task's current job. start() spawns it with a TaskRun over the
 * shared RunState flags. interrupt() sets the flag and wakes the device, so waits inside the job
 * return. joinFinished() reaps the previous thread before a new one starts and again in the
 * destructor. Because RunState is shared, a thread that outlives its handle still writes to live
 * flags.
 */
#include "TransferTask.h"

#include "LibraryError.h"
#include "TaskRun.h"

namespace ravel {

TransferTask::TransferTask(std::shared_ptr<SimDevice> device)
    : m_device(std::move(device))
{
}

TransferTask::~TransferTask()
{
    // The interrupt comes first so that a job blocked in a device wait returns and the join below
    // can finish.
    interrupt();
    joinFinished();
}

bool TransferTask::canStart(const SimDevice* device, const std::string& folder)
{
    if (!device || folder.empty())
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    const int error = device->usableError();
    return error == DEVT_ERR_NONE || LibraryError::fail(error);
}

void TransferTask::setDevice(std::shared_ptr<SimDevice> device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_device = std::move(device);
}

std::shared_ptr<SimDevice> TransferTask::device() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_device;
}

bool TransferTask::start(Job job, devt_progress_callback_t progress, devt_event_callback_t event, void* context)
{
    // An interrupted or ended job is not busy; joinFinished() below waits for its thread to
    // return.
    if (m_state->running && !m_state->interrupted && !m_state->ended)
        return LibraryError::fail(DEVT_ERR_BUSY);
    joinFinished();
    std::shared_ptr<SimDevice> device = this->device();
    if (!device)
        return LibraryError::fail(DEVT_ERR_INVALID_ARGUMENT);
    m_state->interrupted = false;
    m_state->ended = false;
    m_state->running = true;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The thread holds its own copies of the device and state pointers, so setDevice() during a
    // run does not change the running job.
    m_thread = std::thread([state = m_state, job = std::move(job), device, progress, event, context] {
        TaskRun run(device, progress, event, context, state->interrupted, state->ended);
        job(run);
        state->running = false;
    });
    return true;
}

void TransferTask::interrupt()
{
    m_state->interrupted = true;
    if (std::shared_ptr<SimDevice> device = this->device())
        device->wake();
}

void TransferTask::joinFinished()
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        finished.swap(m_thread);
    }
    if (!finished.joinable())
        return;
    // A thread cannot join itself; std::thread::join would throw resource_deadlock_would_occur.
    if (finished.get_id() == std::this_thread::get_id())
        finished.detach(); // released from inside its own callback
    else
        finished.join();
}

} // namespace ravel
