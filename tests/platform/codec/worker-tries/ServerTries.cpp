#include "ServerTries.h"

#include "MediaWorker.h"
#include "ProbeFacts.h"
#include "WorkerSession.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sys/resource.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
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
    if (flood.start("try-flood", -1, limits, 0, &answer, MediaWorker::intoBytes(&result))
        != MediaWorker::Outcome::Done)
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
    if (session.start("try-outlive-server", -1, limits, 0, &answer, MediaWorker::intoBytes(&result))
            != MediaWorker::Outcome::Done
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
    return session.start("try-claim-result", -1, limits, mostFactsBytes(kSmallFileBytes), &answer,
                         MediaWorker::intoBytes(&result))
                   == MediaWorker::Outcome::Done
               ? 1
               : 0;
}

// The program's file, at an offset of its own, given to a job that seeks it
// to its end: 1 when the program's offset moved, 0 when it held.
int seekProgramFile(const WorkerLimits& limits)
{
    constexpr off_t kProgramsOffset = 4096;
    const std::vector<uint8_t> bytes(3 * kProgramsOffset, 'x');
    const int file = memfd_create("parlowe-try-file", MFD_CLOEXEC);
    std::string answer;
    const bool ran = file >= 0 && write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())
                     && lseek(file, kProgramsOffset, SEEK_SET) == kProgramsOffset
                     && MediaWorker::run("try-seek-file", file, limits, &answer) == MediaWorker::Outcome::Done
                     && answer == "did";
    const off_t offset = ran ? lseek(file, 0, SEEK_CUR) : -1;
    if (file >= 0)
        close(file);
    return !ran ? kEndedOtherwise : offset == kProgramsOffset ? 0 : 1;
}

// The process of a job session started and keeps (it tells its own id); 0 when none.
pid_t keptJob(WorkerSession& session, const WorkerLimits& limits)
{
    std::string answer;
    std::vector<uint8_t> result;
    int job = 0;
    if (session.start("try-outlive-server", -1, limits, 0, &answer, MediaWorker::intoBytes(&result))
            != MediaWorker::Outcome::Done
        || std::sscanf(answer.c_str(), "did %d", &job) != 1)
        return 0;
    return job > 0 ? job : 0;
}

// The user a job runs as, read from outside it (inside, a user namespace
// would show any user it cannot map as nobody): its real, effective and saved
// uid when they agree, else kEndedOtherwise.
int jobUser(const WorkerLimits& limits)
{
    WorkerSession session;
    const pid_t job = keptJob(session, limits);
    std::ifstream status("/proc/" + std::to_string(job) + "/status");
    std::string line;
    while (job > 0 && std::getline(status, line)) {
        long real = -1;
        long effective = -1;
        long saved = -1;
        if (std::sscanf(line.c_str(), "Uid: %ld %ld %ld", &real, &effective, &saved) == 3)
            return real == effective && real == saved ? static_cast<int>(real) : kEndedOtherwise;
    }
    return kEndedOtherwise;
}

// The nice value of a job's process, read from outside it.
int jobNice(const WorkerLimits& limits)
{
    WorkerSession session;
    const pid_t job = keptJob(session, limits);
    errno = 0;
    const int nice = job > 0 ? getpriority(PRIO_PROCESS, static_cast<id_t>(job)) : 0;
    return job > 0 && errno == 0 ? nice : kEndedOtherwise;
}

// A kept job whose ask for a 16 x 16 thumbnail claims 64 MB: 1 when the
// program read it, 0 when it was refused.
int claimOnAsk(WorkerLimits limits)
{
    constexpr int64_t kKeptResultBytes = 64LL * 1024 * 1024;
    constexpr int64_t kSmallThumbnailBytes = 54 + 16 * 16 * 4;
    limits.resultBytes = kKeptResultBytes;
    WorkerSession session;
    std::string answer;
    std::vector<uint8_t> result;
    if (session.start("try-claim-on-every-ask", -1, limits, kKeptResultBytes, &answer,
                      MediaWorker::intoBytes(&result))
        != MediaWorker::Outcome::Done)
        return kEndedOtherwise;
    return session.ask("frame", kSmallThumbnailBytes, &answer, MediaWorker::intoBytes(&result))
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
    else if (std::strcmp(what, "seek-program-file") == 0)
        *outcome = seekProgramFile(limits);
    else if (std::strcmp(what, "job-user") == 0)
        *outcome = jobUser(limits);
    else if (std::strcmp(what, "job-nice") == 0)
        *outcome = jobNice(limits);
    else if (std::strcmp(what, "claim-on-ask") == 0)
        *outcome = claimOnAsk(limits);
    else
        return false;
    return true;
}

} // namespace ravel
