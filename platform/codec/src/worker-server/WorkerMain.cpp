// The media worker's side. The helper serves one program: it loads the
// libraries once, then for each job it is sent (a request, WorkerChannel)
// forks the job's process, and kills it once it makes no progress or passes
// its cap (ProgressWatch). The job's process limits itself before it reads a
// byte, does the job (WorkerJobs) and writes its answer; the server then
// writes how it ended and what it spent (JobEnd) to the end's pipe, which the
// job never holds. A server may run extra jobs besides its own
// (ExtraJobs): the tests' worker runs tries of what the limits forbid.

#include "WorkerMain.h"

#include "PictureJob.h"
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
// server knew it before the fork.
int runJob(const std::string& job, const ravel::WorkerLimits& limits, pid_t server, ravel::ExtraJobs* extra)
{
    // An extra job in the picture server is a picture job in name ("picture:NAME").
    const std::string asked = ravel::jobInServer(job);
    const bool isExtra = extra && extra->has(asked);
    if (isExtra)
        extra->prepare(asked);
    // The server's environment may hold what it set for itself (Qt's platform).
    clearenv();
    if (!ravel::enterSandbox(limits, server))
        return 3;
    const std::string answer = isExtra ? extra->run(asked, server) : ravel::runWorkerJob(job);
    if (answer.empty())
        return 2;
    return ravel::sendAnswer(ravel::kWorkerAnswerSlot, answer) ? 0 : 4;
}

// A job's process under way: its watch, and the pipe that gets how it ended.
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

void finish(const Running& job, int status, const rusage& spent)
{
    ravel::JobEnd end;
    end.signalled = WIFSIGNALED(status);
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : 255;
    end.cpuMilliseconds = milliseconds(spent.ru_utime) + milliseconds(spent.ru_stime);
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
    if (job.handle >= 0)
        close(job.handle);
    if (job.stat >= 0)
        close(job.stat);
}

// In the job's process: the file, the answer and the result at their slots,
// nothing else open. Each is first moved above the slots, so that placing one
// never overwrites another still to be placed.
void placeAtSlots(const ravel::WorkerRequest& request)
{
    constexpr int kAboveSlots = 16;
    const int given[] = {request.file, request.answer, request.result};
    const int slots[] = {ravel::kWorkerFileSlot, ravel::kWorkerAnswerSlot, ravel::kWorkerResultSlot};
    int moved[3] = {-1, -1, -1};
    for (int at = 0; at < 3; ++at)
        moved[at] = given[at] >= 0 ? fcntl(given[at], F_DUPFD, kAboveSlots) : -1;
    close_range(kChannelSlot, kAboveSlots - 1, 0);
    for (int at = 0; at < 3; ++at) {
        if (moved[at] >= 0)
            dup2(moved[at], slots[at]);
    }
    close_range(kAboveSlots, ~0U, 0);
}

Running start(ravel::WorkerRequest& request, ravel::ExtraJobs* extra)
{
    Running job;
    job.answer = request.answer;
    job.end = request.end;
    job.started = std::chrono::steady_clock::now();
    const pid_t server = getpid();
    job.pid = fork();
    if (job.pid == 0) {
        placeAtSlots(request);
        _exit(runJob(request.job, request.limits, server, extra));
    }
    if (request.file >= 0)
        close(request.file);
    if (request.result >= 0)
        close(request.result);
    job.handle = job.pid < 0 ? -1 : static_cast<int>(syscall(SYS_pidfd_open, job.pid, 0));
    if (job.pid > 0) {
        job.watch = ravel::ProgressWatch(job.pid, request.limits.wallMilliseconds, job.started);
        job.cpuBudget = request.limits.cpuMilliseconds;
        job.stat = open(("/proc/" + std::to_string(job.pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    }
    // A job whose CPU time the server cannot read could ignore its budget.
    if (job.handle >= 0 && !job.watch.readsCpu()) {
        close(job.handle);
        job.handle = -1;
    }
    return job;
}

int serve(ravel::ExtraJobs* extra)
{
    close_range(kChannelSlot + 1, ~0U, 0);
    // A program that stopped listening (a kept job it ended) is no reason to end.
    signal(SIGPIPE, SIG_IGN);
    // Once for every job; without it each job is refused.
    ravel::prepareSandbox();
    ravel::warmDecoders();
    std::vector<Running> running;
    for (;;) {
        std::vector<pollfd> waiting{{kChannelSlot, POLLIN, 0}};
        auto nearest = std::chrono::milliseconds(-1);
        const auto now = std::chrono::steady_clock::now();
        for (const Running& job : running) {
            waiting.push_back({job.handle, POLLIN, 0});
            if (!job.dropped)
                waiting.push_back({job.end, 0, 0});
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
            } else {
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
            if (!job->dropped && programLetGo(*job)) {
                job->dropped = true;
                kill(job->pid, SIGKILL);
            } else if (!job->late && job->watch.overdue(later)) {
                job->late = true;
                kill(job->pid, SIGKILL);
            } else if (job->watch.pastCpu(job->cpuBudget + kCpuGraceMilliseconds)
                       || ravel::tasksHeld(job->stat) > ravel::kMostJobTasks) {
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
