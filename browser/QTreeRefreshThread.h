#pragma once

#include "QCommonRefreshThread.h"

// The refresh worker of the tree and thumbnail views: it reports the node
// itself, so that the page repaints the one row that shows it.
class QTreeRefreshThread : public QCommonRefreshThread
{
    Q_OBJECT

public:
    using QCommonRefreshThread::QCommonRefreshThread;

signals:
    void emitFinishChunk(IBaseChunk* chunk);

protected:
    void onChunkRefreshed(IBaseChunk* chunk) override;
};
