/*
 * Implements the frame queue of a synthetic track. Every access takes the track's mutex. A frame
 * with no data marks where the picture before it stops. frameAt returns a clone, so the caller
 * gets its own frame. refill passes a time to a callback set on the track.
 */
#include "TrackObject.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>

namespace {

bool hasData(const AVFrame* frame)
{
    return frame->data[0] != nullptr;
}

} // namespace

devcodec_track::~devcodec_track()
{
    for (AVFrame* frame : queue)
        av_frame_free(&frame);
}

int64_t devcodec_track::param(int key)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = params.find(key);
    return found == params.end() ? 0 : found->second;
}

void devcodec_track::dropFrom(int64_t start)
{
    std::lock_guard<std::mutex> lock(mutex);
    // stable_partition keeps the frames before start in their order. The frames after the
    // partition point are freed and then erased.
    const auto kept = std::stable_partition(queue.begin(), queue.end(),
                                            [start](const AVFrame* frame) { return frame->pts < start; });
    for (auto it = kept; it != queue.end(); ++it)
        av_frame_free(&*it);
    queue.erase(kept, queue.end());
}

AVFrame* devcodec_track::frameAt(int64_t time)
{
    std::lock_guard<std::mutex> lock(mutex);
    const AVFrame* holding = nullptr;
    for (const AVFrame* frame : queue) {
        // The scan stops at the first pts past time, so it relies on the queue being in pts order.
        if (frame->pts > time)
            break;
        // An empty frame at or before time ends the range of the one before it,
        // unless a later frame starts at the same time.
        holding = hasData(frame) || frame->pts < time ? frame : holding;
    }
    if (!holding || !hasData(holding))
        return nullptr;
    return av_frame_clone(holding);
}

int64_t devcodec_track::lastTime()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Empty markers are skipped, so the result is the start of the last frame with data, and 0
    // when there is none.
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
        if (hasData(*it))
            return (*it)->pts;
    }
    return 0;
}

void devcodec_track::refill(int64_t time)
{
    devcodec_refill_callback callback = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex);
        callback = refillCallback;
        context = refillContext;
    }
    // The callback runs without the track's mutex, so it can call back into the track without
    // deadlocking on that mutex.
    if (callback)
        callback(context, time);
}
