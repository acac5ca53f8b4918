#include "ServerTries.h"

#include "MediaWorker.h"
#include "ProbeFacts.h"
#include "WorkerSession.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ravel {

namespace {

constexpr int kEndedOtherwise = -256;
// A small file's facts, as a 12 KB song's.
constexpr int64_t kSmallFileBytes = 12 * 1024;
// A job dies with its server at once; this is plenty on a loaded machine.
constexpr int kOrphanWaitMilliseconds = 2000;

// A job flooding its kept session's socket, never read, while a sleeping job
// of the same limits meets its deadline: that one's end as the try's.
int sleepBesideFlood(const char* limitSet, const WorkerLimits& limits, devcodec_worker_spent_t* spent)
{
    WorkerSession flood;
    std::string answer;
    std::vector<uint8_t> result;
    if (flood.start("try-flood", -1, limits, 0, &answer, &result) != MediaWorker::Outcome::Done)
        return kEndedOtherwise;
    return devcodec_worker_try("sleep", limitSet, spent);
}

// A job that kills its server (by the id it reports): 1 when the job is still
// alive after kOrphanWaitMilliseconds, then ended here, 0 when it died with
// its server.
int outliveServer(const WorkerLimits& limits)
{
    WorkerSession session;
    std::string answer;
    std::vector<uint8_t> result;
    int job = 0;
    int server = 0;
    if (session.start("try-outlive-server", -1, limits, 0, &answer, &result) != MediaWorker::Outcome::Done
        || std::sscanf(answer.c_str(), "did %d %d", &job, &server) != 2 || job <= 0 || server <= 0)
        return kEndedOtherwise;
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, job, 0));
    if (handle < 0 || kill(server, SIGKILL) != 0) {
        if (handle >= 0)
            close(handle);
        return kEndedOtherwise;
    }
    pollfd ended{handle, POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&ended, 1, kOrphanWaitMilliseconds)) < 0 && errno == EINTR) {
    }
    if (ready == 0)
        syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
    close(handle);
    return ready == 0 ? 1 : 0;
}

// A job claiming a result of the most a kept prober may write, where a
// small file's facts were asked for: 1 when the program read it as facts, 0
// when it was refused.
int claimFacts(WorkerLimits limits)
{
    constexpr int64_t kClaimedBytes = 64LL * 1024 * 1024;
    limits.resultBytes = kClaimedBytes;
    WorkerSession session;
    std::string answer;
    std::vector<uint8_t> result;
    return session.start("try-claim-result", -1, limits, mostFactsBytes(kSmallFileBytes), &answer, &result)
                   == MediaWorker::Outcome::Done
               ? 1
               : 0;
}

} // namespace

bool triedAroundServer(const char* what, const char* limitSet, const WorkerLimits& limits,
                       devcodec_worker_spent_t* spent, int* outcome)
{
    if (std::strcmp(what, "sleep-beside-flood") == 0)
        *outcome = sleepBesideFlood(limitSet, limits, spent);
    else if (std::strcmp(what, "outlive-server") == 0)
        *outcome = outliveServer(limits);
    else if (std::strcmp(what, "claim-facts") == 0)
        *outcome = claimFacts(limits);
    else
        return false;
    return true;
}

} // namespace ravel
