#pragma once

// A minimal native thread base: startThread runs the object's OnExecute on a
// new detached thread. The thread is never joined, so a subclass must see its
// OnExecute finished (by its own flag) before the object is deleted.
class QUtilThread
{
public:
    QUtilThread() = default;
    virtual ~QUtilThread() = default;
    QUtilThread(const QUtilThread&) = delete;
    QUtilThread& operator=(const QUtilThread&) = delete;

    // Entry of the native thread; a null object returns at once.
    static void* ThreadProc(void* object);

protected:
    virtual void OnExecute() = 0;
    // False when the system could not create the thread.
    bool startThread();
};
