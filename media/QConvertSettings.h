#pragma once

// The value records that describe one conversion task: encoder parameters,
// crop, trim, subtitles, audio tags and effects. Times are microseconds.

#include <QByteArray>
#include <QtGlobal>

namespace TK_MEDIA_COM {

constexpr quint32 kNoFormat = 0xFFFFFFFFu;

struct QVideoEncParam
{
    quint32 nFormatID = 0;
    quint32 nWidth = 0;
    quint32 nHeight = 0;
    quint32 nFrameRate100 = 0; // hundredths of a frame per second
    quint32 nReserved1 = 0;
    quint32 nFrameRateNum = 0;
    quint32 nFrameRateDen = 0;
    quint32 nAltQuality = 0;
    quint32 nQuality = 0;
    quint32 nReserved2 = 0;
};

struct QAudioEncParam
{
    quint32 nFormatID = 0;
    quint32 nSampleRate = 0; // 0 stands for 44100
    quint32 nChannels = 0; // 0 stands for 2
    quint32 nReserved1 = 0;
    quint32 nReserved2 = 0;
    quint32 nReserved3 = 0;
    quint32 nAltBitrate = 0;
    quint32 nBitrate = 0;
    quint32 nReserved4 = 0;
    quint32 nBitsPerSample = 0; // 16, 24 or 32
};

struct QCropSettings
{
    quint32 nCropMode = 0; // 2 passes size and crop turned with the picture
    quint32 nCropFlag = 0;
    quint32 nWidth = 0;
    quint32 nHeight = 0;
    quint32 nReserved1 = 0;
    quint32 nReserved2 = 1;
    int nRotation = 0;
    quint32 nFlip = 0;
    quint32 nCropSwitch = 1;
    quint32 nBackgroundColor = 0xFF000000u;
    double firstRect[4] = {0, 0, 1.0, 1.0};
    double secondRect[4] = {0, 0, 1.0, 1.0};
};

// Tag texts by slot 1..14 (index 0..13); the fourteenth also holds cover
// bytes. The cover is kept by value, so a copy never points at freed bytes.
class QAudioTagSetting
{
public:
    static constexpr int kTextCount = 14;

    virtual ~QAudioTagSetting() = default;

    QByteArray texts[kTextCount];
    QByteArray cover;
};

struct QSubtitleValueInfo
{
    quint32 nFirstValue = 0; // also the item index of a multi-item input
    quint32 nSecondValue = 0;
    int nSelectedIndex = 0; // 1-based
    int nEmbeddedCount = 0;
    QByteArray fileName; // UTF-8
};

struct QSubtitleSettings
{
    quint32 nStyle = 0;
    quint32 nScaleX = 100;
    quint32 nScaleY = 100;
    quint32 nDelayMs = 0;
    QByteArray title; // a leading at sign is dropped when passed
    int values[10] = {}; // the last two in thousandths
};

struct QTrimTimeSet
{
    long long nStart = 0;
    long long nReserved = 0;
    long long nLength = 0; // 0: to the end
};

struct QAudioEffectSetting
{
    quint32 nVolume = 100;
    quint32 nRate = 100; // percent; chapter times are divided by it
    quint32 nPitch = 100;
};

struct QVideoEffectSettings
{
    quint32 values[5] = {100, 0, 100, 100, 0};
};

} // namespace TK_MEDIA_COM
