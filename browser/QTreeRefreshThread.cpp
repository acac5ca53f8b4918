#include "QTreeRefreshThread.h"

QTreeRefreshThread::~QTreeRefreshThread() { destroy(); }

void QTreeRefreshThread::onChunkRefreshed(IBaseChunk* chunk) { emit emitFinishChunk(chunk); }
