#pragma once

// FFmpeg objects that free themselves, and decoders opened on a stream.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace ravel {

struct Picture;

struct FrameFree
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

struct PacketFree
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

struct CodecFree
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;

// The stream's decoder, opened; threads above 0 caps its threads, else FFmpeg's default holds.
// A picture decoder refuses frames above kMaxPicturePixels; with lowres
// (1 to 3, JPEG only) it makes them that many halvings smaller instead.
CodecPtr openDecoder(const AVStream* stream, int threads = 0, int lowres = 0);

// The most pixels a decoder of the stream makes a picture of: kMaxPicturePixels
// of 4 bytes each, fewer for a cover of more bytes a pixel (a 16-bit PNG).
int64_t maxPicturePixels(const AVStream* stream);

// A BGRA picture copied into a frame; null when there is no memory for it.
FramePtr bgraFrame(const Picture& picture);

// The clockwise turn (0, 90, 180 or 270 degrees) the stream's display matrix gives its pictures.
int displayRotation(const AVStream* stream);

// The halvings a JPEG of width x height needs to stay within
// kMaxPicturePixels, -1 when even the most a decoder makes are not enough.
int jpegLowres(int width, int height);

} // namespace ravel
