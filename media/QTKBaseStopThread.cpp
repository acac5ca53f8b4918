/*
 * Runs a single codec stop call on a worker thread and signals when it is done: startExecute waits
 * for any earlier run before taking the new handle, and each subclass's run makes its library call
 * and then calls finishStop.
 */
#include "QTKBaseStopThread.h"

#include "ravel_codec.h"

QTKBaseStopThread::~QTKBaseStopThread()
{
    wait();
}

bool QTKBaseStopThread::startExecute(void* handle)
{
    stopExecute();
    m_handle = handle;
    if (!handle)
        return false;
    start(QThread::InheritPriority);
    return true;
}

bool QTKBaseStopThread::stopExecute()
{
    wait();
    return true;
}

void QTKBaseStopThread::finishStop()
{
    emit emitStopFinished();
}

void QTKConvertStopObject::run()
{
    if (m_handle)
        devcodec_converter_close(static_cast<devcodec_converter_t*>(m_handle));
    finishStop();
}

void QTKMergerStopObject::run()
{
    if (m_handle)
        devcodec_merger_stop(static_cast<devcodec_merger_t*>(m_handle));
    finishStop();
}
