/*
 * One value class per overlay kind, each passing its Kind to the base so that managers can check
 * an entry before casting it. Defaulted copies and assignments copy every field. Stream members
 * copy through QStreamHandle, so each copy holds its own codec count. The defaults set here are
 * the values reset() returns to.
 */
#pragma once

// Overlay media of a conversion: image and text watermarks and background
// sound. Stream handles are counted: a copy takes a hold, the destructor
// gives it back.

#include "ravel_codec.h"

#include <QPair>
#include <QString>
#include <QVector>

namespace TK_MEDIA_COM {

class QSubMediaSetting
{
public:
    // kind() returns one of these values; the managers compare against them before casting an
    // entry.
    enum Kind { ImageWatermark = 1, TextWatermark = 2, AudioBackground = 3 };

    explicit QSubMediaSetting(int kind) : m_kind(kind) {}
    // Copies only the kind; the defaulted derived assignments call it before copying their own
    // fields.
    virtual QSubMediaSetting& operator=(const QSubMediaSetting& other);
    virtual ~QSubMediaSetting() = default;
    QSubMediaSetting(const QSubMediaSetting& other) = default;

    int kind() const { return m_kind; }

private:
    int m_kind;
};

// Holds one stream handle; copies take their own hold.
class QStreamHandle
{
public:
    QStreamHandle() = default;
    // The copy retains the same stream, and each handle releases its own hold on destruction.
    QStreamHandle(const QStreamHandle& other) { set(other.m_stream); }
    QStreamHandle& operator=(const QStreamHandle& other);
    ~QStreamHandle() { set(nullptr); }

    void set(devcodec_stream_t* stream);
    // No hold is taken for the caller; the pointer is valid only while this handle or another
    // holder keeps it.
    devcodec_stream_t* get() const { return m_stream; }

private:
    devcodec_stream_t* m_stream = nullptr;
};

class QImageWatermarkSettings : public QSubMediaSetting
{
public:
    QImageWatermarkSettings() : QSubMediaSetting(ImageWatermark) {}
    QImageWatermarkSettings(const QImageWatermarkSettings& other) = default;
    QImageWatermarkSettings& operator=(const QImageWatermarkSettings& other) = default;
    // Back to the defaults, giving back held streams.
    void reset();

    QString imagePath;
    QString maskPath;
    int nOpacity = 255;
    // Sent to the codec truncated to whole numbers.
    double x = 100.0;
    double y = 100.0;
    int nBlend = 0;
    QPair<int, int> anchor{0, 0};
    double scaleX = 0;
    double scaleY = 0;
    int percents[3] = {100, 100, 100};
    int nEdge = 0;
    int nShadow = 0;
    QPair<int, int> offset{0, 0};
    bool bFlag1 = false;
    bool bFlag2 = true;
    bool bFlag3 = false;
    // When set, 180 is added to nRotation modulo 360 at the moment the entry is passed on.
    bool bTurn180 = false;
    // Selects fittedSize with nSizeMode over size when the entry is passed on.
    bool bFittedSize = false;
    int nRotation = 0;
    QPair<double, double> size{0, 0};
    QPair<double, double> origin{0, 0};
    int nSizeMode = 17;
    QPair<double, double> fittedSize{0, 0};
    QPair<int, int> range1{0, 0};
    QPair<int, int> range2{0, 0};
    bool bFlag4 = false;
    double rect[4] = {0, 0, 1.0, 1.0};
    // A non-null stream is used in place of imagePath, and maskStream in place of maskPath.
    QStreamHandle imageStream;
    QStreamHandle maskStream;
    long long nStart = -1;
    long long nEnd = -1; // -1: to the end
    int nTrailing = 1;
};

class QTextWatermarkSettings : public QSubMediaSetting
{
public:
    QTextWatermarkSettings() : QSubMediaSetting(TextWatermark) {}
    QTextWatermarkSettings(const QTextWatermarkSettings& other) = default;
    QTextWatermarkSettings& operator=(const QTextWatermarkSettings& other) = default;
    void reset();

    QString text;
    int nOpacity = 255;
    double x = 100.0;
    double y = 100.0;
    QPair<double, double> size{0, 0};
    bool bFlag1 = true;
    bool bFlag2 = false;
    bool bFittedSize = false;
    QString fontFamily; // a leading at sign is dropped when passed
    // Passed on only when not empty.
    QString fontFile;
    int nFontSize = 18;
    // Sent as 0 or 1.
    bool styles[4] = {false, false, false, false};
    int nAlign = 0;
    int nSizeMode = 17;
    quint32 colors[3] = {0xFFFFFFFFu, 0x80000000u, 0xFF000000u};
    double values[4] = {0, 0, 0, 0};
    QPair<double, double> fittedSize{0, 0};
    int nTrailing = 0;
};

class QAudioBackgroundSettings : public QSubMediaSetting
{
public:
    QAudioBackgroundSettings() : QSubMediaSetting(AudioBackground) {}
    QAudioBackgroundSettings(const QAudioBackgroundSettings& other) = default;
    QAudioBackgroundSettings& operator=(const QAudioBackgroundSettings& other) = default;
    void reset();
    // Copies count values from each array; 0 leaves none.
    void setEqInfo(int count, const double* frequencies, const double* gains);
    void resetEq();

    QString audioPath;
    bool bLoop = false;
    int nVolume = 100;
    // When set, the volume is sent as 0 whatever nVolume holds.
    bool bMute = false;
    QPair<int, int> fade{0, 0};
    QPair<int, int> window{0, 0};
    long long nOffset = 0;
    int nOffsetKind = 0;
    QVector<double> eqFrequencies;
    QVector<double> eqGains;
    // Kept equal to the lists' length by setEqInfo and resetEq; only the lists themselves are
    // passed on.
    int nEqCount = 0;
    int nLevel = 100;
    int nMode = 0;
    // A non-null stream is used in place of audioPath.
    QStreamHandle audioStream;
    long long nEnd = -1; // -1: to the end
    int nRepeat = 1;
    int nBalance = 50;
};

} // namespace TK_MEDIA_COM
