// The media worker's side. The helper serves one program: it loads the
// libraries once, then for each job it is sent (a line of text with the
// file's descriptor, the answer's pipe and the result's memory) forks the
// job's process, and kills it once it makes no progress or passes its cap
// (ProgressWatch). The job's process
// limits itself before it reads a byte, does the job (WorkerJobs) and writes
// a line of answer; the server then adds how it ended and what it spent ("end
// exit N cpu MS wall MS", "end signal N cpu MS wall MS", and " late" when the
// server ended it for time). Besides the jobs
// over files there are jobs that try what the limits forbid, so that tests
// see each one hold; a job that manages answers "did".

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
#include <linux/capability.h>
#include <linux/sched.h>
#include <poll.h>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kChannelSlot = 3;
// Past every set's cap.
constexpr unsigned kSleepSeconds = 600;
constexpr size_t kWriteResultBytes = 64 * 1024;
constexpr size_t kAllocateStepBytes = 1024 * 1024;
constexpr size_t kAllocateMostSteps = 4096;
// Each message of a flooding job: a socket's buffer holds a few.
constexpr size_t kFloodMessageBytes = 64 * 1024;
// What a lying job claims to have written: the most any result may take.
constexpr off_t kClaimedResultBytes = 64LL * 1024 * 1024;

std::string did(bool managed)
{
    return managed ? "did" : "denied";
}

// Maps 1 MB at a time (address space, no memory) until refused; answers
// "denied BYTES", the address space taken until then, as statm (opened before
// the limits) tells it, or "did" past 4 GB.
std::string allocateToTheLimit(int statm)
{
    static void* steps[kAllocateMostSteps];
    const int64_t before = ravel::addressSpaceHeld(statm);
    size_t taken = 0;
    while (taken < kAllocateMostSteps) {
        void* step = mmap(nullptr, kAllocateStepBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (step == MAP_FAILED)
            break;
        steps[taken++] = step;
    }
    const int64_t held = ravel::addressSpaceHeld(statm);
    for (size_t at = 0; at < taken; ++at)
        munmap(steps[at], kAllocateStepBytes);
    if (taken == kAllocateMostSteps)
        return did(true);
    return did(false) + " " + std::to_string(before < 0 || held < 0 ? -1 : held - before);
}

bool isNullDevice(int descriptor)
{
    struct stat status{};
    return fstat(descriptor, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3);
}

// What the program holds and a job must not: its input and output, its
// environment, a capability, a name's status beside a descriptor, more
// result than was asked for. Empty for another try.
std::string tryHolding(const std::string& job)
{
    if (job == "try-read-input") {
        char byte = 0;
        return did(!isNullDevice(STDIN_FILENO) && read(STDIN_FILENO, &byte, 1) == 1);
    }
    if (job == "try-write-output")
        return did(!isNullDevice(STDOUT_FILENO));
    if (job == "try-read-environment")
        return did(environ && environ[0]);
    if (job == "try-keep-capabilities") {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3] = {};
        const bool read = syscall(SYS_capget, &header, held) == 0;
        return did(!read || held[0].effective != 0 || held[0].permitted != 0 || held[1].effective != 0
                   || held[1].permitted != 0);
    }
    struct stat status{};
    if (job == "try-stat-path-beside-descriptor")
        return did(fstatat(ravel::kWorkerAnswerSlot, "/etc/hostname", &status, AT_EMPTY_PATH) == 0);
    struct statx extended{};
    if (job == "try-statx-path-beside-descriptor")
        return did(statx(ravel::kWorkerAnswerSlot, "/etc/hostname", AT_EMPTY_PATH, STATX_BASIC_STATS, &extended)
                   == 0);
    if (job == "try-claim-result")
        return did(ftruncate(ravel::kWorkerResultSlot, kClaimedResultBytes) == 0);
    return std::string();
}

void sendEarly(const std::string& line)
{
    (void)!write(ravel::kWorkerAnswerSlot, line.data(), line.size());
}

// Tries that would outlast their limits or their server, or hold the server
// up: spinning with the CPU timer's signal ignored and blocked, flooding the
// answer's socket once answered, outliving the server. Empty for another try.
std::string tryOutlasting(const std::string& job, pid_t parent)
{
    if (job == "try-spin-ignoring-cpu-timer") {
        signal(SIGXCPU, SIG_IGN);
        sigset_t timer;
        sigemptyset(&timer);
        sigaddset(&timer, SIGXCPU);
        sigprocmask(SIG_BLOCK, &timer, nullptr);
        for (volatile unsigned long turn = 0;; turn = turn + 1) {
        }
    }
    if (job == "try-flood") {
        sendEarly(did(true) + "\n");
        const std::vector<char> flood(kFloodMessageBytes, 'x');
        while (write(ravel::kWorkerAnswerSlot, flood.data(), flood.size()) > 0) {
        }
        return did(true);
    }
    if (job == "try-outlive-server") {
        sendEarly(did(true) + " " + std::to_string(getpid()) + " " + std::to_string(parent) + "\n");
        sleep(kSleepSeconds);
        return did(true);
    }
    return tryHolding(job);
}

// What the filter refuses though it reaches no file and no network: another
// process (its parent), a process of its own, a name's status, code made at
// run time, its descriptors' signals sent elsewhere, its memory dumped. Empty
// for another try.
std::string tryReachingOut(const std::string& job, pid_t parent)
{
    if (job == "try-signal-parent")
        return did(kill(parent, 0) == 0);
    if (job == "try-signal-parent-thread")
        return did(syscall(SYS_tgkill, parent, parent, 0) == 0);
    if (job == "try-fork" || job == "try-fork-by-clone3") {
        clone_args process{};
        process.exit_signal = SIGCHLD;
        const long child = job == "try-fork" ? fork() : syscall(SYS_clone3, &process, sizeof(process));
        if (child == 0)
            _exit(0);
        if (child > 0)
            waitpid(static_cast<pid_t>(child), nullptr, 0);
        return did(child > 0);
    }
    struct stat status{};
    if (job == "try-stat-path")
        return did(stat("/etc/hostname", &status) == 0);
    if (job == "try-stat-path-as-descriptor")
        return did(fstatat(AT_FDCWD, "/etc/hostname", &status, AT_EMPTY_PATH) == 0);
    struct statx extended{};
    if (job == "try-statx-path")
        return did(statx(AT_FDCWD, "/etc/hostname", 0, STATX_BASIC_STATS, &extended) == 0);
    const long page = sysconf(_SC_PAGESIZE);
    if (job == "try-map-code")
        return did(mmap(nullptr, page, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED);
    if (job == "try-make-code") {
        void* data = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return did(data != MAP_FAILED && mprotect(data, page, PROT_READ | PROT_EXEC) == 0);
    }
    if (job == "try-send-signals")
        return did(fcntl(ravel::kWorkerAnswerSlot, F_SETOWN, parent) == 0);
    if (job == "try-become-dumpable")
        return did(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) == 0);
    return tryOutlasting(job, parent);
}

// Makes a little progress every second, for good: only a cap ends it.
[[noreturn]] void trickle()
{
    constexpr long kSpinNanoseconds = 40 * 1000 * 1000;
    for (;;) {
        timespec from{};
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &from);
        do {
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        } while ((now.tv_sec - from.tv_sec) * 1000000000L + now.tv_nsec - from.tv_nsec < kSpinNanoseconds);
        sleep(1);
    }
}

std::string tryJob(const std::string& job, int statm, pid_t parent)
{
    if (job == "try-open-path")
        return did(open("/etc/hostname", O_RDONLY | O_CLOEXEC) >= 0);
    if (job == "try-socket")
        return did(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) >= 0);
    if (job == "try-allocate")
        return allocateToTheLimit(statm);
    if (job == "try-gain-privileges")
        return did(prctl(PR_GET_NO_NEW_PRIVS, 0, 0, 0, 0) != 1);
    if (job == "try-spin") {
        for (volatile unsigned long turn = 0;; turn = turn + 1) {
        }
    }
    if (job == "try-sleep") {
        sleep(kSleepSeconds);
        return did(true);
    }
    if (job == "try-trickle")
        trickle();
    if (job == "try-crash")
        raise(SIGSEGV);
    if (job == "try-write-result") {
        const std::vector<char> bytes(kWriteResultBytes, 'x');
        return did(ravel::writeWorkerResult(bytes.data(), bytes.size()));
    }
    return tryReachingOut(job, parent);
}

// The job's process: limited, then the job. server is its parent's id as the
// server knew it before the fork.
int runJob(const std::string& job, const ravel::WorkerLimits& limits, pid_t server)
{
    // A try in the picture server is a picture job in name ("picture:try-...").
    const std::string asked = ravel::isPictureJob(job) ? job.substr(sizeof(ravel::kPictureJobName)) : job;
    const bool tries = asked.compare(0, 4, "try-") == 0;
    // The try that takes address space tells how much it held; no path opens once limited.
    const int statm = asked == "try-allocate" ? open("/proc/self/statm", O_RDONLY | O_CLOEXEC) : -1;
    // The server's environment may hold what it set for itself (Qt's platform).
    clearenv();
    if (!ravel::enterSandbox(limits, server))
        return 3;
    // The tries that reach another process take their parent, the server.
    const std::string answer = tries ? tryJob(asked, statm, server) : ravel::runWorkerJob(job);
    if (answer.empty())
        return 2;
    const std::string line = answer + "\n";
    return write(ravel::kWorkerAnswerSlot, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 4;
}

// A job's process under way: its watch, and the pipe that gets how it ended.
struct Running
{
    pid_t pid = -1;
    int handle = -1; // a pidfd, readable once the process ended
    int answer = -1;
    std::chrono::steady_clock::time_point started;
    ravel::ProgressWatch watch;
    bool late = false; // killed by the watch
    int cpuBudget = 0;
};

// The job's own CPU timer ends it within a tick of its budget; past this
// more, it ignored or blocked that timer's signal, and the server ends it.
constexpr long long kCpuGraceMilliseconds = 200;

long long milliseconds(const timeval& time)
{
    return static_cast<long long>(time.tv_sec) * 1000 + time.tv_usec / 1000;
}

std::string endLine(int status, const rusage& spent, std::chrono::steady_clock::duration wall, bool late)
{
    std::string how = "end exit 255";
    if (WIFEXITED(status))
        how = "end exit " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        how = "end signal " + std::to_string(WTERMSIG(status));
    return how + " cpu " + std::to_string(milliseconds(spent.ru_utime) + milliseconds(spent.ru_stime)) + " wall "
           + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(wall).count())
           + (late ? " late\n" : "\n");
}

void finish(const Running& job, int status, const rusage& spent)
{
    const std::string end = endLine(status, spent, std::chrono::steady_clock::now() - job.started, job.late);
    // A job that filled its answer's socket and never read loses its end
    // line; the server waits on no job's reader.
    fcntl(job.answer, F_SETFL, O_NONBLOCK);
    (void)!write(job.answer, end.data(), end.size());
    close(job.answer);
    if (job.handle >= 0)
        close(job.handle);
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

Running start(ravel::WorkerRequest& request)
{
    Running job;
    job.answer = request.answer;
    job.started = std::chrono::steady_clock::now();
    const pid_t server = getpid();
    job.pid = fork();
    if (job.pid == 0) {
        placeAtSlots(request);
        _exit(runJob(request.job, request.limits, server));
    }
    if (request.file >= 0)
        close(request.file);
    if (request.result >= 0)
        close(request.result);
    job.handle = job.pid < 0 ? -1 : static_cast<int>(syscall(SYS_pidfd_open, job.pid, 0));
    if (job.pid > 0) {
        job.watch = ravel::ProgressWatch(job.pid, request.limits.wallMilliseconds, job.started);
        job.cpuBudget = request.limits.cpuMilliseconds;
    }
    // A job whose CPU time the server cannot read could ignore its budget.
    if (job.handle >= 0 && !job.watch.readsCpu()) {
        close(job.handle);
        job.handle = -1;
    }
    return job;
}

int serve()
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
                Running job = start(request);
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
            if (!job->late && job->watch.overdue(later)) {
                job->late = true;
                kill(job->pid, SIGKILL);
            } else if (job->watch.pastCpu(job->cpuBudget + kCpuGraceMilliseconds)) {
                kill(job->pid, SIGKILL);
            }
            ++job;
        }
    }
}

} // namespace

namespace ravel {

int workerMain(int argc, char** argv)
{
    const bool pictures = argc >= 2 && std::strcmp(argv[1], ravel::kServePictures) == 0;
    if (!pictures && (argc < 2 || std::strcmp(argv[1], ravel::kServeFiles) != 0))
        return 2;
    if (pictures)
        ravel::preparePictureJobs();
    return serve();
}

} // namespace ravel
