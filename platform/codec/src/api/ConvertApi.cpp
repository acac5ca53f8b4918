// The C calls of the converters.

#include "ravel_codec.h"

#include "Converter.h"
#include "Encoding.h"
#include "ItemSource.h"
#include "InProcessHost.h"
#include "OutputParam.h"
#include "SourceJoin.h"

#include <atomic>

// The object behind the C converter handle. It is created by devcodec_converter_create and must be
// freed with devcodec_converter_release. Every call below checks the handle for null before
// touching these members.
struct devcodec_converter
{
    // The create call passes true here only for kind 0. Any other kind, 1 or -5 alike, builds a
    // converter that is not lossless.
    explicit devcodec_converter(bool lossless) : converter(lossless) {}
    ravel::Converter converter;
    // Set by a stop, cleared by a close: ends the joining of several sources.
    std::atomic<bool> joinStopped{false};
};

namespace {

// A null param becomes null settings, so each open hands Converter::open a null pointer instead of
// failing.
const ravel::OutputParam* settingsOf(const devcodec_param_t* param)
{
    return param ? &param->param : nullptr;
}

// A plain pointer reinterpretation, so a null handle stays null. open_sources relies on this when
// it maps an absent source or output stream.
ravel::ReadStream* readStream(devcodec_stream_t* stream)
{
    return reinterpret_cast<ravel::ReadStream*>(stream);
}

// The item-th picture of the file at input, into the output path or, when given, the output stream.
int openItem(devcodec_converter_t* converter, const char* input, int item, const std::string& output,
             devcodec_stream_t* outputStream, const char* format, devcodec_param_t* param)
{
    // The file is owned by this StreamPtr, so the stream is released when openItem returns.
    ravel::StreamPtr file(ravel::ReadStream::openFile(input));
    // The item is looked up only after the file has opened and a media worker accepts it.
    // Otherwise an empty ItemSource is used, whose null stream sends the call to the return of 0
    // below.
    const ravel::ItemSource source = file && ravel::opensInWorker(file.get())
                                         ? ravel::openItem(file.get(), item)
                                         : ravel::ItemSource();
    // Any of the three failures, whether the file does not open, the worker refuses it or the item
    // is not found, gives the same 0.
    if (!source.stream)
        return 0;
    // The item within the opened source has to be set before open, because open uses it. The
    // whole-file opens reset it to -1 for the same reason.
    converter->converter.setItem(source.streamItem);
    return converter->converter.open(source.stream.get(), output, readStream(outputStream), format,
                                     settingsOf(param));
}

} // namespace

extern "C" {

// The handle returned is never null-checked here, since a failing new throws rather than returning
// null.
devcodec_converter_t* devcodec_converter_create(int kind)
{
    return new devcodec_converter(kind == 0);
}

// A null handle is accepted, because deleting a null pointer does nothing.
void devcodec_converter_release(devcodec_converter_t* converter)
{
    delete converter;
}

int devcodec_converter_open_file(devcodec_converter_t* converter, const char* input, const char* output,
                                 const char* format, devcodec_param_t* param)
{
    // Null input, output or format gives 0. An empty format is allowed here because a file name is
    // given.
    if (!converter || !input || !output || !format)
        return 0;
    ravel::StreamPtr stream(ravel::ReadStream::openFile(input));
    // The item calls reject negative items, so -1 cannot be a real item. It clears an item left by
    // an earlier open_item on the same handle, so that the whole file is converted.
    converter->converter.setItem(-1);
    return stream && ravel::opensInWorker(stream.get())
               ? converter->converter.open(stream.get(), output, nullptr, format, settingsOf(param))
               : 0;
}

// The input stream is borrowed: no StreamPtr wraps it, so it stays the caller's to release.
int devcodec_converter_open_stream(devcodec_converter_t* converter, devcodec_stream_t* input, const char* output,
                                   const char* format, devcodec_param_t* param)
{
    if (!converter || !input || !output || !format)
        return 0;
    auto* stream = reinterpret_cast<ravel::ReadStream*>(input);
    converter->converter.setItem(-1);
    return ravel::opensInWorker(stream)
               ? converter->converter.open(stream, output, nullptr, format, settingsOf(param))
               : 0;
}

int devcodec_converter_open_item(devcodec_converter_t* converter, const char* input, int item, const char* output,
                                 const char* format, devcodec_param_t* param)
{
    // A negative item is refused here, so that openItem never receives the -1 that means no item.
    if (!converter || !input || item < 0 || !output || !format)
        return 0;
    return openItem(converter, input, item, output, nullptr, format, param);
}

int devcodec_converter_open_to_stream(devcodec_converter_t* converter, devcodec_stream_t* input,
                                      devcodec_stream_t* output, const char* format, devcodec_param_t* param)
{
    // Without a file name the container cannot be guessed: it must be named.
    if (!converter || !input || !output || !format || !*format)
        return 0;
    // There is no worker question on this path: the caller's stream goes straight to open, and the
    // path is given as empty.
    converter->converter.setItem(-1);
    return converter->converter.open(reinterpret_cast<ravel::ReadStream*>(input), std::string(),
                                     reinterpret_cast<ravel::ReadStream*>(output), format, settingsOf(param));
}

int devcodec_converter_open_item_to_stream(devcodec_converter_t* converter, const char* input, int item,
                                           devcodec_stream_t* output, const char* format, devcodec_param_t* param)
{
    if (!converter || !input || item < 0 || !output || !format || !*format)
        return 0;
    // An empty path together with an output stream tells open to write to the stream.
    return openItem(converter, input, item, std::string(), output, format, param);
}

int devcodec_converter_open_sources(devcodec_converter_t* converter, devcodec_stream_t* first,
                                    devcodec_stream_t* second, devcodec_stream_t* third, const char* output,
                                    devcodec_stream_t* output_stream, const char* format, devcodec_param_t* param)
{
    // With an output stream, the format must be non-empty, because there is no file name to guess
    // from. Without one, the output path must be non-null. For example, a path "a.mp4" with an
    // empty format passes, but a stream with an empty format returns 0.
    if (!converter || !format || (output_stream ? !*format : !output))
        return 0;
    // Absent sources become null entries, while the count passed on stays 3.
    ravel::ReadStream* const sources[] = {readStream(first), readStream(second), readStream(third)};
    // The stop flag is handed to the join, so a devcodec_converter_stop from another thread can
    // end it. A null result, whether from a failed or a stopped join, returns 0 before any item is
    // set.
    const ravel::StreamPtr joined = ravel::joinSources(sources, 3, converter->joinStopped);
    if (!joined)
        return 0;
    converter->converter.setItem(-1);
    // When an output stream is given, the output path is ignored even if non-null. Otherwise
    // output is non-null by the check above, so building the string from it is defined.
    return converter->converter.open(joined.get(), output_stream ? std::string() : std::string(output),
                                     readStream(output_stream), format, settingsOf(param));
}

int devcodec_converter_set_trim(devcodec_converter_t* converter, int64_t start, int64_t length)
{
    if (!converter)
        return 0;
    // Only records the trim, and reports 1 for any non-null handle. Its effect comes from the
    // converter, not from this call.
    converter->converter.setTrim(start, length);
    return 1;
}

int devcodec_converter_start(devcodec_converter_t* converter)
{
    return converter && converter->converter.start() ? 1 : 0;
}

int devcodec_converter_stop(devcodec_converter_t* converter)
{
    if (!converter)
        return 0;
    // The flag is raised before the converter is stopped. It is atomic because a join may be
    // reading it in open_sources on another thread.
    converter->joinStopped = true;
    converter->converter.stop();
    return 1;
}

void devcodec_converter_close(devcodec_converter_t* converter)
{
    if (!converter)
        return;
    // The flag is lowered only after the close, so a later open_sources on the same handle does
    // not start with a stop already pending.
    converter->converter.close();
    converter->joinStopped = false;
}

int devcodec_converter_pause(devcodec_converter_t* converter)
{
    return converter && converter->converter.pause() ? 1 : 0;
}

int devcodec_converter_resume(devcodec_converter_t* converter)
{
    return converter && converter->converter.resume() ? 1 : 0;
}

// The state queries all map a null handle and a false answer to the same 0, so 0 cannot tell a bad
// handle from a converter that is not in that state.
int devcodec_converter_is_running(devcodec_converter_t* converter)
{
    return converter && converter->converter.running() ? 1 : 0;
}

int devcodec_converter_is_paused(devcodec_converter_t* converter)
{
    return converter && converter->converter.paused() ? 1 : 0;
}

int devcodec_converter_is_finished(devcodec_converter_t* converter)
{
    return converter && converter->converter.finished() ? 1 : 0;
}

int devcodec_converter_is_stopped(devcodec_converter_t* converter)
{
    return converter && converter->converter.stopped() ? 1 : 0;
}

int devcodec_converter_succeeded(devcodec_converter_t* converter)
{
    return converter && converter->converter.succeeded() ? 1 : 0;
}

void devcodec_converter_progress(devcodec_converter_t* converter, int64_t* done, int64_t* total)
{
    // A null handle is passed on as a null converter. What done and total then hold is decided by
    // reportProgress.
    ravel::reportProgress(converter ? &converter->converter : nullptr, done, total);
}

void devcodec_set_thread_limit(int limit)
{
    // Process-wide, not per converter: no handle is taken.
    ravel::setThreadLimit(limit);
}

int devcodec_thread_limit(void)
{
    return ravel::threadLimit();
}

} // extern "C"
