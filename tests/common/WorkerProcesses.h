#pragma once

// The media workers' processes as tests see them from outside: the servers
// are children of the test, their jobs the servers' children. Signals go
// through a pidfd, so that none reaches a process that took a freed id.

#include "EventWait.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace WorkerProcesses {

// The first letter of the state field of /proc/PID/stat ('T' stopped, 'Z' ended
// but not collected); 0 once the process is gone.
inline char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "PID (NAME) STATE PPID ...": the name may hold anything but ends at the last ')'.
    const QByteArray line = stat.readAll();
    const QByteArray rest = line.mid(line.lastIndexOf(')') + 2);
    return rest.isEmpty() ? 0 : rest.at(0);
}

// The live processes whose parent is parent, read from /proc: a job ended
// but not yet collected by its server is none of them.
inline std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toInt() == parent)
            children.push_back(pid);
    }
    return children;
}

// A process held by its pidfd.
class HeldProcess
{
public:
    explicit HeldProcess(pid_t pid)
        : m_pid(pid)
        , m_handle(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)))
    {
    }
    ~HeldProcess()
    {
        if (m_handle >= 0)
            close(m_handle);
    }
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

    bool held() const { return m_handle >= 0; }
    bool signal(int number) const
    {
        return m_handle >= 0 && syscall(SYS_pidfd_send_signal, m_handle, number, nullptr, 0) == 0;
    }
    // Stopped by a signal, and still so.
    bool stopped() const { return !ended() && stateOf(m_pid) == 'T'; }
    // Sends SIGSTOP and waits until the process has stopped (a busy machine
    // may take a while to run it to the stop); false when it did not.
    bool stop() const
    {
        if (!signal(SIGSTOP))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(EventWait::kDeadlineMs);
        while (std::chrono::steady_clock::now() < deadline && !ended()) {
            if (stopped())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Ended, collected or not.
    bool ended() const
    {
        pollfd end{m_handle, POLLIN, 0};
        return m_handle < 0 || (poll(&end, 1, 0) > 0 && (end.revents & POLLIN) != 0);
    }

private:
    const pid_t m_pid;
    const int m_handle;
};

// The jobs of the media workers' servers, each stopped as soon as it shows,
// then the servers that hold them.
class StoppedJobs
{
public:
    // False when no job showed within a while.
    bool stopSome()
    {
        QElapsedTimer clock;
        clock.start();
        while (m_jobs.empty() && clock.elapsed() < 30000) {
            for (const pid_t server : childrenOf(getpid())) {
                for (const pid_t job : childrenOf(server))
                    stop(m_jobs, job);
            }
        }
        for (const pid_t server : childrenOf(getpid()))
            stop(m_servers, server);
        return !m_jobs.empty();
    }
    bool allStillStopped() const
    {
        for (const auto& job : m_jobs) {
            if (!job->stopped())
                return false;
        }
        return true;
    }
    void continueServers()
    {
        m_continued = true;
        for (const auto& server : m_servers)
            server->signal(SIGCONT);
    }
    // Stopped since stopSome, nothing continued meanwhile.
    bool stillStopped() const { return !m_continued && allStillStopped(); }
    bool allEnded() const
    {
        for (const auto& job : m_jobs) {
            if (!job->ended())
                return false;
        }
        return true;
    }
    ~StoppedJobs()
    {
        for (const auto& job : m_jobs)
            job->signal(SIGKILL);
        continueServers();
    }

private:
    static void stop(std::vector<std::unique_ptr<HeldProcess>>& into, pid_t pid)
    {
        auto process = std::make_unique<HeldProcess>(pid);
        if (process->stop())
            into.push_back(std::move(process));
    }

    std::vector<std::unique_ptr<HeldProcess>> m_jobs;
    std::vector<std::unique_ptr<HeldProcess>> m_servers;
    std::atomic<bool> m_continued{false};
};

} // namespace WorkerProcesses
