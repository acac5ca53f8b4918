// The calls of ravel_codec.h that run in the in-process module, each handed
// to it; without the module each answers null, zero or nothing.

#include "InProcessModule.h"

namespace {

template <typename Result>
Result refused()
{
    return Result();
}

} // namespace

extern "C" {

#define RAVEL_IN_PROCESS_FORWARD(Result, name, parameters, arguments)                                                 \
    Result name parameters                                                                                           \
    {                                                                                                                \
        const ravel::InProcessCalls* calls = ravel::inProcessCalls();                                                \
        return calls ? calls->name arguments : refused<Result>();                                                    \
    }
RAVEL_IN_PROCESS_CALLS(RAVEL_IN_PROCESS_FORWARD)
#undef RAVEL_IN_PROCESS_FORWARD

} // extern "C"
