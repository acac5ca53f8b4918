#pragma once

// The sound of a stream frame by frame, as a level check reads it: decoded in
// a worker and handed back (WorkerAudioReader), or decoded here (AudioReader).

#include <cstdint>
#include <limits>
#include <memory>

namespace ravel {

struct AudioFrame
{
    int64_t time = 0; // microseconds
    int64_t duration = 0;
    // The largest size of a sample (full scale is 1.0); below any threshold
    // for a frame without samples.
    float peak = -std::numeric_limits<float>::infinity();

    // True when no sample reaches threshold.
    bool silent(double threshold) const { return !(peak >= threshold); }
};

class SoundFrames
{
public:
    virtual ~SoundFrames() = default;
    virtual bool isOpen() const = 0;
    virtual int64_t duration() const = 0;
    // The next frame, null at the end.
    virtual std::unique_ptr<AudioFrame> read() = 0;
    virtual bool rewind() = 0;
};

} // namespace ravel
