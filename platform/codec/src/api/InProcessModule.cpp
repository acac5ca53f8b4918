#include "InProcessModule.h"

#include "BesideLibrary.h"
#include "MediaWorker.h"

#include <cstdio>
#include <mutex>

#include <dlfcn.h>

#ifdef RAVEL_IN_PROCESS_LINKED
// A build with the module's calls linked in (the fuzzer's) takes them as they are.
extern "C" const ravel::InProcessCalls* ravel_codec_in_process(const ravel::InProcessHost* host);
#endif

namespace ravel {

namespace {

#ifdef RAVEL_IN_PROCESS_LINKED
const InProcessCalls* load()
{
    static const InProcessHost host{&MediaWorker::opensInWorker};
    return ravel_codec_in_process(&host);
}
#else
const InProcessCalls* load()
{
    static const InProcessHost host{&MediaWorker::opensInWorker};
    // Found by this library's own place only, as the worker is: never by the
    // environment or the current folder.
    const std::string path = besideThisLibrary(kInProcessModuleName);
    void* module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* failure = module ? nullptr : dlerror();
    auto entry = module ? reinterpret_cast<InProcessEntry>(dlsym(module, kInProcessEntryName)) : nullptr;
    if (module && !entry)
        failure = dlerror();
    const InProcessCalls* calls = entry ? entry(&host) : nullptr;
    if (!calls) {
        std::fprintf(stderr, "libRavelCodec: cannot load %s (%s): players, conversions and web addresses fail\n",
                     path.empty() ? kInProcessModuleName : path.c_str(), failure ? failure : "no entry");
        // The module stays loaded once its table is handed out; a refused one is let go.
        if (module)
            dlclose(module);
    }
    return calls;
}
#endif

} // namespace

const InProcessCalls* inProcessCalls()
{
    static std::once_flag once;
    static const InProcessCalls* calls = nullptr;
    std::call_once(once, [] { calls = load(); });
    return calls;
}

} // namespace ravel
