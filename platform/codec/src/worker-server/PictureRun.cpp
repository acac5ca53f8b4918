#include "PictureRun.h"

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

// Nothing of the picture before is held: its file, answer and result are
// closed. The heap it grew stays for the next one (giving it back cost a
// picture more than a quarter of its decode in page faults); the server
// retires a process that holds more than the run's room.
void letPictureGo()
{
    for (const int slot : kPictureSlots)
        close(slot);
}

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

WorkerLimits runLimits(const WorkerLimits& picture)
{
    WorkerLimits run = picture;
    run.addressBytes += kRunRoomBytes;
    run.cpuMilliseconds += kRunCpuMilliseconds;
    return run;
}

int runFurtherPictures(const PictureJobRunner& run)
{
    for (;;) {
        letPictureGo();
        const char free = 'f';
        if (write(kWorkerRunSlot, &free, 1) != 1)
            return 0;
        std::string job;
        int given[kMaxPassedDescriptors] = {};
        size_t count = 0;
        if (!receiveWithDescriptors(kWorkerRunSlot, &job, given, &count))
            return 0;
        if (!placePicture(given, count) || !isPictureJob(job))
            return 2;
        const int ended = answerWorkerJob(run(job));
        if (ended != 0)
            return ended;
    }
}

} // namespace ravel
