// The media worker's side. The helper serves one program: it loads the
// libraries once, then for each job it is sent (a request, WorkerChannel)
// forks the job's process, and kills it once it makes no progress or passes
// its cap (ProgressWatch). The job's process limits itself before it reads a
// byte, does the job (WorkerJobs) and writes its answer; the server then
// writes how it ended and what it spent (JobEnd) to the end's pipe, which the
// job never holds. A picture job's process is started and confined before
// its picture is asked, and serves that one picture only (WaitingJob). A server may run
// extra jobs besides its own (ExtraJobs): the tests' worker runs tries of
// what the limits forbid.

#include "WorkerMain.h"

#include "PictureJob.h"
#include "ProgressWatch.h"
#include "WorkerChannel.h"
#include "ProberJobs.h"
#include "WorkerJobs.h"
#include "WorkerSandbox.h"
#include "WaitingJob.h"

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
// The job in its process, once limited: one of the server's own, or an extra one.
int runLimitedJob(const std::string& job, pid_t server, ravel::ExtraJobs* extra)
{
    // An extra job in the picture server is a picture job in name ("picture:NAME").
    const std::string asked = ravel::jobInServer(job);
    if (!extra || !extra->has(asked))
        return ravel::answerWorkerJob(ravel::runWorkerJob(job));
    extra->prepare(asked);
    return ravel::answerWorkerJob(extra->run(asked, server));
}

// The job's process: limited, then the job. server is its parent's id as the
// server knew it before the fork.
int runJob(const std::string& job, const ravel::WorkerLimits& limits, pid_t server, ravel::ExtraJobs* extra)
{
    const std::string asked = ravel::jobInServer(job);
    const bool isExtra = extra && extra->has(asked);
    if (isExtra)
        extra->prepare(asked);
    // The server's environment may hold what it set for itself (Qt's platform).
    clearenv();
    if (!ravel::enterSandbox(limits, server))
        return 3;
    return ravel::answerWorkerJob(isExtra ? extra->run(asked, server) : ravel::runWorkerJob(job));
}

// A waiting process: a picture's route run once, limited before its picture
// is asked, then that one picture.
int runWaiting(const ravel::WorkerLimits& limits, pid_t server, ravel::ExtraJobs* extra)
{
    clearenv();
    ravel::warmPictureJob();
    if (!ravel::threadsEnded() || !ravel::enterSandbox(limits, server))
        return 3;
    const std::string job = ravel::receivePicture();
    return job.empty() ? 0 : runLimitedJob(job, server, extra);
}

// A job's process: its job under way, or one waiting for its picture.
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
    // A waiting process: the server's end of its wait, -1 once it was handed its picture.
    int wait = -1;
    bool busy = true; // a job is under way
    long long cpuAtJob = 0; // the process's CPU time when its job was handed over
    ravel::WorkerLimits limits;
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

// Writes how the job ended to its end's pipe.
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
    for (const int held : {job.handle, job.wait, job.stat}) {
        if (held >= 0)
            close(held);
    }
}

// In the job's process: the file, the answer, the result and a waiting
// process's wait at their slots, nothing else open. Each is first moved above
// the slots, so that placing one never overwrites another still to be placed.
void placeAtSlots(const ravel::WorkerRequest* request, int wait)
{
    constexpr int kAboveSlots = 16;
    const int given[] = {request ? request->file : -1, request ? request->answer : -1,
                         request ? request->result : -1, wait};
    const int slots[] = {ravel::kWorkerFileSlot, ravel::kWorkerAnswerSlot, ravel::kWorkerResultSlot,
                         ravel::kWorkerWaitSlot};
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
// a new one (its whole CPU time is the job's) or a waiting one.
void takeOn(Running& job, const ravel::WorkerRequest& request, bool waited)
{
    job.answer = request.answer;
    job.end = request.end;
    job.started = std::chrono::steady_clock::now();
    job.watch = ravel::ProgressWatch(job.pid, request.limits.wallMilliseconds, job.started);
    job.cpuBudget = request.limits.cpuMilliseconds;
    job.cpuAtJob = waited ? job.watch.cpuMilliseconds() : 0;
    job.late = false;
    job.busy = true;
}

// A picture job of the server's own, over a file, with a result: a waiting process may serve it.
bool waitable(const ravel::WorkerRequest& request, ravel::ExtraJobs* extra)
{
    return ravel::isPictureJob(request.job) && !(extra && extra->has(ravel::jobInServer(request.job)))
           && request.file >= 0 && request.result >= 0;
}

// The process's handle and its /proc stat, opened once forked; false when
// the server could not watch it (its CPU time unread, it could ignore its budget).
bool watchable(Running& job)
{
    job.handle = job.pid < 0 ? -1 : static_cast<int>(syscall(SYS_pidfd_open, job.pid, 0));
    if (job.pid > 0)
        job.stat = open(("/proc/" + std::to_string(job.pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    return job.handle >= 0 && ravel::ProgressWatch(job.pid, 0, std::chrono::steady_clock::now()).readsCpu();
}

Running start(ravel::WorkerRequest& request, ravel::ExtraJobs* extra)
{
    Running job;
    job.limits = request.limits;
    const pid_t server = getpid();
    job.pid = fork();
    if (job.pid == 0) {
        placeAtSlots(&request, -1);
        _exit(runJob(request.job, request.limits, server, extra));
    }
    if (request.file >= 0)
        close(request.file);
    if (request.result >= 0)
        close(request.result);
    job.answer = request.answer;
    job.end = request.end;
    if (job.pid > 0)
        takeOn(job, request, false);
    if (!watchable(job) && job.handle >= 0) {
        close(job.handle);
        job.handle = -1;
    }
    return job;
}

// A process forked to wait, confined under limits, for a picture asked with
// them; its pid -1 when none could be.
Running startWaiting(const ravel::WorkerLimits& limits, ravel::ExtraJobs* extra)
{
    Running job;
    job.limits = limits;
    job.busy = false;
    job.started = std::chrono::steady_clock::now();
    int wait[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, wait) != 0)
        return job;
    const pid_t server = getpid();
    job.pid = fork();
    if (job.pid == 0) {
        placeAtSlots(nullptr, wait[1]);
        _exit(runWaiting(limits, server, extra));
    }
    close(wait[1]);
    job.wait = wait[0];
    if (job.pid < 0 || !watchable(job)) {
        if (job.pid > 0) {
            kill(job.pid, SIGKILL);
            waitpid(job.pid, nullptr, 0);
        }
        for (const int held : {job.handle, job.wait, job.stat}) {
            if (held >= 0)
                close(held);
        }
        job.pid = -1;
    }
    return job;
}

bool sameLimits(const ravel::WorkerLimits& one, const ravel::WorkerLimits& other)
{
    return one.addressBytes == other.addressBytes && one.cpuMilliseconds == other.cpuMilliseconds
           && one.wallMilliseconds == other.wallMilliseconds && one.resultBytes == other.resultBytes;
}

// Hands the request to a process that waits with the same limits; false
// when none does.
bool handToWaiting(std::vector<Running>& running, ravel::WorkerRequest& request)
{
    for (Running& job : running) {
        if (job.busy || job.wait < 0 || !sameLimits(job.limits, request.limits))
            continue;
        const int given[] = {request.file, request.answer, request.result};
        const bool sent = ravel::sendWithDescriptors(job.wait, request.job, given, 3);
        // Its one picture, or none: it waits no more.
        close(job.wait);
        job.wait = -1;
        if (!sent) {
            kill(job.pid, SIGKILL);
            continue;
        }
        close(request.file);
        close(request.result);
        takeOn(job, request, true);
        return true;
    }
    return false;
}

// The most processes that wait at once: one a core. Read once: the C
// library reads a file of the kernel's for it on every call.
long mostWaiting()
{
    static const long most = std::max(2L, sysconf(_SC_NPROCESSORS_ONLN));
    return most;
}

bool waiting(const Running& job)
{
    return !job.busy && job.wait >= 0;
}

// Processes to wait for the next pictures asked with limits: one for each
// picture of those limits under way and one more, so that the program's
// turns, each asking its next picture as its last one ends, find one whose
// start and warming (warmPictureJob) ended meanwhile. Past the most that
// wait, the one waiting longest ends.
void waitForNext(std::vector<Running>& running, const ravel::WorkerLimits& limits, ravel::ExtraJobs* extra)
{
    const auto ofLimits = [&limits](const Running& job) { return sameLimits(job.limits, limits); };
    const long underWay = std::count_if(running.begin(), running.end(),
                                        [&](const Running& job) { return job.busy && ofLimits(job); });
    const long wanted = std::min(underWay + 1, mostWaiting());
    long ready = std::count_if(running.begin(), running.end(),
                               [&](const Running& job) { return waiting(job) && ofLimits(job); });
    for (; ready < wanted; ++ready) {
        Running next = startWaiting(limits, extra);
        if (next.pid < 0)
            return;
        running.push_back(next);
    }
    while (std::count_if(running.begin(), running.end(), waiting) > mostWaiting()) {
        const auto oldest = std::find_if(running.begin(), running.end(), waiting);
        close(oldest->wait);
        oldest->wait = -1;
        kill(oldest->pid, SIGKILL);
    }
}

// A process that waited this long is ended: the pictures it was started for stopped coming.
constexpr auto kLongestWait = std::chrono::milliseconds(ravel::kNoProgressMilliseconds);

// The server and every job it forks run below the program's own threads, its
// GUI thread first: on a busy machine the scheduler serves the program ahead.
constexpr int kWorkerNice = 10;

int serve(ravel::ExtraJobs* extra)
{
    close_range(kChannelSlot + 1, ~0U, 0);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0 || nice < kWorkerNice)
        setpriority(PRIO_PROCESS, 0, kWorkerNice);
    // A program that stopped listening, or a waiting process that went, is no reason to end.
    signal(SIGPIPE, SIG_IGN);
    // Once for every job; without it each job is refused.
    ravel::prepareSandbox();
    ravel::warmDecoders();
    std::vector<Running> running;
    // Kept from turn to turn: each heap page the server writes after a fork
    // is copied for it (a fault of about 0.1 ms on a virtual machine).
    std::vector<pollfd> watched;
    for (;;) {
        watched.assign(1, {kChannelSlot, POLLIN, 0});
        auto nearest = std::chrono::milliseconds(-1);
        const auto now = std::chrono::steady_clock::now();
        for (const Running& job : running) {
            watched.push_back({job.handle, POLLIN, 0});
            // Its end's pipe reports an error once the program closed its end.
            watched.push_back({job.busy && !job.dropped ? job.end : -1, 0, 0});
            if (!job.busy && job.wait < 0)
                continue;
            const auto next = job.busy ? job.watch.nextLook(now) : job.started + kLongestWait;
            const auto left = std::max(std::chrono::milliseconds(0),
                                       std::chrono::duration_cast<std::chrono::milliseconds>(next - now));
            nearest = nearest.count() < 0 ? left : std::min(nearest, left);
        }
        if (poll(watched.data(), watched.size(), static_cast<int>(nearest.count())) < 0 && errno != EINTR)
            return 1;
        if (watched[0].revents != 0) {
            ravel::WorkerRequest request;
            if (!ravel::receiveRequest(kChannelSlot, &request)) {
                // The program went: so do its jobs.
                for (const Running& job : running)
                    kill(job.pid, SIGKILL);
                return 0;
            }
            const bool forPicture = waitable(request, extra);
            if (request.answer < 0 || request.job.empty()) {
                request.closeDescriptors();
            } else if (!forPicture || !handToWaiting(running, request)) {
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
            if (forPicture && request.answer >= 0)
                waitForNext(running, request.limits, extra);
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
            if (waiting(*job) && later - job->started >= kLongestWait) {
                close(job->wait);
                job->wait = -1;
                kill(job->pid, SIGKILL);
            } else if (job->busy && !job->dropped && programLetGo(*job)) {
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
