/*
 * End-to-end tests of QTKConverter running QBaseConvertController tasks on fixture media. A
 * typical case builds a task with makeTask, starts it, waits for the worker thread, processes the
 * queued signals and then probes the written file. The Run helper records state changes and
 * progress, so tests can check the full state order and that progress reaches its end. Cases cover
 * rotation, grey and watermark effects checked pixel by pixel, output into streams, combined
 * source handles, failures that leave no file, fall-back retries, stopping, copy-only tasks and
 * the global thread limit.
 */
#include "ConverterRun.h"
#include "QSubMediaManagers.h"

#include <QImage>

namespace {

using namespace convertertest;

// Stops its converter while the task is being configured, before any output opens.
class StopWhileConfiguring : public QBaseConvertController
{
public:
    // Must be set to the running converter before startConvert, because setAdvancedEffectConfig
    // calls through it.
    QTKConverter* converter = nullptr;
    // Called while the task is being configured. The override stops the converter there with the
    // argument false and returns true, so configuration itself does not fail. stopBeforeOpening
    // expects the state Stopped with no Opened state recorded.
    bool setAdvancedEffectConfig(void*) override
    {
        converter->stopConvert(false);
        return true;
    }
};

// wait() joins the worker, and processEvents then delivers the queued state changes and the
// finished signal to Run. A failed QVERIFY here returns from this helper only, but QtTest has
// already recorded the failure.
void runToEnd(QTKConverter& converter, QBaseConvertController* controller)
{
    QVERIFY(converter.startConvert(controller));
    converter.wait();
    QCoreApplication::processEvents(); // the queued state changes and the finish
}

// A stream on the fixture, or none for an empty name; the info takes its own hold.
void setStream(TK_MEDIA_COM::QStreamHandle& handle, devcodec_stream_t* stream)
{
    // set takes its own hold, so the caller's reference from the open or create call is released
    // right away and the handle is left as the only holder.
    handle.set(stream);
    devcodec_stream_release(stream);
}

// What a player would show of a written file: its tracks, its length and a
// picture decoded half a second in (or halfway through a shorter one).
struct Playable
{
    MediaProbe probe;
    // Stays an invalid QSize when the prober cannot open the file.
    QSize frame;
};

Playable measure(const QString& path)
{
    Playable playable{probe(path), QSize()};
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    // Times are in microseconds: a 2 s file is decoded at 500000, a 0.6 s file at 300000, and a
    // still picture with duration 0 at 0.
    const qint64 time = qMin<qint64>(500000, playable.probe.duration / 2);
    if (devcodec_prober_open_file(prober, path.toUtf8().constData()))
        playable.frame = proberFrameImage(devcodec_prober_decode_frame(prober, time, 1, 0, 0, 0)).size();
    devcodec_prober_release(prober);
    return playable;
}

} // namespace

class TestConverter : public QObject
{
    Q_OBJECT

private slots:
    // A task that turns the picture, greys it and lays a red mark over it
    // gets exactly that; one asking what the library cannot do fails.
    void writesWhatTheTaskAsks_data()
    {
        // The underlined row adds a text watermark with styles[2] set, which the library cannot
        // do, so that task is expected to fail.
        QTest::addColumn<bool>("underlined");
        QTest::addColumn<int>("state");
        QTest::newRow("turned and marked") << false << int(QTKConverter::Finished);
        QTest::newRow("with underlined text") << true << int(QTKConverter::Failed);
    }

    void writesWhatTheTaskAsks()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(bool, underlined);
        QImage red(32, 32, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(fixtures.path("red.png")));
        ControllerPtr controller = makeTask(fixtures, "sound2s.mp4", "marked.mp4", "mp4", 28, 86018);
        QBaseConverterInfo* info = controller->converterInfo();
        // Rotating by 90 turns the source picture into the 240×320 output checked below.
        info->crop.nRotation = 90;
        info->videoEffect.values[2] = 0; // no colour
        auto* images = new QImageSubMediaManager;
        auto* mark = static_cast<TK_MEDIA_COM::QImageWatermarkSettings*>(images->addMedia());
        mark->imagePath = fixtures.path("red.png");
        // The 32×32 mark spans x 10–41 and y 20–51 if drawn unscaled, so pixel (26,36) lies inside
        // it and (120,200) lies well outside.
        mark->x = 10;
        mark->y = 20;
        info->setImageWatarmarkManager(images);
        images->release();
        if (underlined) {
            auto* texts = new QTextSubMediaManager;
            auto* text = static_cast<TK_MEDIA_COM::QTextWatermarkSettings*>(texts->addMedia());
            text->text = QStringLiteral("Trip");
            text->styles[2] = true;
            info->setTextWatarmarkManager(texts);
            texts->release();
        }
        QTKConverter converter;
        Run run(converter);
        runToEnd(converter, controller.get());
        QTEST(converter.convertProcessState(), "state");
        if (underlined)
            return;
        const MediaProbe written = probe(info->outputPath);
        QCOMPARE(QSize(written.width, written.height), QSize(240, 320));
        devcodec_prober_t* prober = devcodec_prober_create(-1);
        QVERIFY(devcodec_prober_open_file(prober, info->outputPath.toUtf8().constData()));
        unsigned char* bmp = devcodec_prober_decode_frame(prober, 1000000, 1, 0, 0, 0);
        QVERIFY(bmp);
        quint32 length = 0;
        // A BMP file header stores the file length in bytes 2–5. memcpy reads it without an
        // unaligned access, and QImage::fromData decodes into its own image before the frame is
        // freed.
        memcpy(&length, bmp + 2, 4);
        const QImage frame = QImage::fromData(bmp, static_cast<int>(length), "BMP");
        devcodec_prober_free_frame(bmp);
        devcodec_prober_release(prober);
        const QRgb inside = frame.pixel(26, 36);
        const QRgb outside = frame.pixel(120, 200);
        // Inside the mark the pixel must be strongly red. Outside, red and green within 20 of each
        // other show that the greying took effect.
        QVERIFY2(qRed(inside) > 200 && qGreen(inside) < 60, qPrintable(QString::number(inside, 16)));
        QVERIFY2(qAbs(qRed(outside) - qGreen(outside)) < 20, qPrintable(QString::number(outside, 16)));
    }

    void convertsAClip_data()
    {
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("container");
        QTest::addColumn<unsigned>("video");
        QTest::addColumn<unsigned>("audio");
        // A lossless remux into mov keeps video id 13 and audio 86018. A re-encoded rm task comes
        // out in the mov/mp4 family with video 28, as the controller picks for rm.
        QTest::newRow("lossless remux") << true << "mov" << "mov,mp4,m4a,3gp,3g2,mj2" << 13u << 86018u;
        QTest::newRow("re-encode rm as mp4") << false << "rm" << "mov,mp4,m4a,3gp,3g2,mj2" << 28u << 86018u;
    }

    void convertsAClip()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(bool, lossless);
        QFETCH(QString, format);
        ControllerPtr controller = makeTask(fixtures, "sound2s.mp4", "converted." + format, format, 0, 0);
        QBaseConverterInfo* info = controller->converterInfo();
        info->bLossless = lossless;
        QTKConverter converter;
        Run run(converter);
        runToEnd(converter, controller.get());
        // The whole state sequence must appear in this order, with exactly one finished signal and
        // progress rising to its end.
        QCOMPARE(run.values(run.states),
                 (QList<int>{QTKConverter::Started, QTKConverter::Configuring, QTKConverter::Opened,
                             QTKConverter::Converting, QTKConverter::Finished}));
        QCOMPARE(converter.convertProcessState(), int(QTKConverter::Finished));
        QCOMPARE(converter.convertState(), int(QTKConverter::Finished));
        QVERIFY(run.progressRisesToEnd());
        QCOMPARE(run.finished.count(), 1);

        const MediaProbe written = probe(info->outputPath);
        QTEST(written.format, "container");
        QTEST(written.video, "video");
        QTEST(written.audio, "audio");
        // The duration must be within 150 ms of the 2 s source.
        QVERIFY2(qAbs(written.duration - 2000000) < 150000, qPrintable(QString::number(written.duration)));
    }

    // Every way of naming the input reaches an output stream: a path, a
    // picture picked from a HEIC file, or source handles, which may also
    // write to the output path.
    void writesIntoAnOutputStream_data()
    {
        // Each entry in sources fills info->sources at the same index, and an empty string leaves
        // that slot unset. When toStream is true, the output goes through a stream created on the
        // output path.
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("itemSelect");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<bool>("toStream");
        QTest::addColumn<QString>("format");
        QTest::addColumn<unsigned>("audio");
        QTest::addColumn<qint64>("duration"); // 0: a still picture
        const QStringList none;
        QTest::newRow("from an input path") << "sound2s.mp4" << false << none << true << "mp4" << 86018u
                                            << qint64(2000000);
        QTest::newRow("the first picture of a HEIC file")
            << "photo.heic" << true << none << true << "matroska" << 0u << qint64(0);
        QTest::newRow("the picture stream of a clip")
            << "sound2s.mp4" << true << none << true << "mp4" << 86018u << qint64(2000000);
        QTest::newRow("picture of one source, sound of another")
            << "" << false << QStringList{"sound2s.mp4", "tones.wav", ""} << true << "mp4" << 86018u
            << qint64(6000000);
        QTest::newRow("sources into the output path")
            << "" << false << QStringList{"", "tones.wav", "sound2s.mp4"} << false << "mp4" << 86018u
            << qint64(6000000);
        QTest::newRow("only the third source")
            << "" << false << QStringList{"", "", "sound2s.mp4"} << true << "mp4" << 86018u << qint64(2000000);
    }

    void writesIntoAnOutputStream()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(QString, input);
        QFETCH(bool, itemSelect);
        QFETCH(QStringList, sources);
        QFETCH(bool, toStream);
        QFETCH(QString, format);
        QFETCH(unsigned, audio);
        QFETCH(qint64, duration);
        // Audio id 86018 is requested only when the row expects audio; otherwise kNone is passed.
        ControllerPtr controller = makeTask(fixtures, input, "streamed." + format, format, 28, audio ? 86018 : kNone);
        QBaseConverterInfo* info = controller->converterInfo();
        info->bItemSelect = itemSelect;
        for (int i = 0; i < sources.size(); ++i) {
            if (!sources[i].isEmpty())
                setStream(info->sources[i], devcodec_stream_open_file(fixtures.utf8(sources[i]).constData(), 0));
        }
        const QString written = info->outputPath;
        if (toStream) {
            setStream(info->outputStream, devcodec_stream_create_file(written.toUtf8().constData(), 0));
            // The output path is pointed at a name that must never appear, which proves the task
            // wrote through the stream and not to the path.
            info->outputPath = fixtures.path("never-written." + format);
        }
        QTKConverter converter;
        Run run(converter);
        runToEnd(converter, controller.get());
        QCOMPARE(converter.convertProcessState(), int(QTKConverter::Finished));
        QVERIFY(run.progressRisesToEnd());
        info->outputStream.set(nullptr); // the file is complete once its last hold is given back
        QVERIFY(!QFile::exists(fixtures.path("never-written." + format)));

        const Playable playable = measure(written);
        QCOMPARE(playable.probe.video, 28u);
        QCOMPARE(playable.probe.audio, audio);
        // Both the probed size and the size of the decoded frame must be 320×240.
        QCOMPARE(QSize(playable.probe.width, playable.probe.height), QSize(320, 240));
        QCOMPARE(playable.frame, QSize(320, 240));
        QVERIFY2(qAbs(playable.probe.duration - duration) < 150000, qPrintable(QString::number(playable.probe.duration)));
    }

    // Source handles that cannot make one input fail the task and leave no file.
    void unusableSourcesFail_data()
    {
        QTest::addColumn<QStringList>("sources");
        // The first row gives three sources, one of which yields no usable track; the second gives
        // a file with no media.
        QTest::newRow("a source giving no track") << QStringList{"sound2s.mp4", "tones.wav", "song.m4a"};
        QTest::newRow("no media") << QStringList{"garbage.bin", "tones.wav", ""};
    }

    void unusableSourcesFail()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(QStringList, sources);
        ControllerPtr controller = makeTask(fixtures, "sound2s.mp4", "joined.mp4", "mp4", 28, 86018);
        QBaseConverterInfo* info = controller->converterInfo();
        for (int i = 0; i < sources.size(); ++i) {
            if (!sources[i].isEmpty())
                setStream(info->sources[i], devcodec_stream_open_file(fixtures.utf8(sources[i]).constData(), 0));
        }
        QTKConverter converter;
        runToEnd(converter, controller.get());
        QCOMPARE(converter.convertProcessState(), int(QTKConverter::Failed));
        // A failed task must not leave a partial output file behind.
        QVERIFY(!QFile::exists(info->outputPath));
    }

    void writesAudioTags()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFile coverFile(fixtures.path("cover.jpg"));
        QVERIFY(coverFile.open(QIODevice::ReadOnly));
        ControllerPtr controller = makeTask(fixtures, "song.mp3", "tagged.mp3", "mp3", kNone, 86017);
        QBaseConverterInfo* info = controller->converterInfo();
        // The title holds a four-byte UTF-8 sequence and CJK text, which must come back byte for
        // byte.
        info->audioTags.texts[0] = "Trip \xf0\x9f\x8c\x8d 写真";
        info->audioTags.texts[1] = "Corvane";
        info->audioTags.cover = coverFile.readAll();
        QTKConverter converter;
        runToEnd(converter, controller.get());
        QCOMPARE(converter.convertProcessState(), int(QTKConverter::Finished));

        devcodec_prober_t* prober = devcodec_prober_create(-1);
        QVERIFY(devcodec_prober_open_file(prober, info->outputPath.toUtf8().constData()));
        const devcodec_metadata_t* title = devcodec_prober_metadata(prober, "title");
        const devcodec_metadata_t* artist = devcodec_prober_metadata(prober, "artist");
        const devcodec_metadata_t* cover = devcodec_prober_metadata(prober, "cover_image");
        QVERIFY(title && artist && cover);
        // The metadata bytes are read as a NUL-terminated C string and compared with the tag
        // exactly.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(devcodec_metadata_bytes(title))), info->audioTags.texts[0]);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(devcodec_metadata_bytes(artist))), QByteArray("Corvane"));
        QCOMPARE(devcodec_metadata_length(cover), int64_t(info->audioTags.cover.size()));
        devcodec_prober_release(prober);
        // No leftover ".tagging" file may remain next to the output.
        QVERIFY(!QFile::exists(info->outputPath + ".tagging"));
    }

    void failedOpen_data()
    {
        QTest::addColumn<bool>("ensure");
        QTest::addColumn<quint32>("videoId");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("container");
        QTest::addColumn<unsigned>("audio");
        // The container name is unknown. Without ensureSuccess the task fails, and the probe of
        // the missing output gives an empty format and audio 0. With ensureSuccess, a task with
        // video is retried as mov, and a sound-only task as mp3 with audio 86017.
        QTest::newRow("no fall-back") << false << 28u << int(QTKConverter::Failed) << "" << 0u;
        QTest::newRow("video retried as mov") << true << 28u << int(QTKConverter::Finished)
                                              << "mov,mp4,m4a,3gp,3g2,mj2" << 86018u;
        QTest::newRow("sound retried as mp3") << true << kNone << int(QTKConverter::Finished) << "mp3" << 86017u;
    }

    void failedOpen()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(bool, ensure);
        QFETCH(quint32, videoId);
        QFETCH(int, state);
        ControllerPtr controller = makeTask(fixtures, "sound2s.mp4", "fallback.out", "no-such-container", videoId, 86018);
        QBaseConverterInfo* info = controller->converterInfo();
        QTKConverter converter;
        converter.setEnsureSuccess(ensure);
        Run run(converter);
        runToEnd(converter, controller.get());
        QCOMPARE(converter.convertProcessState(), state);
        // The last state Run recorded must match the converter's final state.
        QCOMPARE(run.values(run.states).last(), state);
        const MediaProbe written = probe(info->outputPath);
        QTEST(written.format, "container");
        QTEST(written.audio, "audio");
    }

    void stopBeforeOpening()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        auto* stopping = new StopWhileConfiguring;
        // The raw pointer is kept so the converter can be linked to it after the task is built.
        ControllerPtr controller = makeTask(fixtures, "sound2s.mp4", "never.mp4", "mp4", 28, 86018, stopping);
        QBaseConverterInfo* info = controller->converterInfo();
        QTKConverter converter;
        stopping->converter = &converter;
        Run run(converter);
        runToEnd(converter, controller.get());
        QCOMPARE(converter.convertProcessState(), int(QTKConverter::Stopped));
        QVERIFY(!run.values(run.states).contains(QTKConverter::Opened));
        // Even a stop before the output opens reports kProgressEnd as the last progress value.
        QCOMPARE(run.values(run.progress).last(), QTKConverter::kProgressEnd);
        QVERIFY(!QFile::exists(info->outputPath));
    }

    void stopWhileConverting()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        // Audio id 0 is passed for a 1080p clip, which is longer to convert, so the stop below is
        // likely to land mid-conversion.
        ControllerPtr controller = makeTask(fixtures, "clip1080.mp4", "stopped.mp4", "mp4", 28, 0);
        QTKConverter converter;
        Run run(converter);
        QVERIFY(converter.startConvert(controller.get()));
        // stopConvert() returns only once the worker has finished, as the isFinished check
        // confirms.
        QVERIFY(converter.stopConvert());
        QVERIFY(converter.isFinished());
        QCoreApplication::processEvents();
        // Stopped, unless the codec had already finished the short clip.
        const int state = converter.convertProcessState();
        QVERIFY2(state == QTKConverter::Stopped || state == QTKConverter::Finished, qPrintable(QString::number(state)));
        // Once the converter has stopped, pause and continue are refused.
        QVERIFY(!converter.pauseConvert());
        QVERIFY(!converter.continueConvert());
    }

    void copyOnly()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        // 13 bytes repeated 1000 times gives a 13000-byte memory stream, which a copy-only task
        // must write out unchanged.
        const QByteArray bytes = QByteArray("copied bytes ").repeated(1000);
        devcodec_stream_t* stream = devcodec_stream_open_memory(bytes.constData(), bytes.size(), 1);
        ControllerPtr controller(new QBaseConvertController);
        QBaseConverterInfo* info = controller->converterInfo();
        info->bCopyOnly = true;
        info->inputStream.set(stream);
        devcodec_stream_release(stream);
        info->outputPath = fixtures.path("copy.bin");
        QTKConverter converter;
        runToEnd(converter, controller.get());
        QCOMPARE(converter.convertProcessState(), int(QTKConverter::Finished));
        QFile copy(info->outputPath);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);

        // Clearing the stream makes the second run read inputPath. That file is missing, so the
        // reused converter and controller end in Failed.
        info->inputStream.set(nullptr);
        info->inputPath = fixtures.path("no-such.bin");
        info->outputPath = fixtures.path("copy2.bin");
        runToEnd(converter, controller.get());
        QCOMPARE(converter.convertProcessState(), int(QTKConverter::Failed));
    }

    void refusesWithoutTask()
    {
        QTKConverter converter;
        QVERIFY(!converter.startConvert(nullptr));
        QVERIFY(!converter.pauseConvert());
        // Without a task, start and pause are refused, but stopConvert(false) still reports
        // success.
        QVERIFY(converter.stopConvert(false));
        QVERIFY(QTKConverter::IsHighCpuEncID(0x48323635));
        QVERIFY(!QTKConverter::IsHighCpuEncID(28));
    }

    void threadLimit_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("limit");
        const int ideal = QThread::idealThreadCount();
        // Zero height or zero tasks gives a limit of 1. Full HD with one task gives the smaller of
        // 64 and the ideal count. 100000³ (1e15) overflows int and gives 1, and a 1×1×1 task gets
        // the ideal count.
        QTest::newRow("zero height") << 1920 << 0 << 1 << 1;
        QTest::newRow("zero tasks") << 1920 << 1080 << 0 << 1;
        QTest::newRow("full HD") << 1920 << 1080 << 1 << qMin(64, ideal);
        QTest::newRow("beyond int range") << 100000 << 100000 << 100000 << 1;
        QTest::newRow("tiny") << 1 << 1 << 1 << ideal;
    }

    void threadLimit()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QTKConverter::setStartConvertMaxInfo(a, b, c, false);
        QTEST(devcodec_thread_limit(), "limit");
        // The thread limit is process-wide, so it is restored (back to 0) before the next row
        // runs.
        QTKConverter::setAllFinishRestore();
        QCOMPARE(devcodec_thread_limit(), 0);
    }
};

QTEST_GUILESS_MAIN(TestConverter)
#include "tst_converter.moc"
