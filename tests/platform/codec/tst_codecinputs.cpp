// Conversions over kinds of input: phone videos turned by their display
// matrix, streams that start late, variable frame rates, odd sizes, 10-bit
// 4:2:2 pictures, 5.1 and unusual sample rates, one track only, one frame;
// stickers and photos as chat apps send them (WebP still and animated with
// transparency, HEIC with alpha, AVIF, JPEG turned by EXIF), through the
// prober and the picture reader.
// Each operation's output is measured against the input as a player shows
// it: the displayed size and the picture at one time, each stream's start
// and end on the file's clock, the frame count and the sound level.

#include "EventWait.h"
#include "ExifTurn.h"
#include "MediaMeasure.h"

#include <QtTest>
#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr unsigned kVp8 = 141;
constexpr unsigned kVorbis = 86021;
constexpr unsigned kMp3 = 86017;
constexpr unsigned kAv1 = 0x41563120; // "AV1 "
constexpr double kTrimStart = 0.25;
constexpr double kTrimLength = 0.5;
constexpr double kPlain = 1.0; // the plain clip a merge adds, seconds
constexpr double kMatch = 60; // the largest mean difference of pictures that show the same (a wrong turn gives 600)

// One kind of input, made from lavfi.
struct InputKind
{
    const char* name;
    const char* file;
    QStringList arguments; // ffmpeg's, before the output's name
};

// The picture: FFmpeg's test pattern, which shows any turn or mirror; the sound a tone.
QStringList source(const QString& picture, const QString& sound)
{
    QStringList arguments;
    if (!picture.isEmpty())
        arguments << "-f" << "lavfi" << "-i" << picture;
    if (!sound.isEmpty())
        arguments << "-f" << "lavfi" << "-i" << sound;
    return arguments;
}

const QString kPicture = "testsrc=s=96x64:r=25:d=1";
const QString kTone = "sine=frequency=440:sample_rate=%1:duration=1";

// A phone's portrait video: the plain clip's packets with a display rotation (the first kind made).
QStringList turned(const char* degrees)
{
    return {"-i", "%plain", "-c", "copy", "-metadata:s:v:0", QString("rotate=") + degrees};
}

std::vector<InputKind> inputKinds()
{
    const QStringList plainCodecs{"-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac", "-ac", "2"};
    const QStringList plain = source(kPicture, kTone.arg(44100)) + plainCodecs;
    return {
        {"plain", "plain.mp4", plain},
        {"rotated 90", "rot90.mp4", turned("90")},
        {"rotated 180", "rot180.mp4", turned("180")},
        {"rotated 270", "rot270.mp4", turned("270")},
        {"MPEG-TS starting at 1.4 s", "late.ts", plain},
        // As muxers write it: pictures with B-frames decoded from 1.4 s of the clock, shown after the sound.
        {"MPEG-TS at the usual offset", "usual.ts",
         source(kPicture, kTone.arg(48000)) + QStringList{"-c:v", "libx264", "-c:a", "aac"}},
        {"Matroska with an offset", "offset.mkv", plain + QStringList{"-output_ts_offset", "0.7"}},
        // 1 s at 24 frames a second, then 1 s at 60, as a phone films.
        {"variable frame rate", "vfr.mp4",
         QStringList{"-f", "lavfi", "-i", "testsrc=s=96x64:r=24:d=1", "-f", "lavfi", "-i",
                     "testsrc=s=96x64:r=60:d=1", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                     "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0,settb=1/1000[v]", "-map", "[v]", "-map", "2:a",
                     "-fps_mode", "vfr", "-c:v", "libx264", "-bf", "0", "-c:a", "aac"}},
        {"odd size", "odd.mp4",
         source("testsrc=s=97x65:r=25:d=1", kTone.arg(44100))
             + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv444p", "-c:a", "aac"}},
        // A phone's HDR video: HLG in 10 bits.
        {"HDR", "hlg.mp4",
         source(kPicture, kTone.arg(44100))
             + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-color_trc",
                           "arib-std-b67", "-colorspace", "bt2020nc", "-c:a", "aac"}},
        {"10-bit 4:2:2", "422.mp4",
         source(kPicture, kTone.arg(44100)) + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv422p10le", "-c:a", "aac"}},
        {"5.1", "surround.mp4",
         source(kPicture, kTone.arg(48000)) + QStringList{"-c:v", "mpeg4", "-c:a", "aac", "-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0"}},
        {"8 kHz", "8k.mp4", source(kPicture, kTone.arg(8000)) + plainCodecs},
        {"96 kHz", "96k.mp4", source(kPicture, kTone.arg(96000)) + plainCodecs},
        // An old phone's clip: 22.05 kHz mono.
        {"22.05 kHz mono", "22k.mp4",
         source(kPicture, kTone.arg(22050)) + QStringList{"-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac", "-ac", "1"}},
        {"no sound", "silent.mp4", source(kPicture, QString()) + QStringList{"-c:v", "mpeg4", "-q:v", "2"}},
        {"sound only", "sound.m4a", source(QString(), kTone.arg(44100)) + QStringList{"-c:a", "aac"}},
        {"a clip shorter than a second", "short.mp4", source("testsrc=s=96x64:r=25:d=0.3", kTone.arg(44100).replace("duration=1", "duration=0.3")) + plainCodecs},
        {"one frame", "oneframe.mp4",
         source("testsrc=s=96x64:r=25:d=0.04", QString()) + QStringList{"-c:v", "mpeg4", "-q:v", "2"}},
    };
}

enum class Operation { Convert, ConvertVp8, Copy, CopyTrim, Trim, Speed, Reverse, Watermark, Subtitles, Background,
                       FrameRate, Merge, Mp3 };

struct OperationRow
{
    const char* name;
    Operation operation;
    bool needsPicture;
    bool needsSound;
};

const OperationRow kOperations[] = {
    {"convert", Operation::Convert, false, false},
    {"convert to VP8 in Matroska", Operation::ConvertVp8, true, false},
    {"copy", Operation::Copy, false, false},
    {"lossless trim from 0", Operation::CopyTrim, false, false},
    {"trim", Operation::Trim, false, false},
    {"speed", Operation::Speed, false, false},
    {"reverse", Operation::Reverse, true, false},
    {"watermark", Operation::Watermark, true, false},
    {"subtitles", Operation::Subtitles, true, false},
    {"background sound", Operation::Background, false, false},
    {"frame rate", Operation::FrameRate, true, false},
    {"merge with a plain clip", Operation::Merge, false, false},
    {"to MP3", Operation::Mp3, false, true},
};

// What the input shows, measured once per kind.
struct Shown
{
    FileMeasure measured;
    double first = 0; // the file's first timestamp
    double length = 0; // from its first timestamp to its last stream's end
    double videoStart = 0; // on the file's clock
    double audioStart = 0;
    QSize size; // displayed
    bool picture = false;
    bool sound = false;
};

QSize shownSize(const QSize& size, int rotation)
{
    return rotation % 180 == 0 ? size : size.transposed();
}

// The library's BMP (bottom-up rows of BGRA) with its alpha bytes, which a
// BMP reader takes for padding.
QImage bmpWithAlpha(const unsigned char* bmp)
{
    const auto word = [bmp](int at) { return qint32(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | quint32(bmp[at + 3]) << 24); };
    const int width = word(18);
    const int height = word(22);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bmp + word(10) + size_t(width) * 4 * (height - 1 - y), size_t(width) * 4);
    return image;
}

// The prober's first frame of a file at its own size, with its alpha; null when none.
QImage firstFrame(const QString& file)
{
    devcodec_prober_t* prober = devcodec_prober_create(0);
    unsigned char* bmp = devcodec_prober_open_file(prober, QFile::encodeName(file).constData()) == 1
                             ? devcodec_prober_decode_frame(prober, 0, 1, 0, 0, 0)
                             : nullptr;
    devcodec_prober_release(prober);
    const QImage frame = bmp ? bmpWithAlpha(bmp) : QImage();
    devcodec_prober_free_frame(bmp);
    return frame;
}


} // namespace

class TestCodecInputs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::map<QString, Shown> m_shown;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QByteArray file(const QString& name) const { return QFile::encodeName(path(name)); }

    // The stickers and the turned photo the picture rows read, made once.
    void makePictures();

    bool run(devcodec_converter_t* converter, int64_t start, int64_t length)
    {
        devcodec_converter_set_trim(converter, start, length);
        const bool started = devcodec_converter_start(converter);
        waitWhileRunning([converter] { return devcodec_converter_is_running(converter) != 0; });
        const bool ok = started && devcodec_converter_is_finished(converter) && devcodec_converter_succeeded(converter);
        devcodec_converter_release(converter);
        return ok;
    }

    // Converts input (lossless or re-encoded) into output as format.
    bool convertFile(const QString& input, const QString& output, const char* format, devcodec_param_t* param,
                     bool lossless, double start = 0, double length = 0)
    {
        devcodec_converter_t* converter = devcodec_converter_create(lossless ? 0 : -1);
        if (devcodec_converter_open_file(converter, QFile::encodeName(input).constData(),
                                         QFile::encodeName(output).constData(), format, param)
            != 1) {
            devcodec_converter_release(converter);
            return false;
        }
        return run(converter, std::llround(start * 1e6), std::llround(length * 1e6));
    }

private slots:
    void initTestCase();
    void operations_data();
    void operations();
    void thumbnailsAsShown_data();
    void thumbnailsAsShown();
    void fullSizeFramesKeepEveryColumn_data();
    void fullSizeFramesKeepEveryColumn();
    void picturesAsShown_data();
    void picturesAsShown();
    void stickersThroughThePlayer_data();
    void stickersThroughThePlayer();
    void animatedStickerConversions_data();
    void animatedStickerConversions();
    void losslessMergeSkipsAClipTurnedOtherwise();
    void animationsPastTheBoundsAreRefused_data();
    void animationsPastTheBoundsAreRefused();
    void containerThatCannotBeWrittenIsRefusedAtTheOpen();
    void amrVoiceNoteLastsAsItsPackets();
    void transportStreamTrimKeepsItsPicture_data();
    void transportStreamTrimKeepsItsPicture();
};

void TestCodecInputs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (const InputKind& kind : inputKinds()) {
        QStringList arguments = kind.arguments + QStringList{path(kind.file)};
        QVERIFY2(ffmpeg(arguments.replaceInStrings("%plain", path("plain.mp4"))), kind.name);
        Shown shown;
        shown.measured = measure(path(kind.file));
        QVERIFY(shown.measured.opened);
        shown.first = firstTime(path(kind.file));
        shown.picture = shown.measured.video.frames > 0;
        shown.sound = shown.measured.audio.frames > 0;
        shown.videoStart = shown.measured.video.start - shown.first;
        shown.audioStart = shown.measured.audio.start - shown.first;
        shown.length = std::max(shown.picture ? shown.measured.video.end : 0.0,
                                shown.sound ? shown.measured.audio.end : 0.0)
            - shown.first;
        shown.size = shownSize(shown.measured.video.size, shown.measured.video.rotation);
        m_shown[kind.name] = shown;
    }
    QVERIFY(ffmpeg(source("color=c=red:s=96x64:r=25:d=1", kTone.arg(44100))
                   + QStringList{"-c:v", "mpeg4", "-c:a", "aac", path("red.mp4")}));
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100:duration=1", path("tone.wav")}));
    QImage mark(8, 8, QImage::Format_RGB32);
    mark.fill(Qt::red);
    QVERIFY(mark.save(path("mark.png")));
    QFile subtitles(path("subs.srt"));
    QVERIFY(subtitles.open(QIODevice::WriteOnly));
    subtitles.write("1\n00:00:00,000 --> 00:00:05,000\nHI\n\n");
    subtitles.close();
    // The late kinds are late indeed, and the turned ones turned.
    QVERIFY(m_shown["MPEG-TS starting at 1.4 s"].first > 1.3);
    QVERIFY(m_shown["Matroska with an offset"].first > 0.6);
    QVERIFY(m_shown["MPEG-TS at the usual offset"].first > 1.3 && m_shown["MPEG-TS at the usual offset"].videoStart > 0.01);
    QCOMPARE(m_shown["rotated 90"].size, QSize(64, 96));
    QCOMPARE(m_shown["odd size"].size, QSize(97, 65));
}

void TestCodecInputs::operations_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("operation");
    for (const InputKind& kind : inputKinds()) {
        for (const OperationRow& operation : kOperations) {
            const bool picture = QString(kind.name) != "sound only";
            const bool sound = QString(kind.name) != "no sound" && QString(kind.name) != "one frame";
            if ((operation.needsPicture && !picture) || (operation.needsSound && !sound))
                continue;
            // A trim from past its end has nothing to write.
            if (operation.operation == Operation::Trim && QString(kind.name) == "one frame")
                continue;
            // Odd sizes and low rates are what the VP8 row is about (Vorbis takes its own bitrate for
            // them); the plain input shows it keeps the size it has.
            if (operation.operation == Operation::ConvertVp8
                && !QStringList({"odd size", "plain", "8 kHz", "22.05 kHz mono"}).contains(kind.name))
                continue;
            QTest::newRow(qPrintable(QString("%1: %2").arg(kind.name, operation.name)))
                << QString(kind.name) << int(&operation - kOperations);
        }
    }
}

void TestCodecInputs::operations()
{
    QFETCH(QString, kind);
    QFETCH(int, operation);
    const OperationRow& row = kOperations[operation];
    const Shown& in = m_shown[kind];
    QString input;
    for (const InputKind& made : inputKinds()) {
        if (kind == made.name)
            input = path(made.file);
    }
    ParamPtr param = h264Param();
    QString format = "mp4";
    QString output = path(QString("out-%1.mp4").arg(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9./-]"), "_"));
    // Where the output's time t shows the input: at in.first + offset + t * pace (negative pace: backwards from
    // the end).
    double offset = 0;
    double pace = 1;
    double length = in.length;
    double rate = 25;
    bool lossless = false;
    double trimStart = 0;
    double trimLength = 0;
    bool merged = false;
    bool mark = false;
    bool subtitled = false;
    bool background = false;
    bool keepsOdd = false;
    switch (row.operation) {
    case Operation::Convert:
        break;
    case Operation::ConvertVp8:
        devcodec_param_set_pair(param.get(), "codec_ids", kVp8, kVorbis);
        format = "matroska";
        keepsOdd = true;
        break;
    case Operation::Copy:
        param.reset();
        lossless = true;
        break;
    case Operation::CopyTrim:
        param.reset();
        lossless = true;
        trimLength = kTrimLength;
        length = std::min(length, kTrimLength);
        break;
    case Operation::Trim:
        trimStart = kTrimStart;
        trimLength = kTrimLength;
        offset = kTrimStart;
        length = std::max(0.0, std::min(kTrimLength, in.length - kTrimStart));
        break;
    case Operation::Speed:
        devcodec_param_set_int(param.get(), "video_speed", 200);
        devcodec_param_set_int(param.get(), "audio_speed", 200);
        pace = 2;
        length = in.length / 2;
        break;
    case Operation::Reverse:
        format = "framedump";
        pace = -1;
        break;
    case Operation::Watermark:
        devcodec_param_select_watermark(param.get(), 0);
        {
            devcodec_stream_t* stream = devcodec_stream_open_file(file("mark.png").constData(), 0);
            QCOMPARE(devcodec_param_set_source(param.get(), "image_source", stream), 1);
            devcodec_stream_release(stream);
        }
        devcodec_param_set_pair(param.get(), "position", 0, 0);
        devcodec_param_select_watermark(param.get(), -1);
        mark = true;
        break;
    case Operation::Subtitles:
        QCOMPARE(devcodec_param_set_text(param.get(), "subtitle_file", file("subs.srt").constData()), 1);
        subtitled = true;
        break;
    case Operation::Background: {
        devcodec_param_select_audio(param.get(), 0);
        devcodec_stream_t* stream = devcodec_stream_open_file(file("tone.wav").constData(), 0);
        QCOMPARE(devcodec_param_set_source(param.get(), "audio_source", stream), 1);
        devcodec_stream_release(stream);
        devcodec_param_select_audio(param.get(), -1);
        background = true;
        break;
    }
    case Operation::FrameRate:
        QCOMPARE(devcodec_param_set_pair(param.get(), "frame_rate", 1, 1), 1);
        rate = 1;
        break;
    case Operation::Merge:
        merged = true;
        break;
    case Operation::Mp3:
        devcodec_param_set_pair(param.get(), "codec_ids", kNoTrack, kMp3);
        format = "mp3";
        break;
    }
    if (format == "matroska")
        output.replace(".mp4", ".mkv");
    if (format == "mp3")
        output.replace(".mp4", ".mp3");
    const bool picture = in.picture && format != "mp3";
    const bool sound = (in.sound || background) && format != "framedump";
    if (merged) {
        QVERIFY(merge({{input, 0, nullptr}, {path("red.mp4"), 0, nullptr}}, output, param.get()));
    } else {
        QVERIFY(convertFile(input, output, qPrintable(format), param.get(), lossless, trimStart, trimLength));
    }
    const FileMeasure out = measure(output);
    QVERIFY(out.opened);
    const double first = firstTime(output);
    const double total = length + (merged ? kPlain : 0);
    const double frame = 1.0 / rate;
    // A re-encoded file starts where its sound encoder's priming does (Vorbis: 256 samples, 32 ms at 8 kHz),
    // both tracks shifted alike, as the command line writes it.
    const double priming = sound && !lossless && in.sound ? 256.0 / in.measured.audio.sampleRate : 0;

    // The picture: as large as the input shows it (a 4:2:0 encoder takes even sides), upright, and in time.
    if (picture) {
        QVERIFY2(out.video.frames > 0, "no picture written");
        QSize expected = in.size;
        if (!lossless && !keepsOdd)
            expected = QSize(expected.width() & ~1, expected.height() & ~1);
        QCOMPARE(shownSize(out.video.size, out.video.rotation), expected);
        // Its colour description kept (an HDR video shows washed out without it).
        if (QStringList({"arib-std-b67", "smpte2084"}).contains(in.measured.video.transfer) && format != "framedump") {
            QCOMPARE(out.video.transfer, in.measured.video.transfer);
            QCOMPARE(out.video.primaries, in.measured.video.primaries);
        }
        const double videoStart = merged || !lossless ? 0 : in.videoStart;
        VERIFY_NEAR(out.video.start - first, videoStart, 0.01 + priming);
        // A clip shorter than one frame of the output shows that frame.
        double pictureLength = in.measured.video.end - in.first - offset;
        if (trimLength > 0)
            pictureLength = std::min(pictureLength, trimLength);
        pictureLength = std::max(frame, pictureLength / std::fabs(pace));
        VERIFY_NEAR(out.video.end - first, merged ? total : pictureLength, frame + 0.03);
        if (!lossless && rate != 25)
            VERIFY_NEAR(out.video.frames, std::max(1.0, std::round(pictureLength * rate)), 1);
        // Compared in the middle of a frame of the input, away from its changes.
        const double at = std::min(0.3, std::max(0.0, pictureLength - frame)) + 0.02;
        const double source = pace > 0 ? offset + at * pace : in.measured.video.end - in.first - at;
        QImage expectedPicture = shownPictureAt(input, std::max(0.0, source));
        QImage written = shownPictureAt(output, at);
        QVERIFY(!written.isNull());
        expectedPicture = expectedPicture.scaled(written.size());
        if (subtitled) {
            // The text sits at the bottom: the top half shows the input.
            expectedPicture = expectedPicture.copy(0, 0, written.width(), written.height() / 2);
            written = written.copy(0, 0, written.width(), written.height() / 2);
        }
        if (mark)
            QVERIFY(!redBox(shownPictureAt(output, at)).isEmpty());
        const double apart = difference(expectedPicture, written);
        QVERIFY2(apart < kMatch, qPrintable(QString("the picture at %1 s differs by %2").arg(at).arg(apart)));
        if (merged)
            QCOMPARE(colourAt(shownPictureAt(output, length + kPlain / 2)), 'r');
    } else {
        QCOMPARE(out.video.frames, 0);
    }

    // The sound: from where the input's starts on the same clock, to the end, at its level.
    if (sound) {
        QVERIFY2(out.audio.frames > 0, "no sound written");
        const double audioStart = merged || !lossless ? (in.sound ? in.audioStart : 0) : in.audioStart;
        VERIFY_NEAR(out.audio.start - first, std::max(0.0, audioStart - offset), 0.03 + priming);
        // The last block of sound may carry the encoder's padding.
        VERIFY_NEAR(out.audio.end - first, total, 1024.0 / out.audio.sampleRate + 0.03);
        if (format == "mp3") {
            QVERIFY2(QList<int>({8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}).contains(out.audio.sampleRate),
                     qPrintable(QString::number(out.audio.sampleRate)));
            QCOMPARE(out.audio.sampleRate, in.measured.audio.sampleRate > 48000 ? 48000 : in.measured.audio.sampleRate);
        } else if (!lossless && in.sound) {
            QCOMPARE(out.audio.sampleRate, in.measured.audio.sampleRate);
            QCOMPARE(out.audio.channels, in.measured.audio.channels);
        }
        if (in.sound && !background && pace == 1) {
            const double from = std::min(0.2, length / 4);
            const double to = std::max(from + 0.05, std::min(0.4, length - 0.1));
            const double inLevel = level(input, in.first + offset + from, in.first + offset + to);
            const double outLevel = level(output, first + from, first + to);
            QVERIFY2(std::fabs(outLevel / inLevel - 1) < 0.15,
                     qPrintable(QString("level %1, the input's %2").arg(outLevel).arg(inLevel)));
        }
        if (background && length > 0.2)
            QVERIFY(level(output, first + 0.1, first + std::min(0.5, length - 0.05)) > 1000);
    } else {
        QCOMPARE(out.audio.frames, 0);
    }
    QFile::remove(output);
}

// A thumbnail shows the picture as a player does: a portrait video upright, a late file from its first picture.
void TestCodecInputs::thumbnailsAsShown_data()
{
    QTest::addColumn<QString>("file");
    for (const char* name : {"plain.mp4", "rot90.mp4", "rot180.mp4", "rot270.mp4", "late.ts", "odd.mp4"})
        QTest::newRow(name) << QString(name);
}

void TestCodecInputs::thumbnailsAsShown()
{
    QFETCH(QString, file);
    const QImage thumbnail = firstFrame(path(file)).convertToFormat(QImage::Format_RGB888);
    QVERIFY(!thumbnail.isNull());
    const QImage shown = shownPictureAt(path(file), 0.03);
    QCOMPARE(thumbnail.size(), shown.size());
    QVERIFY2(difference(thumbnail, shown) < kMatch, qPrintable(QString::number(difference(thumbnail, shown))));
}

// A frame at its own size has every column, whatever the width's remainder by 16.
void TestCodecInputs::fullSizeFramesKeepEveryColumn_data()
{
    QTest::addColumn<int>("width");
    for (const int width : {886, 900, 97, 1920})
        QTest::newRow(qPrintable(QString::number(width))) << width;
}

void TestCodecInputs::fullSizeFramesKeepEveryColumn()
{
    QFETCH(int, width);
    const QString name = path(QString("wide%1.mp4").arg(width));
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", QString("testsrc=s=%1x64:r=25:d=0.2").arg(width), "-c:v", "libx264",
                    "-pix_fmt", width % 2 ? "yuv444p" : "yuv420p", name}));
    // Read with its alpha: a column left unwritten is transparent black.
    const QImage frame = firstFrame(name);
    QCOMPARE(frame.width(), width);
    const QImage shown = shownPictureAt(name, 0.03);
    const QRect right(width - 16, 0, 16, frame.height());
    const QImage frameRight = frame.copy(right).convertToFormat(QImage::Format_RGB888);
    const QImage shownRight = shown.copy(right).convertToFormat(QImage::Format_RGB888);
    QVERIFY2(difference(frameRight, shownRight) < kMatch, qPrintable(QString::number(difference(frameRight, shownRight))));
    for (int y = 0; y < frame.height(); y += 8)
        QCOMPARE(qAlpha(frame.pixel(width - 1, y)), 255);
}

namespace {

// A sticker: a square of one colour in the middle, the rest transparent and
// hiding another colour, which must never show.
QImage sticker(QRgb colour)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(qRgba(237, 0, 33, 0));
    for (int y = 16; y < 48; ++y) {
        for (int x = 16; x < 48; ++x)
            image.setPixel(x, y, colour);
    }
    return image;
}

// A photo stored on its side: its left half red and its right half blue,
// shown with its left half on top by EXIF orientation 6.
QByteArray turnedJpeg()
{
    QImage stored(64, 48, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 32; ++x)
            stored.setPixel(x, y, qRgb(255, 0, 0));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    stored.save(&buffer, "JPG", 95);
    return withExifOrientation6(bytes);
}

// The colour a picture shows at a point over white, as a view or a JPEG shows it.
QRgb overWhite(const QImage& image, const QPoint& at)
{
    const QRgb pixel = image.convertToFormat(QImage::Format_ARGB32).pixel(at);
    const auto over = [&pixel](int channel) { return (channel * qAlpha(pixel) + 255 * (255 - qAlpha(pixel))) / 255; };
    return qRgb(over(qRed(pixel)), over(qGreen(pixel)), over(qBlue(pixel)));
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 60;
}

} // namespace

void TestCodecInputs::makePictures()
{
    if (QFile::exists(path("turned.jpg")))
        return;
    QVERIFY(sticker(qRgb(0, 0, 255)).save(path("blue.png")));
    QVERIFY(sticker(qRgb(255, 255, 0)).save(path("yellow.png")));
    QVERIFY(ffmpeg({"-i", path("blue.png"), "-c:v", "libwebp", "-lossless", "1", path("sticker.webp")}));
    // Half a second of each colour, as a chat app's sticker loops.
    QVERIFY(QFile::copy(path("blue.png"), path("1.png")) && QFile::copy(path("yellow.png"), path("2.png")));
    QVERIFY(ffmpeg({"-framerate", "2", "-i", path("%d.png"), "-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0",
                    path("sticker-moving.webp")}));
    QProcess heif;
    heif.start("heif-enc", {"-q", "90", "-o", path("sticker.heic"), path("blue.png")});
    QVERIFY(heif.waitForFinished(EventWait::kDeadlineMs) && heif.exitCode() == 0);
    heif.start("heif-enc", {"-A", "-q", "90", "-o", path("sticker.avif"), path("blue.png")});
    QVERIFY(heif.waitForFinished(EventWait::kDeadlineMs) && heif.exitCode() == 0);
    QFile turned(path("turned.jpg"));
    QVERIFY(turned.open(QIODevice::WriteOnly));
    turned.write(turnedJpeg());
    turned.close();
}

// Stickers and photos: the information, the thumbnail and the picture reader
// show what the phone showed, transparency as transparency, the first frame
// of an animation, a photo turned by its EXIF orientation.
void TestCodecInputs::picturesAsShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size"); // as shown
    QTest::addColumn<double>("duration"); // seconds
    QTest::addColumn<unsigned>("codec");
    QTest::addColumn<QPoint>("inside"); // a point of the first frame's colour
    QTest::addColumn<uint>("colour");
    QTest::addColumn<QPoint>("outside"); // a transparent point, or one of the second colour
    QTest::addColumn<uint>("outsideColour"); // over white
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb white = qRgb(255, 255, 255);
    const QPoint middle(32, 32);
    const QPoint corner(2, 2);
    QTest::newRow("still WebP sticker") << "sticker.webp" << QSize(64, 64) << 0.0 << 0u << middle << uint(blue)
                                        << corner << uint(white);
    QTest::newRow("animated WebP sticker") << "sticker-moving.webp" << QSize(64, 64) << 1.0 << 0u << middle
                                           << uint(blue) << corner << uint(white);
    QTest::newRow("HEIC with alpha") << "sticker.heic" << QSize(64, 64) << 0.0 << kHevc << middle << uint(blue)
                                     << corner << uint(white);
    QTest::newRow("AVIF") << "sticker.avif" << QSize(64, 64) << 0.0 << kAv1 << middle << uint(blue) << corner
                          << uint(white);
    QTest::newRow("JPEG with EXIF orientation 6") << "turned.jpg" << QSize(48, 64) << 0.0 << kMjpeg << QPoint(24, 8)
                                                  << uint(qRgb(255, 0, 0)) << QPoint(24, 56) << uint(blue);
}

void TestCodecInputs::picturesAsShown()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(double, duration);
    QFETCH(unsigned, codec);
    QFETCH(QPoint, inside);
    QFETCH(uint, colour);
    QFETCH(QPoint, outside);
    QFETCH(uint, outsideColour);
    const QString name = path(file);
    makePictures();
    QVERIFY(QFile::exists(name));

    // The information.
    devcodec_prober_t* prober = devcodec_prober_create(0);
    QCOMPARE(devcodec_prober_open_file(prober, QFile::encodeName(name).constData()), 1);
    QCOMPARE(QSize(devcodec_prober_width(prober), devcodec_prober_height(prober)), size);
    if (codec)
        QCOMPARE(devcodec_prober_video_codec(prober), codec);
    VERIFY_NEAR(devcodec_prober_duration(prober) / 1e6, duration, 0.01);

    devcodec_prober_release(prober);

    // The thumbnail: the first frame, transparent where the sticker is.
    const QImage thumbnail = firstFrame(name);
    QCOMPARE(thumbnail.size(), size);
    QVERIFY2(near(overWhite(thumbnail, inside), colour), qPrintable(QString::number(overWhite(thumbnail, inside), 16)));
    QVERIFY2(near(overWhite(thumbnail, outside), outsideColour),
             qPrintable(QString::number(overWhite(thumbnail, outside), 16)));

    // A photo converted into a clip shows as the photo does.
    if (file.endsWith(".jpg")) {
        const QString clip = path("turned.mp4");
        QVERIFY(convertFile(name, clip, "mp4", h264Param().get(), false, 0, 1));
        const QImage converted = shownPictureAt(clip, 0.1);
        QCOMPARE(converted.size(), size);
        QVERIFY2(near(converted.pixel(inside), colour), qPrintable(QString::number(converted.pixel(inside), 16)));
        QVERIFY2(near(converted.pixel(outside), outsideColour), qPrintable(QString::number(converted.pixel(outside), 16)));
    }

    // The picture reader, at its own size and as an avatar.
    for (const QSize& asked : {QSize(0, 0), QSize(32, 32)}) {
        const int descriptor = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(descriptor >= 0);
        devcodec_image_t* image = devcodec_image_decode(descriptor, asked.width(), asked.height(), 64LL * 1024 * 1024);
        ::close(descriptor);
        QVERIFY2(image, qPrintable(QString("no picture at %1x%2").arg(asked.width()).arg(asked.height())));
        const QImage read = QImage(devcodec_image_bits(image), devcodec_image_width(image), devcodec_image_height(image),
                                   devcodec_image_stride(image),
                                   devcodec_image_format(image) == DEVCODEC_IMAGE_ARGB32_PREMULTIPLIED
                                       ? QImage::Format_ARGB32_Premultiplied
                                       : QImage::Format_RGB32)
                                .copy();
        devcodec_image_release(image);
        const QSize expected = asked.isEmpty() ? size : size.scaled(asked, Qt::KeepAspectRatio);
        QCOMPARE(read.size(), expected);
        const double scale = double(expected.width()) / size.width();
        const QPoint in = inside * scale;
        const QPoint out = outside * scale;
        QVERIFY2(near(overWhite(read, in), colour), qPrintable(QString::number(overWhite(read, in), 16)));
        QVERIFY2(near(overWhite(read, out), outsideColour), qPrintable(QString::number(overWhite(read, out), 16)));
    }
}

namespace {

void putLittleEndian(QByteArray& bytes, int at, quint32 value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

} // namespace

// An animation is read whole into the worker and drawn on a canvas of its
// size, frame after frame: past the bounds of its bytes, canvas or frames it
// is refused before anything is decoded.
void TestCodecInputs::animationsPastTheBoundsAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refused");
    QTest::newRow("canvas of 4096 x 4096") << "canvas 4096" << false;
    QTest::newRow("canvas of 4100 x 4100") << "canvas 4100" << true;
    QTest::newRow("3000 frames") << "frames 3000" << false;
    QTest::newRow("3001 frames") << "frames 3001" << true;
    QTest::newRow("32 MB") << "bytes 32" << false;
    QTest::newRow("33 MB") << "bytes 33" << true;
}

void TestCodecInputs::animationsPastTheBoundsAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(bool, refused);
    const QString name = path(QString(kind).replace(' ', '-') + ".webp");
    const int number = kind.section(' ', 1).toInt();
    const QString small = path("two-frames.webp");
    if (!QFile::exists(small))
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=s=8x8:r=10:d=0.2", "-c:v", "libwebp_anim", "-loop", "0", small}));
    if (kind.startsWith("frames")) {
        // Frames of noise, none like the one before (the encoder would merge those).
        QVERIFY(ffmpeg({"-f", "lavfi", "-i", QString("nullsrc=s=4x4:r=100,geq=random(1)*255:128:128").append(
                        QString(",trim=end_frame=%1").arg(number)),
                        "-c:v", "libwebp_anim", "-lossless", "1", "-loop", "0", name}));
    } else {
        QFile made(small);
        QVERIFY(made.open(QIODevice::ReadOnly));
        QByteArray bytes = made.readAll();
        QCOMPARE(bytes.mid(12, 4), QByteArray("VP8X"));
        if (kind.startsWith("canvas")) {
            putLittleEndian(bytes, 24, quint32(number - 1), 3);
            putLittleEndian(bytes, 27, quint32(number - 1), 3);
        }
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(bytes) == bytes.size());
        if (kind.startsWith("bytes")) {
            // A chunk of no meaning fills the file up to its size (holes, no disk).
            const qint64 total = qint64(number) * 1024 * 1024;
            QByteArray chunk("XTRA");
            chunk.append(4, '\0');
            putLittleEndian(chunk, 4, quint32(total - bytes.size() - 8), 4);
            QVERIFY(file.write(chunk) == chunk.size());
            QVERIFY(file.resize(total));
            QVERIFY(file.seek(4));
            QByteArray riffSize(4, '\0');
            putLittleEndian(riffSize, 0, quint32(total - 8), 4);
            QVERIFY(file.write(riffSize) == 4);
        }
    }
    devcodec_prober_t* prober = devcodec_prober_create(0);
    const bool opened = devcodec_prober_open_file(prober, QFile::encodeName(name).constData()) == 1;
    const int width = opened ? devcodec_prober_width(prober) : 0;
    devcodec_prober_release(prober);
    if (refused) {
        QCOMPARE(width, 0);
        QVERIFY(firstFrame(name).isNull());
    } else {
        QVERIFY(opened);
        QVERIFY(width > 0);
    }
    // The player and a conversion take it or refuse it alike.
    devcodec_stream_t* stream = devcodec_stream_open_file(QFile::encodeName(name).constData(), 0);
    devcodec_player_t* player = devcodec_player_create(-1);
    const int played = devcodec_player_open_stream(player, stream, 0, 0, 0, 0);
    devcodec_player_release(player);
    devcodec_stream_release(stream);
    QCOMPARE(played == 1, !refused);
    devcodec_converter_t* converter = devcodec_converter_create(-1);
    const int converted = devcodec_converter_open_file(converter, QFile::encodeName(name).constData(),
                                                       QFile::encodeName(name + ".mp4").constData(), "mp4",
                                                       h264Param().get());
    devcodec_converter_release(converter);
    QCOMPARE(converted == 1, !refused);
    QVERIFY(!QFile::exists(name + ".mp4"));
}

// A GIF file holds one track of GIF pictures: a clip with sound, or pictures
// of another codec, is refused when the conversion is opened, never at its start.
void TestCodecInputs::containerThatCannotBeWrittenIsRefusedAtTheOpen()
{
    for (const char* input : {"plain.mp4", "silent.mp4"}) {
        const QByteArray output = QFile::encodeName(path(QString(input) + ".gif"));
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        QVERIFY2(devcodec_converter_open_file(converter, file(input).constData(), output.constData(), "gif",
                                              h264Param().get())
                     != 1,
                 input);
        devcodec_converter_release(converter);
        QVERIFY(!QFile::exists(QFile::decodeName(output)));
    }
}

// An AMR voice note states no length: 2 s of speech then 3 s of silence sent
// as empty frames (as a phone's sender leaves out the quiet) last 5 s in a
// merge, not the 2.16 s its bitrate suggests.
void TestCodecInputs::amrVoiceNoteLastsAsItsPackets()
{
    QFile note(path("voice.amr"));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("#!AMR\n");
    for (int frame = 0; frame < 100; ++frame)
        note.write(QByteArray(1, char(0x3c)) + QByteArray(31, '\0')); // 12.2 kbit/s, 20 ms
    note.write(QByteArray(150, char(0x7c))); // no data, 20 ms each
    note.close();
    const QString output = path("voice-merged.mp4");
    QVERIFY(merge({{note.fileName(), 0, nullptr}, {path("tone.wav"), 0, nullptr}}, output, h264Param().get()));
    const FileMeasure out = measure(output);
    QVERIFY(out.opened);
    VERIFY_NEAR(out.audio.end - firstTime(output), 6.0, 0.05);
    // The tone begins where the note ends.
    QVERIFY(level(output, 4.5, 4.9) < 100);
    QVERIFY(level(output, 5.2, 5.6) > 1000);
    QFile::remove(output);
}

// Clips whose picture starts after their sound (an MPEG-TS far into its
// clock, a fragmented MP4, an MPEG-TS as muxers write it: its pictures decoded
// from 1.4 s of its clock, shown 21 ms after its sound starts), trimmed inside
// the first key frame's pictures and across the first key frame: the output
// shows the window's pictures, every one of them, from the one shown at the
// trim's start, in step with the sound.
void TestCodecInputs::transportStreamTrimKeepsItsPicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("pictureOffset"); // FFmpeg's options of the picture's input
    QTest::addColumn<QStringList>("container"); // and of the output
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("length");
    const QStringList late{"-itsoffset", "0.067"};
    QTest::newRow("MPEG-TS") << "picture-late.ts" << late << QStringList{"-output_ts_offset", "1.44", "-f", "mpegts"}
                             << 0.5 << 1.0;
    QTest::newRow("fragmented MP4") << "picture-late.mp4" << late
                                    << QStringList{"-movflags", "frag_keyframe+empty_moov", "-g", "15"} << 0.5 << 1.5;
    QTest::newRow("MPEG-TS at the usual offset, inside the first key frame's pictures")
        << "usual-offset.ts" << QStringList() << QStringList() << 0.5 << 1.0;
    QTest::newRow("MPEG-TS at the usual offset, across the first key frame")
        << "usual-offset.ts" << QStringList() << QStringList() << 0.01 << 1.0;
}

void TestCodecInputs::transportStreamTrimKeepsItsPicture()
{
    QFETCH(QString, file);
    QFETCH(QStringList, pictureOffset);
    QFETCH(QStringList, container);
    QFETCH(double, start);
    QFETCH(double, length);
    constexpr double kRate = 30;
    const QString input = path(file);
    QFile::remove(input);
    QVERIFY(ffmpeg(QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2.5"} + pictureOffset
                   + QStringList{"-f", "lavfi", "-i", "testsrc=s=96x64:r=30:d=2.5", "-map", "1:v", "-map", "0:a",
                                 "-c:v", "libx264", "-c:a", "aac"}
                   + container + QStringList{input}));
    const FileMeasure in = measure(input);
    const double inFirst = firstTime(input);
    const double videoStart = in.video.start - inFirst;
    const double audioStart = in.audio.start - inFirst;
    if (file == "usual-offset.ts") {
        QVERIFY2(in.video.start > 1.4 && in.video.start < 1.5 && in.audio.start > 1.4 && in.audio.start < 1.5,
                 qPrintable(QString("video from %1 s, sound from %2 s").arg(in.video.start).arg(in.audio.start)));
        VERIFY_NEAR(videoStart - audioStart, 0.021, 0.005);
    }

    const QString output = path(file + "-trimmed.mp4");
    QVERIFY(convertFile(input, output, "mp4", h264Param().get(), false, start, length));
    const FileMeasure out = measure(output);
    QVERIFY(out.opened);
    QVERIFY2(out.video.frames > 0, "no picture written");
    QVERIFY2(out.audio.frames > 0, "no sound written");
    // The window's pictures, after the one shown at its start.
    VERIFY_NEAR(out.video.frames, length * kRate + 1, 1);
    // Its first picture is the one the input shows at the trim's start (or its first one, when the window
    // starts before it).
    const double first = firstTime(output);
    const QImage opening = shownPictureAt(output, out.video.start - first);
    const QImage opened = shownPictureAt(input, std::max(start, videoStart)).scaled(opening.size());
    QVERIFY2(difference(opened, opening) < kMatch, qPrintable(QString::number(difference(opened, opening))));
    // In the middle of a frame, the picture of the input as long after the trim's start.
    const double at = 0.5 + 0.5 / kRate;
    const QImage written = shownPictureAt(output, at);
    const QImage expected = shownPictureAt(input, start + at).scaled(written.size());
    QVERIFY2(difference(expected, written) < kMatch, qPrintable(QString::number(difference(expected, written))));
    // The sound in step with the pictures within a frame: each track starts where the input shows it after
    // the trim's start.
    VERIFY_NEAR(out.video.start - out.audio.start,
                std::max(0.0, videoStart - start) - std::max(0.0, audioStart - start), 1 / kRate);
}

QTEST_GUILESS_MAIN(TestCodecInputs)

namespace {

// The pictures a player hands over: each one's colour in the middle, the
// alpha of its corner (255 for a picture without transparency), its time on
// the player's clock and when it came.
struct Shows
{
    struct Shown
    {
        char colour;
        int cornerAlpha;
        int64_t time;
        qint64 after; // ms after the log began
    };
    std::mutex mutex;
    devcodec_player_t* player = nullptr;
    QElapsedTimer clock;
    std::vector<Shown> shown;

    static void record(void* context, void* frame)
    {
        auto* log = static_cast<Shows*>(context);
        const int width = devcodec_frame_width(frame);
        const int height = devcodec_frame_height(frame);
        const uint8_t* plane = devcodec_frame_data(frame, 0);
        const int line = devcodec_frame_line_size(frame, 0);
        Shown seen{'?', 255, devcodec_player_video_time(log->player), 0};
        if (devcodec_frame_format(frame) == 30) {
            const uint8_t* middle = plane + (height / 2) * line + (width / 2) * 4;
            QImage pixel(1, 1, QImage::Format_RGB32);
            pixel.setPixel(0, 0, qRgb(middle[2], middle[1], middle[0]));
            seen.colour = colourAt(pixel);
            seen.cornerAlpha = plane[2 * line + 2 * 4 + 3];
        }
        std::lock_guard<std::mutex> lock(log->mutex);
        seen.after = log->clock.elapsed();
        log->shown.push_back(seen);
    }
    // The last picture shows colour at time.
    bool lastIs(char colour, int64_t time)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return !shown.empty() && shown.back().colour == colour && shown.back().time == time;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return shown.size();
    }
    std::vector<Shown> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Shown> all;
        all.swap(shown);
        return all;
    }
};

} // namespace

// A sticker in the player: each frame at its own time on the player's clock
// and no sooner on the wall clock, its transparency kept for the view, and a
// seek showing the frame of the time sought.
void TestCodecInputs::stickersThroughThePlayer_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("colours"); // the frames in order
    QTest::addColumn<QList<qint64>>("times"); // each one's start, microseconds
    QTest::addColumn<qint64>("duration");
    QTest::newRow("animated WebP sticker") << "sticker-moving.webp" << "by" << QList<qint64>{0, 500000}
                                           << qint64(1000000);
    QTest::newRow("still WebP sticker") << "sticker.webp" << "b" << QList<qint64>{0} << qint64(0);
}

void TestCodecInputs::stickersThroughThePlayer()
{
    QFETCH(QString, file);
    QFETCH(QString, colours);
    QFETCH(QList<qint64>, times);
    QFETCH(qint64, duration);
    makePictures();
    devcodec_stream_t* stream = devcodec_stream_open_file(QFile::encodeName(path(file)).constData(), 0);
    devcodec_player_t* player = devcodec_player_create(-1);
    const auto release = qScopeGuard([player] { devcodec_player_release(player); });
    QVERIFY(stream);
    const int opened = devcodec_player_open_stream(player, stream, 0, 0, 0, 0);
    devcodec_stream_release(stream);
    QCOMPARE(opened, 1);
    QCOMPARE(devcodec_player_has_video(player), 1);
    QCOMPARE(QSize(devcodec_player_video_width(player), devcodec_player_video_height(player)), QSize(64, 64));
    VERIFY_NEAR(devcodec_player_duration(player), duration, 10000);
    Shows shows;
    shows.player = player;
    shows.clock.start();
    devcodec_player_set_original_callback(player, Shows::record, &shows);
    devcodec_player_refresh_frame(player);
    WAIT_FOR(shows.count() > 0); // the first picture, shown before the play
    shows.clock.restart();
    QCOMPARE(devcodec_player_play(player), 1);
    WAIT_FOR(devcodec_player_is_end(player));
    const std::vector<Shows::Shown> played = shows.taken();
    QString seen;
    for (const Shows::Shown& shown : played) {
        if (!seen.endsWith(shown.colour))
            seen += shown.colour;
    }
    QCOMPARE(seen, colours);
    for (int index = 0; index < colours.size(); ++index) {
        const auto first = std::find_if(played.begin(), played.end(),
                                        [&](const Shows::Shown& shown) { return shown.colour == colours[index]; });
        VERIFY_NEAR(first->time, times[index], 1000);
        // At its time after the play began, not as soon as it is decoded.
        QVERIFY2(times[index] == 0 || first->after >= times[index] / 1000 - 50,
                 qPrintable(QString::number(first->after)));
        // The transparent corner stays so, for the view's background to show.
        QCOMPARE(first->cornerAlpha, 0);
    }
    // A seek shows the frame of the time sought, at that time.
    for (int index = duration > 0 ? colours.size() - 1 : -1; index >= 0; --index) {
        const int64_t target = times[index] + 200000;
        QCOMPARE(devcodec_player_seek(player, target), 1);
        WAIT_FOR(shows.lastIs(colours[index].toLatin1(), target));
        shows.taken();
    }
}

// An animated sticker converted into a clip: its frames at their times, its
// size and length, its transparency on white as an encoder without alpha
// shows it.
void TestCodecInputs::animatedStickerConversions_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<unsigned>("videoCodec");
    QTest::addColumn<double>("trimStart");
    QTest::addColumn<double>("trimLength");
    QTest::newRow("H.264 in MP4") << "mp4" << kH264 << 0.0 << 0.0;
    QTest::newRow("VP8 in WebM") << "webm" << kVp8 << 0.0 << 0.0;
    QTest::newRow("trimmed from the first frame's middle") << "mp4" << kH264 << 0.25 << 0.5;
}

void TestCodecInputs::animatedStickerConversions()
{
    QFETCH(QString, format);
    QFETCH(unsigned, videoCodec);
    QFETCH(double, trimStart);
    QFETCH(double, trimLength);
    makePictures();
    ParamPtr param(devcodec_param_create());
    devcodec_param_set_pair(param.get(), "codec_ids", videoCodec, kNoTrack);
    const QString output
        = path(QString("sticker-%1").arg(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]"), "_"))
        + "." + format;
    QVERIFY(convertFile(path("sticker-moving.webp"), output, qPrintable(format), param.get(), false, trimStart,
                        trimLength));
    const FileMeasure out = measure(output);
    QVERIFY(out.opened);
    QCOMPARE(out.video.size, QSize(64, 64));
    QCOMPARE(out.audio.frames, 0);
    const double length = trimLength > 0 ? trimLength : 1.0;
    const double first = firstTime(output);
    VERIFY_NEAR(out.video.end - first, length, 0.05);
    // Each frame of the sticker at its time: blue until 0.5 s, yellow after.
    for (double at = 0.15; at < length; at += 0.2) {
        const QImage shown = shownPictureAt(output, at);
        QCOMPARE(colourAt(shown), trimStart + at < 0.5 ? 'b' : 'y');
        // The transparent margin on white, never the colour hidden in it.
        QVERIFY2(near(shown.pixel(2, 2), qRgb(255, 255, 255)), qPrintable(QString::number(shown.pixel(2, 2), 16)));
    }
    QFile::remove(output);
}

// A lossless merge takes the clips that can follow the first as they are: a
// clip turned otherwise is refused when added, and the merge ends with the
// others, complete.
void TestCodecInputs::losslessMergeSkipsAClipTurnedOtherwise()
{
    const QString output = path("turned-merge.mp4");
    devcodec_merger_t* merger = devcodec_merger_create(0);
    QCOMPARE(devcodec_merger_open_output(merger, QFile::encodeName(output).constData(), "mp4", nullptr), 1);
    QVERIFY(devcodec_merger_start(merger));
    QList<int> added;
    for (const char* clip : {"plain.mp4", "rot90.mp4", "plain.mp4"})
        added << devcodec_merger_add_file(merger, file(clip).constData(), 0, 0, nullptr);
    devcodec_merger_finish(merger);
    waitWhileRunning([merger] { return devcodec_merger_is_running(merger) != 0; });
    const bool finished = devcodec_merger_is_finished(merger) && devcodec_merger_succeeded(merger);
    devcodec_merger_release(merger);
    QCOMPARE(added, (QList<int>{1, 0, 1}));
    QVERIFY(finished);
    const FileMeasure out = measure(output);
    QVERIFY(out.opened);
    QCOMPARE(out.video.rotation, 0);
    VERIFY_NEAR(out.video.end - firstTime(output), 2 * m_shown["plain"].length, 0.1);
}

#include "tst_codecinputs.moc"
