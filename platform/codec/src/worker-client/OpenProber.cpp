/*
 * Chooses a stream's prober: a worker prober when the stream gives a worker descriptor, else a
 * local one; a failed open yields a fresh unopened prober instead.
 */
#include "OpenProber.h"

#include "LocalProber.h"
#include "ReadStream.h"
#include "WorkerProber.h"

namespace ravel {

std::shared_ptr<Prober> openProber(ReadStream* stream, bool* opened)
{
    std::string view;
    const int descriptor = stream ? stream->workerView(&view) : -1;
    *opened = false;
    if (descriptor >= 0) {
        auto worker = std::make_shared<WorkerProber>();
        *opened = worker->open(stream);
        if (*opened)
            return worker;
    } else {
        auto local = std::make_shared<LocalProber>();
        *opened = local->open(stream);
        if (*opened)
            return local;
    }
    // The prober whose open failed is dropped; *opened stays false.
    return emptyProber();
}

std::shared_ptr<Prober> emptyProber()
{
    return std::make_shared<LocalProber>();
}

} // namespace ravel
