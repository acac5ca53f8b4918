/*
 * Describes one media format and builds codec tracks from it. The two Init functions write the
 * format and a start time into a track, and the two seek functions fill a time range with either
 * one solid picture in the background colour or one silent audio frame. The picture is built in a
 * local buffer at even width and height, as planar YUV with an alpha plane or as packed RGBA. When
 * a frame rate is known, the range ends are snapped to frame boundaries before pushRange writes
 * the frames.
 */
#include "QMediaFormatInfo.h"

#include "ravel_codec.h"

#include <QByteArray>
#include <QDebug>

#include <cstring>

namespace {

constexpr qint64 kMicroseconds = 1000000;
// Pictures up to PAL height are standard definition.
constexpr int kStandardDefinitionHeight = 577;
// Passed to devcodec as the colour space: the first below kStandardDefinitionHeight, the second
// from that height on.
constexpr int kColourSpaceBt601 = 5;
constexpr int kColourSpaceBt709 = 1;

devcodec_track_t* toTrack(void* track)
{
    return static_cast<devcodec_track_t*>(track);
}

bool hasFrameRate(const QMediaFormatInfo& info)
{
    // Both parts must be nonzero, since the helpers below divide by the numerator and by the
    // denominator times a million.
    return info.mFrameRateNumerator != 0 && info.mFrameRateDenominator != 0;
}

// The frame boundary at or before time.
qint64 frameBoundary(const QMediaFormatInfo& info, qint64 time)
{
    // At 30/1 frames per second, 50000 µs gives 50000 × 30 / 1000000 = 1 frame, and 1 × 1000000 /
    // 30 = 33333 µs.
    const qint64 span = qint64(info.mFrameRateDenominator) * kMicroseconds;
    return time * info.mFrameRateNumerator / span * span / info.mFrameRateNumerator;
}

qint64 frameLength(const QMediaFormatInfo& info)
{
    // E.g. 30/1 gives 33333 µs and 30000/1001 gives 33366 µs.
    return qint64(info.mFrameRateDenominator) * kMicroseconds / info.mFrameRateNumerator;
}

qint64 adjustedEnd(const QMediaFormatInfo& info, qint64 end, bool extendEnd)
{
    // For end 100000 at 30/1: extended, it becomes 133334, whose boundary is 133333; not extended,
    // it becomes 99999, whose boundary is 66666, so an end lying on a boundary does not open a new
    // frame.
    if (extendEnd)
        return end + frameLength(info) + 1;
    return end >= 2 ? end - 1 : end;
}

// A range is a frame at its start, the same frame at its end, and an empty
// frame that closes it.
void pushRange(devcodec_track_t* track, void* frame, qint64 start, qint64 end)
{
    devcodec_frame_set_time(frame, start);
    devcodec_track_push_frame(track, frame);
    // The same frame object is pushed twice, with only its time changed in between.
    devcodec_frame_set_time(frame, end);
    devcodec_track_push_frame(track, frame);
    void* closing = devcodec_empty_frame_create();
    devcodec_frame_set_time(closing, end);
    devcodec_track_push_frame(track, closing);
    devcodec_silent_frame_release(closing);
}

} // namespace

bool QMediaFormatInfo::operator!=(const QMediaFormatInfo& other) const
{
    return mBackgroundColor != other.mBackgroundColor || mVideoMediaTag != other.mVideoMediaTag
        || mWidth != other.mWidth || mHeight != other.mHeight || mVframeFormat != other.mVframeFormat
        || mSampleRate != other.mSampleRate || mChannels != other.mChannels || mSampleFormat != other.mSampleFormat
        || mPlayerFormatFirst != other.mPlayerFormatFirst || mPlayerFormatSecond != other.mPlayerFormatSecond
        || mFrameRateNumerator != other.mFrameRateNumerator || mFrameRateDenominator != other.mFrameRateDenominator;
}

QSize QMediaFormatInfo::evenPlaneSize(const QMediaFormatInfo& info)
{
    // Rounds each side up to even for the half-width chroma planes, e.g. 1919 × 1081 gives 1920 ×
    // 1082.
    return QSize(int((info.mWidth + 1) & ~1u), int((info.mHeight + 1) & ~1u));
}

void QMediaFormatInfo::InitVideoTrack(void* track, QMediaFormatInfo& info, qint64 time)
{
    if (!track)
        return;
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_MEDIA_TAG, info.mVideoMediaTag);
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_WIDTH, info.mWidth);
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_HEIGHT, info.mHeight);
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_PIXEL_FORMAT, info.mVframeFormat);
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_FIXED_FORMAT, 1);
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_START_TIME, time);
}

void QMediaFormatInfo::InitAudioTrack(void* track, QMediaFormatInfo& info, qint64 time)
{
    if (!track)
        return;
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_MEDIA_TAG, info.mAudioMediaTag);
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_SAMPLE_RATE, info.mSampleRate);
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_CHANNELS, info.mChannels);
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_SAMPLE_FORMAT, info.mSampleFormat);
    devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_FIXED_FORMAT, 1);
    // A time of -1 leaves the track's start time as it was.
    if (time != -1)
        devcodec_track_set_param(toTrack(track), DEVCODEC_TRACK_START_TIME, time);
}

void QMediaFormatInfo::seekVideoTrack(void* track, QMediaFormatInfo& info, qint64 start, qint64 end, bool extendEnd)
{
    if (!track)
        return;
    const bool planar = info.mVframeFormat == kFormatYuv || info.mVframeFormat == kFormatYuvAlpha;
    if (!planar && info.mVframeFormat != kFormatRgba) {
        // An unknown format leaves the track as it was.
        qDebug() << "info.mVframeFormat is no support";
        return;
    }
    const QSize even = evenPlaneSize(info);
    const int area = even.width() * even.height();
    const QColor colour = info.mBackgroundColor;
    // E.g. height 576 uses BT.601, and 720 uses BT.709.
    const int colourSpace = int(info.mHeight) < kStandardDefinitionHeight ? kColourSpaceBt601 : kColourSpaceBt709;
    QByteArray buffer;
    const uint8_t* planes[4] = {};
    int lineSizes[4] = {};
    if (planar) {
        // Layout for an even 4 × 2 picture with area 8: Y in bytes 0–7, U in 8–11, V in 12–15 and
        // alpha in 16–23, 24 bytes in all, which is area × 3.
        buffer.resize(area * 3);
        uint8_t y = 0;
        uint8_t u = 0;
        uint8_t v = 0;
        devcodec_colour_to_yuv(colourSpace, uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()),
                               &y, &u, &v);
        std::memset(buffer.data(), y, size_t(area));
        std::memset(buffer.data() + area, u, size_t(area / 2));
        std::memset(buffer.data() + area + area / 2, v, size_t(area / 2));
        std::memset(buffer.data() + area * 2, colour.alpha(), size_t(area));
        const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.constData());
        planes[0] = bytes;
        planes[1] = bytes + area;
        planes[2] = bytes + area + area / 2;
        planes[3] = bytes + area * 2; // read for the alpha format only
        lineSizes[0] = even.width();
        lineSizes[1] = lineSizes[2] = even.width() / 2;
        lineSizes[3] = even.width();
    } else {
        buffer.resize(area * 4);
        // The packed value is copied in native byte order into each 4-byte pixel.
        const quint32 value = colour.rgba();
        for (int pixel = 0; pixel < area; ++pixel)
            std::memcpy(buffer.data() + pixel * 4, &value, 4);
        planes[0] = reinterpret_cast<const uint8_t*>(buffer.constData());
        lineSizes[0] = even.width() * 4;
    }
    // The track is prepared before the frame exists; if creation fails, the range stays prepared
    // but gets no frames.
    devcodec_track_prepare(toTrack(track), start, end, extendEnd ? 1 : 0);
    void* frame = devcodec_video_frame_create(int(info.mVframeFormat), int(info.mWidth), int(info.mHeight), colourSpace,
                                              planes, lineSizes);
    if (!frame)
        return;
    if (hasFrameRate(info)) {
        start = frameBoundary(info, start);
        end = frameBoundary(info, adjustedEnd(info, end, extendEnd));
    }
    pushRange(toTrack(track), frame, start, end);
    devcodec_silent_frame_release(frame);
}

void QMediaFormatInfo::seekAudioTrack(void* track, QMediaFormatInfo& info, qint64 start, qint64 end, bool extendEnd)
{
    if (!track)
        return;
    devcodec_track_prepare(toTrack(track), start, end, extendEnd ? 1 : 0);
    void* frame = devcodec_silent_frame_create(int(info.mSampleFormat), int(info.mSampleRate), int(info.mChannels), 1);
    if (!frame)
        return;
    if (hasFrameRate(info)) {
        start = frameBoundary(info, start);
        // The silence runs one frame length past the snapped end, e.g. 66666 + 33333 = 99999 for
        // end 100000 at 30/1.
        end = frameBoundary(info, adjustedEnd(info, end, extendEnd)) + frameLength(info);
    }
    pushRange(toTrack(track), frame, start, end);
    devcodec_silent_frame_release(frame);
}
