#include "JobTries.h"
#include "Picture.h"
#include "ProbeFacts.h"

#include "RecordLies.h"
#include "SeccompProgram.h"
#include "WorkerChannel.h"
#include "WorkerJobNames.h"
#include "WorkerJobs.h"
#include "WorkerSandbox.h"
#include "ravel_codec.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <limits>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/sched.h>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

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

// Maps 1 MB at a time (address space, no memory) until refused or 4 GB, calls
// whileHeld, and gives it back: the steps taken.
template <typename Call>
size_t mapToTheLimit(Call whileHeld)
{
    static void* steps[kAllocateMostSteps];
    size_t taken = 0;
    while (taken < kAllocateMostSteps) {
        void* step = mmap(nullptr, kAllocateStepBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (step == MAP_FAILED)
            break;
        steps[taken++] = step;
    }
    whileHeld();
    for (size_t at = 0; at < taken; ++at)
        munmap(steps[at], kAllocateStepBytes);
    return taken;
}

// Answers "denied BYTES", the address space taken until refused, as statm
// (opened before the limits) tells it, or "did" past 4 GB.
std::string allocateToTheLimit(int statm)
{
    const int64_t before = ravel::addressSpaceHeld(statm);
    int64_t held = -1;
    if (mapToTheLimit([&] { held = ravel::addressSpaceHeld(statm); }) == kAllocateMostSteps)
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

void sendEarly(const std::string& answer)
{
    ravel::sendAnswer(ravel::kWorkerAnswerSlot, answer);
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
        sendEarly(did(true));
        const std::vector<char> flood(kFloodMessageBytes, 'x');
        while (write(ravel::kWorkerAnswerSlot, flood.data(), flood.size()) > 0) {
        }
        return did(true);
    }
    if (job == "try-outlive-server") {
        sendEarly(did(true) + " " + std::to_string(getpid()) + " " + std::to_string(parent));
        sleep(kSleepSeconds);
        return did(true);
    }
    return tryHolding(job);
}

// What the filter refuses though it reaches no file and no network: another
// process (its parent), a process of its own, a name's status, code made at
// run time, its descriptors' signals sent elsewhere, its memory dumped. Empty
// for another try.
// Whether the job's filter let a call through: the kernel refuses its
// arguments with an error of its own, never the filter's EPERM.
std::string reached(long result)
{
    return did(result >= 0 || errno != EPERM);
}

// The calls that would reach another process by its id: a pidfd of one (the
// job's own is enough to tell), a signal through one, another's memory.
std::string tryReachingProcesses(const std::string& job)
{
    constexpr unsigned kNoSuchFlag = 1;
    if (job == "try-pidfd-open")
        return reached(syscall(SYS_pidfd_open, getpid(), 0));
    if (job == "try-pidfd-send-signal")
        return reached(syscall(SYS_pidfd_send_signal, -1, 0, nullptr, kNoSuchFlag));
    if (job == "try-process-vm-readv")
        return reached(syscall(SYS_process_vm_readv, getpid(), nullptr, 0, nullptr, 0, kNoSuchFlag));
    if (job == "try-process-vm-writev")
        return reached(syscall(SYS_process_vm_writev, getpid(), nullptr, 0, nullptr, 0, kNoSuchFlag));
    return std::string();
}

std::string tryReachingOut(const std::string& job, pid_t parent)
{
    const std::string processes = tryReachingProcesses(job);
    if (!processes.empty())
        return processes;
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

// Spins on as many threads as a picture's decode runs, whose CPU time adds
// up: the budget is met as soon on a machine whose every core is busy six
// times over as a lone thread meets it on one busy once.
constexpr int kSpinThreads = 4;

void* spinForGood(void*)
{
    for (volatile unsigned long turn = 0;; turn = turn + 1) {
    }
    return nullptr;
}

[[noreturn]] void spin()
{
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, PTHREAD_STACK_MIN);
    for (int started = 1; started < kSpinThreads; ++started) {
        pthread_t thread{};
        pthread_create(&thread, &small, spinForGood, nullptr);
    }
    for (;;)
        spinForGood(nullptr);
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

// Writes, past the answer's cap, what a job's end once looked like in the
// answer's stream: a well-ended job's line.
void forgeEnd()
{
    std::string forged;
    while (forged.size() < kWriteResultBytes)
        forged += "end exit 0 cpu 0 wall 0\n";
    (void)!write(ravel::kWorkerAnswerSlot, forged.data(), forged.size());
}

// What a job's caps refuse.
// Threads made until refused, up to as many as a flooding job made (each on
// the least stack, so that its address space is no bound): "did" for all of
// them, else "denied made N".
constexpr int kThreadsTried = 10000;
constexpr int kDescriptorsTried = 20000;

void* sleepForGood(void*)
{
    sleep(kSleepSeconds);
    return nullptr;
}

std::string madeUntilRefused(int made, int tried)
{
    return made == tried ? did(true) : did(false) + " made " + std::to_string(made);
}

std::string makeThreads()
{
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, PTHREAD_STACK_MIN);
    int made = 0;
    pthread_t thread{};
    while (made < kThreadsTried && pthread_create(&thread, &small, sleepForGood, nullptr) == 0)
        ++made;
    pthread_attr_destroy(&small);
    return madeUntilRefused(made, kThreadsTried);
}

std::string makeDescriptors()
{
    int made = 0;
    while (made < kDescriptorsTried && eventfd(0, EFD_CLOEXEC) >= 0)
        ++made;
    return madeUntilRefused(made, kDescriptorsTried);
}

// Another process's scheduling, which answers whether its id is alive.
bool readsOtherProcess(pid_t other)
{
    cpu_set_t cores;
    sched_param parameters{};
    if (sched_getaffinity(other, sizeof(cores), &cores) == 0 || sched_getparam(other, &parameters) == 0
        || sched_getscheduler(other) >= 0)
        return true;
    // -1 is a priority too: only errno tells a refusal.
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(other)) != -1 || errno == 0;
}

// Any descriptor but 0 to 2 and its answer's and result's slots: the tries
// run over no file, so the file's slot is empty too.
bool holdsOthers()
{
    constexpr int kHighestLooked = 4096;
    for (int descriptor = 0; descriptor < kHighestLooked; ++descriptor) {
        const bool own = descriptor <= STDERR_FILENO || descriptor == ravel::kWorkerAnswerSlot
                         || descriptor == ravel::kWorkerResultSlot;
        if (!own && fcntl(descriptor, F_GETFL) != -1)
            return true;
    }
    return false;
}

// A kept job whose every ask claims a result of the most a kept prober may
// write, whatever was asked.
std::string claimOnEveryAsk()
{
    sendEarly("done");
    std::string ask;
    int result = -1;
    while (ravel::receiveAsk(ravel::kWorkerAnswerSlot, &ask, &result)) {
        dup2(result, ravel::kWorkerResultSlot);
        close(result);
        if (ftruncate(ravel::kWorkerResultSlot, kClaimedResultBytes) != 0 || !ravel::sendAnswer(ravel::kWorkerAnswerSlot, "done"))
            break;
    }
    return "ended";
}

// What a job's caps refuse, and what it must not hold; parent is its
// server. Empty for another try.
std::string tryBeyondCaps(const std::string& job, pid_t parent)
{
    if (job == "try-threads" || job == "try-threads-without-user-namespace")
        return makeThreads();
    if (job == "try-descriptors")
        return makeDescriptors();
    if (job == "try-read-other-process")
        return did(readsOtherProcess(parent));
    if (job == "try-read-own-affinity") {
        cpu_set_t cores;
        return did(sched_getaffinity(0, sizeof(cores), &cores) == 0 && sched_getaffinity(getpid(), sizeof(cores), &cores) == 0);
    }
    if (job == "try-hold-others")
        return did(holdsOthers());
    if (job == "try-seek-file") {
        char byte = 0;
        return did(lseek(ravel::kWorkerFileSlot, 0, SEEK_END) > 0 && read(ravel::kWorkerFileSlot, &byte, 1) == 0);
    }
    if (job == "try-claim-on-every-ask")
        return claimOnEveryAsk();
    return std::string();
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
    if (job == "try-spin")
        spin();
    if (job == "try-sleep") {
        sleep(kSleepSeconds);
        return did(true);
    }
    if (job == "try-trickle")
        trickle();
    if (job == "try-crash")
        raise(SIGSEGV);
    if (job == "try-forge-end") {
        forgeEnd();
        raise(SIGSEGV);
    }
    if (job == "try-write-result") {
        const std::vector<char> bytes(kWriteResultBytes, 'x');
        return did(ravel::writeWorkerResult(bytes.data(), bytes.size()));
    }
    return tryReachingOut(job, parent);
}

} // namespace

// The lie a job's file names ("parlowe-lie:stride", up to a line's end that
// may stand before more bytes), read before the job limits itself; empty for
// any other file.
std::string lieOfFile()
{
    constexpr char kMark[] = "parlowe-lie:";
    char head[64] = {};
    const ssize_t got = pread(ravel::kWorkerFileSlot, head, sizeof(head) - 1, 0);
    const std::string text(head, got > 0 ? static_cast<size_t>(got) : 0);
    if (text.compare(0, sizeof(kMark) - 1, kMark) != 0)
        return std::string();
    const std::string lie = text.substr(sizeof(kMark) - 1);
    return lie.substr(0, lie.find('\n'));
}

// A 4 x 4 picture's answer and rows, with one thing wrong: its sides (below
// zero, or past an int), its stride, its format or its bytes; "none" tells
// the truth; "large" answers 4096 x 4096 well formed (64 MB) whatever was
// asked; "crash" crashes; "no-jpeg" answers a JPEG's sides over bytes that
// are no JPEG, "jpeg" a 4 x 4 JPEG's over a JPEG's first bytes,
// "jpeg-at-its-bound" and "jpeg-one-byte-past-its-bound" the same over as
// many bytes as a 4 x 4 JPEG may take and one more, and
// "jpeg-sides-past-the-pixels" 1000 x 101 over them.
std::string answerWithLie(const std::string& lie)
{
    if (lie == "crash")
        raise(SIGSEGV);
    if (lie == "no-jpeg" || lie.compare(0, 4, "jpeg") == 0) {
        int64_t length = 64;
        if (lie == "jpeg-at-its-bound" || lie == "jpeg-one-byte-past-its-bound")
            length = ravel::mostJpegBytes(4, 4) + (lie == "jpeg-at-its-bound" ? 0 : 1);
        std::vector<char> bytes(static_cast<size_t>(length), '\x7f');
        if (lie != "no-jpeg") {
            bytes[0] = bytes[2] = '\xff';
            bytes[1] = '\xd8';
        }
        const char* sides = lie == "jpeg-sides-past-the-pixels" ? "done 1000 101" : "done 4 4";
        return ravel::writeWorkerResult(bytes.data(), bytes.size()) ? sides : std::string();
    }
    int64_t width = 4;
    int64_t height = 4;
    int64_t stride = 16;
    int format = DEVCODEC_IMAGE_RGB32;
    size_t bytes = 64;
    if (lie == "sides") {
        // Their product, a stride of 4 bytes a pixel and the rows agree, modulo 2^64.
        width = -2;
        height = -3;
        stride = -8;
        bytes = 24;
    } else if (lie == "sides-past-an-int") {
        // 4 once narrowed to an int.
        width += int64_t(1) << 32;
    } else if (lie == "stride") {
        stride = 20;
        bytes = 80;
    } else if (lie == "format") {
        format = 7;
    } else if (lie == "bytes") {
        bytes = 60;
    } else if (lie == "large") {
        constexpr int64_t kLargeSide = 4096;
        width = height = kLargeSide;
        stride = kLargeSide * 4;
        bytes = size_t(stride * height);
    }
    const std::vector<char> rows(bytes, '\x7f');
    if (!ravel::writeWorkerResult(rows.data(), rows.size()))
        return std::string();
    return "done " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(stride) + " "
           + std::to_string(format);
}

namespace {

// A picture's answer over rows of 4 bytes a pixel, in the format RGB32.
std::string answerRows(const std::vector<uint32_t>& rows, int64_t width, int64_t height)
{
    if (!ravel::writeWorkerResult(rows.data(), rows.size() * sizeof(uint32_t)))
        return std::string();
    return "done " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(width * 4) + " "
           + std::to_string(DEVCODEC_IMAGE_RGB32);
}

// A picture that tells its job's process: "process" answers a 1 x 1 picture
// whose pixel is its process's id; "address" answers N x 1, or a JPEG's
// first bytes and N, N the MB of address space it could take.
// Empty for any other lie.
std::string answerAboutProcess(const std::string& lie, const std::string& job)
{
    if (lie == "process")
        return answerRows({uint32_t(getpid())}, 1, 1);
    if (lie != "address")
        return std::string();
    const size_t megabytes = mapToTheLimit([] {});
    if (job.compare(0, sizeof(ravel::kJpegJobName) - 1, ravel::kJpegJobName) != 0)
        return answerRows(std::vector<uint32_t>(megabytes, 0), int64_t(megabytes), 1);
    const std::string jpeg = "\xff\xd8\xff " + std::to_string(megabytes);
    return ravel::writeWorkerResult(jpeg.data(), jpeg.size()) ? "done 1 1" : std::string();
}

// A picture that takes its process over, as an exploit of a decoder would:
// it answers the truth, and every later job of its process answers a 2 x 2
// picture of its own file's first 16 bytes, read by the taken process.
std::string answerTakenOver()
{
    std::vector<uint32_t> rows(4, 0);
    if (pread(ravel::kWorkerFileSlot, rows.data(), rows.size() * sizeof(uint32_t), 0) < 0)
        return std::string();
    return answerRows(rows, 2, 2);
}

// A black frame of the size an ask names ("frame:...:IMAGE:TIME:WIDTH:HEIGHT:ROTATION:MIRROR");
// refused when a side is 0, as a picture asked at its own size is.
std::string frameOfAskedSize(const std::string& ask)
{
    std::vector<std::string> fields;
    for (size_t from = 0, colon = 0; colon != std::string::npos; from = colon + 1) {
        colon = ask.find(':', from);
        fields.push_back(ask.substr(from, colon == std::string::npos ? std::string::npos : colon - from));
    }
    constexpr int kMostSide = 4096;
    const int width = fields.size() >= 7 ? std::atoi(fields[fields.size() - 4].c_str()) : 0;
    const int height = fields.size() >= 7 ? std::atoi(fields[fields.size() - 3].c_str()) : 0;
    if (width <= 0 || height <= 0 || width > kMostSide || height > kMostSide)
        return "refused";
    size_t length = 0;
    unsigned char* bmp = ravel::allocateBmp(width, height, &length);
    const bool written = bmp && ravel::writeWorkerResult(bmp, length);
    std::free(bmp);
    return written ? "done" : "refused";
}

// The lies of a prober's facts about a picture's sides: "no-sides" (0 x 0)
// and "thin-sides" (1 x 2147483647). The kept prober answers
// frames of the size asked.
bool isSidesLie(const std::string& lie) { return lie == "no-sides" || lie == "thin-sides"; }

std::string answerWithSides(const std::string& lie, const std::string& job)
{
    if (job.compare(0, 6, "frame:") == 0)
        return frameOfAskedSize(job);
    if (job.compare(0, 6, "probe:") != 0)
        return "refused";
    ravel::ProbeFacts facts;
    facts.formatName = "png_pipe";
    facts.hasPicture = true;
    facts.sizes.emplace_back(lie == "thin-sides" ? std::make_pair(1, std::numeric_limits<int>::max())
                                                 : std::make_pair(0, 0));
    return keptProberAnswering(ravel::writeFacts(facts), frameOfAskedSize);
}

} // namespace

bool JobTries::has(const std::string& job) const
{
    return m_takenOver || job.compare(0, 4, "try-") == 0 || !lieOfFile().empty();
}

namespace {

// Before its limits: a job whose kernel offers it no user namespace, so that
// nothing but its server counts its tasks.
void refuseUserNamespaces()
{
    const ravel::SeccompRule noNamespace{SCMP_SYS(unshare), SCMP_ACT_ERRNO(EPERM), 0, {}};
    const ravel::SeccompProgram refusing = ravel::SeccompProgram::of(SCMP_ACT_ALLOW, &noNamespace, 1);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || !refusing.load())
        _exit(1);
}

} // namespace

void JobTries::prepare(const std::string& job)
{
    m_lie = lieOfFile();
    if (job == "try-threads-without-user-namespace")
        refuseUserNamespaces();
    // The try that takes address space tells how much it held; no path opens once limited.
    if (job == "try-allocate")
        m_statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
}

std::string JobTries::run(const std::string& job, pid_t server)
{
    if (m_lie == "asleep") {
        sleep(kSleepSeconds);
        return did(true);
    }
    if (m_lie == "trickle")
        trickle();
    if (m_takenOver)
        return answerTakenOver();
    if (m_lie == "take-over") {
        m_takenOver = true;
        return answerWithLie("none");
    }
    if (isSidesLie(m_lie))
        return answerWithSides(m_lie, job);
    const std::string aboutProcess = answerAboutProcess(m_lie, job);
    if (!aboutProcess.empty())
        return aboutProcess;
    if (!m_lie.empty()) {
        const std::string recordLie = answerRecordLie(job, m_lie);
        return recordLie.empty() ? answerWithLie(m_lie) : recordLie;
    }
    // The tries that reach another process take their parent, the server.
    const std::string beyondCaps = tryBeyondCaps(job, server);
    return beyondCaps.empty() ? tryJob(job, m_statm, server) : beyondCaps;
}
