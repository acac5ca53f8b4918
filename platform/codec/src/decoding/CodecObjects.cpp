/*
 * Opens FFmpeg decoders and reads stream properties within kMaxPicturePixels. openDecoder caps
 * picture size through maxPicturePixels unless lowres shrinks the output, and jpegLowres picks
 * that shrink for a JPEG of a given size. bgraFrame copies a Picture into a newly allocated frame,
 * and displayRotation turns a display matrix into a quarter turn.
 */
#include "CodecObjects.h"

#include "Picture.h"
#include "PngChunks.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ravel {

namespace {

// The most halvings jpegLowres tries before giving up.
constexpr int kMaxLowres = 3;

} // namespace

int64_t maxPicturePixels(const AVStream* stream)
{
    const AVPacket& cover = stream->attached_pic;
    const int64_t bytes = pngPixelBytes(cover.data, cover.data ? size_t(cover.size) : 0);
    // The cap shrinks with bytes per pixel above 4: a cover of 8 bytes a pixel gets half of
    // kMaxPicturePixels.
    return bytes > 4 ? kMaxPicturePixels * 4 / bytes : kMaxPicturePixels;
}

CodecPtr openDecoder(const AVStream* stream, int threads, int lowres)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    // A codec id with no decoder yields a null context, and the function returns null.
    CodecPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return nullptr;
    if (threads > 0)
        context->thread_count = threads;
    // The decoder checks max_pixels against the full size, before lowres shrinks it.
    context->lowres = std::min(lowres, static_cast<int>(codec->max_lowres));
    // With lowres in effect max_pixels stays unset, since the full-size check would refuse the
    // very picture lowres shrinks.
    if (context->lowres <= 0)
        context->max_pixels = maxPicturePixels(stream);
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    // Set after opening so frame timestamps can be rescaled from the stream's timebase, as
    // AudioReader does.
    context->pkt_timebase = stream->time_base;
    return context;
}

FramePtr bgraFrame(const Picture& picture)
{
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    frame->format = AV_PIX_FMT_BGRA;
    frame->width = picture.width;
    frame->height = picture.height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    // Picture rows are read as tightly packed, 4 bytes a pixel, while frame rows may be padded to
    // linesize, hence the copy row by row.
    const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0],
                    picture.pixels.data() + rowBytes * static_cast<size_t>(y), rowBytes);
    return frame;
}

int displayRotation(const AVStream* stream)
{
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    // The matrix gives the counter-clockwise angle that makes the picture upright.
    const double angle = -av_display_rotation_get(matrix);
    // A NaN angle applies no rotation.
    if (std::isnan(angle))
        return 0;
    // Rounds to the nearest quarter turn and folds it into 0 to 270: -90 becomes 270, and 265 also
    // becomes 270.
    const int rounded = static_cast<int>(std::lround(angle / 90.0)) * 90;
    return ((rounded % 360) + 360) % 360;
}

int jpegLowres(int width, int height)
{
    for (int lowres = 0; lowres <= kMaxLowres; ++lowres) {
        // Each side is halved lowres times, rounding up: 5001x3001 at lowres 1 gives 2501x1501.
        const int64_t pixels = static_cast<int64_t>((width + (1 << lowres) - 1) >> lowres)
            * ((height + (1 << lowres) - 1) >> lowres);
        if (pixels <= kMaxPicturePixels)
            return lowres;
    }
    return -1;
}

} // namespace ravel
