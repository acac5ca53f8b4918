#pragma once

// Where a player's sound goes: the desktop's PulseAudio server through its
// simple API, or nowhere. With no server (build machines have no sound card)
// or PARLOWE_AUDIO=null the null sink takes the samples and drops them, and
// the player's wall clock alone paces playback. PARLOWE_AUDIO=file:<path>
// appends the raw 16-bit mono samples to a file instead, to check what would
// have been heard.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ravel {

class AudioSink
{
public:
    virtual ~AudioSink() = default;
    // Plays 16-bit mono samples; false when the server went away.
    virtual bool write(const int16_t* samples, size_t count) = 0;
    // Drops what is queued but not yet heard (pause, seek).
    virtual void flush() = 0;

    // The null sink when there is nowhere else to play.
    static std::unique_ptr<AudioSink> open(int sampleRate);
};

} // namespace ravel
