#include "ServerProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ravel {

namespace {

constexpr int kChannelSlot = 3;

} // namespace

int ServerProcess::start(const std::string& path, const char* name, const char* mode)
{
    stop();
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The channel first: its end may be one of 0 to 2 in a program started with them closed.
    posix_spawn_file_actions_adddup2(&actions, ends[1], kChannelSlot);
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, standard, "/dev/null",
                                         standard == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, kChannelSlot + 1);
    char* arguments[] = {const_cast<char*>(name), const_cast<char*>(mode), nullptr};
    // Nothing of the program's environment. Its jobs' large buffers (a photo's
    // planes and rows) are touched in 2 MB pages where the kernel offers them:
    // a fresh 48 MB buffer faulted in 4 KB pages cost 0.2 s of CPU on a
    // virtual machine, a tenth of that in 2 MB pages (docs/measurements).
    char hugePages[] = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
    // Every symbol of its libraries and plug-ins bound once, in the server:
    // bound lazily, each job's process bound again what it called, a fault on
    // a page of symbols or of the binding table each time.
    char bindNow[] = "LD_BIND_NOW=1";
    char* environment[] = {hugePages, bindNow, nullptr};
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, path.c_str(), &actions, nullptr, arguments, environment) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    // Held by its pidfd, so that a signal never reaches another process that took its id.
    m_handle = started ? static_cast<int>(syscall(SYS_pidfd_open, pid, 0)) : -1;
    if (m_handle < 0) {
        close(ends[0]);
        // Not yet collected, so the id is still its own.
        if (started && kill(pid, SIGKILL) == 0)
            waitpid(pid, nullptr, 0);
        return -1;
    }
    return ends[0];
}

void ServerProcess::stop()
{
    if (m_handle < 0)
        return;
    syscall(SYS_pidfd_send_signal, m_handle, SIGKILL, nullptr, 0);
    siginfo_t ended{};
    while (waitid(P_PIDFD, static_cast<id_t>(m_handle), &ended, WEXITED) < 0 && errno == EINTR) {
    }
    close(m_handle);
    m_handle = -1;
}

} // namespace ravel
