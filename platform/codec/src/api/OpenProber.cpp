/*
 * Picks the prober for a stream: a WorkerProber when the stream gives a worker view descriptor,
 * else the in-process module's local prober, and an unopened WorkerProber when neither opens, so
 * callers never get null. opened must not be null.
 */
#include "OpenProber.h"

#include "InProcessModule.h"
#include "ReadStream.h"
#include "WorkerProber.h"

namespace ravel {

std::shared_ptr<Prober> openProber(ReadStream* stream, bool* opened)
{
    std::string view;
    // A null stream counts as descriptor -1 and goes the in-process way.
    const int descriptor = stream ? stream->workerView(&view) : -1;
    *opened = false;
    if (descriptor >= 0) {
        auto worker = std::make_shared<WorkerProber>();
        *opened = worker->open(stream);
        if (*opened)
            return worker;
    } else if (const InProcessCalls* calls = inProcessCalls()) {
        std::shared_ptr<Prober> local = calls->openLocalProber(stream, opened);
        if (*opened)
            return local;
    }
    return emptyProber();
}

std::shared_ptr<Prober> emptyProber()
{
    // An unopened worker's prober answers as an empty one, and needs no FFmpeg.
    return std::make_shared<WorkerProber>();
}

} // namespace ravel
