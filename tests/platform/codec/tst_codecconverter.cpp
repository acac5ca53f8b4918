// Conversions of the codec library over small generated clips, checked by
// reading the written files back with the library's prober.

#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "ravel_codec.h"

#include <QtTest>

class TestCodecConverter : public QObject
{
    Q_OBJECT

private slots:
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
        QTest::newRow("lossless remux to mov") << "sound2s.mp4" << 0 << "mov" << 0u << 0u
                                               << "mov,mp4,m4a,3gp,3g2,mj2" << 13u << 86018u << 2000000LL;
        QTest::newRow("H.264 and AAC in mp4") << "sound2s.mp4" << -1 << "mp4" << 28u << 86018u
                                              << "mov,mp4,m4a,3gp,3g2,mj2" << 28u << 86018u << 2000000LL;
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
        if (videoId || audioId)
            QCOMPARE(devcodec_param_set_pair(param, "codec_ids", videoId, audioId), 1);
        devcodec_converter_t* converter = devcodec_converter_create(kind);
        QVERIFY(devcodec_converter_open_file(converter, fixtures.utf8(input).constData(), output.toUtf8().constData(),
                                             format.toUtf8().constData(), param));
        devcodec_param_release(param);
        QVERIFY(devcodec_converter_start(converter));
        QTRY_VERIFY_WITH_TIMEOUT(!devcodec_converter_is_running(converter), 60000);
        QVERIFY(devcodec_converter_is_finished(converter));
        QVERIFY(devcodec_converter_succeeded(converter));
        int64_t done = 0;
        int64_t total = 0;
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
        devcodec_converter_set_trim(converter, 500000, 1000000);
        QVERIFY(devcodec_converter_start(converter));
        QTRY_VERIFY_WITH_TIMEOUT(!devcodec_converter_is_running(converter), 60000);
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
        QVERIFY(devcodec_converter_open_stream(converter, stream, output.toUtf8().constData(), "framedump", param));
        devcodec_stream_release(stream);
        devcodec_param_release(param);
        QVERIFY(devcodec_converter_start(converter));
        QTRY_VERIFY_WITH_TIMEOUT(!devcodec_converter_is_running(converter), 60000);
        QVERIFY(devcodec_converter_succeeded(converter));
        devcodec_converter_release(converter);
        const MediaProbe written = probe(output);
        QCOMPARE(written.video, 28u);
        QCOMPARE(written.width, 640);
        QVERIFY2(qAbs(written.duration - 3000000) < 250000, qPrintable(QString::number(written.duration)));
    }

    void opensWithAnUnfilledOverlaySlotSelected()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        devcodec_param_t* param = devcodec_param_create();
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
        QVERIFY(!devcodec_converter_open_file(converter, fixtures.utf8("garbage.bin").constData(), output, "mp4",
                                              nullptr));
        QVERIFY(!devcodec_converter_open_file(converter, fixtures.utf8("sound2s.mp4").constData(), output,
                                              "no-such-container", nullptr));
        QVERIFY(!devcodec_converter_open_file(converter, fixtures.utf8("sound2s.mp4").constData(),
                                              fixtures.utf8("missing/dir/out.mp4"), "mp4", nullptr));
        QVERIFY(!devcodec_converter_start(converter));
        QCOMPARE(devcodec_converter_open_item(converter, "a", 0, "b", "mp4", nullptr), DEVCODEC_UNSUPPORTED);
        QCOMPARE(devcodec_converter_open_to_stream(converter, nullptr, nullptr, "mp4", nullptr),
                 DEVCODEC_UNSUPPORTED);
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
        QVERIFY(!devcodec_converter_pause(converter)); // not running yet
        QVERIFY(devcodec_converter_start(converter));
        if (devcodec_converter_pause(converter)) {
            QVERIFY(devcodec_converter_is_paused(converter));
            QVERIFY(devcodec_converter_resume(converter));
        }
        devcodec_converter_stop(converter);
        QVERIFY(!devcodec_converter_is_running(converter));
        QVERIFY(devcodec_converter_is_stopped(converter) || devcodec_converter_is_finished(converter));
        devcodec_converter_release(converter);
    }
};

QTEST_GUILESS_MAIN(TestCodecConverter)
#include "tst_codecconverter.moc"
