#pragma once

// Writes one time span of an input into an output's tracks, for converters and
// mergers alike: packets copied with their times moved, or decoded and
// handed to the effects and encoders (or the pictures to a taker of their
// own), up to the span's end.

#include "DecodeWatchdog.h"
#include "Encoding.h"
#include "FormatInput.h"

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

class TimeSpanWriter
{
public:
    // Packets are read within the input's bounds, as every other read of a file is.
    TimeSpanWriter(FormatInput& input, AVFormatContext* output);

    // Seeks to the span's start and writes it: true when everything read was written; a stop ends it early
    // without failing, a packet decoded past the watchdog's budget with a failure.
    bool write();

    FeedTrack video;
    FeedTrack audio;
    // Microseconds of the input, counted from its first timestamp: every stream keeps its place after the
    // others whatever time the file starts at.
    int64_t start = 0;
    int64_t end = INT64_MAX;
    int64_t shift = 0; // where start lands in the output
    std::function<bool()> goOn; // waits while paused; false once stopped
    std::function<void(int64_t)> reached; // the input time written so far
    // Unset: the pictures go to the encoder; else each with its time (microseconds of the input).
    std::function<bool(const AVFrame*, int64_t)> takePicture;

private:
    // Copies a packet shown within the span, and those shown after it that it may need;
    // open turns false once a packet is decoded past the end.
    bool copy(FeedTrack& track, AVPacket* packet, const AVStream* source, bool* open);
    // Hands every frame the decoder has on; false in ok when writing failed or the decode went past its budget.
    bool drain(FeedTrack& track, AVFrame* decoded, bool* ok);

    // The picture shown at the span's start, until the first one after it comes.
    bool holdBeforeStart(const AVFrame* decoded, int64_t time);
    // Seeks to a key frame of the pictures at or before start.
    void seekToStart();
    // True when the first picture read from here on is a key frame at or before time.
    bool keyFrameBy(int64_t time);
    // A decoded picture of the span at its time (microseconds of the input).
    bool writePicture(const AVFrame* decoded, int64_t time);
    bool putPicture(const AVFrame* picture, int64_t time);

    FormatInput& m_reader;
    AVFormatContext* m_input;
    AVFormatContext* m_output;
    const int64_t m_origin; // the input's first timestamp, microseconds
    FramePtr m_shownAtStart;
    bool m_pictureWritten = false;
    int64_t m_pictureLead = 0; // how far the pictures are moved back to the span's start
    std::vector<PacketPtr> m_heldVideo;
    std::vector<PacketPtr> m_heldAudio;
    DecodeWatchdog m_watchdog;
};

} // namespace ravel
