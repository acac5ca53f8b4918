// A worker's job, or the server that watches it, stopped by a signal: the
// program still has its answer, late, by the job's cap and the margin it
// waits past it. Nothing stopped is left behind.

#include "EventWait.h"
#include "ravel_codec.h"
#include "ravel_codec_tries.h"
#include "WorkerProcesses.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using WorkerProcesses::HeldProcess;
using WorkerProcesses::childrenOf;

// "trickle" makes a little progress every second, so only its cap of 5 s ends
// it; the program stops waiting 2 s after a job's cap.
constexpr qint64 kTrickleCapMilliseconds = 5000;
constexpr qint64 kMarginMilliseconds = 2000;
// What a machine three times oversubscribed may add to the program's own wait.
constexpr qint64 kBusyMachineMilliseconds = 6000;
constexpr qint64 kAnsweredWithinMilliseconds = kTrickleCapMilliseconds + kMarginMilliseconds + kBusyMachineMilliseconds;

// Every job of the files servers (children of this process) running now.
std::vector<pid_t> jobsNow()
{
    std::vector<pid_t> jobs;
    for (const pid_t server : childrenOf(getpid())) {
        for (const pid_t job : childrenOf(server))
            jobs.push_back(job);
    }
    return jobs;
}

// The files server and its one new running job (none of earlier: a job of the
// row before may still be ending), found while the job runs; false when none
// shows within a while.
bool findJob(const std::vector<pid_t>& earlier, pid_t* server, pid_t* job)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kTrickleCapMilliseconds / 2) {
        for (const pid_t candidate : childrenOf(getpid())) {
            std::vector<pid_t> jobs = childrenOf(candidate);
            jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                                      [&earlier](pid_t id) {
                                          return std::find(earlier.begin(), earlier.end(), id) != earlier.end();
                                      }),
                       jobs.end());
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

// The try under a set's limits (the open's unless named) on a thread of its
// own, under cancel when one is given.
std::future<Answer> tryOnThread(const char* what, devcodec_cancel_t* cancel = nullptr, const char* limits = "open")
{
    return std::async(std::launch::async, [what, cancel, limits] {
        devcodec_cancel_join(cancel);
        QElapsedTimer clock;
        clock.start();
        devcodec_worker_spent_t spent{};
        Answer answer;
        answer.tried = devcodec_worker_try(what, limits, &spent);
        answer.milliseconds = clock.elapsed();
        // Asked of the thread that ran the job.
        answer.late = devcodec_worker_refused_for_time() == 1;
        devcodec_cancel_join(nullptr);
        return answer;
    });
}

} // namespace

class TestWorkerWaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stoppedJobIsAnsweredByItsDeadline_data();
    void stoppedJobIsAnsweredByItsDeadline();
    void cancelledJobReturnsWhileStopped();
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
    const std::vector<pid_t> earlier = jobsNow();
    const auto answeredBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnsweredWithinMilliseconds);
    std::future<Answer> asked = tryOnThread("trickle");
    pid_t serverId = -1;
    pid_t jobId = -1;
    const bool found = findJob(earlier, &serverId, &jobId);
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

// A thread that joined a cancel runs a job; its server and the job are
// stopped (the server first, lest it end the sleeping job for want of
// progress), so that nothing but the cancel can end the wait. Triggered from
// another thread, the job's call returns while both are still stopped, and
// the server, once it runs again, ends the job the program let go of. The
// job has the longest deadline a set gives (a whole picture's, 300 s), which
// a wait the cancel did not end would have had to meet first.
void TestWorkerWaits::cancelledJobReturnsWhileStopped()
{
    devcodec_cancel_t* cancel = devcodec_cancel_create();
    QVERIFY(cancel);
    const std::vector<pid_t> earlier = jobsNow();
    std::future<Answer> asked = tryOnThread("sleep", cancel, "whole-picture");
    pid_t serverId = -1;
    pid_t jobId = -1;
    const bool found = findJob(earlier, &serverId, &jobId);
    const HeldProcess server(serverId);
    const HeldProcess job(jobId);
    const bool stopped = found && server.stop() && job.stop();
    devcodec_cancel_trigger(cancel);
    // Far longer than a cancel takes; a wait it did not end is let go (the
    // job killed, its server run again) and fails here, not at the deadline.
    constexpr auto kCancelEndsWaitWithin = std::chrono::seconds(10);
    const bool returned = asked.wait_for(kCancelEndsWaitWithin) == std::future_status::ready;
    const bool bothStillStopped = job.stopped() && server.stopped();
    if (!returned)
        job.signal(SIGKILL);
    server.signal(SIGCONT);
    const Answer answer = asked.get();
    devcodec_cancel_release(cancel);
    QVERIFY2(found, "no job of the files server showed");
    QVERIFY(stopped);
    QVERIFY2(returned, "the cancelled job's wait went on past 10 s");
    QVERIFY(bothStillStopped);
    QCOMPARE(answer.tried, -256);
    constexpr qint64 kWholePictureCapMilliseconds = 300000;
    QVERIFY2(answer.milliseconds < kWholePictureCapMilliseconds,
             qPrintable(QStringLiteral("returned after %1 ms, at the job's deadline").arg(answer.milliseconds)));
    // Cancelled, not refused for want of time: nobody asks for it again.
    QVERIFY(!answer.late);
    WAIT_FOR(job.ended());
    // A cancel triggered before a job: the job fails without starting.
    devcodec_cancel_t* early = devcodec_cancel_create();
    devcodec_cancel_trigger(early);
    const Answer refused = tryOnThread("open-path", early).get();
    devcodec_cancel_release(early);
    QCOMPARE(refused.tried, -256);
}

QTEST_GUILESS_MAIN(TestWorkerWaits)
#include "tst_workerwaits.moc"
