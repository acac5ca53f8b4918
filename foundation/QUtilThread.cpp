/*
 * Runs OnExecute on a new detached POSIX thread; startThread gives false only when pthread_create
 * fails.
 */
#include "QUtilThread.h"

#include <pthread.h>

void* QUtilThread::ThreadProc(void* object)
{
    if (object)
        static_cast<QUtilThread*>(object)->OnExecute();
    return nullptr;
}

bool QUtilThread::startThread()
{
    pthread_t thread;
    if (pthread_create(&thread, nullptr, &QUtilThread::ThreadProc, this) != 0)
        return false;
    pthread_detach(thread);
    return true;
}
