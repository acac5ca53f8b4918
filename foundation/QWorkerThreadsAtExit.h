#pragma once

#include <functional>

class QObject;

// Worker threads the GUI thread never waits for while the program runs (a
// closed page's thumbnail workers end by themselves) must still be gone
// before the application object is: an event one posts while the application
// is torn down reaches its half-destroyed event dispatcher, and what one
// touches after it, objects the process's exit destroys. The application's
// teardown asks each watched owner to stop, which cancels its jobs so that its
// threads end at once, waits for the threads a bounded time, and then carries
// out the deleteLater an owner's last thread left. An event a thread hands
// over through post from then on is dropped.
class QWorkerThreadsAtExit
{
public:
    static constexpr int kWaitMilliseconds = 10000;

    // GUI thread. stop runs on it at the application's teardown, unless the
    // owner is unwatched first.
    static int watch(QObject* owner, std::function<void()> stop);
    static void unwatch(int id);
    // Around the life of a thread that hands things to the GUI thread; false,
    // and nothing counted, once the application's teardown has begun.
    static bool threadBegins();
    static void threadEnds();
    // Runs handOver, which posts to the GUI thread, unless the teardown has
    // waited for the threads already; false then.
    static bool post(const std::function<void()>& handOver);
};
