// A worker's job, or the server that watches it, stopped by a signal: the
// program still has its answer, late, by the job's cap and the margin it
// waits past it. Nothing stopped is left behind.

#include "ChildProcesses.h"
#include "ravel_codec.h"
#include "ravel_codec_tries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <future>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// "trickle" makes a little progress every second, so only its cap of 5 s ends
// it; the program stops waiting 2 s after a job's cap.
constexpr qint64 kTrickleCapMilliseconds = 5000;
constexpr qint64 kMarginMilliseconds = 2000;
// What a machine three times oversubscribed may add to the program's own wait.
constexpr qint64 kBusyMachineMilliseconds = 6000;
constexpr qint64 kAnsweredWithinMilliseconds = kTrickleCapMilliseconds + kMarginMilliseconds + kBusyMachineMilliseconds;

// A process held by its pidfd, so that a signal never reaches one that took its id.
class HeldProcess
{
public:
    explicit HeldProcess(pid_t pid)
        : m_handle(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)))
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

private:
    const int m_handle;
};

// The files server (a child of this process) and its one running job (its
// child), found while the job runs; false when none shows within a while.
bool findJob(pid_t* server, pid_t* job)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kTrickleCapMilliseconds / 2) {
        for (const pid_t candidate : childrenOf(getpid())) {
            const std::vector<pid_t> jobs = childrenOf(candidate);
            if (jobs.size() == 1) {
                *server = candidate;
                *job = jobs.front();
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

struct Answer
{
    int tried = 0;
    bool late = false;
    qint64 milliseconds = 0;
};

} // namespace

class TestWorkerWaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stoppedJobIsAnsweredByItsDeadline_data();
    void stoppedJobIsAnsweredByItsDeadline();
};

void TestWorkerWaits::initTestCase()
{
    // The files server is running before any row looks for it.
    devcodec_worker_spent_t spent{};
    QCOMPARE(devcodec_worker_try("open-path", "open", &spent), 0);
}

void TestWorkerWaits::stoppedJobIsAnsweredByItsDeadline_data()
{
    QTest::addColumn<bool>("stopServer");
    QTest::addColumn<bool>("stopJob");
    // What devcodec_worker_try says of its end.
    QTest::addColumn<int>("tried");
    const int killed = -SIGKILL;
    const int unanswered = -256;
    // The server kills a job whose CPU time stands still.
    QTest::newRow("the job stopped") << false << true << killed;
    // Nobody ends the job: the program's own wait does.
    QTest::newRow("its server stopped") << true << false << unanswered;
    QTest::newRow("both stopped") << true << true << unanswered;
}

void TestWorkerWaits::stoppedJobIsAnsweredByItsDeadline()
{
    QFETCH(bool, stopServer);
    QFETCH(bool, stopJob);
    QFETCH(int, tried);
    const auto answeredBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnsweredWithinMilliseconds);
    std::future<Answer> asked = std::async(std::launch::async, [] {
        QElapsedTimer clock;
        clock.start();
        devcodec_worker_spent_t spent{};
        Answer answer;
        answer.tried = devcodec_worker_try("trickle", "open", &spent);
        answer.milliseconds = clock.elapsed();
        // Asked of the thread that ran the job.
        answer.late = devcodec_worker_refused_for_time() == 1;
        return answer;
    });
    pid_t serverId = -1;
    pid_t jobId = -1;
    const bool found = findJob(&serverId, &jobId);
    const HeldProcess server(serverId);
    const HeldProcess job(jobId);
    const bool stopped = found && server.held() && job.held() && (!stopServer || server.signal(SIGSTOP))
                         && (!stopJob || job.signal(SIGSTOP));
    const bool answered = asked.wait_until(answeredBy) == std::future_status::ready;
    // Whatever came of it, nothing stays stopped or running.
    job.signal(SIGKILL);
    server.signal(SIGCONT);
    const Answer answer = asked.get();
    QVERIFY2(found, "no job of the files server showed");
    QVERIFY(stopped);
    QVERIFY2(answered, qPrintable(QStringLiteral("answered after %1 ms").arg(answer.milliseconds)));
    QCOMPARE(answer.tried, tried);
    QVERIFY(answer.late);
}

QTEST_GUILESS_MAIN(TestWorkerWaits)
#include "tst_workerwaits.moc"
