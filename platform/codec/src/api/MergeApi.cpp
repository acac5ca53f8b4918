// The C calls of the mergers.

#include "ravel_codec.h"

#include "ItemSource.h"
#include "InProcessHost.h"
#include "Merger.h"
#include "OutputParam.h"

// The handle behind devcodec_merger_t holds its Merger by value, so devcodec_merger_release ends
// the merger together with the handle.
struct devcodec_merger
{
    explicit devcodec_merger(bool lossless) : merger(lossless) {}
    ravel::Merger merger;
};

extern "C" {

devcodec_merger_t* devcodec_merger_create(int kind)
{
    // Kind 0 makes a lossless merger; every other value, negative or unknown ones included, makes
    // a lossy one.
    return new devcodec_merger(kind == 0);
}

void devcodec_merger_release(devcodec_merger_t* merger)
{
    delete merger;
}

int devcodec_merger_open_output(devcodec_merger_t* merger, const char* output, const char* format,
                                devcodec_param_t* param)
{
    // The param is optional and reaches the merger as null when absent, but output and format are
    // both required.
    if (!merger || !output || !format)
        return 0;
    return merger->merger.openOutput(output, format, param ? &param->param : nullptr);
}

int devcodec_merger_start(devcodec_merger_t* merger)
{
    return merger && merger->merger.start() ? 1 : 0;
}

int devcodec_merger_add_file(devcodec_merger_t* merger, const char* input, int64_t start, int64_t length,
                             devcodec_param_t* param)
{
    if (!merger || !input)
        return 0;
    // The stream is a local StreamPtr, so it ends when this call returns; add is given only a raw
    // pointer to it, and a stream for which opensInWorker answers false never reaches add.
    ravel::StreamPtr stream(ravel::ReadStream::openFile(input));
    return stream && ravel::opensInWorker(stream.get())
               ? merger->merger.add(stream.get(), start, length, param ? &param->param : nullptr)
               : 0;
}

int devcodec_merger_add_item(devcodec_merger_t* merger, const char* input, int item, int64_t start, int64_t length,
                             devcodec_param_t* param)
{
    // A negative item is refused before any file is opened.
    if (!merger || !input || item < 0)
        return 0;
    ravel::StreamPtr file(ravel::ReadStream::openFile(input));
    // A file that fails to open, or fails opensInWorker, falls back to an empty ItemSource, so
    // every failure ends at the single source.stream test below.
    const ravel::ItemSource source = file && ravel::opensInWorker(file.get())
                                         ? ravel::openItem(file.get(), item)
                                         : ravel::ItemSource();
    // streamItem tells the merger which item inside the opened stream to read.
    return source.stream ? merger->merger.add(source.stream.get(), start, length,
                                              param ? &param->param : nullptr, source.streamItem)
                         : 0;
}

int devcodec_merger_finish(devcodec_merger_t* merger)
{
    if (!merger)
        return 0;
    // Any non-null merger answers 1 whatever finish did; the same holds for stop below.
    merger->merger.finish();
    return 1;
}

int devcodec_merger_stop(devcodec_merger_t* merger)
{
    if (!merger)
        return 0;
    merger->merger.stop();
    return 1;
}

int devcodec_merger_pause(devcodec_merger_t* merger)
{
    return merger && merger->merger.pause() ? 1 : 0;
}

int devcodec_merger_resume(devcodec_merger_t* merger)
{
    return merger && merger->merger.resume() ? 1 : 0;
}

int devcodec_merger_is_running(devcodec_merger_t* merger)
{
    return merger && merger->merger.running() ? 1 : 0;
}

int devcodec_merger_is_paused(devcodec_merger_t* merger)
{
    return merger && merger->merger.paused() ? 1 : 0;
}

int devcodec_merger_is_finished(devcodec_merger_t* merger)
{
    return merger && merger->merger.finished() ? 1 : 0;
}

int devcodec_merger_is_stopped(devcodec_merger_t* merger)
{
    return merger && merger->merger.stopped() ? 1 : 0;
}

int devcodec_merger_succeeded(devcodec_merger_t* merger)
{
    return merger && merger->merger.succeeded() ? 1 : 0;
}

void devcodec_merger_progress(devcodec_merger_t* merger, int64_t* done, int64_t* total)
{
    // A null merger is passed on as null, so what done and total hold then is decided by
    // reportProgress.
    ravel::reportProgress(merger ? &merger->merger : nullptr, done, total);
}

} // extern "C"
