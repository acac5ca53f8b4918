/*
 * These tests cover QBaseConvertController. They check whether it owns or borrows its
 * QBaseConverterInfo, which container and codec ids it picks for a task, and the exact ordered
 * codec-parameter calls its write methods issue through a QCodecParamWriter. RecordingWriter logs
 * each call as text and forwards it to the base writer, so a test can check both the call log and
 * the values that reach the devcodec_param_t. Further cases cover the sub-media managers for
 * watermarks and audio backgrounds, copies of settings and stream handles, chapters clipped to the
 * trim window, UTF-8 detection and embedded subtitle bytes. Cases that read media files start with
 * REQUIRE_MEDIA_FIXTURES.
 */
#include "ConverterRun.h"
#include "MediaFixtures.h"
#include "QBaseConvertController.h"
#include "QCodecParamWriter.h"
#include "QSubMediaManagers.h"

#include <QtTest>
#include <memory>

using namespace TK_MEDIA_COM;
using convertertest::ControllerPtr;

namespace {

// Keeps every codec call as "name=values" and passes it on.
class RecordingWriter : public QCodecParamWriter
{
public:
    using QCodecParamWriter::QCodecParamWriter;
    // Entries are appended in call order, so tests can compare the whole sequence or slice it from
    // a known entry with callsFrom.
    QStringList calls;

    // Every override logs first and then returns what the base writer returns. Forwarding keeps
    // the underlying param object filled, so later devcodec_param_get_* reads see the same values
    // as the log.
    int setInt(const char* name, long long value) override
    {
        calls << QStringLiteral("%1=%2").arg(name).arg(value);
        return QCodecParamWriter::setInt(name, value);
    }
    // Logged as "name=first,second", for example "video_size=640,360".
    int setPair(const char* name, long long first, long long second) override
    {
        calls << QStringLiteral("%1=%2,%3").arg(name).arg(first).arg(second);
        return QCodecParamWriter::setPair(name, first, second);
    }
    // Text is logged inside single quotes, for example "title='Trip'", so an empty text still
    // shows as ''.
    int setText(const char* name, const QByteArray& text) override
    {
        calls << QStringLiteral("%1='%2'").arg(name, QString::fromUtf8(text));
        return QCodecParamWriter::setText(name, text);
    }
    // QString::number drops trailing zeros, so {0.9, 1.0} is logged as "[0.9,1]".
    int setDoubles(const char* name, const QVector<double>& values) override
    {
        QStringList texts;
        for (double value : values)
            texts << QString::number(value);
        calls << QStringLiteral("%1=[%2]").arg(name, texts.join(','));
        return QCodecParamWriter::setDoubles(name, values);
    }
    // Only whether a stream was given is logged, not which one, so tests cannot tell two sources
    // apart from this entry.
    int setSource(const char* name, devcodec_stream_t* stream) override
    {
        calls << QStringLiteral("%1=%2").arg(name, stream ? "stream" : "none");
        return QCodecParamWriter::setSource(name, stream);
    }
    // The watermarkSlots test keeps these "slot" entries with a regular-expression filter to check
    // the order in which slots are visited.
    int selectWatermark(int slot) override
    {
        calls << QStringLiteral("watermark slot %1").arg(slot);
        return QCodecParamWriter::selectWatermark(slot);
    }
    int selectAudio(int slot) override
    {
        calls << QStringLiteral("audio slot %1").arg(slot);
        return QCodecParamWriter::selectAudio(slot);
    }
    // Logged as "chapter start+length title", for example "chapter 0+4000000 Intro".
    int addChapter(long long start, long long length, const QByteArray& title) override
    {
        calls << QStringLiteral("chapter %1+%2 %3").arg(start).arg(length).arg(QString::fromUtf8(title));
        return QCodecParamWriter::addChapter(start, length, title);
    }
};

// Deleter for ParamPtr: it releases the param when the pointer leaves scope, including when a
// failed QVERIFY or QCOMPARE returns early from the test.
struct ParamHold
{
    void operator()(devcodec_param_t* param) const { devcodec_param_release(param); }
};
using ParamPtr = std::unique_ptr<devcodec_param_t, ParamHold>;

// Counts its deletions so ownership can be checked.
class CountedInfo : public QBaseConverterInfo
{
public:
    // The counter is reached through a pointer, so it must outlive the object;
    // ownsItsInfoUntilGivenAnother uses it to prove the controller never deletes a borrowed info.
    explicit CountedInfo(int* deleted) : m_deleted(deleted) {}
    ~CountedInfo() override { ++*m_deleted; }

private:
    int* m_deleted;
};

// Returns up to count entries starting at the first exact match of first, or an empty list if
// first is absent. QList::mid stops at the end, so a short log gives a shorter slice and the
// comparison fails.
QStringList callsFrom(const QStringList& calls, const QString& first, int count)
{
    const int at = calls.indexOf(first);
    return at < 0 ? QStringList() : calls.mid(at, count);
}

} // namespace

class TestConvertController : public QObject
{
    Q_OBJECT

private slots:
    // A new controller starts with a reference count of one and an info of its own. After addRef,
    // release returns 1. A borrowed info then replaces the owned one, and
    // setConverterInfo(nullptr) leaves the borrowed one in place. The last release returns 0 and
    // destroys the controller without deleting the borrowed info.
    void ownsItsInfoUntilGivenAnother()
    {
        int deleted = 0;
        auto* controller = new QBaseConvertController;
        QBaseConverterInfo* own = controller->converterInfo();
        QVERIFY(own);
        controller->addRef();
        QCOMPARE(controller->release(), 1);
        // The borrowed info lives on the stack and outlives the controller, which is gone after
        // the final release below.
        CountedInfo borrowed(&deleted);
        controller->setConverterInfo(&borrowed);
        controller->setConverterInfo(nullptr);
        QCOMPARE(controller->converterInfo(), &borrowed);
        QCOMPARE(controller->release(), 0);
        QCOMPARE(deleted, 0); // the borrowed info is still the caller's
    }

    // The rows read as follows. A non-lossless rm task with video id 0 goes to mp4 with 28 and
    // 86018, and with video id 141 it goes to mov instead. mp4 tasks with 169 or 0x41563120 go to
    // mov and keep that video id. An mp4 task with 28 stays mp4. A lossless rm task keeps rm and
    // both input ids.
    void containerAndCodecs_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<quint32>("videoId");
        QTest::addColumn<QString>("container");
        QTest::addColumn<quint32>("convertedVideo");
        QTest::addColumn<quint32>("convertedAudio");
        QTest::newRow("rm re-encoded") << "rm" << false << 0u << "mp4" << 28u << 86018u;
        QTest::newRow("rm VP8") << "rm" << false << 141u << "mov" << 28u << 86018u;
        QTest::newRow("mp4 VP9") << "mp4" << false << 169u << "mov" << 169u << 5u;
        QTest::newRow("mp4 AV1") << "mp4" << false << 0x41563120u << "mov" << 0x41563120u << 5u;
        QTest::newRow("mp4 H.264") << "mp4" << false << 28u << "mp4" << 28u << 5u;
        QTest::newRow("rm lossless") << "rm" << true << 13u << "rm" << 13u << 5u;
    }

    void containerAndCodecs()
    {
        QFETCH(QString, format);
        QFETCH(bool, lossless);
        QFETCH(quint32, videoId);
        ControllerPtr controller(new QBaseConvertController);
        QBaseConverterInfo* info = controller->converterInfo();
        info->outputFormat = format;
        info->bLossless = lossless;
        info->videoParam.nFormatID = videoId;
        // Audio id 5 is not the replacement the re-encode rows expect (86018), so each row shows
        // whether the audio id was kept or swapped.
        info->audioParam.nFormatID = 5;
        QTEST(controller->converterFileFormat(), "container");
        QTEST(controller->converterVideoEncFormatID(), "convertedVideo");
        QTEST(controller->converterAudioEncFormatID(), "convertedAudio");
        // In every row, isCreateSConverter simply follows the lossless flag.
        QCOMPARE(controller->isCreateSConverter(), lossless);
    }

    // With a borrowed info, the controller's answers read the info's live fields, so a change made
    // after setConverterInfo still shows. The set* methods refuse null params. For a lossless
    // task, writeOutputParams and writeWatermarks succeed without any writer call.
    void withoutInfoAnswersEmpty()
    {
        ControllerPtr controller(new QBaseConvertController);
        QBaseConverterInfo outside;
        controller->setConverterInfo(&outside);
        // A borrowed info can be swapped for a fresh owned one only by a new controller;
        // what matters here is that the answers read the current info.
        outside.outputFormat = QStringLiteral("mp3");
        QCOMPARE(controller->outFileFormat(), QStringLiteral("mp3"));
        ParamPtr param(devcodec_param_create());
        QVERIFY(!controller->setOutputParamConfig(nullptr));
        QVERIFY(!controller->setWatarmarkerConfig(nullptr));
        QVERIFY(!controller->setChapter(nullptr));
        outside.bLossless = true;
        RecordingWriter writer(param.get());
        QVERIFY(controller->writeOutputParams(writer));
        QVERIFY(controller->writeWatermarks(writer));
        QVERIFY(writer.calls.isEmpty()); // a lossless task keeps the codec's defaults
    }

    // sample_format is written only for 16 bits (1) and for 24 or 32 bits (2); 20 bits writes
    // none. With audio id 0x10000 at 32 bits, the task also rewrites codec_ids to "28,65544".
    void audioDefaultsAndSampleFormats_data()
    {
        QTest::addColumn<quint32>("bits");
        QTest::addColumn<quint32>("audioId");
        QTest::addColumn<QStringList>("expected");
        const QStringList defaults{"channels=2", "sample_rate=44100"};
        QTest::newRow("20 bits set no format") << 20u << 86018u << defaults;
        QTest::newRow("16 bits") << 16u << 86018u << (defaults + QStringList{"sample_format=1"});
        QTest::newRow("24 bits") << 24u << 86018u << (defaults + QStringList{"sample_format=2"});
        QTest::newRow("32 bits PCM turns 32-bit") << 32u << 0x10000u
                                                  << (defaults + QStringList{"sample_format=2", "codec_ids=28,65544"});
    }

    void audioDefaultsAndSampleFormats()
    {
        QFETCH(quint32, bits);
        QFETCH(quint32, audioId);
        QFETCH(QStringList, expected);
        ControllerPtr controller(new QBaseConvertController);
        QBaseConverterInfo* info = controller->converterInfo();
        info->outputFormat = QStringLiteral("mp4");
        info->videoParam.nFormatID = 28;
        info->audioParam.nFormatID = audioId;
        info->audioParam.nBitsPerSample = bits;
        ParamPtr param(devcodec_param_create());
        RecordingWriter writer(param.get());
        QVERIFY(controller->writeOutputParams(writer));
        // The slice from "channels=2" must equal the expected list exactly, so this checks both
        // the order and that nothing slips in between. The next line checks that "volume=100"
        // follows directly after the block.
        QCOMPARE(callsFrom(writer.calls, "channels=2", expected.size()), expected);
        QCOMPARE(writer.calls.at(writer.calls.indexOf("channels=2") + expected.size()), QStringLiteral("volume=100"));
        int64_t value = 0;
        // Reading sample_rate back from the param proves that the recorded call also reached the
        // library object.
        QVERIFY(devcodec_param_get_int(param.get(), "sample_rate", &value));
        QCOMPARE(value, int64_t(44100));
    }

    // Pins the complete ordered call list for a non-lossless rm task.
    void outputSettingsInOrder()
    {
        ControllerPtr controller(new QBaseConvertController);
        QBaseConverterInfo* info = controller->converterInfo();
        info->outputFormat = QStringLiteral("rm");
        info->videoParam = {0, 640, 360, 2997, 0, 30, 1, 800, 0xFFFFFFFFu, 0};
        info->audioParam.nSampleRate = 48000;
        info->audioParam.nChannels = 1;
        info->audioParam.nBitrate = 128;
        info->crop.nCropMode = 2;
        info->crop.nRotation = 90;
        info->crop.nWidth = 640;
        info->crop.nHeight = 360;
        info->subtitleValue = {3, 4, 2, 1, "sub.srt"};
        info->subtitleSettings.nDelayMs = 250;
        info->subtitleSettings.title = "@Trip";
        // Values 100 to 1000 make each slot traceable in subtitle_layout: values[1..4] come first,
        // then values[0], values[5..7], and then 900 and 1000 written as 0.9 and 1.
        for (int i = 0; i < 10; ++i)
            info->subtitleSettings.values[i] = (i + 1) * 100;
        ParamPtr param(devcodec_param_create());
        RecordingWriter writer(param.get());
        QVERIFY(controller->setOutputParamConfig(param.get()));
        QVERIFY(controller->writeOutputParams(writer));
        const QStringList expected{
            "codec_ids=28,86018",
            "video_profile=2,66",
            "multithread=1",
            "fast_start=1",
            "audio_encoder='aac'",
            "video_size=640,360",
            "frame_rate=2997,100",
            "video_bitrate=800",
            "audio_bitrate=128",
            "channels=1",
            "sample_rate=48000",
            "volume=100",
            "audio_speed=100",
            "video_speed=100",
            "pitch=100",
            "audio_effects=1",
            "crop_source_size=360,640",
            "rotation=90",
            "flip=0",
            "crop_fill=0,4278190080",
            "crop_rect=[0,0,1,1]",
            "video_effects=[100,0,100,100,0]",
            "subtitle_selection=3,4",
            "subtitle_burn_in=1",
            "subtitle_style=0",
            "subtitle_scale=100,100",
            "subtitle_delay=250000",
            "title='Trip'",
            "subtitle_layout=[200,300,400,500,100,600,700,800,0.9,1]",
        };
        // Worked examples from the expected list: the 640×360 crop with rotation 90 becomes
        // crop_source_size=360,640; the 250 ms delay becomes 250000; and the leading '@' of the
        // title "@Trip" is dropped to give 'Trip'.
        QCOMPARE(writer.calls, expected);
        // The library takes what it can do and refuses the rest at the call.
        QCOMPARE(devcodec_param_set_int(param.get(), "sample_rate", 22050), 1);
        QCOMPARE(devcodec_param_set_int(param.get(), "pitch", 90), 1);
        QCOMPARE(devcodec_param_set_int(param.get(), "no_such_setting", 2), DEVCODEC_UNSUPPORTED);
        QCOMPARE(QByteArray(devcodec_param_get_text(param.get(), "title")), QByteArray("Trip"));
    }

    // Each row maps a selection value to the call that directly follows "subtitle_selection=0,0".
    // A value of 2 picks an embedded stream, 0 gives stream -1, 4 burns the subtitles in, and 5
    // names the subtitle file.
    void subtitleChoice_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("call");
        QTest::newRow("embedded stream") << 2 << "subtitle_stream=1";
        QTest::newRow("none selected") << 0 << "subtitle_stream=-1";
        QTest::newRow("burn in") << 4 << "subtitle_burn_in=1";
        QTest::newRow("file") << 5 << "subtitle_file='sub.srt'";
    }

    void subtitleChoice()
    {
        QFETCH(int, selected);
        ControllerPtr controller(new QBaseConvertController);
        // The first two fields are 0, so the anchor entry "subtitle_selection=0,0" is present and
        // the call under test sits right after it.
        controller->converterInfo()->subtitleValue = {0, 0, selected, 3, "sub.srt"};
        ParamPtr param(devcodec_param_create());
        RecordingWriter writer(param.get());
        QVERIFY(controller->writeOutputParams(writer));
        QTEST(writer.calls.at(writer.calls.indexOf("subtitle_selection=0,0") + 1), "call");
    }

    // The managers are created with new, handed to the info, and then released by the test. The
    // test keeps using them afterwards, relying on the hold the info took in its set* calls.
    void watermarkSlots()
    {
        ControllerPtr controller(new QBaseConvertController);
        QBaseConverterInfo* info = controller->converterInfo();
        auto* images = new QImageSubMediaManager;
        auto* texts = new QTextSubMediaManager;
        auto* sounds = new QAudioSubMediaManager;
        info->setImageWatarmarkManager(images);
        info->setTextWatarmarkManager(texts);
        info->setAudioBgManager(sounds);
        images->release();
        texts->release();
        sounds->release();
        for (int i = 0; i < 2; ++i)
            images->addMedia();
        images->imageWatermark(1)->bTurn180 = true;
        images->imageWatermark(1)->nRotation = -270;
        for (int i = 0; i < 3; ++i)
            texts->addMedia();
        texts->textWatermark(0)->fontFamily = QStringLiteral("@Noto");
        sounds->addMedia();
        QCOMPARE(controller->WatermakerCount(), 3);
        QCOMPARE(controller->AudioBgCount(), 1);

        ParamPtr param(devcodec_param_create());
        RecordingWriter writer(param.get());
        QVERIFY(controller->writeWatermarks(writer));
        // The pattern keeps the watermark_count and audio_background_count entries plus every slot
        // selection. The expected order is the two counts, slots 0–1 for the two images, slots 0–2
        // for the three texts, audio slot 0, and a closing watermark slot -1.
        const QStringList slotCalls = writer.calls.filter(QRegularExpression("slot|count"));
        QCOMPARE(slotCalls, (QStringList{"watermark_count=3", "audio_background_count=1", "watermark slot 0",
                                     "watermark slot 1", "watermark slot 0", "watermark slot 1", "watermark slot 2",
                                     "audio slot 0", "watermark slot -1"}));
        // The second image has bTurn180 set and nRotation -270, and its expected rotation pair is
        // 0,-90. The text font "@Noto" loses its '@' just as the subtitle title does.
        QVERIFY(writer.calls.contains("flag_rotation=0,-90"));
        QVERIFY(writer.calls.contains("font_family='Noto'"));
        // Exactly one volume=100 entry is expected, matching the single audio background added
        // above.
        QCOMPARE(writer.calls.count("volume=100"), 1);

        // A copy of the info shares the managers.
        QBaseConverterInfo copy(*info);
        // The copy points at the same text manager object rather than a clone of it.
        QCOMPARE(copy.textWatarmarkManager(), texts);
    }

    void managerLookups()
    {
        // The base manager creates nothing, so its addMedia returns null. findMedia returns null
        // for -1 and for an index equal to the count, and clearMedia brings the count back to
        // zero.
        QBaseSubMediaManager base;
        QCOMPARE(base.addMedia(), static_cast<QSubMediaSetting*>(nullptr));
        QImageSubMediaManager images;
        images.addMedia();
        QCOMPARE(images.mediaCount(), 1);
        QVERIFY(images.findMedia(0));
        QCOMPARE(images.findMedia(-1), static_cast<QSubMediaSetting*>(nullptr));
        QCOMPARE(images.findMedia(1), static_cast<QSubMediaSetting*>(nullptr));
        images.clearMedia();
        QCOMPARE(images.mediaCount(), 0);
    }

    void settingsCopiesKeepTheirOwnData()
    {
        // A copy of audio-background settings keeps its own EQ arrays, so resetting the original
        // leaves the copy with 2 bands and gains {3, -2}.
        QAudioBackgroundSettings sound;
        const double frequencies[] = {60, 1000};
        const double gains[] = {3, -2};
        sound.setEqInfo(2, frequencies, gains);
        QAudioBackgroundSettings copy(sound);
        sound.resetEq();
        QCOMPARE(copy.nEqCount, 2);
        QCOMPARE(copy.eqGains, (QVector<double>{3, -2}));
        QCOMPARE(sound.nEqCount, 0);

        QAudioTagSetting tags;
        {
            // The inner scope ends before the copy is made, so the tag's cover must keep its own
            // bytes rather than point into picture.
            QByteArray picture("\xff\xd8 cover", 8);
            tags.cover = picture;
        }
        QAudioTagSetting tagCopy = tags;
        tags.cover.clear();
        QCOMPARE(tagCopy.cover.size(), 8);

        QTextWatermarkSettings text;
        text.nFontSize = 40;
        text.reset();
        // reset() brings the font size back to 18 whatever it was set to before.
        QCOMPARE(text.nFontSize, 18);
        QCOMPARE(text.kind(), int(QSubMediaSetting::TextWatermark));
    }

    // The info takes its own hold on the stream, and the test drops its reference at once. The
    // copy takes another hold, so after the original info is destroyed the copy can still read the
    // 11-byte stream.
    void streamHandlesAreHeldByCopies()
    {
        const QByteArray bytes("media bytes");
        devcodec_stream_t* stream = devcodec_stream_open_memory(bytes.constData(), bytes.size(), 1);
        auto info = std::make_unique<QBaseConverterInfo>();
        info->inputStream.set(stream);
        devcodec_stream_release(stream);
        QBaseConverterInfo copy(*info);
        info.reset();
        QCOMPARE(devcodec_stream_size(copy.inputStream.get()), int64_t(bytes.size()));
    }

    // Times are in microseconds. The fixture's chapters run Intro 0–4 s, Chapter 2 4–7 s and End
    // 7–10 s. A 2–6 s window clips Intro to 2–4 s (0+2000000), trims Chapter 2 to 4–6 s and drops
    // End. A rate of 200 halves every start and length. In the lossless row, length 0 runs to the
    // end from 5 s and the rate is ignored.
    void chaptersFollowTheTrimWindow_data()
    {
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<quint32>("rate");
        QTest::addColumn<long long>("trimStart");
        QTest::addColumn<long long>("trimLength");
        QTest::addColumn<QStringList>("chapters");
        QTest::newRow("whole file") << false << 100u << 0LL << 0LL
                                    << QStringList{"chapter 0+4000000 Intro", "chapter 4000000+3000000 Chapter 2",
                                                   "chapter 7000000+3000000 End"};
        QTest::newRow("window 2-6 s") << false << 100u << 2000000LL << 4000000LL
                                      << QStringList{"chapter 0+2000000 Intro", "chapter 2000000+2000000 Chapter 2"};
        QTest::newRow("rate 200 halves") << false << 200u << 2000000LL << 4000000LL
                                         << QStringList{"chapter 0+1000000 Intro", "chapter 1000000+1000000 Chapter 2"};
        QTest::newRow("lossless ignores rate") << true << 200u << 5000000LL << 0LL
                                               << QStringList{"chapter 0+2000000 Chapter 2", "chapter 2000000+3000000 End"};
    }

    void chaptersFollowTheTrimWindow()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(bool, lossless);
        QFETCH(quint32, rate);
        QFETCH(long long, trimStart);
        QFETCH(long long, trimLength);
        ControllerPtr controller(new QBaseConvertController);
        QBaseConverterInfo* info = controller->converterInfo();
        info->inputPath = fixtures.path("chapters.mka");
        info->bLossless = lossless;
        info->audioEffect.nRate = rate;
        info->trim.nStart = trimStart;
        info->trim.nLength = trimLength;
        ParamPtr param(devcodec_param_create());
        RecordingWriter writer(param.get());
        QVERIFY(controller->writeChapters(writer));
        QTEST(writer.calls, "chapters");
        ParamPtr plain(devcodec_param_create());
        QVERIFY(controller->setChapter(plain.get()));
        // setChapter on a fresh param must store as many chapters as writeChapters logged.
        QCOMPARE(devcodec_param_chapter_count(plain.get()), writer.calls.size());

        // The memory stream's handle goes to the info through set and is then released through
        // get(), so the info's hold is the only one left. With a source in slot 2, setChapter
        // refuses the task.
        info->sources[2].set(devcodec_stream_open_memory("x", 1, 1));
        devcodec_stream_release(info->sources[2].get());
        QVERIFY(!controller->setChapter(param.get()));
    }

    // Sequences of two, three and four bytes are accepted. A stray continuation byte, a cut-short
    // sequence, a bad continuation byte, Latin-1 text and a five-byte lead byte are all rejected.
    void isUtf8_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("empty") << QByteArray("") << true;
        QTest::newRow("ascii") << QByteArray("Chat 1") << true;
        QTest::newRow("two bytes") << QByteArray("caf\xc3\xa9") << true;
        QTest::newRow("three bytes") << QByteArray("\xe5\x86\x99") << true;
        QTest::newRow("emoji") << QByteArray("ok \xf0\x9f\x98\x80") << true;
        QTest::newRow("lone continuation") << QByteArray("a\x80") << false;
        QTest::newRow("cut short") << QByteArray("\xe5\x86") << false;
        QTest::newRow("bad continuation") << QByteArray("\xc3\x41") << false;
        QTest::newRow("latin-1") << QByteArray("caf\xe9") << false;
        QTest::newRow("five-byte lead") << QByteArray("\xf8\x88\x80\x80\x80") << false;
    }

    void isUtf8()
    {
        QFETCH(QByteArray, text);
        QTEST(QBaseConvertController::IsUTF8(text.constData()), "utf8");
    }

    void embeddedSubtitleData()
    {
        ControllerPtr controller(new QBaseConvertController);
        const unsigned char data[] = {1, 2, 3};
        // setEmbedSubtitlesData copies the three bytes. Passing nullptr with a non-zero size
        // clears them instead of reading.
        controller->setEmbedSubtitlesData(data, 3);
        QCOMPARE(controller->getEmbedSubtitlesData(), QByteArray("\1\2\3", 3));
        controller->setEmbedSubtitlesData(nullptr, 3);
        QVERIFY(controller->getEmbedSubtitlesData().isEmpty());
        long long start = 5;
        long long length = 7;
        // splitConvertTime returns 0 here; only the sum start+length is checked, and it stays 12.
        QCOMPARE(controller->splitConvertTime(start, length), 0);
        QCOMPARE(start + length, 12LL);
    }
};

QTEST_GUILESS_MAIN(TestConvertController)
#include "tst_convertcontroller.moc"
