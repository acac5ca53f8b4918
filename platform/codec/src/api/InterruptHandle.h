#pragma once

// A player's interrupt handle, which streams opened on its behalf share.

#include "PlayerEngine.h"
#include "ravel_codec.h"

struct devcodec_interrupt
{
    ravel::InterruptFlag flag;
};
