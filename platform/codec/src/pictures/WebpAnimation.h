#pragma once

// A WebP file decoded through libwebp's animation decoder, which FFmpeg lacks:
// an animated sticker's canvas, frame times and frames, a still WebP as one
// frame. Bounded before anything is decoded: the file's bytes, the canvas and
// the number of frames.

#include "Picture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct WebPAnimDecoder;

namespace ravel {

class ReadStream;

class WebpAnimation
{
public:
    // The most bytes, frames and canvas pixels an animation may have: far
    // above any sticker (512 x 512, a few seconds at 30 frames a second).
    static constexpr int64_t kMaxBytes = 32LL * 1024 * 1024;
    static constexpr int kMaxFrames = 3000;
    static constexpr int64_t kMaxCanvasPixels = 4096LL * 4096;
    // "RIFF", the length, "WEBP".
    static constexpr size_t kRiffHeader = 12;

    WebpAnimation();
    ~WebpAnimation();
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;

    // True when the bytes begin a WebP file; animated when its header says so.
    static bool isWebp(const uint8_t* head, size_t length);
    static bool isAnimated(const uint8_t* head, size_t length);
    // A still picture without transparency, as a phone's WebP photo is: lossy
    // VP8 alone, or an extended header with neither animation nor alpha.
    static bool isOpaqueStill(const uint8_t* head, size_t length);

    // Reads the whole stream; false past the bounds or when it is no WebP.
    bool open(ReadStream* stream);
    int width() const { return m_width; }
    int height() const { return m_height; }
    int frameCount() const { return int(m_ends.size()); }
    // From the first frame's start to the last one's end, microseconds.
    int64_t duration() const { return m_ends.empty() ? 0 : m_ends.back(); }
    // When frame index starts and ends showing, microseconds.
    int64_t startOf(int index) const { return index > 0 ? m_ends[size_t(index) - 1] : 0; }
    int64_t endOf(int index) const { return m_ends[size_t(index)]; }
    // The shortest time a frame shows, microseconds.
    int64_t shortestFrame() const;
    // The canvas shown at time (microseconds) as straight-alpha BGRA rows;
    // null when a frame does not decode.
    Picture frameAt(int64_t time);

    // Frame by frame: rewind goes back before the first; next draws frame
    // nextIndex() over the canvas and copies the canvas out unless canvas is
    // null (a frame passed over), false after the last or when a frame does
    // not decode.
    bool rewind();
    int nextIndex() const { return m_next; }
    bool next(Picture* canvas);

private:

    std::vector<uint8_t> m_bytes;
    std::vector<int64_t> m_ends; // each frame's end, microseconds
    int m_width = 0;
    int m_height = 0;
    int m_next = 0; // the index next() decodes
    WebPAnimDecoder* m_decoder = nullptr;
};

} // namespace ravel
