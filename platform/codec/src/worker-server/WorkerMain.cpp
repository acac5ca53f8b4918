// The media worker's side. The helper serves one program: it loads the
// libraries once, then for each job it is sent (a request, WorkerChannel)
// forks the job's process, and kills it once it makes no progress or passes
// its cap (ProgressWatch). The job's process limits itself before it reads a
// byte, does the job (WorkerJobs) and writes its answer; the server then
// writes how it ended and what it spent (JobEnd) to the end's pipe, which the
// job never holds. A picture job's process that ended its picture well is
// kept for the next picture of the same limits (PictureRun). A server may run
// extra jobs besides its own (ExtraJobs): the tests' worker runs tries of
// what the limits forbid.

#include "WorkerMain.h"

#include "PictureJob.h"
#include "PictureRun.h"
#include "ProgressWatch.h"
#include "WorkerChannel.h"
#include "ProberJobs.h"
#include "WorkerJobs.h"
#include "WorkerSandbox.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kChannelSlot = 3;
// The job's process: limited, then the job. server is its parent's id as the
// server knew it before the fork; a kept process (kept) goes on to the run's
// further pictures.
int runJob(const std::string& job, const ravel::WorkerLimits& limits, pid_t server, ravel::ExtraJobs* extra,
           bool kept)
{
    // An extra job in the picture server is a picture job in name ("picture:NAME").
    const std::string asked = ravel::jobInServer(job);
    const bool isExtra = extra && extra->has(asked);
    if (isExtra)
        extra->prepare(asked);
    // The server's environment may hold what it set for itself (Qt's platform).
    clearenv();
    if (!ravel::enterSandbox(kept ? ravel::runLimits(limits) : limits, server))
        return 3;
    const int ended = ravel::answerWorkerJob(isExtra ? extra->run(asked, server) : ravel::runWorkerJob(job));
    if (ended != 0 || !kept)
        return ended;
    return ravel::runFurtherPictures([server, extra](const std::string& picture) {
        const std::string further = ravel::jobInServer(picture);
        if (!extra || !extra->has(further))
            return ravel::runWorkerJob(picture);
        extra->prepare(further);
        return extra->run(further, server);
    });
}

// A job's process: its job under way, or a kept one waiting for its next picture.
struct Running
{
    pid_t pid = -1;
    int handle = -1; // a pidfd, readable once the process ended
    int answer = -1;
    int end = -1;
    int stat = -1; // its /proc/PID/stat, for the tasks it holds
    std::chrono::steady_clock::time_point started;
    ravel::ProgressWatch watch;
    bool late = false; // killed by the watch
    bool dropped = false; // killed since the program stopped waiting for it
    int cpuBudget = 0;
    // A kept picture process: the server's end of its run, -1 for a process of one job.
    int run = -1;
    bool busy = true; // a job is under way
    long long cpuAtJob = 0; // the process's CPU time when its job was handed over
    ravel::WorkerLimits limits;
    int statm = -1; // the process's address space, read between pictures
};

// The job's own CPU timer ends it within a tick of its budget; past this
// more, it ignored or blocked that timer's signal, and the server ends it.
constexpr long long kCpuGraceMilliseconds = 200;

// The program closed its end of the job's end pipe: it waits for the job no
// more (it cancelled it, or gave up on it).
bool programLetGo(const Running& job)
{
    pollfd end{job.end, 0, 0};
    return poll(&end, 1, 0) > 0 && (end.revents & POLLERR) != 0;
}

long long milliseconds(const timeval& time)
{
    return static_cast<long long>(time.tv_sec) * 1000 + time.tv_usec / 1000;
}

// Writes how the job ended to its end's pipe; the process may live on (kept).
void endJob(Running& job, int status, long long cpuMilliseconds)
{
    ravel::JobEnd end;
    end.signalled = WIFSIGNALED(status);
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : 255;
    end.cpuMilliseconds = cpuMilliseconds - job.cpuAtJob;
    end.wallMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - job.started).count();
    end.late = job.late;
    // The server waits on no job's reader. The one end record (40 bytes) goes
    // into a pipe of its own made for it, so the write never waits anyway; the
    // flag keeps it so whatever the pipe's reader does.
    fcntl(job.end, F_SETFL, O_NONBLOCK);
    ravel::sendJobEnd(job.end, end);
    close(job.end);
    close(job.answer);
    job.end = job.answer = -1;
    job.busy = false;
}

// The process ended: its job's end, if one was under way, and what the server held of it.
void finish(Running& job, int status, const rusage& spent)
{
    if (job.busy)
        endJob(job, status, milliseconds(spent.ru_utime) + milliseconds(spent.ru_stime));
    for (const int held : {job.handle, job.run, job.statm, job.stat}) {
        if (held >= 0)
            close(held);
    }
}

// In the job's process: the file, the answer, the result and a kept
// process's run at their slots, nothing else open. Each is first moved above
// the slots, so that placing one never overwrites another still to be placed.
void placeAtSlots(const ravel::WorkerRequest& request, int run)
{
    constexpr int kAboveSlots = 16;
    const int given[] = {request.file, request.answer, request.result, run};
    const int slots[] = {ravel::kWorkerFileSlot, ravel::kWorkerAnswerSlot, ravel::kWorkerResultSlot,
                         ravel::kWorkerRunSlot};
    int moved[4] = {-1, -1, -1, -1};
    for (int at = 0; at < 4; ++at)
        moved[at] = given[at] >= 0 ? fcntl(given[at], F_DUPFD, kAboveSlots) : -1;
    close_range(kChannelSlot, kAboveSlots - 1, 0);
    for (int at = 0; at < 4; ++at) {
        if (moved[at] >= 0)
            dup2(moved[at], slots[at]);
    }
    close_range(kAboveSlots, ~0U, 0);
}

// The request's job, its clocks started now, taken on by the process of job:
// a new one (its whole CPU time is the job's) or a kept one.
void takeOn(Running& job, const ravel::WorkerRequest& request, bool kept)
{
    job.answer = request.answer;
    job.end = request.end;
    job.started = std::chrono::steady_clock::now();
    job.watch = ravel::ProgressWatch(job.pid, request.limits.wallMilliseconds, job.started);
    job.cpuBudget = request.limits.cpuMilliseconds;
    job.cpuAtJob = kept ? job.watch.cpuMilliseconds() : 0;
    job.late = false;
    job.busy = true;
}

// A picture job of the server's own, over a file, with a result: its process may be kept.
bool keepable(const ravel::WorkerRequest& request, ravel::ExtraJobs* extra)
{
    return ravel::isPictureJob(request.job) && !(extra && extra->has(ravel::jobInServer(request.job)))
           && request.file >= 0 && request.result >= 0;
}

Running start(ravel::WorkerRequest& request, ravel::ExtraJobs* extra)
{
    Running job;
    job.limits = request.limits;
    int run[2] = {-1, -1};
    const bool kept = keepable(request, extra) && socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, run) == 0;
    const pid_t server = getpid();
    job.pid = fork();
    if (job.pid == 0) {
        placeAtSlots(request, run[1]);
        _exit(runJob(request.job, request.limits, server, extra, kept));
    }
    if (kept) {
        close(run[1]);
        job.run = run[0];
    }
    if (request.file >= 0)
        close(request.file);
    if (request.result >= 0)
        close(request.result);
    job.handle = job.pid < 0 ? -1 : static_cast<int>(syscall(SYS_pidfd_open, job.pid, 0));
    if (job.pid > 0) {
        takeOn(job, request, false);
        job.stat = open(("/proc/" + std::to_string(job.pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    } else {
        job.answer = request.answer;
        job.end = request.end;
    }
    if (kept && job.pid > 0)
        job.statm = open(("/proc/" + std::to_string(job.pid) + "/statm").c_str(), O_RDONLY | O_CLOEXEC);
    // A job whose CPU time the server cannot read could ignore its budget.
    if (job.handle >= 0 && !job.watch.readsCpu()) {
        close(job.handle);
        job.handle = -1;
    }
    return job;
}

bool sameLimits(const ravel::WorkerLimits& one, const ravel::WorkerLimits& other)
{
    return one.addressBytes == other.addressBytes && one.cpuMilliseconds == other.cpuMilliseconds
           && one.wallMilliseconds == other.wallMilliseconds && one.resultBytes == other.resultBytes;
}

// Hands the request to a kept process that waits with the same limits; false
// when none does.
bool handToRun(std::vector<Running>& running, ravel::WorkerRequest& request, ravel::ExtraJobs* extra)
{
    if (!keepable(request, extra))
        return false;
    for (Running& job : running) {
        if (job.busy || job.run < 0 || !sameLimits(job.limits, request.limits))
            continue;
        const int given[] = {request.file, request.answer, request.result};
        if (!ravel::sendWithDescriptors(job.run, request.job, given, 3)) {
            close(job.run);
            job.run = -1;
            continue;
        }
        close(request.file);
        close(request.result);
        takeOn(job, request, true);
        return true;
    }
    return false;
}

// The most kept processes that wait at once: one a core.
size_t mostWaiting()
{
    return static_cast<size_t>(std::max(2L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// A kept process said it is free: its picture ended well. It waits for the
// next one unless it spent or holds the run's room (then its run ends, and
// so does it), or enough others wait.
void pictureDone(Running& job, const std::vector<Running>& running, int64_t serverHolds)
{
    const long long cpu = job.watch.cpuMilliseconds();
    endJob(job, 0, cpu);
    const size_t waiting = static_cast<size_t>(std::count_if(
        running.begin(), running.end(), [](const Running& other) { return !other.busy && other.run >= 0; }));
    const int64_t holds = ravel::addressSpaceHeld(job.statm);
    if (cpu < ravel::kRunCpuMilliseconds && holds >= 0 && serverHolds >= 0
        && holds <= serverHolds + ravel::kRunRoomBytes && waiting <= mostWaiting())
        return;
    close(job.run);
    job.run = -1;
}

// Reads what a kept process sent on its run: it is free, or it went.
void readRun(Running& job, const std::vector<Running>& running, int64_t serverHolds)
{
    char said = 0;
    const ssize_t got = read(job.run, &said, 1);
    if (got == 1 && said == 'f' && job.busy) {
        pictureDone(job, running, serverHolds);
        return;
    }
    // Gone, or out of turn: its end comes from its exit.
    if (got <= 0 || job.busy) {
        close(job.run);
        job.run = -1;
    }
    if (!job.busy && job.pid > 0)
        kill(job.pid, SIGKILL);
}

int serve(ravel::ExtraJobs* extra)
{
    close_range(kChannelSlot + 1, ~0U, 0);
    // A program that stopped listening (a kept job it ended) is no reason to end.
    signal(SIGPIPE, SIG_IGN);
    // Once for every job; without it each job is refused.
    ravel::prepareSandbox();
    ravel::warmDecoders();
    // What a job's process holds when it forks, which its limits come on top of.
    const int ownStatm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    std::vector<Running> running;
    for (;;) {
        std::vector<pollfd> waiting{{kChannelSlot, POLLIN, 0}};
        auto nearest = std::chrono::milliseconds(-1);
        const auto now = std::chrono::steady_clock::now();
        for (const Running& job : running) {
            waiting.push_back({job.handle, POLLIN, 0});
            waiting.push_back({job.run, POLLIN, 0});
            // Its end's pipe reports an error once the program closed its end.
            waiting.push_back({job.busy && !job.dropped ? job.end : -1, 0, 0});
            if (!job.busy)
                continue;
            const auto left = std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                          job.watch.nextLook(now) - now));
            nearest = nearest.count() < 0 ? left : std::min(nearest, left);
        }
        if (poll(waiting.data(), waiting.size(), static_cast<int>(nearest.count())) < 0 && errno != EINTR)
            return 1;
        if (waiting[0].revents != 0) {
            ravel::WorkerRequest request;
            if (!ravel::receiveRequest(kChannelSlot, &request)) {
                // The program went: so do its jobs.
                for (const Running& job : running)
                    kill(job.pid, SIGKILL);
                return 0;
            }
            if (request.answer < 0 || request.job.empty()) {
                request.closeDescriptors();
            } else if (!handToRun(running, request, extra)) {
                Running job = start(request, extra);
                if (job.pid < 0 || job.handle < 0) {
                    if (job.pid > 0) {
                        kill(job.pid, SIGKILL);
                        waitpid(job.pid, nullptr, 0);
                    }
                    finish(job, -1, rusage{});
                } else {
                    running.push_back(job);
                }
            }
        }
        // The runs that said something, by their process (the list did not change above but at its end).
        for (size_t at = 0; at < running.size() && 2 + 3 * at < waiting.size(); ++at) {
            if (running[at].run >= 0 && waiting[2 + 3 * at].revents != 0)
                readRun(running[at], running, ravel::addressSpaceHeld(ownStatm));
        }
        const auto later = std::chrono::steady_clock::now();
        for (auto job = running.begin(); job != running.end();) {
            int status = 0;
            rusage spent{};
            if (wait4(job->pid, &status, WNOHANG, &spent) == job->pid) {
                finish(*job, status, spent);
                job = running.erase(job);
                continue;
            }
            // Killed for time, or past its CPU budget (its timer's signal
            // ignored); its end is collected on a later turn.
            if (job->busy && !job->dropped && programLetGo(*job)) {
                job->dropped = true;
                kill(job->pid, SIGKILL);
            } else if (job->busy && !job->late && job->watch.overdue(later)) {
                job->late = true;
                kill(job->pid, SIGKILL);
            } else if (job->busy
                       && (job->watch.pastCpu(job->cpuAtJob + job->cpuBudget + kCpuGraceMilliseconds)
                           || ravel::tasksHeld(job->stat) > ravel::kMostJobTasks)) {
                // Past its CPU budget, or holding more tasks than a job may
                // (where the kernel could not count them apart, see enterSandbox).
                kill(job->pid, SIGKILL);
            }
            ++job;
        }
    }
}

} // namespace

namespace ravel {

int workerMain(int argc, char** argv, ExtraJobs* extra)
{
    const bool pictures = argc >= 2 && std::strcmp(argv[1], ravel::kServePictures) == 0;
    if (!pictures && (argc < 2 || std::strcmp(argv[1], ravel::kServeFiles) != 0))
        return 2;
    if (pictures)
        ravel::preparePictureJobs();
    return serve(extra);
}

} // namespace ravel
