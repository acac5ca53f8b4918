/*
 * Scales and converts a frame of any FFmpeg pixel format to a packed BGRA Picture in one bicubic
 * sws_scale pass. The output is drawn into a buffer whose rows are padded to 64 bytes. When
 * padding was needed, those rows are then packed into the Picture's width * 4 rows.
 */
#include "PictureScale.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>

namespace ravel {

namespace {

// 16 pixels of 4 bytes.
constexpr size_t kRowAlignment = 64;

} // namespace

Picture scaleToBgra(const uint8_t* const planes[], const int lineSizes[], int format, int width, int height,
                    int targetWidth, int targetHeight)
{
    Picture picture;
    // Only the target is bounded here, which keeps the allocation within kMaxPictureSide squared.
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 || targetWidth > kMaxPictureSide
        || targetHeight > kMaxPictureSide)
        return picture;
    SwsContext* scaler = sws_getContext(width, height, static_cast<AVPixelFormat>(format), targetWidth, targetHeight,
                                        AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler)
        return picture;
    // The converters write whole blocks of 16 pixels and leave a row's last
    // block out when the stride has no room for it: rows are padded, then
    // packed.
    const size_t rowBytes = static_cast<size_t>(targetWidth) * 4;
    // Rounds a row up to the next 64 bytes. A width of 100 gives 400 bytes, padded to 448. A width
    // of 16 gives 64, already aligned, so the buffer is moved in without a copy.
    const size_t paddedBytes = (rowBytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    std::vector<uint8_t> padded(paddedBytes * static_cast<size_t>(targetHeight));
    uint8_t* target[4] = {padded.data(), nullptr, nullptr, nullptr};
    const int targetLines[4] = {static_cast<int>(paddedBytes), 0, 0, 0};
    // Only a full run of targetHeight rows counts; any other count leaves the picture null. The
    // context is freed either way.
    if (sws_scale(scaler, planes, lineSizes, 0, height, target, targetLines) == targetHeight) {
        picture.width = targetWidth;
        picture.height = targetHeight;
        if (paddedBytes == rowBytes) {
            picture.pixels = std::move(padded);
        } else {
            picture.pixels.resize(rowBytes * static_cast<size_t>(targetHeight));
            for (int y = 0; y < targetHeight; ++y)
                std::memcpy(picture.pixels.data() + rowBytes * y, padded.data() + paddedBytes * y, rowBytes);
        }
    }
    sws_freeContext(scaler);
    return picture;
}

} // namespace ravel
