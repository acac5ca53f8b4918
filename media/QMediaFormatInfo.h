#pragma once

#include <QColor>
#include <QSize>
#include <QtGlobal>

// The synthetic clip a watermark preview plays: a picture track of one
// background colour and a silent sound track, and how both fill codec tracks
// with constant frames over a time range. Times are microseconds.
class QMediaFormatInfo
{
public:
    // Pixel formats of the picture track.
    static constexpr quint32 kFormatYuv = 0;
    static constexpr quint32 kFormatYuvAlpha = 35;
    static constexpr quint32 kFormatRgba = 30;

    QColor mBackgroundColor = QColor(0, 0, 0, 255);
    quint32 mVideoMediaTag = 0x4D524656; // "VFRM" in memory order
    quint32 mWidth = 1280;
    quint32 mHeight = 720;
    quint32 mVframeFormat = kFormatYuv;
    quint32 mAudioMediaTag = 0x4D524641; // "AFRM"
    quint32 mSampleRate = 44100;
    quint32 mChannels = 2;
    quint32 mSampleFormat = 2;
    // Handed to the player as they stand.
    quint32 mPlayerFormatFirst = 1;
    quint32 mPlayerFormatSecond = 1;
    quint32 mFrameRateNumerator = 25;
    quint32 mFrameRateDenominator = 1;

    bool operator!=(const QMediaFormatInfo& other) const;

    // The planes' size: width and height rounded up to even.
    static QSize evenPlaneSize(const QMediaFormatInfo& info);

    // Track set-up and filling; a null track does nothing.
    static void InitVideoTrack(void* track, QMediaFormatInfo& info, qint64 time);
    // A time of -1 leaves the track's start as it is.
    static void InitAudioTrack(void* track, QMediaFormatInfo& info, qint64 time);
    // Fills start to end with the background colour, the ends rounded to frame
    // boundaries; extendEnd lets the last frame last one frame longer.
    static void seekVideoTrack(void* track, QMediaFormatInfo& info, qint64 start, qint64 end, bool extendEnd);
    static void seekAudioTrack(void* track, QMediaFormatInfo& info, qint64 start, qint64 end, bool extendEnd);
};
