#include "QTreeRelease.h"

#include "QFileUtil.h"
#include "QProcessMemory.h"

#include <QThreadPool>

namespace {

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

} // namespace

namespace QTreeRelease {

void release(QTreeNode* root)
{
    if (root)
        releaseLater([root] { QFileUtil::releaseAllItem(root); });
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
