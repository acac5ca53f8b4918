/*
 * Checks that QUtilThread runs a subclass's OnExecute on a thread other than the caller's, once
 * for each startThread, and that ThreadProc returns at once when handed null. The body runs
 * asynchronously, so the test polls with WAIT_FOR_COMPARE from EventWait.h rather than checking
 * right after the start.
 */
#include "EventWait.h"
#include "QUtilThread.h"

#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

class CountingThread : public QUtilThread
{
public:
    // Makes the protected startThread callable from the test.
    bool start() { return startThread(); }

    // Written on the worker thread and read on the test thread, so both flags are atomic.
    std::atomic<int> runs { 0 };
    std::atomic<bool> ranElsewhere { false };
    // Captured when the object is built, which happens on the test thread.
    QThread* caller = QThread::currentThread();

protected:
    void OnExecute() override
    {
        ranElsewhere = QThread::currentThread() != caller;
        ++runs;
    }
};

} // namespace

class TestUtilThread : public QObject
{
    Q_OBJECT

private slots:
    void eachStartRunsTheBodyOnItsOwnThread()
    {
        CountingThread thread;
        QVERIFY(thread.start());
        WAIT_FOR_COMPARE(thread.runs.load(), 1);
        QVERIFY(thread.ranElsewhere);
        // The same object can be started again, and each start runs the body once more.
        QVERIFY(thread.start());
        WAIT_FOR_COMPARE(thread.runs.load(), 2);
    }

    void aNullObjectReturnsAtOnce()
    {
        QCOMPARE(QUtilThread::ThreadProc(nullptr), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestUtilThread)
#include "tst_utilthread.moc"
