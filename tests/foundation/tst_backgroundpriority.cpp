// A background thread lowers itself below the program's other threads (its
// GUI thread first), and only itself.

#include "QBackgroundPriority.h"

#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The calling thread's nice value; INT_MIN when unread.
int threadNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    return errno == 0 ? nice : INT_MIN;
}

} // namespace

class TestBackgroundPriority : public QObject
{
    Q_OBJECT

private slots:
    void threadLowersOnlyItself();
};

void TestBackgroundPriority::threadLowersOnlyItself()
{
    const int before = threadNice();
    QVERIFY(before != INT_MIN);
    int lowered = INT_MIN;
    int again = INT_MIN;
    std::thread background([&] {
        QBackgroundPriority::lowerThisThread();
        lowered = threadNice();
        QBackgroundPriority::lowerThisThread();
        again = threadNice();
    });
    background.join();
    QCOMPARE(lowered, std::max(before, QBackgroundPriority::kBackgroundNice));
    QCOMPARE(again, lowered);
    QCOMPARE(threadNice(), before);
}

QTEST_GUILESS_MAIN(TestBackgroundPriority)
#include "tst_backgroundpriority.moc"
