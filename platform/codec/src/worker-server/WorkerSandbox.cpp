#include "WorkerSandbox.h"

#include "SeccompProgram.h"

#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <iterator>
#include <linux/capability.h>
#include <linux/landlock.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace ravel {

namespace {

constexpr size_t kThreadStackBytes = 2 * 1024 * 1024;
// The descriptors a job may hold: its three slots, 0 to 2, and the eventfds
// of Qt's threads; it can open nothing by name.
constexpr rlim_t kMostDescriptors = 32;

bool limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit value{soft, hard};
    return setrlimit(resource, &value) == 0;
}

// The process's CPU time, all threads', counted from its start: at the
// budget SIGXCPU ends it (no handler is set for it in a worker).
bool endAtCpuBudget(int milliseconds)
{
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGXCPU;
    timer_t timer{};
    if (milliseconds <= 0 || timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0)
        return false;
    itimerspec budget{};
    budget.it_value.tv_sec = milliseconds / 1000;
    budget.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    return timer_settime(timer, 0, &budget, nullptr) == 0;
}

// Every right over files Landlock knows, handled with no rule granting any:
// no path can be opened, made or removed. Older kernels lack it; the seccomp
// filter stands alone there.
void denyFileSystem()
{
    landlock_ruleset_attr ruleset{};
    ruleset.handled_access_fs = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE
                                | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR
                                | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE
                                | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR
                                | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK
                                | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK
                                | LANDLOCK_ACCESS_FS_MAKE_SYM;
    const long descriptor = syscall(SYS_landlock_create_ruleset, &ruleset, sizeof(ruleset), 0);
    if (descriptor < 0)
        return;
    syscall(SYS_landlock_restrict_self, descriptor, 0);
    close(static_cast<int>(descriptor));
}

// Where the filter compares a signal's process with the job's own: no process
// has this id (ids end at 2^22), and the job puts its own there once forked.
constexpr uint32_t kOwnProcess = 0x5E1F5E1F;
// The comparisons that take it: tgkill's and sched_getaffinity's.
constexpr int kOwnProcessComparisons = 2;

// Conditions on one argument, on its low 32 bits where the call takes an int.
constexpr scmp_arg_cmp bitsClear(unsigned argument, uint64_t bits)
{
    return {argument, SCMP_CMP_MASKED_EQ, bits, 0};
}

constexpr scmp_arg_cmp bitsSet(unsigned argument, uint64_t mask, uint64_t bits)
{
    return {argument, SCMP_CMP_MASKED_EQ, mask, bits};
}

constexpr scmp_arg_cmp equalTo(unsigned argument, uint32_t value)
{
    return {argument, SCMP_CMP_MASKED_EQ, 0xFFFFFFFFU, value};
}

constexpr SeccompRule allow(int call)
{
    return {call, SCMP_ACT_ALLOW, 0, {}};
}

constexpr SeccompRule allowWhen(int call, scmp_arg_cmp condition)
{
    return {call, SCMP_ACT_ALLOW, 1, {condition}};
}

constexpr SeccompRule allowWhen(int call, scmp_arg_cmp condition, scmp_arg_cmp also)
{
    return {call, SCMP_ACT_ALLOW, 2, {condition, also}};
}

// A descriptor, never AT_FDCWD, in the few a job holds.
constexpr uint64_t kBeyondJobDescriptors = 0xFFFFFF00U;
// A thread of the process, in none of the kernel's new namespaces.
constexpr uint64_t kThreadFlags = CLONE_THREAD | CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC
                                  | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;

// The calls a job makes once limited, as traced over the codec's tests and
// the hostile files' bench (README); every other call fails with EPERM, which
// the decoders and the C library take as any refusal (a path, a socket).
const SeccompRule kJobCalls[] = {
    // The descriptors it was handed: the file, the answer (asks and their
    // results come over it), the result (sized and mapped to be written).
    allow(SCMP_SYS(read)), allow(SCMP_SYS(pread64)), allow(SCMP_SYS(lseek)), allow(SCMP_SYS(write)),
    allow(SCMP_SYS(recvmsg)), allow(SCMP_SYS(ftruncate)), allow(SCMP_SYS(close)), allow(SCMP_SYS(dup2)),
    // Only a file's status flags: its owner, which would take its signals, is not set.
    allowWhen(SCMP_SYS(fcntl), equalTo(1, F_GETFL)),
    // A file's status on a descriptor only. glibc's fstat asks newfstatat
    // with "" and AT_EMPTY_PATH, and the kernel follows a name given there
    // whatever the descriptor; a filter cannot read the name, so that call
    // traps into the job's own handler (answerStatusOnDescriptor), which
    // answers through fstat, a call that takes no name. Qt asks statx first
    // and takes fstat when the kernel has none.
    {SCMP_SYS(newfstatat), SCMP_ACT_TRAP, 0, {}}, {SCMP_SYS(statx), SCMP_ACT_ERRNO(ENOSYS), 0, {}},
    allowWhen(SCMP_SYS(fstat), bitsClear(0, kBeyondJobDescriptors)),
    // Memory, never executable: the server loaded every decoder's code.
    allow(SCMP_SYS(brk)), allowWhen(SCMP_SYS(mmap), bitsClear(2, PROT_EXEC)),
    allowWhen(SCMP_SYS(mprotect), bitsClear(2, PROT_EXEC)), allow(SCMP_SYS(munmap)), allow(SCMP_SYS(mremap)),
    allow(SCMP_SYS(madvise)),
    // The decoders' threads (libheif's tiles, FFmpeg's frames, Qt's): a
    // thread of this process only. glibc tries clone3 first, whose flags a
    // filter cannot read, and takes clone on ENOSYS. Qt names its threads and
    // wakes their event loops through an eventfd.
    allowWhen(SCMP_SYS(clone), bitsSet(0, kThreadFlags, CLONE_THREAD)),
    {SCMP_SYS(clone3), SCMP_ACT_ERRNO(ENOSYS), 0, {}}, allow(SCMP_SYS(futex)), allow(SCMP_SYS(set_robust_list)),
    allow(SCMP_SYS(rseq)), allow(SCMP_SYS(exit)),
    // The cores it may run on (FFmpeg's and Qt's thread counts), its own
    // only: another process's answer would tell it which ids are alive.
    allowWhen(SCMP_SYS(sched_getaffinity), equalTo(0, 0)),
    allowWhen(SCMP_SYS(sched_getaffinity), equalTo(0, kOwnProcess)),
    allowWhen(SCMP_SYS(prctl), equalTo(0, PR_SET_NAME)), allow(SCMP_SYS(eventfd2)),
    // Waiting (a sleeping try waits for its deadline) and the end. The
    // kernel resumes a wait a signal broke with restart_syscall; the clocks
    // are read through the vDSO, and through these calls on a machine whose
    // clock source has none.
    allow(SCMP_SYS(clock_nanosleep)), allow(SCMP_SYS(restart_syscall)), allow(SCMP_SYS(clock_gettime)),
    allow(SCMP_SYS(gettimeofday)), allow(SCMP_SYS(exit_group)),
    // Signals: glibc's raise and abort send one to the calling thread with
    // the process's id, the job's own (kOwnProcess); the CPU timer's comes
    // from the kernel.
    allow(SCMP_SYS(rt_sigaction)), allow(SCMP_SYS(rt_sigprocmask)), allow(SCMP_SYS(rt_sigreturn)),
    allow(SCMP_SYS(getpid)), allow(SCMP_SYS(gettid)), allowWhen(SCMP_SYS(tgkill), equalTo(0, kOwnProcess)),
    // The tries that ask whether it could gain privileges or kept a capability.
    allowWhen(SCMP_SYS(prctl), equalTo(0, PR_GET_NO_NEW_PRIVS)), allow(SCMP_SYS(capget)),
};

// The registers of a trapped call: its arguments and where its result goes.
#if defined(__x86_64__)
constexpr int kArgumentRegisters[] = {REG_RDI, REG_RSI, REG_RDX, REG_R10};
constexpr int kResultRegister = REG_RAX;
long long& registerOf(ucontext_t* context, int at)
{
    return context->uc_mcontext.gregs[at];
}
#elif defined(__aarch64__)
constexpr int kArgumentRegisters[] = {0, 1, 2, 3};
constexpr int kResultRegister = 0;
unsigned long long& registerOf(ucontext_t* context, int at)
{
    return context->uc_mcontext.regs[at];
}
#else
#error "the job's trapped status call knows no registers of this machine"
#endif

// SIGSYS from the filter's trap of newfstatat(DESCRIPTOR, NAME, STATUS,
// FLAGS): an empty name with AT_EMPTY_PATH is the descriptor's own status,
// anything else is refused.
void answerStatusOnDescriptor(int, siginfo_t* info, void* raw)
{
    auto* context = static_cast<ucontext_t*>(raw);
    const auto argument = [context](int at) { return registerOf(context, kArgumentRegisters[at]); };
    const auto* name = reinterpret_cast<const char*>(argument(1));
    long result = -EPERM;
    if (info->si_syscall == SYS_newfstatat && name && name[0] == '\0'
        && (static_cast<int>(argument(3)) & AT_EMPTY_PATH) != 0) {
        const int saved = errno;
        result = syscall(SYS_fstat, static_cast<int>(argument(0)), argument(2));
        if (result < 0)
            result = -errno;
        errno = saved;
    }
    registerOf(context, kResultRegister) = result;
}

bool trapStatusCalls()
{
    struct sigaction handler{};
    handler.sa_sigaction = answerStatusOnDescriptor;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    return sigaction(SIGSYS, &handler, nullptr) == 0;
}

// A job started by root runs as nobody, and in any case with no capability
// left: whatever the filter lets through, it has no privilege to use it.
constexpr uid_t kNobody = 65534;

// RLIMIT_NPROC counts the tasks of the job's user: every job of the server
// shares nobody (or the user's desktop), so a cap there would count all of
// them. In a user namespace of its own the kernel counts the job's tasks
// apart (and checks the user's whole count as before), so the cap is the
// job's alone. The namespace is made after the change of user (the kernel
// counts no task of root's) and before the capabilities go, since the
// namespace grants them afresh. A kernel that offers none leaves the job
// uncounted by the kernel: its server counts them at each look instead.
bool countTasksApart()
{
    if (unshare(CLONE_NEWUSER) != 0)
        return true;
    return limit(RLIMIT_NPROC, kMostJobTasks, kMostJobTasks);
}

bool dropPrivileges()
{
    if (geteuid() == 0
        && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0
            || setresuid(kNobody, kNobody, kNobody) != 0))
        return false;
    if (!countTasksApart())
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capset, &header, none) != 0)
        return false;
    __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, held) != 0)
        return false;
    for (const __user_cap_data_struct& part : held) {
        if (part.effective != 0 || part.permitted != 0 || part.inheritable != 0)
            return false;
    }
    return true;
}

// The job dies with its server. The setting is cleared by a change of user,
// so it comes after it, and a server that ended before it was set has left
// the job to another parent already. No test sees the check fail: the server
// forks the job and does nothing else meanwhile, and a job orphaned in those
// microseconds answers a program that gets no end of it from the server,
// and so throws the answer away; the check only ends such a job at once.
bool dieWithServer(pid_t server)
{
    return prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0 && getppid() == server;
}

// Built by the server before it forks (prepareSandbox); empty in a server
// that could not build it.
SeccompProgram& jobFilter()
{
    static SeccompProgram program;
    return program;
}

// A job whose server has no filter is refused rather than run unfiltered.
bool allowJobCallsOnly()
{
    SeccompProgram& filter = jobFilter();
    return filter.fill(kOwnProcess, static_cast<uint32_t>(getpid())) == kOwnProcessComparisons && filter.load();
}

} // namespace

int64_t addressSpaceHeld(int statm)
{
    char text[64] = {};
    const ssize_t got = statm >= 0 ? pread(statm, text, sizeof(text) - 1, 0) : -1;
    const long long pages = got > 0 ? std::atoll(text) : 0;
    return pages > 0 ? pages * sysconf(_SC_PAGESIZE) : -1;
}

int tasksHeld(int stat)
{
    // "PID (NAME) STATE ...": the count is the 20th field, the 18th space
    // past the name, which may hold anything but ends at the last ')'.
    char text[1024] = {};
    const ssize_t got = stat >= 0 ? pread(stat, text, sizeof(text) - 1, 0) : -1;
    const char* field = got > 0 ? std::strrchr(text, ')') : nullptr;
    constexpr int kSpacesBeforeTasks = 18;
    for (int at = 0; field && at < kSpacesBeforeTasks; ++at)
        field = std::strchr(field + 1, ' ');
    const long tasks = field ? std::strtol(field + 1, nullptr, 10) : 0;
    return tasks > 0 ? static_cast<int>(tasks) : -1;
}

namespace {

// The tasks the calling process holds now; -1 when unread.
int ownTasks()
{
    const int stat = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    const int tasks = tasksHeld(stat);
    if (stat >= 0)
        close(stat);
    return tasks;
}

} // namespace

bool threadsEnded()
{
    // Threads told to end (and joined by their library) leave the kernel
    // within a few of their own steps; a thousand milliseconds is room
    // for a machine many times over busy.
    constexpr int kLooks = 1000;
    for (int look = 0; look < kLooks; ++look) {
        if (ownTasks() == 1)
            return true;
        usleep(1000);
    }
    return false;
}

bool enterSandbox(const WorkerLimits& limits, pid_t server)
{
    // The filter and Landlock bind the calling thread only: a thread beside
    // it would go on unconfined.
    if (ownTasks() != 1)
        return false;
    // The backstop above the CPU timer: the soft limit sends SIGXCPU, the
    // hard one a second later kills a worker that caught it.
    const auto cpu = static_cast<rlim_t>(limits.cpuMilliseconds / 1000 + 1);
    const int statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    const int64_t held = addressSpaceHeld(statm);
    if (statm >= 0)
        close(statm);
    if (held < 0)
        return false;
    const auto address = static_cast<rlim_t>(held + limits.addressBytes);
    const auto result = static_cast<rlim_t>(limits.resultBytes);
    // The address limit is to count memory used, not the 64 MB the C library
    // reserves for each decoding thread's heap of its own, nor 8 MB of stack
    // for each of the threads decoding tiles and their decoders' own.
    pthread_attr_t threads;
    const bool smallStacks = pthread_attr_init(&threads) == 0
        && pthread_attr_setstacksize(&threads, kThreadStackBytes) == 0 && pthread_setattr_default_np(&threads) == 0;
    pthread_attr_destroy(&threads);
    if (!smallStacks || mallopt(M_ARENA_MAX, 1) != 1 || !dropPrivileges())
        return false;
    if (!limit(RLIMIT_CORE, 0, 0) || !limit(RLIMIT_CPU, cpu, cpu + 1) || !limit(RLIMIT_AS, address, address)
        || !limit(RLIMIT_FSIZE, result, result) || !limit(RLIMIT_NOFILE, kMostDescriptors, kMostDescriptors)
        || !endAtCpuBudget(limits.cpuMilliseconds)
        || prctl(PR_SET_DUMPABLE, 0) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || !dieWithServer(server) || !trapStatusCalls())
        return false;
    denyFileSystem();
    return allowJobCallsOnly();
}

bool prepareSandbox()
{
    jobFilter() = SeccompProgram::of(SCMP_ACT_ERRNO(EPERM), kJobCalls, std::size(kJobCalls));
    return !jobFilter().isEmpty();
}

} // namespace ravel
