/*
 * Loads a whole WebP file into m_bytes and reads the frame times from the container through the
 * demuxer. It then decodes frames in order with one animation decoder over those bytes. open fills
 * m_ends with cumulative end times in microseconds and calls rewind to build the decoder. next and
 * frameAt move m_next forward, and any step back goes through rewind, since each frame is drawn
 * over the canvas the ones before it left.
 */
#include "WebpAnimation.h"

#include "ReadStream.h"

#include <webp/demux.h>

#include <algorithm>
#include <cstring>

namespace ravel {

namespace {

// A frame of no stated length shows as long as browsers show it.
constexpr int64_t kShortestFrameMs = 20;
constexpr int64_t kDefaultFrameMs = 100;

} // namespace

WebpAnimation::WebpAnimation() = default;

WebpAnimation::~WebpAnimation()
{
    WebPAnimDecoderDelete(m_decoder);
}

bool WebpAnimation::open(ReadStream* stream)
{
    const int64_t size = stream ? stream->size() : 0;
    // The size bound and the 12-byte RIFF minimum are checked before allocating; a null stream
    // gives size 0 and fails here.
    if (size < int64_t(kRiffHeader) || size > kMaxBytes)
        return false;
    m_bytes.resize(size_t(size));
    if (stream->readAt(0, m_bytes.data(), size) != size || !isWebp(m_bytes.data(), m_bytes.size()))
        return false;
    // The frames' times from the container alone: nothing is decoded yet.
    WebPData data{m_bytes.data(), m_bytes.size()};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (!demuxer)
        return false;
    m_width = int(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH));
    m_height = int(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT));
    const uint32_t frames = WebPDemuxGetI(demuxer, WEBP_FF_FRAME_COUNT);
    // The canvas and frame count are bounded from the header before any frame is decoded.
    bool fits = m_width > 0 && m_height > 0 && m_width <= kMaxPictureSide && m_height <= kMaxPictureSide
        && int64_t(m_width) * m_height <= kMaxCanvasPixels && frames > 0 && frames <= uint32_t(kMaxFrames);
    WebPIterator frame;
    int64_t end = 0;
    if (fits && WebPDemuxGetFrame(demuxer, 1, &frame)) {
        do {
            // A frame stated under 20 ms shows for 100 ms: a 10 ms frame ends 100,000 microseconds
            // after the one before. A single frame gets the end 0, so a still WebP has duration 0.
            const int64_t shown = frame.duration >= kShortestFrameMs ? frame.duration : kDefaultFrameMs;
            end += frames > 1 ? shown * 1000 : 0;
            m_ends.push_back(end);
        } while (WebPDemuxNextFrame(&frame));
        WebPDemuxReleaseIterator(&frame);
    }
    WebPDemuxDelete(demuxer);
    // If the frames iterated differ from the header's count, the times are dropped and open fails.
    fits = fits && m_ends.size() == frames;
    if (!fits)
        m_ends.clear();
    // A failed open leaves m_ends empty, so frameCount is 0 and frameAt returns null pictures.
    return fits && rewind();
}

bool WebpAnimation::rewind()
{
    m_next = 0;
    if (m_decoder) {
        // An existing decoder is reset to before the first frame rather than built again.
        WebPAnimDecoderReset(m_decoder);
        return true;
    }
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return false;
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    WebPData data{m_bytes.data(), m_bytes.size()};
    m_decoder = WebPAnimDecoderNew(&data, &options);
    return m_decoder != nullptr;
}

int64_t WebpAnimation::shortestFrame() const
{
    // Starts from the whole duration, so a single frame returns the duration itself (0 for a
    // still).
    int64_t shortest = duration();
    for (int index = 0; index < frameCount(); ++index)
        shortest = std::min(shortest, endOf(index) - startOf(index));
    return shortest;
}

bool WebpAnimation::next(Picture* canvas)
{
    // Each frame is drawn over the canvas the ones before it left.
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    // m_next is bounded by the container's frame count as well as by the decoder's own.
    if (!m_decoder || m_next >= frameCount() || !WebPAnimDecoderHasMoreFrames(m_decoder)
        || !WebPAnimDecoderGetNext(m_decoder, &pixels, &timestamp))
        return false;
    ++m_next;
    if (canvas) {
        canvas->width = m_width;
        canvas->height = m_height;
        canvas->pixels.assign(pixels, pixels + size_t(m_width) * size_t(m_height) * 4);
    }
    return true;
}

Picture WebpAnimation::frameAt(int64_t time)
{
    Picture picture;
    if (m_ends.empty() || !rewind())
        return picture;
    // Decodes frames without copying until the one showing at time. With ends 100,000 and 200,000,
    // time 150,000 passes frame 0 and copies frame 1. The last frame is never passed, so a time
    // past the end shows it.
    while (m_next + 1 < frameCount() && time >= endOf(m_next)) {
        if (!next(nullptr))
            return picture;
    }
    next(&picture);
    return picture;
}

} // namespace ravel
