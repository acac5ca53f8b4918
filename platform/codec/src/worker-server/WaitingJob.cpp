#include "WaitingJob.h"

#include "WorkerChannel.h"
#include "WorkerJobNames.h"
#include "WorkerJobs.h"

#include <unistd.h>

#include <iterator>
#include <string>

namespace ravel {

namespace {

constexpr int kPictureSlots[] = {kWorkerFileSlot, kWorkerAnswerSlot, kWorkerResultSlot};
// Where a received descriptor waits while the others are placed.
constexpr int kAbovePictureSlots = 16;

// The descriptors received put at their slots (each first moved above
// them, so that placing one never overwrites another still to be placed).
bool placePicture(const int* given, size_t count)
{
    if (count != std::size(kPictureSlots)) {
        for (size_t at = 0; at < count; ++at)
            close(given[at]);
        return false;
    }
    bool placed = true;
    for (size_t at = 0; at < count; ++at) {
        const int above = kAbovePictureSlots + int(at);
        placed = dup2(given[at], above) == above && placed;
        close(given[at]);
    }
    for (size_t at = 0; at < count; ++at) {
        const int above = kAbovePictureSlots + int(at);
        placed = dup2(above, kPictureSlots[at]) == kPictureSlots[at] && placed;
        close(above);
    }
    return placed;
}

} // namespace

std::string receivePicture()
{
    std::string job;
    int given[kMaxPassedDescriptors] = {};
    size_t count = 0;
    const bool received = receiveWithDescriptors(kWorkerWaitSlot, &job, given, &count);
    close(kWorkerWaitSlot);
    if (!received || !placePicture(given, count) || !isPictureJob(job))
        return std::string();
    return job;
}

} // namespace ravel
