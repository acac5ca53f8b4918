#pragma once

// Closes a codec converter or merger off the caller's thread, for the converter threads.

#include <QThread>

class QTKBaseStopThread : public QThread
{
    Q_OBJECT

public:
    explicit QTKBaseStopThread(QObject* parent = nullptr) : QThread(parent) {}
    ~QTKBaseStopThread() override;

    // False for a null handle; otherwise the thread starts on it.
    virtual bool startExecute(void* handle);
    virtual bool stopExecute();

signals:
    void emitStopFinished();

protected:
    // Emits the end of a stop.
    void finishStop();

    void* m_handle = nullptr;
};

class QTKConvertStopObject : public QTKBaseStopThread
{
    Q_OBJECT

public:
    using QTKBaseStopThread::QTKBaseStopThread;

protected:
    void run() override;
};

class QTKMergerStopObject : public QTKBaseStopThread
{
    Q_OBJECT

public:
    using QTKBaseStopThread::QTKBaseStopThread;

protected:
    void run() override;
};
