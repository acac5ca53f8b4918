// A media worker's job loads the seccomp filter its server built before it
// forked; a job whose server has none is refused, never run unfiltered. A
// server the program starts holds nothing of the program's, and one that
// went is collected.

#include "PrivateFile.h"
#include "SeccompProgram.h"
#include "ServerProcess.h"
#include "WorkerChannel.h"
#include "WorkerRecord.h"
#include "WorkerJobNames.h"
#include "WorkerSandbox.h"

#include <seccomp.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a process could do once it tried to filter itself.
enum Managed
{
    Filtered = 1, // the filter (or the whole sandbox) said it was in place
    SocketDenied = 2, // a socket was refused with EPERM
    PipeWritten = 4, // a call no rule names (pipe2) still works
};

// Runs step in a child, since a filter is for good; what it managed.
int inChild(const std::function<bool()>& step)
{
    const pid_t child = fork();
    if (child == 0) {
        int managed = step() ? Filtered : 0;
        const int made = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (made < 0 && errno == EPERM)
            managed |= SocketDenied;
        int ends[2];
        if (pipe(ends) == 0 && write(ends[1], "x", 1) == 1)
            managed |= PipeWritten;
        _exit(managed);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A server for ServerProcess: /bin/sh runs the script it is given as its mode.
constexpr const char* kShell = "/bin/sh";

bool writeScript(const QString& path, const QByteArray& text)
{
    QFile script(path);
    return script.open(QIODevice::WriteOnly) && script.write(text) == text.size();
}

// The children of this process that ended and were not collected.
int zombieChildren()
{
    int zombies = 0;
    const QString self = QString::number(getpid());
    for (const QString& process : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status("/proc/" + process + "/stat");
        if (!status.open(QIODevice::ReadOnly))
            continue;
        // "PID (NAME) STATE PARENT ...": the name may hold anything but its last ')'.
        const QByteArray line = status.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self.toLatin1())
            ++zombies;
    }
    return zombies;
}

} // namespace

class TestWorkerSandbox : public QObject
{
    Q_OBJECT

private slots:
    void programLoadsOrRefuses_data();
    void programLoadsOrRefuses();
    void filledValueIsCompared_data();
    void filledValueIsCompared();
    void jobWithoutItsServersFilterIsRefused_data();
    void jobWithoutItsServersFilterIsRefused();
    void processWithAnotherThreadIsRefused();
    void serverHoldsOnlyItsChannel();
    void serversThatWentAreCollected();
    void onlyTheTestWorkerTries_data();
    void onlyTheTestWorkerTries();
    void landlockDeniesPaths();
    void limitSetsHoldTheirFigures_data();
    void limitSetsHoldTheirFigures();
    void requestsBeyondTheLimitSetsAreRefused_data();
    void requestsBeyondTheLimitSetsAreRefused();
    void memoryFileIsSealed();
};

void TestWorkerSandbox::programLoadsOrRefuses_data()
{
    QTest::addColumn<bool>("built");
    QTest::addColumn<int>("managed");
    QTest::newRow("built") << true << int(Filtered | SocketDenied | PipeWritten);
    QTest::newRow("empty") << false << int(PipeWritten);
}

void TestWorkerSandbox::programLoadsOrRefuses()
{
    QFETCH(bool, built);
    QFETCH(int, managed);
    const ravel::SeccompRule noSocket{SCMP_SYS(socket), SCMP_ACT_ERRNO(EPERM), 0, {}};
    const ravel::SeccompProgram program = built ? ravel::SeccompProgram::of(SCMP_ACT_ALLOW, &noSocket, 1)
                                                : ravel::SeccompProgram();
    QCOMPARE(program.isEmpty(), !built);
    QCOMPARE(inChild([&program] { return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && program.load(); }),
             managed);
}

// A value known only in the job (its own process id) is filled into the
// server's program where it compares with a placeholder: a socket of the
// family filled in is refused, and none is before the fill.
void TestWorkerSandbox::filledValueIsCompared_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("managed");
    QTest::newRow("filled") << true << int(Filtered | SocketDenied | PipeWritten);
    QTest::newRow("not filled") << false << int(Filtered | PipeWritten);
}

void TestWorkerSandbox::filledValueIsCompared()
{
    QFETCH(bool, filled);
    QFETCH(int, managed);
    constexpr uint32_t kPlaceholder = 0x5E1F5E1F;
    const ravel::SeccompRule noSocketOfFamily{
        SCMP_SYS(socket), SCMP_ACT_ERRNO(EPERM), 1, {{0, SCMP_CMP_MASKED_EQ, 0xFFFFFFFFU, kPlaceholder}}};
    ravel::SeccompProgram program = ravel::SeccompProgram::of(SCMP_ACT_ALLOW, &noSocketOfFamily, 1);
    QCOMPARE(filled ? program.fill(kPlaceholder, AF_UNIX) : 0, filled ? 1 : 0);
    QCOMPARE(inChild([&program] { return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && program.load(); }),
             managed);
}

// The server builds the filter once (prepareSandbox); a job of a server that
// did not, or could not, stops before it reads a byte. A job's filter allows
// only the calls jobs make: a pipe is not one.
void TestWorkerSandbox::jobWithoutItsServersFilterIsRefused_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<int>("managed");
    QTest::newRow("prepared") << true << int(Filtered | SocketDenied);
    QTest::newRow("not prepared") << false << int(PipeWritten);
}

void TestWorkerSandbox::jobWithoutItsServersFilterIsRefused()
{
    QFETCH(bool, prepared);
    QFETCH(int, managed);
    QCOMPARE(inChild([prepared] {
                 if (prepared && !ravel::prepareSandbox())
                     return false;
                 return ravel::enterSandbox(ravel::limitsOf(ravel::LimitSet::Open), getppid());
             }),
             managed);
}

// The filter binds the thread that loads it: a process that still holds
// another thread (a decoder's, from a warming before its picture) is refused
// rather than confined in part.
void TestWorkerSandbox::processWithAnotherThreadIsRefused()
{
    QCOMPARE(inChild([] {
                 int held[2];
                 if (!ravel::prepareSandbox() || pipe(held) != 0)
                     return true;
                 // Waits on the pipe until the process ends.
                 std::thread beside([from = held[0]] {
                     char byte = 0;
                     while (read(from, &byte, 1) != 0) {
                     }
                 });
                 beside.detach();
                 return ravel::enterSandbox(ravel::limitsOf(ravel::LimitSet::Open), getppid());
             }),
             int(PipeWritten));
}

// Its input and outputs are /dev/null, not the program's (a secret piped in,
// its log), it holds no other descriptor of the program's but its channel,
// and its environment holds nothing of the program's: only its C library's
// setting for large buffers in large pages and its dynamic linker's binding
// of every symbol at the start.
void TestWorkerSandbox::serverHoldsOnlyItsChannel()
{
    QTemporaryDir folder;
    const QString script = folder.filePath("server.sh");
    // Read before anything is redirected, which the shell does in itself.
    QVERIFY(writeScript(script, "held=\"$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2 /proc/$$/fd/40)\"\n"
                                "environment=$(tr '\\0' ' ' < /proc/$$/environ)\n"
                                "echo $held $environment >&3\n"));
    constexpr int kProgramsOwn = 40;
    int own[2];
    QVERIFY(pipe(own) == 0 && dup2(own[0], kProgramsOwn) == kProgramsOwn);
    // The program's input is a pipe, whatever the test's was (ctest gives /dev/null).
    const int input = dup(STDIN_FILENO);
    QVERIFY(input >= 0 && dup2(own[0], STDIN_FILENO) == STDIN_FILENO);
    ravel::ServerProcess server;
    const int channel = server.start(kShell, "server", QFile::encodeName(script).constData());
    QVERIFY(dup2(input, STDIN_FILENO) == STDIN_FILENO);
    for (const int descriptor : {own[0], own[1], kProgramsOwn, input})
        close(descriptor);
    QVERIFY(channel >= 0);
    QByteArray told;
    char part[256];
    ssize_t got = 0;
    while ((got = recv(channel, part, sizeof(part), 0)) > 0)
        told.append(part, int(got));
    close(channel);
    QCOMPARE(told, QByteArray("/dev/null /dev/null /dev/null GLIBC_TUNABLES=glibc.malloc.hugetlb=1 LD_BIND_NOW=1\n"));
}

// A server started again replaces the one before, which is killed and
// collected: servers that die at their start, again and again, leave no
// zombie behind (the last one is collected at the next start).
void TestWorkerSandbox::serversThatWentAreCollected()
{
    constexpr int kStarts = 4;
    constexpr unsigned long kPastTheirEndMilliseconds = 600;
    QTemporaryDir folder;
    const QString script = folder.filePath("server.sh");
    QVERIFY(writeScript(script, "sleep 0.2\n"));
    ravel::ServerProcess server;
    for (int start = 0; start < kStarts; ++start) {
        const int channel = server.start(kShell, "server", QFile::encodeName(script).constData());
        QVERIFY(channel >= 0);
        close(channel);
    }
    QThread::msleep(kPastTheirEndMilliseconds);
    QVERIFY2(zombieChildren() <= 1, qPrintable(QString::number(zombieChildren())));
    server.stop();
    QCOMPARE(zombieChildren(), 0);
}

void TestWorkerSandbox::onlyTheTestWorkerTries_data()
{
    QTest::addColumn<QByteArray>("worker");
    QTest::addColumn<QByteArray>("job");
    QTest::addColumn<QByteArray>("answer");
    // The file server knows no such job and answers nothing; the picture
    // server reads the try's name as a picture's size and refuses it. The test
    // worker's rows show the exchange reads a try's answer.
    const struct
    {
        const char* job;
        const char* shipped;
    } tries[] = {{"try-open-path", ""}, {"picture:try-open-path", "refused"}};
    for (const auto& tried : tries) {
        QTest::addRow("%s in the shipped worker", tried.job)
            << QByteArray(SHIPPED_WORKER) << QByteArray(tried.job) << QByteArray(tried.shipped);
        QTest::addRow("%s in the test worker", tried.job)
            << QByteArray(TEST_WORKER) << QByteArray(tried.job) << QByteArray("denied");
    }
}

// The shipped worker runs no try, whichever server takes it.
void TestWorkerSandbox::onlyTheTestWorkerTries()
{
    QFETCH(QByteArray, worker);
    QFETCH(QByteArray, job);
    QFETCH(QByteArray, answer);
    ravel::ServerProcess server;
    const int channel = server.start(worker.constData(), "worker",
                                     ravel::isPictureJob(job.toStdString()) ? ravel::kServePictures : ravel::kServeFiles);
    QVERIFY(channel >= 0);
    int answerEnds[2];
    int endEnds[2];
    QVERIFY(pipe2(answerEnds, O_CLOEXEC) == 0 && pipe2(endEnds, O_CLOEXEC) == 0);
    ravel::WorkerRequest request;
    request.job = job.toStdString();
    request.limits = ravel::limitsOf(ravel::LimitSet::Open);
    request.answer = answerEnds[1];
    request.end = endEnds[1];
    QVERIFY(ravel::sendRequest(channel, request));
    close(answerEnds[1]);
    close(endEnds[1]);
    std::string told;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(request.limits.wallMilliseconds);
    while (ravel::readBefore(answerEnds[0], deadline, &told) == ravel::ReadOutcome::Read) {
    }
    ravel::JobEnd end;
    QVERIFY(ravel::readJobEnd(endEnds[0], deadline, &end));
    for (const int descriptor : {answerEnds[0], endEnds[0], channel})
        close(descriptor);
    // No answer for no such job.
    std::string taken;
    ravel::takeAnswer(&told, &taken);
    QCOMPARE(QByteArray::fromStdString(taken), answer);
}

// Where the kernel offers Landlock, a job cannot open a path even past the
// seccomp filter: a process of a server that built no filter enters the
// sandbox as far as Landlock (it stops at the filter), and a file anyone may
// read is then refused to it with Landlock's EACCES, not the filter's EPERM.
void TestWorkerSandbox::landlockDeniesPaths()
{
    if (syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) < 1)
        QSKIP("the kernel offers no Landlock here; the seccomp filter alone keeps paths out");
    QTemporaryFile readable(QDir::tempPath() + "/landlock-XXXXXX");
    QVERIFY(readable.open() && readable.write("x") == 1);
    readable.close();
    QVERIFY(QFile::setPermissions(readable.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                           | QFile::ReadOther));
    const QByteArray path = QFile::encodeName(readable.fileName());
    const pid_t child = fork();
    if (child == 0) {
        const bool entered = ravel::enterSandbox(ravel::limitsOf(ravel::LimitSet::Open), getppid());
        const int opened = open(path.constData(), O_RDONLY | O_CLOEXEC);
        _exit(entered ? 3 : opened >= 0 ? 1 : errno == EACCES ? 0 : 2);
    }
    int status = 0;
    QVERIFY(child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status));
    // 1: opened; 2: refused by something else; 3: a filter was in place after all.
    QCOMPARE(WEXITSTATUS(status), 0);
}

// The limit sets as the library's table gives them, the wall clock's cap
// too (the tries set a cap of their own): a value raised or lowered there
// fails a row.
void TestWorkerSandbox::limitSetsHoldTheirFigures_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qint64>("addressBytes");
    QTest::addColumn<int>("cpuMilliseconds");
    QTest::addColumn<int>("wallMilliseconds");
    constexpr qint64 kMegabyte = 1024 * 1024;
    QTest::newRow("open") << QByteArray("open") << 256 * kMegabyte << 4000 << 30000;
    QTest::newRow("player-open") << QByteArray("player-open") << 192 * kMegabyte << 2500 << 30000;
    QTest::newRow("whole-picture") << QByteArray("whole-picture") << 512 * kMegabyte << 40000 << 300000;
    QTest::newRow("picture-reader") << QByteArray("picture-reader") << 232 * kMegabyte << 12000 << 90000;
    QTest::newRow("audio-reader") << QByteArray("audio-reader") << 128 * kMegabyte << 15000 << 120000;
}

void TestWorkerSandbox::limitSetsHoldTheirFigures()
{
    QFETCH(QByteArray, name);
    QFETCH(qint64, addressBytes);
    QFETCH(int, cpuMilliseconds);
    QFETCH(int, wallMilliseconds);
    ravel::WorkerLimits limits;
    QVERIFY(ravel::limitsNamed(name.toStdString(), &limits));
    QCOMPARE(qint64(limits.addressBytes), addressBytes);
    QCOMPARE(limits.cpuMilliseconds, cpuMilliseconds);
    QCOMPARE(limits.wallMilliseconds, wallMilliseconds);
}

// The server takes a request's limits only within a set's, whatever the
// program sent: each figure read whole, before it is narrowed.
void TestWorkerSandbox::requestsBeyondTheLimitSetsAreRefused_data()
{
    QTest::addColumn<qint64>("addressBytes");
    QTest::addColumn<qint64>("cpuMilliseconds");
    QTest::addColumn<qint64>("wallMilliseconds");
    QTest::addColumn<qint64>("resultBytes");
    QTest::addColumn<bool>("taken");
    const ravel::WorkerLimits open = ravel::limitsOf(ravel::LimitSet::Open);
    const ravel::WorkerLimits whole = ravel::limitsOf(ravel::LimitSet::WholePicture);
    const qint64 address = open.addressBytes;
    const qint64 cpu = open.cpuMilliseconds;
    const qint64 wall = open.wallMilliseconds;
    QTest::newRow("the open's") << address << cpu << wall << qint64(4096) << true;
    QTest::newRow("the open's figures, a whole picture's cap") << address << cpu << qint64(whole.wallMilliseconds)
                                                               << qint64(0) << true;
    QTest::newRow("a result of -1 bytes") << address << cpu << wall << qint64(-1) << false;
    QTest::newRow("a result past every address space") << address << cpu << wall << qint64(2 * whole.addressBytes) << false;
    QTest::newRow("an address space of -2^40") << -(qint64(1) << 40) << cpu << wall << qint64(0) << false;
    QTest::newRow("an address space of 2^40") << (qint64(1) << 40) << cpu << wall << qint64(0) << false;
    QTest::newRow("no CPU time") << address << qint64(0) << wall << qint64(0) << false;
    QTest::newRow("CPU time of 2^32 + the open's") << address << (qint64(1) << 32) + cpu << wall << qint64(0) << false;
    QTest::newRow("a cap past every set's") << address << cpu << 2 * qint64(whole.wallMilliseconds) << qint64(0)
                                            << false;
    QTest::newRow("a cap of 2^32 + the open's") << address << cpu << (qint64(1) << 32) + wall << qint64(0) << false;
    QTest::newRow("no cap") << address << cpu << qint64(0) << qint64(0) << false;
}

void TestWorkerSandbox::requestsBeyondTheLimitSetsAreRefused()
{
    QFETCH(qint64, addressBytes);
    QFETCH(qint64, cpuMilliseconds);
    QFETCH(qint64, wallMilliseconds);
    QFETCH(qint64, resultBytes);
    QFETCH(bool, taken);
    int channel[2];
    int answer[2];
    int end[2];
    QVERIFY(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) == 0);
    QVERIFY(pipe2(answer, O_CLOEXEC) == 0 && pipe2(end, O_CLOEXEC) == 0);
    // As sendRequest writes it, with the figures as given.
    ravel::RecordWriter record;
    record.putText("probe:0");
    for (const qint64 figure : {addressBytes, cpuMilliseconds, wallMilliseconds, resultBytes})
        record.putNumber(figure);
    record.putNumber(0);
    record.putNumber(0);
    const std::string text(record.bytes().begin(), record.bytes().end());
    const int passed[] = {answer[1], end[1]};
    QVERIFY(ravel::sendWithDescriptors(channel[0], text, passed, 2));
    ravel::WorkerRequest request;
    QVERIFY(ravel::receiveRequest(channel[1], &request));
    QCOMPARE(!request.job.empty(), taken);
    if (taken) {
        QCOMPARE(qint64(request.limits.addressBytes), addressBytes);
        QCOMPARE(qint64(request.limits.cpuMilliseconds), cpuMilliseconds);
        QCOMPARE(qint64(request.limits.wallMilliseconds), wallMilliseconds);
        QCOMPARE(qint64(request.limits.resultBytes), resultBytes);
    }
    request.closeDescriptors();
    for (const int descriptor : {channel[0], channel[1], answer[0], answer[1], end[0], end[1]})
        close(descriptor);
}

// A cover handed to jobs as memory cannot be changed by whoever holds it,
// even through a description opened for writing: a job cannot cut short a
// cached picture the next job reads.
void TestWorkerSandbox::memoryFileIsSealed()
{
    const QByteArray cover(4096, 'c');
    const int memory = ravel::sealedMemoryFile(cover.constData(), cover.size());
    QVERIFY(memory >= 0);
    const int writable = open(QByteArray("/proc/self/fd/" + QByteArray::number(memory)).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(writable >= 0);
    const bool truncated = ftruncate(writable, 16) == 0;
    const bool written = pwrite(writable, "x", 1, 0) == 1;
    const bool grown = ftruncate(writable, 2 * cover.size()) == 0;
    close(writable);
    QByteArray held(cover.size() + 1, '\0');
    const ssize_t got = pread(memory, held.data(), size_t(held.size()), 0);
    close(memory);
    QVERIFY(!truncated && !written && !grown);
    QCOMPARE(held.left(int(got)), cover);
}

QTEST_GUILESS_MAIN(TestWorkerSandbox)
#include "tst_workersandbox.moc"
