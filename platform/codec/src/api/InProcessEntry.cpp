// The in-process module's one exported entry: the table of its calls.

#include "AudioReader.h"
#include "InProcessCalls.h"
#include "InProcessHost.h"
#include "LocalProber.h"

#include <atomic>

namespace ravel {

namespace {

// Null until the entry has accepted a host, so until then opensInWorker answers false.
std::atomic<const InProcessHost*> g_host{nullptr};

std::shared_ptr<Prober> openLocalProber(ReadStream* stream, bool* opened)
{
    // The prober is returned even when opening fails: the caller learns the outcome only through
    // *opened.
    auto local = std::make_shared<LocalProber>();
    *opened = local->open(stream);
    return local;
}

std::unique_ptr<SoundFrames> openLocalSound(ReadStream* stream)
{
    auto local = std::make_unique<AudioReader>();
    // A failed open returns null, which tells the caller the stream has no sound this decodes.
    if (!local->open(stream))
        return nullptr;
    return local;
}

} // namespace

bool opensInWorker(ReadStream* stream)
{
    const InProcessHost* host = g_host.load();
    return host && host->opensInWorker(stream);
}

} // namespace ravel

extern "C" __attribute__((visibility("default"))) const ravel::InProcessCalls*
ravel_codec_in_process(const ravel::InProcessHost* host)
{
#define RAVEL_IN_PROCESS_ENTRY(Result, name, parameters, arguments) &::name,
    // The table is built once. Each later call with a valid host replaces the stored host and
    // hands back the same table.
    static const ravel::InProcessCalls calls{RAVEL_IN_PROCESS_CALLS(RAVEL_IN_PROCESS_ENTRY) &ravel::openLocalProber,
                                                &ravel::openLocalSound};
#undef RAVEL_IN_PROCESS_ENTRY
    // Returns null, and stores nothing, when there is no host or no callback to ask.
    if (!host || !host->opensInWorker)
        return nullptr;
    ravel::g_host.store(host);
    return &calls;
}
