#include "CodecObjects.h"

#include "Picture.h"
#include "PngChunks.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>

namespace ravel {

namespace {

constexpr int kMaxLowres = 3;

} // namespace

int64_t maxPicturePixels(const AVStream* stream)
{
    const AVPacket& cover = stream->attached_pic;
    const int64_t bytes = pngPixelBytes(cover.data, cover.data ? size_t(cover.size) : 0);
    return bytes > 4 ? kMaxPicturePixels * 4 / bytes : kMaxPicturePixels;
}

CodecPtr openDecoder(const AVStream* stream, int threads, int lowres)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return nullptr;
    if (threads > 0)
        context->thread_count = threads;
    // The decoder checks max_pixels against the full size, before lowres shrinks it.
    context->lowres = std::min(lowres, static_cast<int>(codec->max_lowres));
    if (context->lowres <= 0)
        context->max_pixels = maxPicturePixels(stream);
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    context->pkt_timebase = stream->time_base;
    return context;
}

int displayRotation(const AVStream* stream)
{
    const auto* matrix =
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    // The matrix gives the counter-clockwise angle that makes the picture upright.
    const double angle = -av_display_rotation_get(matrix);
    if (std::isnan(angle))
        return 0;
    const int rounded = static_cast<int>(std::lround(angle / 90.0)) * 90;
    return ((rounded % 360) + 360) % 360;
}

int jpegLowres(int width, int height)
{
    for (int lowres = 0; lowres <= kMaxLowres; ++lowres) {
        const int64_t pixels = static_cast<int64_t>((width + (1 << lowres) - 1) >> lowres)
            * ((height + (1 << lowres) - 1) >> lowres);
        if (pixels <= kMaxPicturePixels)
            return lowres;
    }
    return -1;
}

} // namespace ravel
