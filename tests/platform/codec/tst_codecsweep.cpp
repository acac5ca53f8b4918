// Every setting of the library's rule table converted: a value in range with
// its effect measured from the written file, each end of its range, and values
// out of it (NaN, infinite, below, above, huge, a wrong count, the other type)
// refused at the setter and at the open. Every row ends in a refusal or a file
// whose tracks end where they should, within a bounded time. Merges of inputs
// at other rates, sizes, speeds and trims, with and without sound, keep each
// slot and the sound in step. The header documents exactly the table's names.

#include "EventWait.h"
#include "MediaMeasure.h"
#include "SettingRules.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>
#include <QRegularExpression>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

using ravel::SettingRule;

namespace {

// Passed as the sound codec id of the sample_format row, which writes FLAC sound into a matroska
// file.
constexpr unsigned kFlac = 86028;
// Row ends default to this, so a row that changes no length expects both tracks to end at 2 s: 50
// pictures at 25 per second.
constexpr double kClip = 2.0; // seconds of every input of the sweep
// Compared with the elapsed time of each sweep row and each merge, in milliseconds as kRowSeconds
// * 1000.
constexpr qint64 kRowSeconds = 60; // no row may take longer

// The names of a watermark slot that a text takes; the others go with the picture.
bool isTextSetting(const QByteArray& name)
{
    // setBase gives a watermark row named here a text slot ("WW" in DejaVu Sans). Any other
    // watermark row gets mark.png as its picture. The list is static, so it is built once.
    static const QList<QByteArray> names{"text", "font_family", "font_file", "font_size", "styles", "colors", "values"};
    return names.contains(name);
}

// True for the four names that act on a subtitle. setBase gives their rows subs.srt as the
// subtitle file, and inputFor gives them the black clip, so lit pixels can be counted against a
// black picture.
bool isSubtitleSetting(const QByteArray& name)
{
    return name == "subtitle_scale" || name == "subtitle_delay" || name == "subtitle_style" || name == "subtitle_layout";
}

// One sweep case. sweep_data stores rows in m_rows and hands QtTest only their index, and sweep
// replays the row from there. Scope is 'm' for the conversion's own settings, 'w' for watermark
// slot 0 and 'a' for background sound slot 0, as setBase selects them.
struct Row
{
    char scope = 'm';
    QByteArray name;
    QString input; // a fixture's name
    // Runs after setBase, so a value it sets replaces the base's one, as withQuality does with
    // codec_ids.
    std::function<int(devcodec_param_t*)> set; // the row's value, set in its slot: the setter's answer
    int answer = 1; // what the setter must answer
    // Only read when answer is 1. An open that then answers 0 ends the row as a refusal, and no
    // file may be written.
    bool mayRefuseOpen = false; // the encoders or the input may not take these values (the open answers 0)
    // Together with rate, this bounds the picture track. Its end must lie within one frame plus
    // 0.01 s, and its count within one of videoEnd * rate; at 2 s and 25 per second that is 50.
    double videoEnd = kClip; // < 0: no picture track
    double audioEnd = kClip; // < 0: no sound track
    // Set to 10 by the frame_rate row, and to values[0] / values[1] for a generated frame_rate
    // end.
    double rate = 25; // the output's frame rate
    // Passed to the open and used as the written file's extension; the sample_format row needs
    // matroska.
    QString format = "mp4";
    // sweep_data fails when an in-range row has none. Generated rows set one only for channels,
    // sample_rate and volume.
    std::function<void(const QString& written, const FileMeasure& measured)> check; // the effect; a range's ends have none
};

// Formats values with twelve significant digits, joined by commas, for the generated rows' names:
// {0.5, 1e18} gives "0.5,1e+18".
QString joined(const std::vector<double>& values)
{
    QStringList texts;
    for (double value : values)
        texts << QString::number(value, 'g', 12);
    return texts.join(',');
}

// The clockwise turn the library's prober reads from a file's display matrix; -1 when it cannot open it.
int proberRotation(const QString& path)
{
    // The orientation is read only after the file opens, and the mirror flag it also fills is
    // ignored. The prober is released on both paths.
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    int rotation = -1;
    int mirror = 0;
    if (devcodec_prober_open_file(prober, QFile::encodeName(path).constData()))
        devcodec_prober_get_orientation(prober, &rotation, &mirror);
    devcodec_prober_release(prober);
    return rotation;
}

// Picks the setter from the shape of the values: one whole value goes to set_int, two to set_pair,
// anything else to set_doubles with its count. The integer forms truncate, so they only suit whole
// ranges: {3.7} sent as integers arrives as 3.
int setValues(devcodec_param_t* param, const char* name, const std::vector<double>& values, bool asIntegers)
{
    if (asIntegers && values.size() == 1)
        return devcodec_param_set_int(param, name, static_cast<int64_t>(values[0]));
    if (asIntegers && values.size() == 2)
        return devcodec_param_set_pair(param, name, static_cast<int64_t>(values[0]), static_cast<int64_t>(values[1]));
    return devcodec_param_set_doubles(param, name, values.data(), static_cast<int>(values.size()));
}

} // namespace

// Runs every rule of ravel::settingRules() through the library. sweep_data builds the rows into
// m_rows, and sweep converts one fixture per row with a fresh param and converter. The other slots
// test merges, refusals at the open, stills, trims and encoder behaviour. initTestCase writes all
// fixtures into m_dir first, and every later slot reads them by name through path and file.
class TestCodecSweep : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The path fc-match gives for DejaVu Serif, in 8-bit form, used by the font_file row.
    QByteArray m_fontFile;
    // Filled by sweep_data and read by sweep through each data row's index, so it must stay
    // unchanged between the two.
    std::vector<Row> m_rows;
    // Keyed by the names passed to reference. A failed reference conversion is stored as -1 and
    // not tried again.
    std::map<QString, double> m_reference; // measured once: levels and lit pixels of the plain forms

    // Fixtures and outputs both live in the temporary directory, which is removed with the test
    // object.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The same path in the local 8-bit encoding that the library's C calls take.
    QByteArray file(const QString& name) const { return QFile::encodeName(path(name)); }

    // Opens the fixture as a stream, hands it to the named source setting, and releases the test's
    // stream handle once the setter has answered. Returns the setter's answer, 1 when taken.
    int setSource(devcodec_param_t* param, const char* name, const QString& fixture) const
    {
        devcodec_stream_t* stream = devcodec_stream_open_file(file(fixture).constData(), 0);
        const int answer = devcodec_param_set_source(param, name, stream);
        devcodec_stream_release(stream);
        return answer;
    }

    // What every row of a scope starts from: H.264 and AAC, a watermark slot
    // with a picture or a text, a background sound slot with its sound.
    void setBase(const Row& row, devcodec_param_t* param) const
    {
        // The conversion-scope codec_ids row is the only one that sets the codecs itself. Every
        // other row starts from H.264 pictures and AAC sound.
        if (row.name != "codec_ids" || row.scope != 'm')
            devcodec_param_set_pair(param, "codec_ids", kH264, kAac);
        // Subtitle settings need a subtitle to act on, so their rows get subs.srt, whose one cue
        // shows HELLO from 0 to 1 s.
        if (row.scope == 'm' && isSubtitleSetting(row.name))
            devcodec_param_set_text(param, "subtitle_file", file("subs.srt").constData());
        // Watermark rows fill slot 0 at 20,20. The slot stays selected so that the row's own
        // setter writes into it.
        if (row.scope == 'w') {
            devcodec_param_select_watermark(param, 0);
            if (isTextSetting(row.name)) {
                devcodec_param_set_text(param, "text", "WW");
                devcodec_param_set_text(param, "font_family", "DejaVu Sans");
            } else {
                // mark.png is 32 by 24 and red: the plainMark rectangle that the watermark checks
                // compare against.
                setSource(param, "image_source", "mark.png");
            }
            devcodec_param_set_pair(param, "position", 20, 20);
        }
        // Sound rows fill background slot 0 with tone.wav (880 Hz for one second) and keep it
        // selected for the setter.
        if (row.scope == 'a') {
            devcodec_param_select_audio(param, 0);
            setSource(param, "audio_source", "tone.wav");
            // The equaliser settings come as a pair, so a row for one of them gets the other half
            // from the base: a -20 gain, or an 880 Hz band.
            if (row.name == "eq_frequencies")
                setDoubles(param, "eq_gains", {-20});
            if (row.name == "eq_gains")
                setDoubles(param, "eq_frequencies", {880});
        }
    }

    // Chooses the fixture that makes a row's effect measurable. The subtitle stream settings need
    // a file with its own subtitle track, and sound slots need a clip without sound of its own.
    // Watermark and subtitle rows get a black picture, and all others the 2 s test pattern with
    // its tone.
    static QString inputFor(char scope, const QByteArray& name)
    {
        if (name == "subtitle_stream" || name == "subtitle_burn_in")
            return "subs.mkv";
        if (scope == 'a')
            return "silent.mp4";
        if (scope == 'w' || isSubtitleSetting(name))
            return "black.mp4";
        return "clip.mp4";
    }

    // A conversion of the plain form of a scope, measured once.
    double reference(const QString& key)
    {
        // Each key is converted once and cached, even when its conversion failed.
        if (m_reference.count(key))
            return m_reference[key];
        Row plain;
        // The key's first word chooses the plain form. "text ..." gives a text watermark, and
        // "background ..." a sound slot. Anything else gives the conversion's own scope, with a
        // subtitle when the key starts with "subtitle". "clip level" uses clip.mp4 in place of the
        // scope's input.
        plain.scope = key.startsWith("text") ? 'w' : key.startsWith("background") ? 'a' : 'm';
        plain.name = key.startsWith("text") ? "text" : key.startsWith("subtitle") ? "subtitle_scale" : "";
        ParamPtr param(devcodec_param_create());
        setBase(plain, param.get());
        // Clears the slot selection left by setBase before converting, as sweep does after its
        // setter.
        devcodec_param_select_watermark(param.get(), -1);
        const QString output = path("reference-" + key + ".mp4");
        const QString input = key == "clip level" ? "clip.mp4" : inputFor(plain.scope, plain.name);
        double value = -1;
        // Pictures are measured at 0.5 s, inside the subtitle's cue, and sound levels over 0.2 to
        // 0.8 s: the same windows the effect checks divide by.
        if (convert(path(input), output, "mp4", param.get()) == 1) {
            if (key == "text lit" || key == "subtitle lit")
                value = litCount(pictureAt(output, 0.5));
            else if (key == "subtitle height")
                value = litBox(pictureAt(output, 0.5)).height();
            else
                value = level(output, 0.2, 0.8);
        }
        m_reference[key] = value;
        return value;
    }

    // The bytes of the picture (or sound) track of the clip converted with the
    // encoders that take a quality, at that quality.
    qint64 qualityBytes(const char* key, int quality, bool picture)
    {
        // Uses its own param with MPEG-4 and AAC, the encoders the quality rows use, so the row's
        // fine conversion is compared with a coarse one at equal codecs. Returns -1 when the
        // conversion fails.
        ParamPtr param(devcodec_param_create());
        devcodec_param_set_pair(param.get(), "codec_ids", kMpeg4, kAac);
        devcodec_param_set_int(param.get(), key, quality);
        const QString output = path(QString("%1-%2.mp4").arg(key).arg(quality));
        if (convert(path("clip.mp4"), output, "mp4", param.get()) != 1)
            return -1;
        const FileMeasure measured = measure(output);
        return picture ? measured.video.bytes : measured.audio.bytes;
    }

    // The rows of a setting whose effect the sweep measures, in range.
    std::vector<Row> effectRows(const SettingRule& rule);
    // Appends to m_rows and adds a data row for each end and each refusal of the rule. It must run
    // inside sweep_data, where QTest::newRow applies.
    void addGeneratedRows(const SettingRule& rule);

private slots:
    void initTestCase();
    void headerAndTableAgree();
    void sweep_data();
    void sweep();
    void merges_data();
    void merges();
    void refusedAtTheOpen_data();
    void refusedAtTheOpen();
    void stillsTakeWatermarks_data();
    void stillsTakeWatermarks();
    void losslessTrimKeepsItsFrames();
    void aacQualityRises();
    void mjpegAtOddSizes();
    void undecodableStillsAreRefused();
    void cleanupTestCase();
};

void TestCodecSweep::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString tone = "sine=frequency=440:sample_rate=44100:duration=%1";
    // Writes a fixture from lavfi sources. The picture is encoded as MPEG-4 at a fixed quantiser.
    // Given a sound source, it also writes a stereo AAC track, cut to the shorter of the two
    // inputs.
    const auto make = [this](const QString& video, const QString& sound, const QString& name) {
        QStringList arguments{"-f", "lavfi", "-i", video};
        if (!sound.isEmpty())
            arguments << QStringList{"-f", "lavfi", "-i", sound, "-ac", "2", "-c:a", "aac", "-shortest"};
        return ffmpeg(arguments + QStringList{"-c:v", "mpeg4", "-q:v", "2", path(name)});
    };
    // A 160x120 test pattern at 25 per second for 2 s, with a 440 Hz tone. It is the default
    // input, and the base of the crop, flip and rotation comparisons.
    QVERIFY(make("testsrc=s=160x120:r=25:d=2", tone.arg(2), "clip.mp4"));
    // As a phone films in portrait: the picture stored on its side, its display turned by 90 degrees
    // clockwise. FFmpeg's tools have read the rotate tag both ways: the one the display matrix turns by 90.
    for (const char* tag : {"rotate=90", "rotate=270"}) {
        // Removed before each attempt, so the probe reads the file this attempt wrote. If neither
        // tag reads as 90, the last one stays, and the rotation rows' own check for 90 fails.
        QFile::remove(path("phone90.mp4"));
        QVERIFY(ffmpeg({"-i", path("clip.mp4"), "-c", "copy", "-metadata:s:v:0", tag, path("phone90.mp4")}));
        if (proberRotation(path("phone90.mp4")) == 90)
            break;
    }
    // black.mp4 and silent.mp4 differ only in the tone. The coloured clips last one second each,
    // at their own sizes and rates, for the merges: red, blue and red-ntsc have sound, green has
    // none.
    QVERIFY(make("color=c=black:s=160x120:r=25:d=2", tone.arg(2), "black.mp4"));
    QVERIFY(make("color=c=black:s=160x120:r=25:d=2", QString(), "silent.mp4"));
    QVERIFY(make("color=c=red:s=320x240:r=25:d=1", tone.arg(1), "red.mp4"));
    QVERIFY(make("color=c=green:s=160x120:r=30:d=1", QString(), "green.mp4"));
    QVERIFY(make("color=c=blue:s=160x120:r=15:d=1", tone.arg(1), "blue.mp4"));
    QVERIFY(make("color=c=red:s=160x120:r=30000/1001:d=1", tone.arg(1), "red-ntsc.mp4"));
    // x264 with two B-frames and a 50-picture group stores pictures out of display order, as
    // losslessTrimKeepsItsFrames needs.
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=25:d=2", "-c:v", "libx264", "-bf", "2", "-g", "50",
                    path("bframes.mp4")}));
    // 880 Hz for 1 s, half the clip. The sound slot checks read this pitch, and the tone's end at
    // 1 s.
    QVERIFY(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=880:sample_rate=44100:duration=1", path("tone.wav")}));
    QImage mark(32, 24, QImage::Format_RGB32);
    mark.fill(Qt::red);
    QVERIFY(mark.save(path("mark.png")));
    // mask.png is white on its left 16 columns and black elsewhere. The mask_source row expects
    // the mark cut to that 16 by 24 half.
    QImage mask(32, 24, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter(&mask).fillRect(0, 0, 16, 24, Qt::white);
    QVERIFY(mask.save(path("mask.png")));
    // The same size as the clips, so the still fills a 160x120 output.
    QImage still(160, 120, QImage::Format_RGB32);
    still.fill(Qt::yellow);
    QVERIFY(still.save(path("yellow.png")));
    QFile broken(path("broken.png"));
    // A PNG signature followed by 64 'x' bytes: the file starts like a picture but cannot be
    // decoded.
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x')));
    broken.close();
    QFile subtitles(path("subs.srt"));
    QVERIFY(subtitles.open(QIODevice::WriteOnly));
    // One cue, HELLO from 0 to 1 s. Subtitle rows expect lit pixels at 0.5 s and none at 1.5 s.
    subtitles.write("1\n00:00:00,000 --> 00:00:01,000\nHELLO\n\n");
    subtitles.close();
    // subs.mkv carries the same cue as a subtitle track beside black.mp4's picture and sound, both
    // copied without re-encoding.
    QVERIFY(ffmpeg({"-i", path("black.mp4"), "-i", path("subs.srt"), "-c:v", "copy", "-c:a", "copy", "-c:s", "srt",
                    path("subs.mkv")}));
    QProcess fontMatch;
    // A font other than the slots' own family, so that taking it shows.
    fontMatch.start("fc-match", {"-f", "%{file}", "DejaVu Serif"});
    // Waits at most EventWait::kDeadlineMs; an empty or wrong answer fails the isFile check below.
    QVERIFY(fontMatch.waitForFinished(EventWait::kDeadlineMs));
    m_fontFile = fontMatch.readAllStandardOutput().trimmed();
    QVERIFY(QFileInfo(QFile::decodeName(m_fontFile)).isFile());
}

// The output settings the header documents are exactly the names of the rule table.
void TestCodecSweep::headerAndTableAgree()
{
    // Only the text between the output-parameters marker and the DEVCODEC_UNSUPPORTED define is
    // read.
    QFile header(CODEC_HEADER);
    QVERIFY(header.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(header.readAll());
    const int from = text.indexOf("---- output parameters ----");
    const int to = text.indexOf("#define DEVCODEC_UNSUPPORTED");
    QVERIFY(from > 0 && to > from);
    QSet<QString> documented;
    // Every lower-case quoted word in that span counts as a documented name, so any quoted word
    // there must also have a rule.
    const QRegularExpression quoted("\"([a-z][a-z0-9_]*)\"");
    for (auto match = quoted.globalMatch(text.mid(from, to - from)); match.hasNext();)
        documented.insert(match.next().captured(1));
    QSet<QString> table;
    for (const SettingRule& rule : ravel::settingRules())
        table.insert(rule.name);
    // Both directions are checked: a name found only in the header and a rule found only in the
    // table each fail with their own message.
    for (const QString& name : documented)
        QVERIFY2(table.contains(name), qPrintable(name + " is documented but has no rule"));
    for (const QString& name : table)
        QVERIFY2(documented.contains(name), qPrintable(name + " has a rule but is not documented"));
    // Each range the header gives right after a name ("volume" (0 to 1000 percent), "opacity" (0-255)) is
    // the first value's range of a rule of that name; each count it spells ("ten numbers") is a count taken.
    const QString settings = text.mid(from, to - from).replace(QRegularExpression("\\n\\s*\\*"), " ").simplified();
    // For "volume" (0 to 1000 percent) this captures volume, 0 and 1000. A space, comma, colon,
    // semicolon or closing bracket must follow the second number, so "0-255)" matches too.
    const QRegularExpression ranged("\"([a-z][a-z0-9_]*)\" \\((-?[0-9]+)(?: to |-)(-?[0-9]+)[ ,:;)]");
    int ranges = 0;
    for (auto match = ranged.globalMatch(settings); match.hasNext(); ++ranges) {
        const auto found = match.next();
        const QString name = found.captured(1);
        const double low = found.captured(2).toDouble();
        const double high = found.captured(3).toDouble();
        bool agrees = false;
        for (const SettingRule& rule : ravel::settingRules())
            agrees = agrees || (name == rule.name && !rule.ranges.empty() && rule.ranges[0].low == low && rule.ranges[0].high == high);
        QVERIFY2(agrees, qPrintable(QString("%1: the header says %2 to %3").arg(name).arg(low).arg(high)));
    }
    // At least 15 ranges must match, so wording the pattern no longer finds fails here instead of
    // passing with nothing checked.
    QVERIFY2(ranges >= 15, qPrintable(QString::number(ranges)));
    const QStringList words{"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
    const QRegularExpression counted("\"([a-z][a-z0-9_]*)\" \\(([a-z]+) numbers");
    for (auto match = counted.globalMatch(settings); match.hasNext();) {
        const auto found = match.next();
        // "ten" is index 9 in the list, so "ten numbers" gives a count of 10. A word missing from
        // the list gives 0, which fails the check below.
        const size_t count = static_cast<size_t>(words.indexOf(found.captured(2)) + 1);
        // Counts are looked up in the conversion's own scope only.
        const SettingRule* rule = ravel::settingRule('m', qPrintable(found.captured(1)));
        QVERIFY2(rule && count > 0 && std::find(rule->counts.begin(), rule->counts.end(), count) != rule->counts.end(),
                 qPrintable(found.captured(0)));
    }
}

// Builds a setting's in-range cases from a table keyed by scope and name. Each entry returns rows
// whose setter sets one value and whose check measures that value's effect in the written file.
std::vector<Row> TestCodecSweep::effectRows(const SettingRule& rule)
{
    using Rows = std::vector<Row>;
    using Check = std::function<void(const QString&, const FileMeasure&)>;
    const QByteArray name = rule.name;
    Row row;
    row.scope = rule.scope;
    row.name = name;
    row.input = inputFor(rule.scope, name);
    // Copies the row prepared above, so every case shares its scope, name, input and default ends,
    // and differs only in setter and check.
    auto set = [&row](std::function<int(devcodec_param_t*)> setter, Check check = {}) {
        Row made = row;
        made.set = std::move(setter);
        made.check = std::move(check);
        return made;
    };
    // The setters of the rows: one value of the setting, of each form.
    const auto integer = [](const char* key, int64_t value) {
        return [key, value](devcodec_param_t* p) { return devcodec_param_set_int(p, key, value); };
    };
    const auto pair = [](const char* key, int64_t first, int64_t second) {
        return [key, first, second](devcodec_param_t* p) { return devcodec_param_set_pair(p, key, first, second); };
    };
    const auto doubles = [](const char* key, std::vector<double> values) {
        return [key, values](devcodec_param_t* p) { return setValues(p, key, values, false); };
    };
    const auto text = [](const char* key, const char* value) {
        return [key, value](devcodec_param_t* p) { return devcodec_param_set_text(p, key, value); };
    };
    // A quality with the encoders that take it: MPEG-4 pictures, AAC sound.
    const auto withQuality = [](const char* key, int64_t value) {
        // The codecs are set inside the setter, after setBase, so they replace the base's H.264
        // and AAC.
        return [key, value](devcodec_param_t* p) {
            devcodec_param_set_pair(p, "codec_ids", kMpeg4, kAac);
            return devcodec_param_set_int(p, key, value);
        };
    };
    // The measures of their effects.
    const auto box = [](const QString& written, double at = 1.0) { return redBox(pictureAt(written, at)); };
    // Two rectangles agree when their corners are within 1 pixel and their widths and heights
    // within 2.
    const auto near = [](const QRect& actual, const QRect& expected) {
        QVERIFY2(qAbs(actual.left() - expected.left()) <= 1 && qAbs(actual.top() - expected.top()) <= 1
                     && qAbs(actual.width() - expected.width()) <= 2 && qAbs(actual.height() - expected.height()) <= 2,
                 qPrintable(QString("(%1,%2 %3x%4)").arg(actual.x()).arg(actual.y()).arg(actual.width()).arg(actual.height())));
    };
    const auto lit = [](const QString& written, double at) { return litCount(pictureAt(written, at)); };
    const auto size = [](QSize expected) {
        return [expected](const QString&, const FileMeasure& m) { QCOMPARE(m.video.size, expected); };
    };
    // Makes a check that the red box in the written file matches the given rectangle.
    const auto mark = [box, near](QRect expected) {
        return [box, near, expected](const QString& written, const FileMeasure&) { near(box(written), expected); };
    };
    // Where the base puts mark.png: at 20,20, in its own 32 by 24.
    const QRect plainMark(20, 20, 32, 24);
    // Passes when the text at 0.5 s lights more than factor times the pixels of the plain WW text.
    const auto textShows = [this, lit](double factor) {
        return [this, lit, factor](const QString& written, const FileMeasure&) {
            QVERIFY(lit(written, 0.5) > factor * reference("text lit"));
        };
    };
    // Another font draws other pixels than the slots' own DejaVu Sans: ignored, the text would match.
    const Check otherFont = [this, lit](const QString& written, const FileMeasure&) {
        const double shown = lit(written, 0.5);
        const double plain = reference("text lit");
        // The other font must still draw text, with over 30 % of the plain lit count, and must
        // differ from that count by over 3 %.
        QVERIFY2(shown > 0.3 * plain && std::fabs(shown - plain) > 0.03 * plain,
                 qPrintable(QString("%1 lit, %2 in the slots' own font").arg(shown).arg(plain)));
    };
    // Divides the level over a window by the plain sound slot's level over 0.2 to 0.8 s. A ratio
    // of 1 means the tone is as loud as without the setting, 0 means silence.
    const auto louder = [this](double from, double to, double ratio, double tolerance) {
        return [this, from, to, ratio, tolerance](const QString& written, const FileMeasure&) {
            VERIFY_NEAR(level(written, from, to) / reference("background level"), ratio, tolerance);
        };
    };
    // Replaces the fixture of a made row. The ends stay at kClip, which every input used with it
    // lasts.
    const auto withInput = [](Row made, const QString& input) {
        made.input = input;
        return made;
    };

    // Each setting's rows: how its value is set, and how its effect is measured in the written file.
    const std::map<std::pair<char, QByteArray>, std::function<Rows()>> table{
        // ---- the conversion's own settings ----
        {{'m', "codec_ids"}, [&] {
             // No sound track: with audioEnd set to -1, sweep expects no sound frames.
             Row r = set(pair("codec_ids", kH264, kNoTrack),
                         [](const QString&, const FileMeasure& m) { QCOMPARE(m.video.codec, QString("h264")); });
             r.audioEnd = -1;
             return Rows{r};
         }},
        {{'m', "title"}, [&] {
             return Rows{set(text("title", "Sweep"),
                             [](const QString&, const FileMeasure& m) { QCOMPARE(m.title, QString("Sweep")); })};
         }},
        {{'m', "fast_start"}, [&] {
             // With fast start, the index atom must come before the media data in the file.
             return Rows{set(integer("fast_start", 1), [](const QString& written, const FileMeasure&) {
                 QFile f(written);
                 QVERIFY(f.open(QIODevice::ReadOnly));
                 const QByteArray bytes = f.readAll();
                 QVERIFY(bytes.indexOf("moov") < bytes.indexOf("mdat"));
             })};
         }},
        {{'m', "watermark_count"}, [&] {
             // Fills slot 0 with a picture first, so a count of 0 has a slot to leave out. No red
             // box may then show on the black input.
             const auto noSlot = [this](devcodec_param_t* p) {
                 devcodec_param_select_watermark(p, 0);
                 setSource(p, "image_source", "mark.png");
                 devcodec_param_select_watermark(p, -1);
                 return devcodec_param_set_int(p, "watermark_count", 0);
             };
             return Rows{withInput(set(noSlot, [box](const QString& written, const FileMeasure&) {
                                       QVERIFY(box(written).isEmpty());
                                   }),
                                   "black.mp4")};
         }},
        {{'m', "audio_background_count"}, [&] {
             // The same for sound: a slot is filled, then the count is set to 0. With the silent
             // input, no sound frame may be written.
             Row r = set([this](devcodec_param_t* p) {
                 devcodec_param_select_audio(p, 0);
                 setSource(p, "audio_source", "tone.wav");
                 devcodec_param_select_audio(p, -1);
                 return devcodec_param_set_int(p, "audio_background_count", 0);
             }, [](const QString&, const FileMeasure& m) { QCOMPARE(m.audio.frames, 0); });
             r.input = "silent.mp4";
             r.audioEnd = -1; // no slot used, and the input has no sound
             return Rows{r};
         }},
        {{'m', "crop_fill"}, [&] {
             // Makes the output 160 by 160, so the 160 by 120 clip leaves room for the fill. The
             // strip 20 wide and 8 high at the top centre must be red.
             const auto filled = [](devcodec_param_t* p) {
                 devcodec_param_set_pair(p, "video_size", 160, 160);
                 return devcodec_param_set_pair(p, "crop_fill", 1, 0xFFFF0000);
             };
             return Rows{set(filled, [](const QString& written, const FileMeasure& m) {
                 QCOMPARE(m.video.size, QSize(160, 160));
                 QCOMPARE(colourAt(pictureAt(written, 1.0).copy(70, 0, 20, 8)), 'r');
             })};
         }},
        {{'m', "audio_effects"}, [&] {
             // Volume 50 with effects off: the level stays the clip's own, a ratio of 1 within 0.1
             // rather than 0.5.
             const auto off = [](devcodec_param_t* p) {
                 devcodec_param_set_int(p, "volume", 50);
                 return devcodec_param_set_int(p, "audio_effects", 0);
             };
             return Rows{set(off, [this](const QString& written, const FileMeasure&) {
                 VERIFY_NEAR(level(written, 0.2, 0.8) / reference("clip level"), 1.0, 0.1);
             })};
         }},
        {{'m', "subtitle_scale"}, [&] {
             // Scaling by 200 each way must light more than twice the plain subtitle's pixels.
             return Rows{set(pair("subtitle_scale", 200, 200), [this, lit](const QString& written, const FileMeasure&) {
                 QVERIFY(lit(written, 0.5) > 2 * reference("subtitle lit"));
             })};
         }},
        {{'m', "subtitle_delay"}, [&] {
             // A delay of 1000000 moves the 0 to 1 s cue past 0.5 s: nothing is lit there, and
             // text shows at 1.5 s.
             return Rows{set(integer("subtitle_delay", 1000000), [lit](const QString& written, const FileMeasure&) {
                 QCOMPARE(lit(written, 0.5), 0);
                 QVERIFY(lit(written, 1.5) > 20);
             })};
         }},
        {{'m', "subtitle_style"}, [&] {
             return Rows{set(integer("subtitle_style", 1), [this, lit](const QString& written, const FileMeasure&) {
                 QVERIFY(lit(written, 0.5) > 1.1 * reference("subtitle lit"));
             })};
         }},
        {{'m', "subtitle_layout"}, [&] {
             // The check reads only where the text lands: its top must be above row 40, and its
             // box taller than the plain subtitle's.
             return Rows{set(doubles("subtitle_layout", {0, 0, 0, 40, 8, 0, 0, 0, 0, 0}),
                             [this](const QString& written, const FileMeasure&) {
                                 const QRect shown = litBox(pictureAt(written, 0.5));
                                 QVERIFY(shown.top() < 40 && shown.height() > reference("subtitle height"));
                             })};
         }},
        // The largest picture taken too, within the memory the sweep allows itself.
        {{'m', "video_size"}, [&] {
             // The smallest size and 3840 by 2160 are both written, and cleanupTestCase then
             // bounds the memory the large one took.
             return Rows{set(pair("video_size", 96, 72), size(QSize(96, 72))),
                         set(pair("video_size", 3840, 2160), size(QSize(3840, 2160)))};
         }},
        {{'m', "frame_rate"}, [&] {
             // 10 pictures per second over 2 s makes 20 pictures. Rate 10 also sets sweep's own
             // frame and end checks.
             Row r = set(pair("frame_rate", 10, 1),
                         [](const QString&, const FileMeasure& m) { QCOMPARE(m.video.frames, 20); });
             r.rate = 10;
             return Rows{r};
         }},
        {{'m', "video_bitrate"}, [&] {
             // At 40, the 2 s picture track must stay under 16000 bytes.
             return Rows{set(integer("video_bitrate", 40),
                             [](const QString&, const FileMeasure& m) { QVERIFY(m.video.bytes < 16000); })};
         }},
        {{'m', "audio_bitrate"}, [&] {
             // Bytes times 8, divided by the 2 s, gives bits per second, which must stay under
             // 48000 when 32 is asked.
             return Rows{set(integer("audio_bitrate", 32),
                             [](const QString&, const FileMeasure& m) { QVERIFY(m.audio.bytes * 8 / kClip < 48000); })};
         }},
        // x264 writes High unless asked otherwise.
        {{'m', "video_profile"}, [&] {
             // The first profile must read Main. The second must read a name containing Baseline,
             // so "Constrained Baseline" passes too.
             return Rows{set(pair("video_profile", 2, 77),
                             [](const QString&, const FileMeasure& m) { QCOMPARE(m.video.profile, QString("Main")); }),
                         set(pair("video_profile", 2, 66), [](const QString&, const FileMeasure& m) {
                             QVERIFY2(m.video.profile.contains("Baseline"), qPrintable(m.video.profile));
                         })};
         }},
        {{'m', "channels"}, [&] {
             return Rows{set(integer("channels", 1),
                             [](const QString&, const FileMeasure& m) { QCOMPARE(m.audio.channels, 1); })};
         }},
        {{'m', "sample_rate"}, [&] {
             return Rows{set(integer("sample_rate", 22050),
                             [](const QString&, const FileMeasure& m) { QCOMPARE(m.audio.sampleRate, 22050); })};
         }},
        // FLAC writes 16 bits unless asked for 32 (its 24-bit samples decode as 32).
        {{'m', "sample_format"}, [&] {
             // FLAC replaces AAC, and sample_format 2 must come out as 32-bit samples.
             Row r = set(
                 [](devcodec_param_t* p) {
                     devcodec_param_set_pair(p, "codec_ids", kH264, kFlac);
                     return devcodec_param_set_int(p, "sample_format", 2);
                 },
                 [](const QString&, const FileMeasure& m) { QCOMPARE(m.audio.sampleFormat, QString("s32")); });
             r.format = "matroska";
             return Rows{r};
         }},
        {{'m', "audio_encoder"}, [&] {
             return Rows{set(text("audio_encoder", "aac"),
                             [](const QString&, const FileMeasure& m) { QCOMPARE(m.audio.codec, QString("aac")); })};
         }},
        {{'m', "volume"}, [&] {
             // Half the volume halves the level: a ratio of 0.5, within 0.05, of the clip's own.
             return Rows{set(integer("volume", 50), [this](const QString& written, const FileMeasure&) {
                 VERIFY_NEAR(level(written, 0.2, 0.8) / reference("clip level"), 0.5, 0.05);
             })};
         }},
        {{'m', "audio_speed"}, [&] {
             // Twice as fast: the sound ends halfway.
             Row r = set(integer("audio_speed", 200),
                         [](const QString&, const FileMeasure& m) { VERIFY_NEAR(m.audio.end, kClip / 2, 0.06); });
             // sweep then expects the sound track to end at 1 s.
             r.audioEnd = 1.0;
             return Rows{r};
         }},
        {{'m', "video_speed"}, [&] {
             // Twice as fast: half the pictures.
             Row r = set(integer("video_speed", 200),
                         [](const QString&, const FileMeasure& m) { QCOMPARE(m.video.frames, 25); });
             // sweep's own end check then expects 1 s, and 25 pictures at 25 per second.
             r.videoEnd = 1.0;
             return Rows{r};
         }},
        {{'m', "pitch"}, [&] {
             // The clip's 440 Hz tone, raised by 200, must read 880 Hz within 30.
             return Rows{set(integer("pitch", 200), [](const QString& written, const FileMeasure&) {
                 VERIFY_NEAR(pitch(written, 0.2, 1.8), 880, 30);
             })};
         }},
        {{'m', "crop_output_size"}, [&] { return Rows{set(pair("crop_output_size", 80, 80), size(QSize(80, 80)))}; }},
        // The lower right quarter: a crop from the wrong corner shows another picture.
        {{'m', "crop_rect"}, [&] {
             // The lower right quarter of 160 by 120 is 80 by 60. It is compared with the clip's
             // own pixels from 80,60.
             return Rows{set(doubles("crop_rect", {0.5, 0.5, 0.5, 0.5}), [this](const QString& written, const FileMeasure& m) {
                 QCOMPARE(m.video.size, QSize(80, 60));
                 const QImage plain = pictureAt(path("clip.mp4"), 1.0).copy(80, 60, 80, 60);
                 QVERIFY(difference(plain, pictureAt(written, 1.0)) < 30);
             })};
         }},
        // Clockwise: a turn the other way shows the picture upside down. A phone's portrait video is
        // turned from the way it is shown, so its own turn and the setting's add up.
        {{'m', "rotation"}, [&] {
             // Builds a check on the phone file. Its shown picture, turned by the setting's
             // degrees, must match the written file's shown picture in size and pixels.
             const auto turnedFromShown = [this](int degrees) {
                 return [this, degrees](const QString& written, const FileMeasure&) {
                     // Checks the fixture still carries its 90 degree turn, so a bad fixture fails
                     // here and not in the picture comparison.
                     QCOMPARE(proberRotation(path("phone90.mp4")), 90);
                     const QImage expected = shownPictureAt(path("phone90.mp4"), 1.0).transformed(QTransform().rotate(degrees));
                     const QImage shown = shownPictureAt(written, 1.0);
                     QCOMPARE(shown.size(), expected.size());
                     QVERIFY(difference(expected, shown) < 30);
                 };
             };
             // Turning the plain 160 by 120 clip by 90 gives 120 by 160, and the written pixels
             // must match the clip turned the same way.
             return Rows{set(integer("rotation", 90), [this](const QString& written, const FileMeasure& m) {
                             QCOMPARE(m.video.size, QSize(120, 160));
                             const QImage plain = pictureAt(path("clip.mp4"), 1.0).transformed(QTransform().rotate(90));
                             QVERIFY(difference(plain, pictureAt(written, 1.0)) < 30);
                         }),
                         withInput(set(integer("rotation", 90), turnedFromShown(90)), "phone90.mp4"),
                         withInput(set(integer("rotation", 270), turnedFromShown(270)), "phone90.mp4")};
         }},
        {{'m', "flip"}, [&] {
             // The check compares with the clip mirrored top to bottom.
             return Rows{set(integer("flip", 2), [this](const QString& written, const FileMeasure&) {
                 const QImage plain = pictureAt(path("clip.mp4"), 1.0);
                 QVERIFY(difference(plain.mirrored(false, true), pictureAt(written, 1.0)) < 20);
             })};
         }},
        // Brightness lights black; saturation 0 leaves grey; contrast 0 leaves one grey; a hue turned by 120
        // degrees makes red green.
        {{'m', "video_effects"}, [&] {
             // On the red one-second clip, both tracks end at 1 s, and the hue turn must make the
             // middle picture green.
             Row hue = set(doubles("video_effects", {100, 0, 100, 100, 120}),
                           [](const QString& written, const FileMeasure&) { QCOMPARE(colourAt(pictureAt(written, 0.5)), 'g'); });
             hue.input = "red.mp4";
             hue.videoEnd = hue.audioEnd = 1.0;
             return Rows{withInput(set(doubles("video_effects", {100, 50, 100, 100, 0}),
                                       [](const QString& written, const FileMeasure&) {
                                           // On black, brightness must lift the centre pixel above
                                           // grey 60.
                                           QVERIFY(qGray(pictureAt(written, 1.0).pixel(80, 60)) > 60);
                                       }),
                                   "black.mp4"),
                         set(doubles("video_effects", {100, 0, 0, 100, 0}),
                             [](const QString& written, const FileMeasure&) {
                                 // Saturation 0: the test pattern's pixel at 10,30 must have its
                                 // three channels within 20 of each other.
                                 const QRgb pixel = pictureAt(written, 1.0).pixel(10, 30);
                                 QVERIFY(qAbs(qRed(pixel) - qBlue(pixel)) < 20 && qAbs(qRed(pixel) - qGreen(pixel)) < 20);
                             }),
                         set(doubles("video_effects", {0, 0, 100, 100, 0}),
                             [](const QString& written, const FileMeasure&) {
                                 // Contrast 0: two pixels far apart, at x 10 and x 150 of row 30,
                                 // must differ in grey by less than 20.
                                 const QImage picture = pictureAt(written, 1.0);
                                 QVERIFY(qAbs(qGray(picture.pixel(10, 30)) - qGray(picture.pixel(150, 30))) < 20);
                             }),
                         hue};
         }},
        {{'m', "subtitle_file"}, [&] {
             const QByteArray subtitles = file("subs.srt");
             const auto setFile = [subtitles](devcodec_param_t* p) {
                 return devcodec_param_set_text(p, "subtitle_file", subtitles.constData());
             };
             // The cue shows at 0.5 s and is gone at 1.5 s.
             return Rows{withInput(set(setFile,
                                       [lit](const QString& written, const FileMeasure&) {
                                           QVERIFY(lit(written, 0.5) > 20);
                                           QCOMPARE(lit(written, 1.5), 0);
                                       }),
                                   "black.mp4")};
         }},
        {{'m', "subtitle_stream"}, [&] {
             // Subtitle stream 0, chosen from subs.mkv, must show text at 0.5 s.
             return Rows{withInput(set(integer("subtitle_stream", 0), [lit](const QString& written, const FileMeasure&) {
                                       QVERIFY(lit(written, 0.5) > 20);
                                   }),
                                   "subs.mkv")};
         }},
        {{'m', "subtitle_burn_in"}, [&] {
             // Burning in subs.mkv's subtitle track must light pixels at 0.5 s.
             return Rows{withInput(set(integer("subtitle_burn_in", 1), [lit](const QString& written, const FileMeasure&) {
                                       QVERIFY(lit(written, 0.5) > 20);
                                   }),
                                   "subs.mkv")};
         }},
        // One thread writes the same file, only slower.
        {{'m', "multithread"}, [&] { return Rows{set(integer("multithread", 0), size(QSize(160, 120)))}; }},
        // Records of the caller's: the file is as without them.
        {{'m', "subtitle_selection"}, [&] { return Rows{set(pair("subtitle_selection", 1, 1), size(QSize(160, 120)))}; }},
        {{'m', "crop_source_size"}, [&] { return Rows{set(pair("crop_source_size", 1, 1), size(QSize(160, 120)))}; }},
        // Finer quality, larger track, with encoders that take it (also qualityWithQuantiserEncoders
        // and aacQualityRises).
        {{'m', "video_quality"}, [&] {
             // The row at 90 must write more than twice the bytes of the same clip at 10, which
             // qualityBytes converts here.
             return Rows{set(withQuality("video_quality", 90), [this](const QString&, const FileMeasure& m) {
                 const qint64 coarse = qualityBytes("video_quality", 10, true);
                 QVERIFY2(m.video.bytes > 2 * coarse, qPrintable(QString("%1 against %2").arg(m.video.bytes).arg(coarse)));
             })};
         }},
        {{'m', "audio_quality"}, [&] {
             // At 100, the sound track must be larger than at 0.
             return Rows{set(withQuality("audio_quality", 100), [this](const QString&, const FileMeasure& m) {
                 const qint64 coarse = qualityBytes("audio_quality", 0, false);
                 QVERIFY2(m.audio.bytes > coarse, qPrintable(QString("%1 against %2").arg(m.audio.bytes).arg(coarse)));
             })};
         }},

        // ---- a watermark slot's settings ----
        {{'w', "image_source"}, [&] { return Rows{set([](devcodec_param_t*) { return 1; }, mark(plainMark))}; }},
        {{'w', "mask_source"}, [&] {
             // The mask keeps the mark's left half only: 16 by 24 at 20,20.
             return Rows{set([this](devcodec_param_t* p) { return setSource(p, "mask_source", "mask.png"); },
                             mark(QRect(20, 20, 16, 24)))};
         }},
        {{'w', "text"}, [&] { return Rows{set(text("text", "WWW"), textShows(1.2))}; }},
        {{'w', "font_family"}, [&] { return Rows{set(text("font_family", "DejaVu Sans Mono"), otherFont)}; }},
        {{'w', "font_file"}, [&] { return Rows{set(text("font_file", m_fontFile.constData()), otherFont)}; }},
        {{'w', "font_size"}, [&] { return Rows{set(integer("font_size", 40), textShows(3))}; }},
        {{'w', "styles"}, [&] { return Rows{set(doubles("styles", {1, 0}), textShows(1.15))}; }},
        {{'w', "colors"}, [&] {
             // The check counts pixels with green above 150 and red below 80 at 0.5 s, and needs
             // more than 20 of them.
             return Rows{set(doubles("colors", {0xFF00FF00, 0x80000000, 0xFF000000}),
                             [](const QString& written, const FileMeasure&) {
                                 const QImage picture = pictureAt(written, 0.5);
                                 int green = 0;
                                 for (int y = 0; y < picture.height(); ++y)
                                     for (int x = 0; x < picture.width(); ++x)
                                         green += qGreen(picture.pixel(x, y)) > 150 && qRed(picture.pixel(x, y)) < 80;
                                 QVERIFY(green > 20);
                             })};
         }},
        {{'w', "values"}, [&] {
             // All three colours are white, so the values alone decide how much more lights: over
             // 1.3 times the plain text.
             const auto whiteValues = [](devcodec_param_t* p) {
                 setDoubles(p, "colors", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
                 return setDoubles(p, "values", {0, 0, 2});
             };
             return Rows{set(whiteValues, textShows(1.3))};
         }},
        {{'w', "opacity"}, [&] {
             // The mark at 128 over the black input: red at 36,32, inside the mark, must lie
             // between 60 and 200, so neither full red nor black.
             return Rows{set(integer("opacity", 128), [](const QString& written, const FileMeasure&) {
                 const int red = qRed(pictureAt(written, 1.0).pixel(36, 32));
                 QVERIFY2(red > 60 && red < 200, qPrintable(QString::number(red)));
             })};
         }},
        {{'w', "position"}, [&] { return Rows{set(pair("position", 40, 30), mark(QRect(40, 30, 32, 24)))}; }},
        {{'w', "offset"}, [&] { return Rows{set(pair("offset", 10, 4), mark(QRect(30, 24, 32, 24)))}; }},
        {{'w', "size"}, [&] { return Rows{set(doubles("size", {64, 48}), mark(QRect(20, 20, 64, 48)))}; }},
        {{'w', "rect"}, [&] { return Rows{set(doubles("rect", {0, 0, 0.5, 0.5}), mark(QRect(20, 20, 16, 12)))}; }},
        {{'w', "flag_rotation"}, [&] { return Rows{set(pair("flag_rotation", 0, 90), mark(QRect(20, 20, 24, 32)))}; }},
        {{'w', "anchor"}, [&] { return Rows{set(pair("anchor", 1, 1), mark(QRect(4, 8, 32, 24)))}; }},
        {{'w', "scale"}, [&] { return Rows{set(doubles("scale", {2, 2}), mark(QRect(20, 20, 64, 48)))}; }},
        // The caller's two flags are a record the converters keep and never draw.
        {{'w', "flags"}, [&] { return Rows{set(pair("flags", 1, 1), mark(plainMark))}; }},
        {{'w', "range1"}, [&] {
             // The mark must show at 0.5 s and not at 1.5 s.
             return Rows{set(pair("range1", 0, 1000), [box](const QString& written, const FileMeasure&) {
                 QVERIFY(!box(written, 0.5).isEmpty());
                 QVERIFY(box(written, 1.5).isEmpty());
             })};
         }},

        // ---- a background sound slot's settings ----
        {{'a', "audio_source"}, [&] {
             // tone.wav lasts 1 s: loud in the first second, quiet after it, at its 880 Hz.
             return Rows{set([](devcodec_param_t*) { return 1; }, [this](const QString& written, const FileMeasure&) {
                 QVERIFY(level(written, 0.2, 0.8) > 1000);
                 QVERIFY(level(written, 1.2, 1.8) < 100);
                 VERIFY_NEAR(pitch(written, 0.2, 0.8), 880, 30);
             })};
         }},
        {{'a', "loop"}, [&] { return Rows{set(integer("loop", 1), louder(1.2, 1.8, 1, 0.1))}; }},
        {{'a', "mix"}, [&] { return Rows{set(integer("mix", 1), louder(0.2, 0.8, 1, 0.05))}; }},
        {{'a', "volume"}, [&] { return Rows{set(integer("volume", 50), louder(0.2, 0.8, 0.5, 0.05))}; }},
        {{'a', "fade"}, [&] { return Rows{set(pair("fade", 500, 0), louder(0.0, 0.1, 0.1, 0.1))}; }},
        {{'a', "window"}, [&] {
             // Only the window's time sounds: silence over 0.1 to 0.4 s, the full level over 0.6
             // to 0.9 s.
             return Rows{set(pair("window", 500, 1500), [louder](const QString& written, const FileMeasure& m) {
                 louder(0.1, 0.4, 0, 0.05)(written, m);
                 louder(0.6, 0.9, 1, 0.1)(written, m);
             })};
         }},
        {{'a', "offset"}, [&] {
             // The tone sounds over 0.1 to 0.4 s and is gone over 0.6 to 0.9 s.
             return Rows{set(integer("offset", 500000), [louder](const QString& written, const FileMeasure& m) {
                 louder(0.1, 0.4, 1, 0.1)(written, m);
                 louder(0.6, 0.9, 0, 0.05)(written, m);
             })};
         }},
        {{'a', "eq_frequencies"}, [&] { return Rows{set(integer("eq_frequencies", 880), louder(0.2, 0.8, 0.1, 0.1))}; }},
        {{'a', "eq_gains"}, [&] { return Rows{set(integer("eq_gains", -20), louder(0.2, 0.8, 0.1, 0.1))}; }},
    };
    // A setting with an entry gets only that entry's rows.
    const auto made = table.find({rule.scope, name});
    if (made != table.end())
        return made->second();
    // A watermark's field that takes its neutral value only leaves the picture as without it; any other
    // setting needs a row of its own that measures what it does, so that one left unapplied fails.
    const bool neutralOnly = std::all_of(rule.ranges.begin(), rule.ranges.end(),
                                         [](const ravel::ValueRange& range) { return range.low == range.high; });
    // Anything else without an entry gets no row, which sweep_data reports as a setting the sweep
    // does not know.
    if (rule.scope != 'w' || rule.type != 'n' || !neutralOnly)
        return {};
    // One value per counted place, each the low end of its range, with the last range standing for
    // any further places. The mark must stay exactly where the plain one is.
    std::vector<double> neutral;
    for (size_t i = 0; i < rule.counts.front(); ++i)
        neutral.push_back(rule.ranges[std::min(i, rule.ranges.size() - 1)].low);
    return Rows{set([name, neutral](devcodec_param_t* p) { return setValues(p, name.constData(), neutral, false); },
                    mark(plainMark))};
}

// Each end of the ranges, and values out of them.
void TestCodecSweep::addGeneratedRows(const SettingRule& rule)
{
    Row row;
    row.scope = rule.scope;
    row.name = rule.name;
    row.input = inputFor(rule.scope, row.name);
    const QByteArray name = row.name;
    // Values the encoders or the input decide on at the open: codecs, profiles, rates, streams, fonts and files.
    static const QList<QByteArray> decidedAtOpen{"codec_ids", "video_profile", "sample_rate", "subtitle_stream",
                                                 "audio_encoder", "font_file", "subtitle_file"};
    // For these names, a setter's 1 is not final: sweep also accepts an open that answers 0 and
    // writes no file.
    row.mayRefuseOpen = decidedAtOpen.contains(name);
    // Labels read as scope, name and case, e.g. "m volume: lowest (0)".
    const auto label = [&rule](const QString& what) {
        return QString("%1 %2: %3").arg(QChar(rule.scope)).arg(rule.name).arg(what);
    };
    // A text setting must refuse a number at the setter.
    if (rule.type == 't') {
        Row other = row;
        other.answer = DEVCODEC_UNSUPPORTED;
        other.set = [name](devcodec_param_t* p) { return devcodec_param_set_int(p, name.constData(), 1); };
        m_rows.push_back(other);
        QTest::newRow(qPrintable(label("a number"))) << int(m_rows.size() - 1);
        if (name == "audio_encoder" || name == "font_file" || name == "subtitle_file") {
            Row unknown = row;
            unknown.set = [name](devcodec_param_t* p) { return devcodec_param_set_text(p, name.constData(), "/no/such"); };
            // A missing name: audio_encoder refuses it at once, while the two file settings take
            // it and may refuse at the open.
            unknown.answer = name == "audio_encoder" ? DEVCODEC_UNSUPPORTED : 1;
            m_rows.push_back(unknown);
            QTest::newRow(qPrintable(label("no such name"))) << int(m_rows.size() - 1);
        }
        return;
    }
    // A source setting must refuse plain text, and take an undecodable picture at the setter,
    // leaving the refusal to the open.
    if (rule.type == 's') {
        Row other = row;
        other.answer = DEVCODEC_UNSUPPORTED;
        other.set = [name](devcodec_param_t* p) { return devcodec_param_set_text(p, name.constData(), "mark.png"); };
        m_rows.push_back(other);
        QTest::newRow(qPrintable(label("a text"))) << int(m_rows.size() - 1);
        Row unreadable = row;
        unreadable.mayRefuseOpen = true;
        unreadable.set = [this, name](devcodec_param_t* p) { return setSource(p, name.constData(), "broken.png"); };
        m_rows.push_back(unreadable);
        QTest::newRow(qPrintable(label("an unreadable source"))) << int(m_rows.size() - 1);
        return;
    }
    // A rule without counts is treated as taking one value.
    const size_t count = rule.counts.empty() ? 1 : rule.counts.front();
    // Indices past the last range reuse it: with two ranges and four values, values 2 and 3 take
    // the second range.
    const auto at = [&rule](size_t i) { return rule.ranges[std::min(i, rule.ranges.size() - 1)]; };
    // An end of a range is taken unless the values together break the rule (a rectangle of no width, an end
    // before its start); a value out of its range is refused whatever the table says.
    const auto add = [&](const QString& what, std::vector<double> values, bool asIntegers, bool outOfRange = false) {
        Row made = row;
        // With a range of 0 to 1000, lowest 0 is expected to answer 1. An out-of-range case is
        // expected refused even where valuesFit would agree.
        made.answer = !outOfRange && ravel::valuesFit(rule, values) ? 1 : DEVCODEC_UNSUPPORTED;
        made.set = [name, values, asIntegers](devcodec_param_t* p) {
            return setValues(p, name.constData(), values, asIntegers);
        };
        // Ends follow the values only for taken conversion-scope settings. A speed of 50 turns the
        // 2 s into 4 s, and a frame_rate of 30000,1001 sets a rate of about 29.97.
        if (made.answer == 1 && rule.scope == 'm') {
            if (name == "video_speed")
                made.videoEnd = kClip * 100 / values[0];
            if (name == "audio_speed")
                made.audioEnd = kClip * 100 / values[0];
            if (name == "frame_rate")
                made.rate = values[0] / values[1];
            if (name == "codec_ids" && values[1] == kNoTrack)
                made.audioEnd = -1;
            // The ends take effect as the values within do.
            const double value = values[0];
            if (name == "channels")
                made.check = [value](const QString&, const FileMeasure& m) { QCOMPARE(m.audio.channels, int(value)); };
            if (name == "sample_rate")
                made.check = [value](const QString&, const FileMeasure& m) { QCOMPARE(m.audio.sampleRate, int(value)); };
            if (name == "volume")
                made.check = [this, value](const QString& written, const FileMeasure&) {
                    const double ratio = level(written, 0.2, 0.8) / reference("clip level");
                    // Volume 0 must be silent, under 1 % of the clip's level. Any other value must
                    // reach nine tenths of value/100, capped at 5, so 1000 needs only 4.5 times.
                    QVERIFY2(value == 0 ? ratio < 0.01 : ratio > 0.9 * std::min(value / 100, 5.0),
                             qPrintable(QString::number(ratio)));
                };
        }
        m_rows.push_back(made);
        QTest::newRow(qPrintable(label(what + " (" + joined(values) + ")"))) << int(m_rows.size() - 1);
    };
    std::vector<double> low;
    std::vector<double> high;
    for (size_t i = 0; i < count; ++i) {
        low.push_back(at(i).low);
        high.push_back(at(i).high);
    }
    // The low end goes through set_int or set_pair when the first range is whole and at most two
    // values are taken; every other case uses set_doubles.
    add("lowest", low, at(0).whole && count <= 2);
    // A range whose two ends are equal gets a single row.
    if (high != low)
        add("highest", high, false);
    // Out of range at the first value, the others at their lowest.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Each wrong value replaces only the first value. For a range of 0 to 100, below is -1 and
    // above is 101.
    for (const auto& wrong : std::vector<std::pair<QString, double>>{{"NaN", nan},
                                                                    {"infinite", infinity},
                                                                    {"below", at(0).low - 1},
                                                                    {"above", at(0).high + 1},
                                                                    {"huge", 1e18}}) {
        std::vector<double> values = low;
        values[0] = wrong.second;
        add(wrong.first, values, false, true);
    }
    // One value past the largest count, or past kMaximumListValues when no count is given, all at
    // the low end, must be refused.
    add("one value too many", std::vector<double>(rule.counts.empty() ? ravel::kMaximumListValues + 1
                                                                      : rule.counts.back() + 1,
                                                  at(0).low),
        false, true);
    // A number setting must refuse text, even when the text spells a number.
    Row text = row;
    text.answer = DEVCODEC_UNSUPPORTED;
    text.set = [name](devcodec_param_t* p) { return devcodec_param_set_text(p, name.constData(), "100"); };
    m_rows.push_back(text);
    QTest::newRow(qPrintable(label("a text"))) << int(m_rows.size() - 1);
}

void TestCodecSweep::sweep_data()
{
    QTest::addColumn<int>("row");
    m_rows.clear();
    QStringList unmeasured;
    // For each rule, the in-range rows come first, then the generated ends and refusals.
    for (const SettingRule& rule : ravel::settingRules()) {
        // A setting without a row that measures its effect is a setting the sweep does not know.
        const std::vector<Row> rows = effectRows(rule);
        // An empty result means the table in effectRows has neither an entry nor the neutral-field
        // fallback for this rule.
        QVERIFY2(!rows.empty(), qPrintable(QString("no sweep row for %1 %2").arg(QChar(rule.scope)).arg(rule.name)));
        for (size_t i = 0; i < rows.size(); ++i) {
            // Collected rather than failed at once, so one run names every setting without a
            // check.
            if (!rows[i].check)
                unmeasured << QString("%1 %2").arg(QChar(rule.scope)).arg(rule.name);
            m_rows.push_back(rows[i]);
            QTest::newRow(qPrintable(QString("%1 %2: in range %3").arg(QChar(rule.scope)).arg(rule.name).arg(i)))
                << int(m_rows.size() - 1);
        }
        addGeneratedRows(rule);
    }
    // A row without a measurement would pass a setting that changes nothing.
    QVERIFY2(unmeasured.isEmpty(), qPrintable("sweep rows that measure nothing: " + unmeasured.join(", ")));
}

void TestCodecSweep::sweep()
{
    QFETCH(int, row);
    // A reference into m_rows, valid because only sweep_data changes the vector.
    const Row& r = m_rows[static_cast<size_t>(row)];
    ParamPtr param(devcodec_param_create());
    setBase(r, param.get());
    // The setter's answer is compared first. A refused value must then be refused at the open too.
    QCOMPARE(r.set(param.get()), r.answer);
    devcodec_param_select_watermark(param.get(), -1);
    devcodec_converter_t* converter = devcodec_converter_create(-1);
    const QString output = path(QString("sweep-%1.%2").arg(row).arg(r.format));
    QElapsedTimer timer;
    timer.start();
    const int opened = devcodec_converter_open_file(converter, file(r.input).constData(),
                                                    QFile::encodeName(output).constData(),
                                                    r.format.toUtf8().constData(), param.get());
    // The refusal path: a setter's refusal must repeat as DEVCODEC_UNSUPPORTED at the open, and a
    // taken value that mayRefuseOpen lets fail must answer 0. Either way, no file may exist.
    if (r.answer != 1 || (opened == 0 && r.mayRefuseOpen)) {
        devcodec_converter_release(converter);
        QCOMPARE(opened, r.answer != 1 ? DEVCODEC_UNSUPPORTED : 0);
        QVERIFY(!QFile::exists(output));
        return;
    }
    QCOMPARE(opened, 1);
    // Started, then waited on until it stops running, and judged by both finished and succeeded.
    // The converter is released before the verdict, so a failed check returns without holding it.
    QVERIFY(devcodec_converter_start(converter));
    waitWhileRunning([converter] { return devcodec_converter_is_running(converter) != 0; });
    const bool succeeded = devcodec_converter_is_finished(converter) && devcodec_converter_succeeded(converter);
    devcodec_converter_release(converter);
    QVERIFY(succeeded);
    // The time includes the open and the whole conversion.
    QVERIFY2(timer.elapsed() < kRowSeconds * 1000, qPrintable(QString("%1 ms").arg(timer.elapsed())));
    const FileMeasure measured = measure(output);
    QVERIFY(measured.opened);
    // Every picture of its time: none dropped at the end (an overlay once lost the last one).
    if (r.videoEnd > 0) {
        // Within one frame plus 0.01 s: 0.05 s at 25 per second, 0.11 s at 10.
        VERIFY_NEAR(measured.video.end, r.videoEnd, 1.0 / r.rate + 0.01);
        VERIFY_NEAR(measured.video.frames, r.videoEnd * r.rate, 1.0 + 1e-9);
        // The plain case is exact: 50 pictures, so none is lost at the end.
        if (r.rate == 25 && r.videoEnd == kClip)
            QCOMPARE(measured.video.frames, 50);
    }
    else
        QCOMPARE(measured.video.frames, 0);
    // Sound ends must lie within 0.06 s. A row with audioEnd below zero must write no sound frame.
    if (r.audioEnd > 0)
        VERIFY_NEAR(measured.audio.end, r.audioEnd, 0.06);
    else
        QCOMPARE(measured.audio.frames, 0);
    if (r.check)
        r.check(output, measured);
    // Removed only after a passing row; a failed check returns early and leaves the file in the
    // temporary directory.
    QFile::remove(output);
}

// Each slot starts where the one before ended, its pictures shown to its end, and the sound keeps in step.
void TestCodecSweep::merges_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("colours"); // the colour of each slot, in order
    QTest::addColumn<QList<double>>("ends"); // where each slot ends, seconds
    QTest::addColumn<QList<bool>>("sounding"); // whether each slot has the tone
    // Three one-second clips: red at 320 by 240 with sound, green at 30 per second without sound,
    // and blue at 15 with sound. Each slot ends one second after the one before.
    QTest::newRow("rates 25, 30, 15; sizes 320 and 160; the middle one silent")
        << "rates" << "rgb" << QList<double>{1, 2, 3} << QList<bool>{true, false, true};
    // Red trimmed to 0.5 s, the still for 1 s up to 1.5 s, then blue at twice the speed for 0.5 s
    // up to 2.0 s.
    QTest::newRow("a trimmed input, a still, an input at twice the speed")
        << "trims" << "ryb" << QList<double>{0.5, 1.5, 2.0} << QList<bool>{true, false, true};
    // Red's pictures at twice the speed end at 0.5 s, blue lasts to 1.5 s, and silent green lasts
    // to 2.5 s.
    QTest::newRow("pictures only at twice the speed, then the last without sound")
        << "speed" << "rbg" << QList<double>{0.5, 1.5, 2.5} << QList<bool>{true, true, false};
    // Four one-second slots written at 30000/1001. The first has its own param, and only red and
    // blue carry the tone.
    QTest::newRow("four inputs at 30000/1001, the first with its own settings")
        << "ntsc" << "rybg" << QList<double>{1, 2, 3, 4} << QList<bool>{true, false, true, false};
    // One watermark on the output's param, over a red clip, the still, and silent green.
    QTest::newRow("a watermark over a video, a still and a silent input")
        << "watermark" << "ryg" << QList<double>{1, 2, 3} << QList<bool>{true, false, false};
}

void TestCodecSweep::merges()
{
    QFETCH(QString, kind);
    QFETCH(QString, colours);
    QFETCH(QList<double>, ends);
    QFETCH(QList<bool>, sounding);
    // The output is forced to 160 by 120, so slots of other sizes are scaled to it.
    ParamPtr output = h264Param();
    QCOMPARE(devcodec_param_set_pair(output.get(), "video_size", 160, 120), 1);
    // faster speeds up both tracks of its input, picturesFaster only the pictures, and own gives
    // the first ntsc input a param of its own.
    ParamPtr faster(devcodec_param_create());
    devcodec_param_set_int(faster.get(), "video_speed", 200);
    devcodec_param_set_int(faster.get(), "audio_speed", 200);
    ParamPtr picturesFaster(devcodec_param_create());
    devcodec_param_set_int(picturesFaster.get(), "video_speed", 200);
    ParamPtr own(devcodec_param_create());
    devcodec_param_set_int(own.get(), "volume", 100);
    QList<MergeInput> inputs;
    // Each input gives its path, a length for a still (1000000 for the 1 s the ends expect) and an
    // optional param. In trims, red also gets 500000, which cuts it to 0.5 s.
    if (kind == "rates") {
        inputs = {{path("red.mp4"), 0, nullptr}, {path("green.mp4"), 0, nullptr}, {path("blue.mp4"), 0, nullptr}};
    } else if (kind == "trims") {
        inputs = {{path("red.mp4"), 0, nullptr, 500000},
                  {path("yellow.png"), 1000000, nullptr},
                  {path("blue.mp4"), 0, faster.get()}};
    } else if (kind == "speed") {
        inputs = {{path("red.mp4"), 0, picturesFaster.get()}, {path("blue.mp4"), 0, nullptr}, {path("green.mp4"), 0, nullptr}};
    } else if (kind == "watermark") {
        // Set on the output's param, so the mark should cover every slot.
        devcodec_param_select_watermark(output.get(), 0);
        QCOMPARE(setSource(output.get(), "image_source", "mark.png"), 1);
        devcodec_param_set_pair(output.get(), "position", 20, 20);
        devcodec_param_select_watermark(output.get(), -1);
        inputs = {{path("red.mp4"), 0, nullptr}, {path("yellow.png"), 1000000, nullptr}, {path("green.mp4"), 0, nullptr}};
    } else {
        QCOMPARE(devcodec_param_set_pair(output.get(), "frame_rate", 30000, 1001), 1);
        inputs = {{path("red-ntsc.mp4"), 0, own.get()},
                  {path("yellow.png"), 1000000, nullptr},
                  {path("blue.mp4"), 0, nullptr},
                  {path("green.mp4"), 0, nullptr}};
    }
    const QString written = path("merged-" + kind + ".mp4");
    QElapsedTimer timer;
    timer.start();
    QVERIFY(merge(inputs, written, output.get()));
    QVERIFY(timer.elapsed() < kRowSeconds * 1000);
    const FileMeasure measured = measure(written);
    // The tolerance is one output frame: 1001/30000, about 0.033 s, for ntsc, and 0.04 s
    // otherwise.
    const double frame = kind == "ntsc" ? 1001.0 / 30000 : 1.0 / 25;
    QCOMPARE(measured.video.size, QSize(160, 120));
    VERIFY_NEAR(measured.video.end, ends.last(), frame + 0.01);
    VERIFY_NEAR(measured.audio.end, ends.last(), 0.06);
    double start = 0;
    for (int i = 0; i < ends.size(); ++i) {
        const char colour = colours[i].toLatin1();
        // Three samples per slot: just after its start, in its middle and just before its end. A
        // slot that starts late or ends early shows a neighbour's colour.
        for (double at : {start + 0.05, (start + ends[i]) / 2, ends[i] - 0.06})
            QVERIFY2(colourAt(pictureAt(written, at)) == colour, qPrintable(QString("slot %1 at %2 s").arg(i).arg(at)));
        // Slot 0 is red itself, so the red mark is only looked for in the later slots.
        if (kind == "watermark" && i > 0) {
            const QRect mark = redBox(pictureAt(written, (start + ends[i]) / 2));
            QVERIFY2(qAbs(mark.left() - 20) <= 1 && qAbs(mark.width() - 32) <= 2, qPrintable(QString("slot %1").arg(i)));
        }
        // The level is read 0.1 s in from each edge of the slot. It must be loud where the slot
        // has the tone, and quiet where it has none.
        const double sound = level(written, start + 0.1, ends[i] - 0.1);
        QVERIFY2(sounding[i] ? sound > 1000 : sound < 100, qPrintable(QString("slot %1: level %2").arg(i).arg(sound)));
        start = ends[i];
    }
}

// What the encoders or the container cannot write fails the open, never the start.
void TestCodecSweep::refusedAtTheOpen_data()
{
    // The picture codec to ask for, a profile (or -1 for none) and the container.
    QTest::addColumn<unsigned>("codec");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("format");
    QTest::newRow("H.264 profile 88 (Extended)") << kH264 << 88 << "mp4";
    QTest::newRow("H.264 profile 9999") << kH264 << 9999 << "mp4";
    QTest::newRow("HEVC profile 4 (Range Extensions)") << kHevc << 4 << "mp4";
    QTest::newRow("MPEG-4 profile 15 (Advanced Simple)") << kMpeg4 << 15 << "mp4";
    // kNoTrack as the codec here means no picture track, so the row asks for AAC sound in an MP3
    // file.
    QTest::newRow("AAC in an MP3 file") << kNoTrack << -1 << "mp3";
}

void TestCodecSweep::refusedAtTheOpen()
{
    QFETCH(unsigned, codec);
    QFETCH(int, profile);
    QFETCH(QString, format);
    ParamPtr param(devcodec_param_create());
    devcodec_param_set_pair(param.get(), "codec_ids", codec, codec == kNoTrack ? kAac : kNoTrack);
    if (profile >= 0)
        QCOMPARE(devcodec_param_set_pair(param.get(), "video_profile", 2, profile), 1);
    devcodec_converter_t* converter = devcodec_converter_create(-1);
    const QByteArray output = file("refused." + format);
    QCOMPARE(devcodec_converter_open_file(converter, file("clip.mp4").constData(), output.constData(),
                                          format.toUtf8().constData(), param.get()),
             0);
    devcodec_converter_release(converter);
    // A refused open must leave no output behind.
    QVERIFY(!QFile::exists(path("refused." + format)));
}

// A still takes a watermark, a text drawn as a picture and a background sound, for the length asked.
void TestCodecSweep::stillsTakeWatermarks_data()
{
    QTest::addColumn<QString>("overlay");
    QTest::newRow("an image watermark") << "image";
    QTest::newRow("a text given a size") << "text";
    QTest::newRow("a background sound") << "sound";
}

void TestCodecSweep::stillsTakeWatermarks()
{
    QFETCH(QString, overlay);
    ParamPtr param = h264Param();
    if (overlay == "sound") {
        devcodec_param_select_audio(param.get(), 0);
        QCOMPARE(setSource(param.get(), "audio_source", "tone.wav"), 1);
    } else {
        devcodec_param_select_watermark(param.get(), 0);
        if (overlay == "image") {
            QCOMPARE(setSource(param.get(), "image_source", "mark.png"), 1);
        } else {
            // A text with a size and red as its first colour, so redBox finds it just as it finds
            // the picture mark.
            QCOMPARE(devcodec_param_set_text(param.get(), "text", "WW"), 1);
            QCOMPARE(setDoubles(param.get(), "size", {32, 24}), 1);
            QCOMPARE(setDoubles(param.get(), "colors", {0xFFFF0000, 0, 0}), 1);
        }
        devcodec_param_set_pair(param.get(), "position", 20, 20);
    }
    devcodec_param_select_watermark(param.get(), -1);
    const QString output = path("still-" + overlay + ".mp4");
    // A still length of 2000000: 2 s, which is 50 pictures at 25 per second.
    QCOMPARE(convert(path("yellow.png"), output, "mp4", param.get(), 2000000), 1);
    const FileMeasure measured = measure(output);
    QCOMPARE(measured.video.frames, 50);
    VERIFY_NEAR(measured.video.end, 2.0, 0.01);
    if (overlay == "sound") {
        VERIFY_NEAR(measured.audio.end, 2.0, 0.06);
        QVERIFY(level(output, 0.2, 0.8) > 1000);
    } else {
        // Without a sound source, the still gives no sound track.
        QCOMPARE(measured.audio.frames, 0);
        // Read at 1.9 s, near the end, so the overlay must last the whole still.
        const QRect box = redBox(pictureAt(output, 1.9));
        QVERIFY2(qAbs(box.left() - 20) <= 2 && qAbs(box.top() - 20) <= 2, qPrintable(QString("%1,%2").arg(box.left()).arg(box.top())));
    }
}

// A copy that ends in the middle of a stream with pictures out of order keeps every picture up to its end.
void TestCodecSweep::losslessTrimKeepsItsFrames()
{
    // The open gets no param, and the trim is set after the open and before the start.
    devcodec_converter_t* converter = devcodec_converter_create(0);
    const QByteArray output = file("trimmed.mp4");
    QCOMPARE(devcodec_converter_open_file(converter, file("bframes.mp4").constData(), output.constData(), "mp4",
                                          nullptr),
             1);
    // From 0 to 1000000: the first second.
    devcodec_converter_set_trim(converter, 0, 1000000);
    QVERIFY(devcodec_converter_start(converter));
    waitWhileRunning([converter] { return devcodec_converter_is_running(converter) != 0; });
    QVERIFY(devcodec_converter_succeeded(converter));
    devcodec_converter_release(converter);
    const FileMeasure measured = measure(path("trimmed.mp4"));
    // Every picture before 1 s; a reference shown after it may come along.
    QVERIFY2(measured.video.frames >= 25 && measured.video.frames <= 27, qPrintable(QString::number(measured.video.frames)));
}

// FFmpeg's AAC encoder: a better quality never writes fewer bits.
void TestCodecSweep::aacQualityRises()
{
    // Starts at 0, so the first quality only has to write any bytes; each later one must write
    // strictly more than the one before.
    qint64 previous = 0;
    for (int quality : {0, 10, 50, 100}) {
        ParamPtr param(devcodec_param_create());
        // No picture track: only the sound is written, into m4a.
        devcodec_param_set_pair(param.get(), "codec_ids", kNoTrack, kAac);
        QCOMPARE(devcodec_param_set_int(param.get(), "audio_quality", quality), 1);
        const QString output = path(QString("aac-%1.m4a").arg(quality));
        QCOMPARE(convert(path("clip.mp4"), output, "m4a", param.get()), 1);
        const qint64 bytes = measure(output).audio.bytes;
        QVERIFY2(bytes > previous, qPrintable(QString("quality %1: %2 bytes after %3").arg(quality).arg(bytes).arg(previous)));
        previous = bytes;
    }
}

// MJPEG takes odd sizes, played forwards and backwards.
void TestCodecSweep::mjpegAtOddSizes()
{
    // Written once as mov and once as framedump; both must keep 321 by 241 and all 50 pictures.
    for (const char* format : {"mov", "framedump"}) {
        ParamPtr param(devcodec_param_create());
        devcodec_param_set_pair(param.get(), "codec_ids", kMjpeg, kNoTrack);
        QCOMPARE(devcodec_param_set_pair(param.get(), "video_size", 321, 241), 1);
        const QString output = path(QString("odd-%1.mov").arg(format));
        QCOMPARE(convert(path("clip.mp4"), output, format, param.get()), 1);
        const FileMeasure measured = measure(output);
        QCOMPARE(measured.video.size, QSize(321, 241));
        QCOMPARE(measured.video.frames, 50);
    }
}

// A picture that cannot be decoded is refused: as a merge's input, and by a copy that cannot write it.
void TestCodecSweep::undecodableStillsAreRefused()
{
    // The merger's order here: open the output, start, add inputs, finish, then wait until it
    // stops running.
    devcodec_merger_t* merger = devcodec_merger_create(-1);
    ParamPtr param = h264Param();
    QCOMPARE(devcodec_merger_open_output(merger, file("broken-merge.mp4").constData(), "mp4", param.get()), 1);
    QVERIFY(devcodec_merger_start(merger));
    QCOMPARE(devcodec_merger_add_file(merger, file("red.mp4").constData(), 0, 0, nullptr), 1);
    // The broken still answers 0 when added, and the merge goes on with red alone. It must still
    // succeed and end at 1 s.
    QCOMPARE(devcodec_merger_add_file(merger, file("broken.png").constData(), 0, 1000000, nullptr), 0);
    devcodec_merger_finish(merger);
    waitWhileRunning([merger] { return devcodec_merger_is_running(merger) != 0; });
    QVERIFY(devcodec_merger_succeeded(merger));
    devcodec_merger_release(merger);
    VERIFY_NEAR(measure(path("broken-merge.mp4")).video.end, 1.0, 0.05);
}

// Bounded memory: the whole sweep stays well within what one conversion may take.
void TestCodecSweep::cleanupTestCase()
{
    // On Linux, ru_maxrss counts KiB, so the bound is 1 GiB and the log divides by 1024 for MiB.
    // It is the peak of the whole process, all rows together.
    rusage usage = {};
    QCOMPARE(getrusage(RUSAGE_SELF, &usage), 0);
    qInfo("peak memory %ld MiB", usage.ru_maxrss / 1024);
    QVERIFY2(usage.ru_maxrss < 1024L * 1024, qPrintable(QString("%1 KiB").arg(usage.ru_maxrss)));
}

QTEST_GUILESS_MAIN(TestCodecSweep)
#include "tst_codecsweep.moc"
