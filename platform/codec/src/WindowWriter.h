#pragma once

// Writes one window of an input into an output's tracks, for converters and
// mergers alike: packets copied with their times moved, or decoded and
// handed to the effects and encoders (or the pictures to a taker of their
// own), up to the window's end.

#include "Encoding.h"
#include "StreamIo.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ravel {

// An input stream and the output track it feeds.
struct FeedTrack
{
    int index = -1;
    AVCodecContext* decoder = nullptr; // null: the packets are copied
    OutputTrack* out = nullptr;
};

class WindowWriter
{
public:
    // Packets are read within the input's bounds, as every other read of a file is.
    WindowWriter(FormatInput& input, AVFormatContext* output)
        : m_reader(input), m_input(input.context()), m_output(output)
    {
    }

    // True when everything read was written; a stop ends it early without failing.
    bool write();

    FeedTrack video;
    FeedTrack audio;
    int64_t start = 0; // microseconds of the input
    int64_t end = INT64_MAX;
    int64_t shift = 0; // where start lands in the output
    std::function<bool()> goOn; // waits while paused; false once stopped
    std::function<void(int64_t)> reached; // the input time written so far
    std::function<bool(const AVFrame*)> takePicture; // unset: the pictures go to the encoder

private:
    // Copies a packet shown within the window, and those shown after it that it may need;
    // open turns false once a packet is decoded past the end.
    bool copy(FeedTrack& track, AVPacket* packet, const AVStream* source, bool* open);
    // Hands every frame the decoder has on; false in ok when writing failed.
    bool drain(FeedTrack& track, AVFrame* decoded, bool* ok);

    FormatInput& m_reader;
    AVFormatContext* m_input;
    AVFormatContext* m_output;
    std::vector<PacketPtr> m_heldVideo;
    std::vector<PacketPtr> m_heldAudio;
};

} // namespace ravel
