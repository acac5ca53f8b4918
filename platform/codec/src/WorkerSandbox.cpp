#include "WorkerSandbox.h"

#include "SeccompProgram.h"

#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <linux/landlock.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ravel {

namespace {

constexpr int64_t kMegabyte = 1024 * 1024;

struct NamedLimits
{
    LimitSet set;
    const char* name;
    WorkerLimits limits; // address space, CPU and wall clock; no result
};

// Each address space is what a job may take above its server's own mappings
// (about 265 MB for the general server, 280 MB for the picture server: the
// libraries, Qt's among them).
const NamedLimits kLimitSets[] = {
    // One core for at most 2 s, process start included: a refusal at the
    // budget comes in within it on the shared machine (at 1.5 s it took
    // 1.6-2.3 s at a load of 7-10). The controls' opens with their
    // thumbnails take 10-100 ms of CPU (README). The wall clock also counts
    // the worker's start and the time other programs take the cores. A 4K
    // video's frames fit its memory; a picture of 8192 x 8192 at 4 bytes a
    // pixel (256 MB) does not, whatever the machine's speed.
    {LimitSet::Open, "open", {256 * kMegabyte, 1200, 4000}},
    // A 48-megapixel photo decodes its tiles on 4 threads, whose CPU time
    // adds up, into a 192 MB BMP file: 4.6-7.5 s of CPU and 186-243 MB of
    // address space measured (README), about twice that allowed.
    {LimitSet::WholePicture, "whole-picture", {512 * kMegabyte, 10000, 15000}},
    // The 48-megapixel photo decoded whole (186 MB) fits, a picture of
    // 8192 x 8192 (256 MB) does not. That photo took 2.4-3.7 s of CPU under
    // load, half of it writing its pixels.
    {LimitSet::PictureReader, "picture-reader", {232 * kMegabyte, 6000, 10000}},
    // A level check decodes the whole sound: an hour's voice note in Opus
    // took 2.5-3 s of CPU, in AMR 1.6-2.2 s, in AAC 0.5-0.7 s, and at most
    // 20 MB of address space with its frames' records (README); twice the
    // time allowed, and room for the most records.
    {LimitSet::AudioReader, "audio-reader", {128 * kMegabyte, 6000, 10000}},
};

constexpr size_t kThreadStackBytes = 2 * 1024 * 1024;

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

// The calls that reach a file by name, the network, other programs or other
// processes fail; the decoders need none of them once loaded.
const int kReachingOut[] = {
    SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(creat), SCMP_SYS(open_by_handle_at),
    SCMP_SYS(name_to_handle_at), SCMP_SYS(mknod), SCMP_SYS(mknodat), SCMP_SYS(mkdir), SCMP_SYS(mkdirat),
    SCMP_SYS(unlink), SCMP_SYS(unlinkat), SCMP_SYS(rmdir), SCMP_SYS(rename), SCMP_SYS(renameat),
    SCMP_SYS(renameat2), SCMP_SYS(link), SCMP_SYS(linkat), SCMP_SYS(symlink), SCMP_SYS(symlinkat),
    SCMP_SYS(chmod), SCMP_SYS(fchmodat), SCMP_SYS(chown), SCMP_SYS(lchown), SCMP_SYS(fchownat),
    SCMP_SYS(truncate), SCMP_SYS(chdir), SCMP_SYS(chroot), SCMP_SYS(mount), SCMP_SYS(umount2),
    SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen),
    SCMP_SYS(accept), SCMP_SYS(accept4), SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev), SCMP_SYS(io_uring_setup),
    SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register), SCMP_SYS(userfaultfd), SCMP_SYS(bpf),
    SCMP_SYS(perf_event_open), SCMP_SYS(setrlimit), SCMP_SYS(prlimit64), SCMP_SYS(unshare),
    SCMP_SYS(setns), SCMP_SYS(keyctl), SCMP_SYS(add_key), SCMP_SYS(request_key),
};

// Built by the server before it forks (prepareSandbox); empty in a server
// that could not build it.
SeccompProgram& reachingOutFilter()
{
    static SeccompProgram program;
    return program;
}

// A job whose server has no filter is refused rather than run unfiltered.
bool denyReachingOut()
{
    return reachingOutFilter().load();
}

} // namespace

WorkerLimits limitsOf(LimitSet set, int64_t resultBytes)
{
    for (const NamedLimits& named : kLimitSets) {
        if (named.set == set) {
            WorkerLimits limits = named.limits;
            limits.resultBytes = resultBytes;
            return limits;
        }
    }
    return WorkerLimits();
}

bool limitsNamed(const std::string& name, WorkerLimits* limits)
{
    for (const NamedLimits& named : kLimitSets) {
        if (name == named.name) {
            *limits = named.limits;
            return true;
        }
    }
    return false;
}

int64_t addressSpaceHeld(int statm)
{
    char text[64] = {};
    const ssize_t got = statm >= 0 ? pread(statm, text, sizeof(text) - 1, 0) : -1;
    const long long pages = got > 0 ? std::atoll(text) : 0;
    return pages > 0 ? pages * sysconf(_SC_PAGESIZE) : -1;
}

bool enterSandbox(const WorkerLimits& limits)
{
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
    if (!smallStacks || mallopt(M_ARENA_MAX, 1) != 1)
        return false;
    if (!limit(RLIMIT_CORE, 0, 0) || !limit(RLIMIT_CPU, cpu, cpu + 1) || !limit(RLIMIT_AS, address, address)
        || !limit(RLIMIT_FSIZE, result, result) || !endAtCpuBudget(limits.cpuMilliseconds)
        || prctl(PR_SET_DUMPABLE, 0) != 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    denyFileSystem();
    return denyReachingOut();
}

bool prepareSandbox()
{
    reachingOutFilter() = SeccompProgram::denying(kReachingOut, std::size(kReachingOut));
    return !reachingOutFilter().isEmpty();
}

} // namespace ravel
