/*
 * Each refreshed chunk goes out as emitFinishChunk, carrying the node itself.
 */
#include "QTreeRefreshThread.h"

void QTreeRefreshThread::onChunkRefreshed(IBaseChunk* chunk) { emit emitFinishChunk(chunk); }
