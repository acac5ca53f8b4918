#pragma once

// Track objects: a queue of frames a caller pushes. The recognizer reads the
// audio frames as they come; the synthetic player reads a picture or sound
// track as ranges of constant frames, where each frame lasts until the next
// one and a frame without data closes the range.

#include "ReadStream.h"
#include "ravel_codec.h"

#include <deque>
#include <map>
#include <mutex>

struct AVFrame;

struct devcodec_track
{
    ~devcodec_track();

    int64_t param(int key);
    // Drops the frames from start on, to be filled again.
    void dropFrom(int64_t start);
    // A new reference to the frame that holds at time, null outside a range.
    AVFrame* frameAt(int64_t time);
    // The time of the last frame with data, 0 for none.
    int64_t lastTime();
    // Asks the caller for frames from time on, when it gave a refill callback.
    void refill(int64_t time);

    std::mutex mutex;
    std::map<int, int64_t> params;
    ravel::StreamPtr stream; // null for a track built from a sample format
    std::deque<AVFrame*> queue;
    int64_t queuedBytes = 0;
    devcodec_refill_callback refillCallback = nullptr;
    void* refillContext = nullptr;
};
