#include "QTreeRelease.h"

#include "QFileUtil.h"
#include "QProcessMemory.h"

#include <QElapsedTimer>
#include <QThreadPool>

namespace {

// A heavy user's tree is freed over seconds; its freed pages go back this
// often while it is, not only once it is gone.
constexpr qint64 kHandBackEveryMs = 200;

// One thread: the trees go in the order they were let go, and the freeing
// takes one core away from the rest, never several. It keeps the priority of
// the thread that first let a tree go (the page's GUI thread) and lives as
// long as the program: on a busy machine a background thread freed a heavy
// user's trees over many seconds, and one made again later could inherit a
// background thread's priority.
class ReleaseThread : public QThreadPool
{
public:
    ReleaseThread()
    {
        setMaxThreadCount(1);
        setExpiryTimeout(-1);
    }
};

Q_GLOBAL_STATIC(ReleaseThread, releaseThread)

// On the release thread: since it began its work or last handed the freed
// pages back.
thread_local QElapsedTimer t_sinceHandBack;

void handBackWhenDue()
{
    if (!t_sinceHandBack.hasExpired(kHandBackEveryMs))
        return;
    QProcessMemory::giveBackFreed();
    t_sinceHandBack.start();
}

} // namespace

namespace QTreeRelease {

void release(QTreeNode* root)
{
    if (root)
        releaseLater([root] { QFileUtil::releaseAllItem(root, handBackWhenDue); });
}

void releaseLater(std::function<void()> free)
{
    // At exit the thread is gone and nothing waits any more.
    ReleaseThread* thread = releaseThread();
    if (!thread) {
        free();
        return;
    }
    thread->start([free = std::move(free)] {
        t_sinceHandBack.start();
        free();
        QProcessMemory::giveBackFreed();
    });
}

void waitForAll()
{
    if (ReleaseThread* thread = releaseThread())
        thread->waitForDone();
}

} // namespace QTreeRelease
