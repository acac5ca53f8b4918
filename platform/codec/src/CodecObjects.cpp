/*
 * Opens FFmpeg decoders for a stream, with an optional lowres reduction, and chooses the smallest
 * JPEG lowres level whose reduced image fits within kMaxPicturePixels.
 */
#include "CodecObjects.h"

#include "Picture.h"

#include <algorithm>

namespace ravel {

namespace {

constexpr int kMaxLowres = 3;

} // namespace

CodecPtr openDecoder(const AVStream* stream, int threads, int lowres)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return nullptr;
    // A thread count of zero or less keeps the library's default.
    if (threads > 0)
        context->thread_count = threads;
    // The decoder checks max_pixels against the full size, before lowres shrinks it.
    context->lowres = std::min(lowres, static_cast<int>(codec->max_lowres));
    // A negative lowres request passes through std::min and also lands here.
    if (context->lowres <= 0)
        context->max_pixels = kMaxPicturePixels;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    context->pkt_timebase = stream->time_base;
    return context;
}

// Each level halves both sides, rounding up. For example, 8000x6000 has 48,000,000 pixels at level
// 0, 4000x3000 at level 1, and 2000x1500 at level 2. The first level at or below kMaxPicturePixels
// is returned, or -1 if even 1/8 size is too large.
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
