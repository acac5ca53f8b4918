#pragma once

// A worker thread that runs one job at a time and can be asked to stop: the
// job polls the stop flag, the caller waits for it to end.

#include <QThread>
#include <atomic>

class QTKStoppableThread : public QThread
{
    Q_OBJECT

public:
    using QThread::QThread;

    bool getIsProgressing() const { return m_working; }

signals:
    void emitProgress(int nProgress);
    void emitFinish();

protected:
    // Ends a job still under way, then marks a new one as working.
    void beginJob();
    // Asks the running job to stop and waits for it; false when none ran.
    bool stopJob();
    // The last step of run(): the job is over, reported as complete.
    void finishJob();

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_working{false};
};
