// Conversions of the codec library over small generated clips, checked by
// reading the written files back: the library's prober for containers,
// sizes and pictures, ffmpeg for the decoded sound.

#include "EventWait.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "ravel_codec.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Deleter for ParamPtr, so a parameter set is released when its owner leaves scope, including when
// a failed QVERIFY or QCOMPARE returns early from a test.
struct ParamFree
{
    void operator()(devcodec_param_t* param) const { devcodec_param_release(param); }
};
using ParamPtr = std::unique_ptr<devcodec_param_t, ParamFree>;

// Runs a tool to its end and reports success only if it started, finished within
// EventWait::kDeadlineMs, exited normally and returned 0. Only standard output is handed back, and
// only on success.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started also fails here, because waitForFinished returns false for
    // it.
    if (!process.waitForFinished(EventWait::kDeadlineMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

bool ffmpeg(const QStringList& arguments, QByteArray* output = nullptr)
{
    // -nostdin keeps ffmpeg from reading the test's standard input, -y lets it overwrite an output
    // that already exists, and "-loglevel error" keeps the test log quiet.
    return runTool("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments, output);
}

// The decoded sound as mono 16-bit samples at 8000 a second.
constexpr int kPcmRate = 8000;
// Pipes ffmpeg's raw s16le output to stdout ("-") and copies it into samples. For example, 2 s of
// sound gives 16000 samples from 32000 bytes. A failed run gives an empty vector, so level() of it
// is 0.
QVector<qint16> pcm(const QString& path)
{
    QByteArray bytes;
    if (!ffmpeg({"-i", path, "-vn", "-ac", "1", "-ar", QString::number(kPcmRate), "-f", "s16le", "-"}, &bytes))
        return {};
    // An odd trailing byte is dropped by the division.
    QVector<qint16> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.constData(), static_cast<size_t>(samples.size()) * 2);
    return samples;
}

// The root mean square level of the samples from one time to another (seconds).
double level(const QVector<qint16>& samples, double from, double to)
{
    // Times become sample indices clamped to the buffer. From 0.2 s to 1.8 s gives samples 1600 to
    // 14400, 12800 in all. A span past the end shrinks, and an empty span returns 0 rather than
    // dividing by zero.
    const int first = qBound(0, int(from * kPcmRate), samples.size());
    const int last = qBound(first, int(to * kPcmRate), samples.size());
    double sum = 0;
    for (int i = first; i < last; ++i)
        sum += double(samples[i]) * samples[i];
    return last > first ? std::sqrt(sum / (last - first)) : 0;
}

// Decodes the picture shown at a time given in microseconds (1000000 is 1 s) through the library's
// prober. It returns a null image when the file does not open or no frame comes back.
QImage picture(const QString& path, qint64 time)
{
    QImage image;
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    if (devcodec_prober_open_file(prober, path.toUtf8().constData())) {
        if (unsigned char* bmp = devcodec_prober_decode_frame(prober, time, 1, 0, 0, 0)) {
            quint32 length = 0;
            // In a BMP header, bytes 2 to 5 hold the whole file's length, which QImage::fromData
            // needs in order to read the buffer.
            memcpy(&length, bmp + 2, 4);
            image = QImage::fromData(bmp, static_cast<int>(length), "BMP");
            // The buffer belongs to the prober's allocator, so it is freed with its own call once
            // QImage has decoded it.
            devcodec_prober_free_frame(bmp);
        }
    }
    devcodec_prober_release(prober);
    return image;
}

bool bright(const QImage& image, int x, int y)
{
    // A null image is never bright, so a check such as bright(a) && !bright(b) fails when the
    // frame did not decode.
    return !image.isNull() && qGray(image.pixel(x, y)) > 128;
}

// Pixels in the rectangle that are not near black.
int litPixels(const QImage& image, const QRect& area)
{
    // The loops include bottom() and right(), which for a QRect are top+height-1 and left+width-1.
    // QRect(150, 120, 60, 60) covers x 150 to 209 and y 120 to 179. Points outside the image are
    // skipped by valid(). The threshold of 60 is well below bright()'s 128, so dim edges of scaled
    // text still count.
    int lit = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            lit += image.valid(x, y) && qGray(image.pixel(x, y)) > 60 ? 1 : 0;
    }
    return lit;
}

// Converts to the end; false when the open or the writing failed.
bool convert(const QString& input, const QString& output, const char* format, devcodec_param_t* param, int kind = -1)
{
    // kind is passed straight to devcodec_converter_create. The tests use -1 for re-encoding and 0
    // for the copying converter.
    devcodec_converter_t* converter = devcodec_converter_create(kind);
    // The open must answer exactly 1. DEVCODEC_UNSUPPORTED and 0 both count as failure here.
    bool ok = devcodec_converter_open_file(converter, input.toUtf8().constData(), output.toUtf8().constData(), format,
                                           param)
            == 1
        && devcodec_converter_start(converter);
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms until the work stops or the deadline passes. Success then needs both
    // is_finished and succeeded, so a run still going at the deadline fails.
    while (ok && devcodec_converter_is_running(converter) && waited.elapsed() < EventWait::kDeadlineMs)
        QThread::msleep(20);
    ok = ok && devcodec_converter_is_finished(converter) && devcodec_converter_succeeded(converter);
    devcodec_converter_release(converter);
    return ok;
}

} // namespace

// All tests below share m_dir. initTestCase fills it with the inputs, and outputs such as
// refused.mp4 are named in it by more than one test. The MediaFixtures tests read from their own
// folder instead.
class TestCodecConverter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Absolute path of a file in the shared temporary folder.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The C calls take UTF-8 paths, so callers keep this array alive for as long as they use
    // constData().
    QByteArray utf8(const QString& name) const { return path(name).toUtf8(); }

private slots:
    // Inputs that show what a setting did: a white square in the top left
    // corner of a black picture with a tone, a silent clip, a red mark, a
    // background tone, subtitles, an MP3 that turns from stereo to mono and
    // a HEIC file with two pictures.
    void initTestCase()
    {
        // A 320x240 black picture at 25 frames a second for 2 s, shared by the clips below. The
        // white box covers pixels 0 to 59 on both axes, and the checks at (20,20) rely on that.
        const QStringList picture{"-f", "lavfi", "-i", "color=c=black:s=320x240:r=25:d=2"};
        // -shortest cuts the clip to 2 s, so the input lengths checked later are 2 s.
        QVERIFY(ffmpeg(picture
                       + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-vf",
                                     "drawbox=x=0:y=0:w=60:h=60:color=white:t=fill", "-c:v", "mpeg4", "-q:v", "2",
                                     "-c:a", "aac", "-b:a", "128k", "-shortest", path("marked.mp4")}));
        // anullsrc never ends on its own, so -t 2 bounds it. The result is pictures with silence
        // under them, so any sound measured later was added by the conversion.
        QVERIFY(ffmpeg(picture
                       + QStringList{"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "2", "-c:v", "mpeg4",
                                     "-c:a", "aac", "-shortest", path("silent.mp4")}));
        // A single red 32x32 frame, used as the picture watermark. The checks look for red > 200
        // and green < 60.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x32", "-frames:v", "1", path("mark.png")}));
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100:duration=1", path("tone.wav")}));
        QFile subtitles(path("subtitles.srt"));
        QVERIFY(subtitles.open(QIODevice::WriteOnly));
        // One cue from 0 to 2 s, covering the whole clip. Wide letters light many pixels for the
        // litPixels checks.
        subtitles.write("1\n00:00:00,000 --> 00:00:02,000\nWWWWWWWW\n");
        subtitles.close();
        // Copies every stream of marked.mp4 and adds the SRT as mov_text, the text format MP4
        // holds, giving an input with its own subtitle stream 0.
        QVERIFY(ffmpeg({"-i", path("marked.mp4"), "-i", path("subtitles.srt"), "-map", "0", "-map", "1", "-c", "copy",
                        "-c:s", "mov_text", path("subtitled.mp4")}));
        // The same 330 Hz tone is encoded once as stereo and once as mono. The two MP3 files are
        // then joined byte for byte, so the channel count changes about 1 s in.
        const QString sine = "sine=frequency=330:sample_rate=44100:duration=1";
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", sine, "-ac", "2", "-c:a", "libmp3lame", path("stereo.mp3")}));
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", sine, "-ac", "1", "-c:a", "libmp3lame", path("mono.mp3")}));
        QFile joined(path("switching.mp3"));
        QVERIFY(joined.open(QIODevice::WriteOnly));
        for (const char* part : {"stereo.mp3", "mono.mp3"}) {
            QFile file(path(part));
            QVERIFY(file.open(QIODevice::ReadOnly));
            joined.write(file.readAll());
        }
        joined.close();
        // Two test pictures of different sizes. After heif-enc, the HEIC file holds both, and the
        // item tests tell which one was read by its size: 160x128 is the second.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240", "-frames:v", "1", path("one.png")}));
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=s=160x128", "-frames:v", "1", path("two.png")}));
        QVERIFY(runTool("heif-enc", {"-q", "50", "-o", path("two.heic"), path("one.png"), path("two.png")}));
        // Full-size pictures of noise: each packet a costly decode.
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=1920x1080:r=5:d=1,noise=alls=100:allf=t", "-c:v",
                        "mpeg4", "-q:v", "2", "-g", "1", path("noise1080.mp4")}));
    }

    void aDecodePastItsBudgetFailsTheConversion_data()
    {
        QTest::addColumn<QByteArray>("budget");
        QTest::addColumn<bool>("converts");
        // An empty value leaves the variable unset, so the worker uses its own budget.
        QTest::newRow("the real budget") << QByteArray() << true;
        QTest::newRow("a budget of 1 ms") << QByteArray("1") << false;
    }

    // Ended by the watchdog, a conversion fails and leaves no file behind.
    void aDecodePastItsBudgetFailsTheConversion()
    {
        QFETCH(QByteArray, budget);
        QFETCH(bool, converts);
        // The guard unsets the variable when the function returns, even through a failed check, so
        // a 1 ms budget cannot leak into later tests.
        const auto unset = qScopeGuard([] { qunsetenv("PARLOWE_DECODE_BUDGET_MS"); });
        if (!budget.isEmpty())
            qputenv("PARLOWE_DECODE_BUDGET_MS", budget);
        const QString output = path("budget.mp4");
        // Removed first, so the existence check below speaks only of this run.
        QFile::remove(output);
        QCOMPARE(convert(path("noise1080.mp4"), output, "mp4", nullptr), converts);
        QCOMPARE(QFile::exists(output), converts);
    }

    // Each setting, read back from the written file.
    void writesWhatTheSettingsAsk_data()
    {
        // Each row is one setting. Its name picks the branch that sets it and the branch that
        // checks it.
        QTest::addColumn<QString>("setting");
        for (const char* setting : {"rotation", "crop", "fill", "profile", "flip", "speed", "volume", "image watermark", "watermark placement", "text watermark",
                                    "background sound", "subtitles", "embedded subtitles", "subtitle layout", "chapters", "fast start", "quality", "threads"})
            QTest::newRow(setting) << QString(setting);
    }

    void writesWhatTheSettingsAsk()
    {
        QFETCH(QString, setting);
        // 28 and 86018 are the video and audio ids that the "H.264 and AAC in mp4" row of
        // convertsClips asks for. Every setting is tried on that pair.
        ParamPtr param(devcodec_param_create());
        devcodec_param_set_pair(param.get(), "codec_ids", 28, 86018);
        QString input = path("marked.mp4");
        // The spaces in a row name become dashes, so "image watermark" writes
        // out-image-watermark.mp4.
        const QString output = path("out-" + QString(setting).replace(' ', '-') + ".mp4");
        // Both helpers count a setting as taken only when the call answers 1.
        auto set = [&param](const char* name, qint64 value) {
            return devcodec_param_set_int(param.get(), name, value) == 1;
        };
        auto setPair = [&param](const char* name, qint64 first, qint64 second) {
            return devcodec_param_set_pair(param.get(), name, first, second) == 1;
        };
        if (setting == "rotation") {
            QVERIFY(set("rotation", 90));
        } else if (setting == "crop") {
            // The last two fractions halve each side, which turns 320x240 into the 160x120 checked
            // below.
            const double rect[] = {0.25, 0.5, 0.5, 0.5};
            QCOMPARE(devcodec_param_set_doubles(param.get(), "crop_rect", rect, 4), 1);
        } else if (setting == "fill") {
            // Kept in shape inside a square, on blue.
            QVERIFY(setPair("video_size", 320, 320) && setPair("crop_fill", 1, 0xFF0000FF));
        } else if (setting == "profile") {
            // 66 is H.264's Baseline profile number, and ffprobe names what is written
            // "Constrained Baseline".
            QVERIFY(setPair("video_profile", 2, 66));
        } else if (setting == "flip") {
            // Mirrored left to right, the box at x 0 to 59 lands at x 260 to 319, so (300,20) is
            // lit and (20,20) is not.
            QVERIFY(set("flip", 1));
        } else if (setting == "speed") {
            // Both tracks at 200 play twice as fast, so the 2 s clip should come out about 1 s
            // long.
            QVERIFY(set("video_speed", 200) && set("audio_speed", 200));
        } else if (setting == "volume") {
            // At 50 the sound's RMS level should be half, checked as a ratio of 0.5 within 0.05.
            QVERIFY(set("volume", 50));
        } else if (setting == "image watermark" || setting == "watermark placement" || setting == "text watermark") {
            // The calls from here to the select of -1 below set watermark 0, and the select of -1
            // turns later calls back to the conversion's own settings.
            QCOMPARE(devcodec_param_select_watermark(param.get(), 0), 1);
            QVERIFY(setPair("position", 200, 150));
            if (setting == "watermark placement") {
                // Twice the size, its middle 20 pixels left of the place, shown for the first half second.
                const double twice[] = {2, 2};
                QCOMPARE(devcodec_param_set_doubles(param.get(), "scale", twice, 2), 1);
                QVERIFY(setPair("offset", -20, 0) && setPair("anchor", 1, 1) && setPair("range1", 0, 500));
            }
            if (setting != "text watermark") {
                // The test's own handle is released before the conversion, and the watermark is
                // still expected in the written frames.
                devcodec_stream_t* mark = devcodec_stream_open_file(utf8("mark.png").constData(), 0);
                QCOMPARE(devcodec_param_set_source(param.get(), "image_source", mark), 1);
                devcodec_stream_release(mark);
            } else {
                QCOMPARE(devcodec_param_set_text(param.get(), "text", "WWW"), 1);
                QVERIFY(set("font_size", 40));
            }
            devcodec_param_select_watermark(param.get(), -1);
        } else if (setting == "background sound") {
            // The silent clip makes the added tone the only sound. The window from 500 to 1500 ms
            // is checked as loud between 0.6 and 1.4 s and quiet within 0.4 s of either end.
            input = path("silent.mp4");
            QCOMPARE(devcodec_param_select_audio(param.get(), 0), 1);
            devcodec_stream_t* tone = devcodec_stream_open_file(utf8("tone.wav").constData(), 0);
            QCOMPARE(devcodec_param_set_source(param.get(), "audio_source", tone), 1);
            devcodec_stream_release(tone);
            QVERIFY(setPair("window", 500, 1500) && set("loop", 1));
            devcodec_param_select_audio(param.get(), -1);
        } else if (setting == "subtitles") {
            QCOMPARE(devcodec_param_set_text(param.get(), "subtitle_file", utf8("subtitles.srt").constData()), 1);
        } else if (setting == "embedded subtitles") {
            input = path("subtitled.mp4");
            QVERIFY(set("subtitle_stream", 0));
        } else if (setting == "subtitle layout") {
            // Burnt in from the input's own stream, large and at the top.
            input = path("subtitled.mp4");
            QVERIFY(set("subtitle_burn_in", 1) && set("subtitle_style", 1));
            const double layout[] = {0, 0, 10, 48, 8, 0, 0, 0, 0, 0};
            // The ten values are passed as they stand. What is checked is text lit in the top
            // region (70 to 319 by 0 to 79) and none in the bottom band where subtitles go by
            // default.
            QCOMPARE(devcodec_param_set_doubles(param.get(), "subtitle_layout", layout, 10), 1);
        } else if (setting == "chapters") {
            // Start and length are in microseconds: "One" runs from 0 to 1 s and "Two" from 1 s to
            // 2 s.
            QCOMPARE(devcodec_param_add_chapter(param.get(), 0, 1000000, "One"), 1);
            QCOMPARE(devcodec_param_add_chapter(param.get(), 1000000, 1000000, "Two"), 1);
        } else if (setting == "fast start") {
            QVERIFY(set("fast_start", 1));
        } else if (setting == "quality") {
            QVERIFY(set("video_quality", 90));
        } else if (setting == "threads") {
            QVERIFY(set("multithread", 0));
        }
        // Every setting writes from the same kind of input, and its frame at 1 s must decode
        // before any setting-specific check runs.
        QVERIFY(convert(input, output, "mp4", param.get()));
        const MediaProbe written = probe(output);
        const QImage frame = picture(output, 1000000);
        QVERIFY(!frame.isNull());
        if (setting == "rotation") {
            // A quarter turn swaps the sides to 240x320. Turned clockwise, the box at the top left
            // lands at x 180 to 239, which (210,20) falls in.
            QCOMPARE(QSize(written.width, written.height), QSize(240, 320));
            // Turned clockwise, the top left corner is now the top right one.
            QVERIFY(bright(frame, 210, 20) && !bright(frame, 20, 20));
        } else if (setting == "crop") {
            QCOMPARE(QSize(written.width, written.height), QSize(160, 120));
        } else if (setting == "fill") {
            QCOMPARE(QSize(written.width, written.height), QSize(320, 320));
            const QRgb band = frame.pixel(160, 10);
            QVERIFY2(qBlue(band) > 200 && qRed(band) < 60, qPrintable(QString::number(band, 16)));
            QVERIFY(bright(frame, 20, 60) && !bright(frame, 160, 160));
        } else if (setting == "profile") {
            QByteArray profile;
            QVERIFY(runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=profile",
                                        "-of", "csv=p=0", output},
                            &profile));
            QCOMPARE(profile.trimmed(), QByteArray("Constrained Baseline"));
        } else if (setting == "flip") {
            QVERIFY(bright(frame, 300, 20) && !bright(frame, 20, 20));
        } else if (setting == "speed") {
            // Durations are in microseconds, with 150 ms of slack.
            QVERIFY2(qAbs(written.duration - 1000000) < 150000, qPrintable(QString::number(written.duration)));
        } else if (setting == "volume") {
            // The input's level must be well above silence, or the ratio would mean nothing.
            const double before = level(pcm(input), 0.2, 1.8);
            const double after = level(pcm(output), 0.2, 1.8);
            QVERIFY2(before > 1000 && qAbs(after / before - 0.5) < 0.05, qPrintable(QString::number(after / before)));
        } else if (setting == "image watermark") {
            // (216,166) is 16 pixels into the 32-pixel mark from the position 200,150. (150,100)
            // lies outside both the mark and the white box.
            const QRgb mark = frame.pixel(216, 166);
            QVERIFY2(qRed(mark) > 200 && qGreen(mark) < 60, qPrintable(QString::number(mark, 16)));
            QVERIFY(!bright(frame, 150, 100));
        } else if (setting == "watermark placement") {
            const QImage early = picture(output, 200000);
            for (const QPoint& point : {QPoint(150, 120), QPoint(205, 178)}) {
                const QRgb mark = early.pixel(point);
                QVERIFY2(qRed(mark) > 200 && qGreen(mark) < 60, qPrintable(QString::number(mark, 16)));
            }
            QVERIFY(!bright(early, 215, 190));
            // The range has ended by 1 s, so the area where the mark stood at 0.2 s is dark.
            QCOMPARE(litPixels(frame, QRect(150, 120, 60, 60)), 0);
        } else if (setting == "text watermark") {
            QVERIFY(litPixels(frame, QRect(200, 150, 110, 60)) > 100);
            QCOMPARE(litPixels(frame, QRect(100, 80, 60, 40)), 0);
        } else if (setting == "background sound") {
            const QVector<qint16> samples = pcm(output);
            QVERIFY(level(samples, 0.6, 1.4) > 1000);
            QVERIFY(level(samples, 0.0, 0.4) < 50 && level(samples, 1.6, 2.0) < 50);
        } else if (setting == "subtitles" || setting == "embedded subtitles") {
            // The band covers y 170 to 239, the bottom of the picture, where the subtitle text is
            // expected.
            QVERIFY(litPixels(frame, QRect(0, 170, 320, 70)) > 100);
        } else if (setting == "subtitle layout") {
            QVERIFY(litPixels(frame, QRect(70, 0, 250, 80)) > 300);
            QCOMPARE(litPixels(frame, QRect(0, 170, 320, 70)), 0);
        } else if (setting == "chapters") {
            devcodec_prober_t* prober = devcodec_prober_create(-1);
            QVERIFY(devcodec_prober_open_file(prober, output.toUtf8().constData()));
            QCOMPARE(devcodec_prober_chapter_count(prober), 2);
            int64_t start = 0;
            int64_t length = 0;
            const char* title = nullptr;
            QVERIFY(devcodec_prober_chapter(prober, 1, &start, &length, &title));
            QCOMPARE(QByteArray(title), QByteArray("Two"));
            QCOMPARE(start, int64_t(1000000));
            devcodec_prober_release(prober);
        } else if (setting == "fast start") {
            QFile file(output);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The raw bytes are searched for the box names. With fast start, the index box comes
            // before the media data.
            QVERIFY(bytes.indexOf("moov") >= 0 && bytes.indexOf("moov") < bytes.indexOf("mdat"));
        } else if (setting == "quality") {
            ParamPtr lower(devcodec_param_create());
            devcodec_param_set_pair(lower.get(), "codec_ids", 28, 86018);
            // Only the quality differs from the main run, so a smaller file is put down to the
            // setting.
            devcodec_param_set_int(lower.get(), "video_quality", 20);
            QVERIFY(convert(input, path("lower.mp4"), "mp4", lower.get()));
            QVERIFY(QFileInfo(path("lower.mp4")).size() < QFileInfo(output).size());
        } else if (setting == "threads") {
            // The comparison file is written with no settings at all. Size, exact duration and the
            // corner pixel must match the single-threaded file.
            QVERIFY(convert(input, path("threaded.mp4"), "mp4", nullptr));
            const MediaProbe threaded = probe(path("threaded.mp4"));
            QCOMPARE(QSize(written.width, written.height), QSize(threaded.width, threaded.height));
            QCOMPARE(written.duration, threaded.duration);
            QCOMPARE(bright(frame, 20, 20), bright(picture(path("threaded.mp4"), 1000000), 20, 20));
        }
    }

    // What the converters cannot do is refused at the call, never left out of the file.
    void refusesWhatItCannotDo()
    {
        ParamPtr param(devcodec_param_create());
        // An unknown setting is refused at the set call, and the open below with the same
        // parameter set is refused too.
        QCOMPARE(devcodec_param_set_int(param.get(), "no_such_setting", 1), DEVCODEC_UNSUPPORTED);
        // One converter serves all these opens, so a refused open leaves it ready for the next
        // one.
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        QCOMPARE(devcodec_converter_open_file(converter, utf8("marked.mp4").constData(), utf8("refused.mp4").constData(),
                                              "mp4", param.get()),
                 DEVCODEC_UNSUPPORTED);
        ParamPtr style(devcodec_param_create());
        devcodec_param_select_watermark(style.get(), 0);
        const double underlined[] = {0, 0, 1, 0};
        // {0,0,1,0} is refused for watermark 0. The open with that parameter set is refused as
        // well, until the same key is set to all zeros at the end.
        QCOMPARE(devcodec_param_set_doubles(style.get(), "styles", underlined, 4), DEVCODEC_UNSUPPORTED);
        QCOMPARE(devcodec_converter_open_file(converter, utf8("marked.mp4").constData(), utf8("refused.mp4").constData(),
                                              "mp4", style.get()),
                 DEVCODEC_UNSUPPORTED);
        // A watermark that is no picture cannot be shown: the open fails.
        ParamPtr broken(devcodec_param_create());
        devcodec_param_select_watermark(broken.get(), 0);
        devcodec_stream_t* garbage = devcodec_stream_open_memory("no picture", 10, 1);
        QCOMPARE(devcodec_param_set_source(broken.get(), "image_source", garbage), 1);
        devcodec_stream_release(garbage);
        // A source that cannot be decoded fails the open with 0, not DEVCODEC_UNSUPPORTED. 0 marks
        // input that failed, while DEVCODEC_UNSUPPORTED marks a request the converter cannot carry
        // out.
        QCOMPARE(devcodec_converter_open_file(converter, utf8("marked.mp4").constData(), utf8("refused.mp4").constData(),
                                              "mp4", broken.get()),
                 0);
        // Nor are subtitles from a file that is not there.
        ParamPtr noFile(devcodec_param_create());
        QCOMPARE(devcodec_param_set_text(noFile.get(), "subtitle_file", utf8("missing.srt").constData()), 1);
        QCOMPARE(devcodec_converter_open_file(converter, utf8("marked.mp4").constData(), utf8("refused.mp4").constData(),
                                              "mp4", noFile.get()),
                 0);
        // Nor is a subtitle stream the input does not have.
        ParamPtr noStream(devcodec_param_create());
        QCOMPARE(devcodec_param_set_int(noStream.get(), "subtitle_stream", 3), 1);
        QCOMPARE(devcodec_converter_open_file(converter, utf8("marked.mp4").constData(), utf8("refused.mp4").constData(),
                                              "mp4", noStream.get()),
                 0);
        // Set back to what asks for nothing, it is taken.
        const double plain[] = {0, 0, 0, 0};
        QCOMPARE(devcodec_param_set_doubles(style.get(), "styles", plain, 4), 1);
        // This open succeeds but is never started before the converter is released.
        QCOMPARE(devcodec_converter_open_file(converter, utf8("marked.mp4").constData(), utf8("taken.mp4").constData(),
                                              "mp4", style.get()),
                 1);
        devcodec_converter_release(converter);

        // Copying packets cannot turn the pictures.
        ParamPtr turn(devcodec_param_create());
        QCOMPARE(devcodec_param_set_int(turn.get(), "rotation", 90), 1);
        // Kind 0 copies packets, so any setting that changes the pictures is refused.
        devcodec_converter_t* lossless = devcodec_converter_create(0);
        QCOMPARE(devcodec_converter_open_file(lossless, utf8("marked.mp4").constData(), utf8("refused.mp4").constData(),
                                              "mp4", turn.get()),
                 DEVCODEC_UNSUPPORTED);
        devcodec_converter_release(lossless);
        // None of the refused opens above left an output file behind.
        QVERIFY(!QFile::exists(path("refused.mp4")));
    }

    // A sound that turns from stereo to mono part-way is resampled anew, not read as the old layout.
    void followsALayoutChange()
    {
        ParamPtr param(devcodec_param_create());
        // kNone for video writes sound only. "ipod" is FFmpeg's muxer for .m4a files.
        devcodec_param_set_pair(param.get(), "codec_ids", kNone, 86018);
        QVERIFY(convert(path("switching.mp3"), path("switched.m4a"), "ipod", param.get()));
        const MediaProbe written = probe(path("switched.m4a"));
        QCOMPARE(written.audio, 86018u);
        // One stereo second plus one mono second make 2 s, so both halves were kept.
        QVERIFY2(qAbs(written.duration - 2000000) < 150000, qPrintable(QString::number(written.duration)));
        const QVector<qint16> samples = pcm(path("switched.m4a"));
        // Both halves must carry sound. If the mono half were read with the stereo layout, the
        // second window would fail this level.
        QVERIFY(level(samples, 0.2, 0.8) > 1000 && level(samples, 1.2, 1.8) > 1000);
    }

    void readsItemsAndWritesToStreams()
    {
        // The second picture of a HEIC file.
        ParamPtr param(devcodec_param_create());
        devcodec_param_set_pair(param.get(), "codec_ids", 28, kNone);
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        // Items are counted from 0, so item 1 is the 160x128 picture. Item 2 does not exist in a
        // two-picture file, and its open answers 0.
        QCOMPARE(devcodec_converter_open_item(converter, utf8("two.heic").constData(), 1, utf8("item.mp4").constData(),
                                              "mp4", param.get()),
                 1);
        // The same converter is reused below for the stream open after this run ends.
        QVERIFY(devcodec_converter_start(converter));
        WAIT_FOR(!devcodec_converter_is_running(converter));
        QVERIFY(devcodec_converter_succeeded(converter));
        const MediaProbe item = probe(path("item.mp4"));
        QCOMPARE(QSize(item.width, item.height), QSize(160, 128));
        QCOMPARE(devcodec_converter_open_item(converter, utf8("two.heic").constData(), 2, utf8("item.mp4").constData(),
                                              "mp4", param.get()),
                 0);

        // Into a stream the caller made, which the file then holds.
        devcodec_stream_t* target = devcodec_stream_create_file(utf8("streamed.mov").constData(), 0);
        devcodec_stream_t* source = devcodec_stream_open_file(utf8("marked.mp4").constData(), 0);
        ParamPtr settings(devcodec_param_create());
        devcodec_param_set_pair(settings.get(), "codec_ids", 28, 86018);
        devcodec_param_set_int(settings.get(), "fast_start", 1);
        QCOMPARE(devcodec_converter_open_to_stream(converter, source, target, "mov", settings.get()), 1);
        // The source handle is dropped before start, and the conversion is still expected to read
        // it.
        devcodec_stream_release(source);
        QVERIFY(devcodec_converter_start(converter));
        WAIT_FOR(!devcodec_converter_is_running(converter));
        QVERIFY(devcodec_converter_succeeded(converter));
        devcodec_converter_release(converter);
        devcodec_stream_release(target);
        const MediaProbe streamed = probe(path("streamed.mov"));
        QCOMPARE(streamed.video, 28u);
        QVERIFY2(qAbs(streamed.duration - 2000000) < 150000, qPrintable(QString::number(streamed.duration)));
    }

    // Each input of a re-encoding merge keeps its own effects; a copying merge refuses them.
    void mergesWithEachInputsEffects()
    {
        ParamPtr output(devcodec_param_create());
        devcodec_param_set_pair(output.get(), "codec_ids", 28, 86018);
        ParamPtr flipped(devcodec_param_create());
        devcodec_param_set_int(flipped.get(), "flip", 1);
        devcodec_merger_t* merger = devcodec_merger_create(-1);
        // The output is opened and started first. Inputs are then added one by one, and finish
        // marks the end of the list.
        QCOMPARE(devcodec_merger_open_output(merger, utf8("merged.mp4").constData(), "mp4", output.get()), 1);
        QVERIFY(devcodec_merger_start(merger));
        QCOMPARE(devcodec_merger_add_file(merger, utf8("marked.mp4").constData(), 0, 0, nullptr), 1);
        // Only the second copy carries flip, so the merged file has the box at the top left for 0
        // to 2 s and at the top right for 2 to 4 s.
        QCOMPARE(devcodec_merger_add_file(merger, utf8("marked.mp4").constData(), 0, 0, flipped.get()), 1);
        // two.heic has items 0 and 1 only, so item 5 is refused with 0 while the merge goes on.
        QCOMPARE(devcodec_merger_add_item(merger, utf8("two.heic").constData(), 5, 0, 0, nullptr), 0);
        devcodec_merger_finish(merger);
        WAIT_FOR(devcodec_merger_is_finished(merger));
        QVERIFY(devcodec_merger_succeeded(merger));
        devcodec_merger_release(merger);
        const QImage first = picture(path("merged.mp4"), 1000000);
        // The frame at 3 s comes from the second, flipped input.
        const QImage second = picture(path("merged.mp4"), 3000000);
        QVERIFY(bright(first, 20, 20) && !bright(first, 300, 20));
        QVERIFY(bright(second, 300, 20) && !bright(second, 20, 20));

        devcodec_merger_t* copying = devcodec_merger_create(0);
        QCOMPARE(devcodec_merger_open_output(copying, utf8("copied.mp4").constData(), "mp4", nullptr), 1);
        // The copying merger cannot carry a picture effect, so the flipped input is refused.
        QCOMPARE(devcodec_merger_add_file(copying, utf8("marked.mp4").constData(), 0, 0, flipped.get()),
                 DEVCODEC_UNSUPPORTED);
        devcodec_merger_release(copying);
    }

    void convertsClips_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<unsigned>("videoId");
        QTest::addColumn<unsigned>("audioId");
        QTest::addColumn<QString>("container");
        QTest::addColumn<unsigned>("videoCodec");
        QTest::addColumn<unsigned>("audioCodec");
        QTest::addColumn<qint64>("duration");
        // Kind 0 with ids 0 and 0 sets no codec_ids, so the source's codecs stay as they are: 13
        // for video, the same as kMpeg4 in MediaMeasure.h, and 86018 for audio. The container
        // string is the name FFmpeg's probe reports for the mov family.
        QTest::newRow("lossless remux to mov") << "sound2s.mp4" << 0 << "mov" << 0u << 0u
                                               << "mov,mp4,m4a,3gp,3g2,mj2" << 13u << 86018u << 2000000LL;
        QTest::newRow("H.264 and AAC in mp4") << "sound2s.mp4" << -1 << "mp4" << 28u << 86018u
                                              << "mov,mp4,m4a,3gp,3g2,mj2" << 28u << 86018u << 2000000LL;
        // kNone for video leaves a sound-only MP3, so the expected video codec is 0.
        QTest::newRow("sound only as MP3") << "sound2s.mp4" << -1 << "mp3" << kNone << 86017u << "mp3" << 0u
                                           << 86017u << 2000000LL;
        QTest::newRow("pictures only") << "sound2s.mp4" << -1 << "mov" << 28u << kNone
                                       << "mov,mp4,m4a,3gp,3g2,mj2" << 28u << 0u << 2000000LL;
    }

    void convertsClips()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(QString, input);
        QFETCH(int, kind);
        QFETCH(QString, format);
        QFETCH(unsigned, videoId);
        QFETCH(unsigned, audioId);
        QFETCH(qint64, duration);
        const QString output = fixtures.path("out." + format);
        devcodec_param_t* param = devcodec_param_create();
        // Only a row with both ids 0 skips this. kNone is nonzero, so it is still set.
        if (videoId || audioId)
            QCOMPARE(devcodec_param_set_pair(param, "codec_ids", videoId, audioId), 1);
        devcodec_converter_t* converter = devcodec_converter_create(kind);
        QVERIFY(devcodec_converter_open_file(converter, fixtures.utf8(input).constData(), output.toUtf8().constData(),
                                             format.toUtf8().constData(), param));
        // The parameter set is released right after the open, and the run below is still expected
        // to convert as asked.
        devcodec_param_release(param);
        QVERIFY(devcodec_converter_start(converter));
        WAIT_FOR(!devcodec_converter_is_running(converter));
        QVERIFY(devcodec_converter_is_finished(converter));
        QVERIFY(devcodec_converter_succeeded(converter));
        int64_t done = 0;
        int64_t total = 0;
        // Once the run has finished, progress must have reached its total.
        devcodec_converter_progress(converter, &done, &total);
        QCOMPARE(done, total);
        devcodec_converter_release(converter);

        const MediaProbe written = probe(output);
        QTEST(written.format, "container");
        QTEST(written.video, "videoCodec");
        QTEST(written.audio, "audioCodec");
        QVERIFY2(qAbs(written.duration - duration) < 150000, qPrintable(QString::number(written.duration)));
    }

    void trimsAndResizes()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        const QString output = fixtures.path("small.mp4");
        devcodec_param_t* param = devcodec_param_create();
        devcodec_param_set_pair(param, "codec_ids", 28, 86018);
        QCOMPARE(devcodec_param_set_pair(param, "video_size", 160, 120), 1);
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        QVERIFY(devcodec_converter_open_file(converter, fixtures.utf8("sound2s.mp4").constData(),
                                             output.toUtf8().constData(), "mp4", param));
        devcodec_param_release(param);
        // Set after the open and before start: from 0.5 s for 1 s, which gives the 1 s length
        // checked below.
        devcodec_converter_set_trim(converter, 500000, 1000000);
        QVERIFY(devcodec_converter_start(converter));
        WAIT_FOR(!devcodec_converter_is_running(converter));
        QVERIFY(devcodec_converter_succeeded(converter));
        devcodec_converter_release(converter);
        const MediaProbe written = probe(output);
        QCOMPARE(written.width, 160);
        QCOMPARE(written.height, 120);
        QVERIFY2(qAbs(written.duration - 1000000) < 150000, qPrintable(QString::number(written.duration)));
    }

    void reversesPictures()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        const QString output = fixtures.path("reversed.mp4");
        devcodec_param_t* param = devcodec_param_create();
        devcodec_param_set_pair(param, "codec_ids", 28, kNone);
        devcodec_param_set_pair(param, "video_size", 640, 360);
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        devcodec_stream_t* stream = devcodec_stream_open_file(fixtures.utf8("clip1080.mp4").constData(), 0);
        // The source comes in as a stream, and the handle is released before start.
        QVERIFY(devcodec_converter_open_stream(converter, stream, output.toUtf8().constData(), "framedump", param));
        devcodec_stream_release(stream);
        devcodec_param_release(param);
        QVERIFY(devcodec_converter_start(converter));
        WAIT_FOR(!devcodec_converter_is_running(converter));
        QVERIFY(devcodec_converter_succeeded(converter));
        devcodec_converter_release(converter);
        const MediaProbe written = probe(output);
        QCOMPARE(written.video, 28u);
        QCOMPARE(written.width, 640);
        // The 1080p fixture is expected to last 3 s, with 250 ms of slack.
        QVERIFY2(qAbs(written.duration - 3000000) < 250000, qPrintable(QString::number(written.duration)));
    }

    void opensWithAnUnfilledOverlaySlotSelected()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        devcodec_param_t* param = devcodec_param_create();
        // Slot 0 is selected but nothing is set in it, and the open must still succeed.
        devcodec_param_select_watermark(param, 0);
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        QVERIFY(devcodec_converter_open_file(converter, fixtures.utf8("sound2s.mp4").constData(),
                                             fixtures.utf8("overlay.mp4").constData(), "mp4", param));
        devcodec_param_release(param);
        devcodec_converter_release(converter);
    }

    void refusesWhatCannotBeWritten()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        const QByteArray output = fixtures.utf8("refused.mp4");
        // Three opens that fail: input that is not media, a container name that does not exist,
        // and an output in a folder that does not exist.
        QVERIFY(!devcodec_converter_open_file(converter, fixtures.utf8("garbage.bin").constData(), output, "mp4",
                                              nullptr));
        QVERIFY(!devcodec_converter_open_file(converter, fixtures.utf8("sound2s.mp4").constData(), output,
                                              "no-such-container", nullptr));
        QVERIFY(!devcodec_converter_open_file(converter, fixtures.utf8("sound2s.mp4").constData(),
                                              fixtures.utf8("missing/dir/out.mp4"), "mp4", nullptr));
        // After only failed opens, there is nothing to start.
        QVERIFY(!devcodec_converter_start(converter));
        QCOMPARE(devcodec_converter_open_item(converter, "a", 0, "b", "mp4", nullptr), 0);
        // Null streams are refused with 0.
        QCOMPARE(devcodec_converter_open_to_stream(converter, nullptr, nullptr, "mp4", nullptr), 0);
        devcodec_converter_release(converter);

        // Lossless copies only what the container takes: MPEG-4 video is no MP3.
        devcodec_converter_t* lossless = devcodec_converter_create(0);
        QVERIFY(!devcodec_converter_open_file(lossless, fixtures.utf8("clip1080.mp4").constData(), output, "mp3",
                                              nullptr));
        devcodec_converter_release(lossless);
    }

    void stopsAndPauses()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        const QByteArray output = fixtures.utf8("stopped.mp4");
        QVERIFY(devcodec_converter_open_file(converter, fixtures.utf8("clip1080.mp4").constData(), output, "mp4",
                                             nullptr));
        // Pausing is refused before start.
        QVERIFY(!devcodec_converter_pause(converter)); // not running yet
        QVERIFY(devcodec_converter_start(converter));
        // The clip may already be done by the time pause is called, so a refused pause is allowed
        // here.
        if (devcodec_converter_pause(converter)) {
            QVERIFY(devcodec_converter_is_paused(converter));
            QVERIFY(devcodec_converter_resume(converter));
        }
        // After stop the converter must not be running. It may have been stopped or may have
        // finished first, since the run can end before the stop arrives.
        devcodec_converter_stop(converter);
        QVERIFY(!devcodec_converter_is_running(converter));
        QVERIFY(devcodec_converter_is_stopped(converter) || devcodec_converter_is_finished(converter));
        devcodec_converter_release(converter);
    }
};

QTEST_GUILESS_MAIN(TestCodecConverter)
#include "tst_codecconverter.moc"
