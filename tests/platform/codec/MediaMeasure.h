#pragma once

// Conversions run to their end and their written files measured through
// libavformat: frames decoded, the lengths of both tracks, the picture format,
// sizes, pixels and sound levels.

#include "ravel_codec.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

constexpr unsigned kH264 = 28;
constexpr unsigned kMpeg4 = 13;
constexpr unsigned kMjpeg = 8;
constexpr unsigned kHevc = 0x48323635; // "H265"
constexpr unsigned kAac = 86018;
constexpr unsigned kNoTrack = 0xFFFFFFFFu;

struct ParamFree
{
    void operator()(devcodec_param_t* param) const { devcodec_param_release(param); }
};
using ParamPtr = std::unique_ptr<devcodec_param_t, ParamFree>;

ParamPtr h264Param();
int setDoubles(devcodec_param_t* param, const char* name, std::initializer_list<double> values);
bool ffmpeg(const QStringList& arguments);

// What one track of a written file holds, decoded to its end.
struct TrackMeasure
{
    int frames = 0;
    double start = 0; // seconds: the first frame's or sample's time
    double end = 0; // seconds: the last frame's or sample's end
    int rotation = 0; // clockwise degrees the display matrix turns the picture
    QString pixelFormat;
    QString profile;
    QString transfer; // the colour description's transfer and primaries, as FFmpeg names them
    QString primaries;
    QString codec;
    QSize size;
    int channels = 0;
    int sampleRate = 0;
    QString sampleFormat;
    qint64 bytes = 0; // of its packets
};

struct FileMeasure
{
    bool opened = false;
    QString title;
    TrackMeasure video;
    TrackMeasure audio;
};

FileMeasure measure(const QString& path);
// The picture shown at a time (seconds), as RGB.
QImage pictureAt(const QString& path, double time);
// The file's first timestamp (seconds): where its shown time starts.
double firstTime(const QString& path);
// The picture a player shows at a time (seconds from the file's first timestamp): turned as the display
// matrix asks.
QImage shownPictureAt(const QString& path, double time);
// The root mean square level of the first channel from one time to another (seconds), full scale 32768.
double level(const QString& path, double from, double to);
// The pitch of the first channel from one time to another (seconds), in Hz, by its rising zero crossings.
double pitch(const QString& path, double from, double to);
// The box around the pixels brighter than grey.
QRect litBox(const QImage& image);
int litCount(const QImage& image);
// The box around the red pixels.
QRect redBox(const QImage& image);
// The mean difference of two pictures of one size, per pixel over the three colours.
double difference(const QImage& a, const QImage& b);
// Which of red, green, blue and yellow the middle of the picture shows; '?' for none.
char colourAt(const QImage& image);
void waitWhileRunning(const std::function<bool()>& running);
// Converts to the end: 1 when it succeeded, else the open's answer or 0.
int convert(const QString& input, const QString& output, const char* format, devcodec_param_t* param,
            int64_t trimLength = 0);

struct MergeInput
{
    QString path;
    int64_t length;
    devcodec_param_t* param;
    int64_t start = 0;
};
bool merge(const QList<MergeInput>& inputs, const QString& output, devcodec_param_t* param);

#define VERIFY_NEAR(actual, expected, tolerance) \
    QVERIFY2(std::fabs(double(actual) - double(expected)) <= (tolerance), \
             qPrintable(QString("%1 is %2, expected %3").arg(#actual).arg(actual).arg(expected)))
