#pragma once

// The library's own codec ids and pixel-format numbers, and FFmpeg's. The
// library's numbers are fixed for its callers; FFmpeg renumbers between
// releases, so every crossing goes through these tables and nothing passes a
// library number to FFmpeg as it stands.

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/pixfmt.h>
}

namespace ravel {

// The library's pixel formats the players deliver.
constexpr int kFrameFormatYuv420 = 0;
constexpr int kFrameFormatBgra = 30;

// AV_CODEC_ID_NONE for an id the library does not know.
AVCodecID ffmpegCodecId(unsigned libraryId);
// 0 for a codec the library has no id for.
unsigned libraryCodecId(AVCodecID codec);
// AV_PIX_FMT_NONE for a number the library does not know.
AVPixelFormat ffmpegPixelFormat(int libraryFormat);
// -1 for a format the library has no number for.
int libraryPixelFormat(AVPixelFormat format);

} // namespace ravel
