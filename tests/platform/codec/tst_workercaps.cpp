// What a worker's job may still do once limited: its tasks and descriptors
// are capped, it reads no other process's scheduling, holds no descriptor but
// its own, runs as nobody when started by root, moves no offset of the
// program's file, and its kept session's asks read no more than asked. Jobs
// take turns by the cores the program may run on, not the machine's.

#include "EventWait.h"
#include "ravel_codec_tries.h"
#include "WorkerProcesses.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sched.h>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The caps the sandbox sets (WorkerSandbox.cpp): the tasks of a job, itself
// among them, and its descriptors.
constexpr qint64 kMostTasks = 64;
constexpr qint64 kMostDescriptors = 32;
// A job whose CPU time stands still this long is killed.
constexpr qint64 kNoProgressMilliseconds = 3000;
// A job is killed by its server, which looks every 200 ms and may wait
// seconds for a core on a machine busy many times over (1.3 s late at ten
// times over); still far from the 30 s cap, the end it would meet otherwise.
constexpr qint64 kWallMarginMilliseconds = 3000;
// The cores this test lets itself run on.
constexpr int kCores = 2;
constexpr int kNobody = 65534;

using WorkerProcesses::childrenOf;

// The jobs running now: the children of this test's servers.
int runningJobs()
{
    int jobs = 0;
    for (const pid_t server : childrenOf(getpid()))
        jobs += static_cast<int>(childrenOf(server).size());
    return jobs;
}

} // namespace

class TestWorkerCaps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void jobIsHeldToItsCaps_data();
    void jobIsHeldToItsCaps();
    void capsLeaveWhatDecodersNeed();
    void jobStartedByRootRunsAsNobody();
    void jobRunsBelowTheProgram();
    void jobsTakeTurns();
};

// Before any job: the program may run on two cores, whatever the machine has.
void TestWorkerCaps::initTestCase()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QVERIFY(sched_getaffinity(0, sizeof(allowed), &allowed) == 0);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int core = 0, kept = 0; core < CPU_SETSIZE && kept < kCores; ++core) {
        if (CPU_ISSET(core, &allowed)) {
            CPU_SET(core, &fewer);
            ++kept;
        }
    }
    QVERIFY(sched_setaffinity(0, sizeof(fewer), &fewer) == 0);
}

void TestWorkerCaps::jobIsHeldToItsCaps_data()
{
    QTest::addColumn<QByteArray>("attempt");
    QTest::addColumn<int>("outcome"); // 0 denied, 1 managed
    QTest::addColumn<qint64>("most"); // what it may make before it is refused; 0 for no count
    for (const QByteArray& server : {QByteArray(), QByteArray("picture:")}) {
        const char* const in = server.isEmpty() ? "" : ", picture server";
        // One job made 10,000 threads in 2.6 s, each a process id and a kernel stack.
        QTest::addRow("threads%s", in) << server + "threads" << 0 << kMostTasks - 1;
        // Where the kernel cannot count a job's tasks apart, its server ends
        // a job it finds holding more, long before 10,000.
        QTest::addRow("threads where no user namespace is offered%s", in)
            << server + "threads-without-user-namespace" << -SIGKILL << qint64(0);
        QTest::addRow("descriptors%s", in) << server + "descriptors" << 0 << kMostDescriptors;
        // Its server's affinity, scheduling or priority tell that its id is alive.
        QTest::addRow("another process's scheduling%s", in) << server + "read-other-process" << 0 << qint64(0);
        // Neither the server's channel nor the end's pipe, nor anything else.
        QTest::addRow("descriptors beyond its own%s", in) << server + "hold-others" << 0 << qint64(0);
    }
    // The file is a description of its own: the program's stream reads on
    // where it was.
    QTest::newRow("seek the program's file") << QByteArray("seek-program-file") << 0 << qint64(0);
    // A 16 x 16 thumbnail answered with 64 MB.
    QTest::newRow("claim more than an ask asked") << QByteArray("claim-on-ask") << 0 << qint64(0);
}

void TestWorkerCaps::jobIsHeldToItsCaps()
{
    QFETCH(QByteArray, attempt);
    QFETCH(int, outcome);
    QFETCH(qint64, most);
    devcodec_worker_spent_t spent{};
    const QByteArray set = attempt.startsWith("picture:") ? "picture-reader" : "open";
    QCOMPARE(devcodec_worker_try(attempt.constData(), set.constData(), &spent), outcome);
    if (most > 0)
        QVERIFY2(spent.made >= 1 && spent.made <= most, qPrintable(QStringLiteral("made %1").arg(spent.made)));
}

// Its own cores it may read: FFmpeg and Qt size their threads by them.
void TestWorkerCaps::capsLeaveWhatDecodersNeed()
{
    devcodec_worker_spent_t spent{};
    QCOMPARE(devcodec_worker_try("read-own-affinity", "open", &spent), 1);
}

// Read from outside the job: inside its own user namespace any user it
// cannot map shows as nobody.
void TestWorkerCaps::jobStartedByRootRunsAsNobody()
{
    devcodec_worker_spent_t spent{};
    QCOMPARE(devcodec_worker_try("job-user", "open", &spent), geteuid() == 0 ? kNobody : int(geteuid()));
}

// Jobs run below the program's own threads (its GUI thread first), never
// above a program started lower still.
void TestWorkerCaps::jobRunsBelowTheProgram()
{
    constexpr int kWorkerNice = 10;
    errno = 0;
    const int programNice = getpriority(PRIO_PROCESS, 0);
    QCOMPARE(errno, 0);
    devcodec_worker_spent_t spent{};
    QCOMPARE(devcodec_worker_try("job-nice", "open", &spent), std::max(kWorkerNice, programNice));
}

// One job a core the program may use runs at once (two at least); the others
// wait their turn, and a job's clocks start when it does. Under an affinity
// of two cores, five sleeping jobs run two at a time: never more at once,
// each killed as late after its own start as the others.
void TestWorkerCaps::jobsTakeTurns()
{
    // The kept jobs of the rows before end by the progress rule.
    WAIT_FOR_COMPARE(runningJobs(), 0);
    constexpr size_t kJobs = 2 * kCores + 1;
    std::vector<devcodec_worker_spent_t> spent(kJobs);
    std::vector<int> outcomes(spent.size());
    std::atomic<size_t> ended{0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> jobs;
    for (size_t at = 0; at < spent.size(); ++at)
        jobs.emplace_back([&spent, &outcomes, &ended, at] {
            outcomes[at] = devcodec_worker_try("sleep", "open", &spent[at]);
            ++ended;
        });
    int mostAtOnce = 0;
    while (ended < kJobs) {
        mostAtOnce = std::max(mostAtOnce, runningJobs());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread& job : jobs)
        job.join();
    QVERIFY2(mostAtOnce >= 1 && mostAtOnce <= kCores, qPrintable(QStringLiteral("%1 at once").arg(mostAtOnce)));
    QVERIFY2(clock.elapsed() >= 3 * kNoProgressMilliseconds, qPrintable(QString::number(clock.elapsed())));
    for (size_t at = 0; at < spent.size(); ++at) {
        QCOMPARE(outcomes[at], -SIGKILL);
        QVERIFY2(spent[at].wall_ms >= kNoProgressMilliseconds
                     && spent[at].wall_ms <= kNoProgressMilliseconds + kWallMarginMilliseconds,
                 qPrintable(QString::number(spent[at].wall_ms)));
    }
}

QTEST_GUILESS_MAIN(TestWorkerCaps)
#include "tst_workercaps.moc"
