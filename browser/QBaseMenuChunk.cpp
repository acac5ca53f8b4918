#include "QBaseMenuChunk.h"

// Menus live on the GUI thread alone: no lock of their own.
QBaseMenuChunk::QBaseMenuChunk()
    : IBaseChunk(false)
{
}
