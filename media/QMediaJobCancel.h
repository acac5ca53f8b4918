#pragma once

struct devcodec_cancel;

// A cancel over the media-worker jobs of the threads that join it: once
// triggered, from any thread and without waiting, a joined thread's job under
// way ends at once (the worker kills its process) and its later jobs fail at
// once. A joined thread holds the cancel as long as it needs it.
class QMediaJobCancel
{
public:
    QMediaJobCancel();
    ~QMediaJobCancel();
    QMediaJobCancel(const QMediaJobCancel&) = delete;
    QMediaJobCancel& operator=(const QMediaJobCancel&) = delete;

    // The calling thread's jobs run under this cancel from now on.
    void joinHere() const;
    void trigger() const;

private:
    devcodec_cancel* const m_cancel;
};
