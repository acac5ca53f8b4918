// The library's codec ids and pixel-format numbers against FFmpeg's.

#include "CodecTables.h"
#include "MediaFixtures.h"
#include "ravel_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <QtTest>

class TestCodecTables : public QObject
{
    Q_OBJECT

private slots:
    void codecIds_data();
    void codecIds();
    void unknownCodecIds();
    void pixelFormats_data();
    void pixelFormats();
    void unknownPixelFormats();
    void proberReportsLibraryIds_data();
    void proberReportsLibraryIds();
};

void TestCodecTables::codecIds_data()
{
    QTest::addColumn<uint>("library");
    QTest::addColumn<QString>("ffmpegName");
    // Each row pairs a library codec id with the name FFmpeg gives its AVCodecID; the test checks
    // both directions of the mapping.
    QTest::newRow("H.264") << 28u << "h264";
    QTest::newRow("Motion JPEG") << 8u << "mjpeg";
    QTest::newRow("VP9") << 169u << "vp9";
    QTest::newRow("VP8") << 141u << "vp8";
    QTest::newRow("MPEG-4 part 2") << 13u << "mpeg4";
    QTest::newRow("H.263") << 5u << "h263";
    QTest::newRow("Theora") << 31u << "theora";
    QTest::newRow("VC-1") << 71u << "vc1";
    QTest::newRow("WMV3") << 72u << "wmv3";
    QTest::newRow("HEVC") << 0x48323635u << "hevc";
    QTest::newRow("AV1") << 0x41563120u << "av1";
    QTest::newRow("PCM 16-bit") << 65536u << "pcm_s16le";
    QTest::newRow("PCM 24-bit big-endian") << 65549u << "pcm_s24be";
    QTest::newRow("A-law") << 65543u << "pcm_alaw";
    QTest::newRow("AMR narrow band") << 73728u << "amr_nb";
    QTest::newRow("MP3") << 86017u << "mp3";
    QTest::newRow("AAC") << 86018u << "aac";
    QTest::newRow("E-AC-3") << 86057u << "eac3";
    QTest::newRow("FLAC") << 86028u << "flac";
    QTest::newRow("ALAC") << 86032u << "alac";
    QTest::newRow("WMA Pro") << 86054u << "wmapro";
    QTest::newRow("QuickTime text") << 94213u << "mov_text";
}

void TestCodecTables::codecIds()
{
    QFETCH(uint, library);
    QFETCH(QString, ffmpegName);
    // The library id maps to an FFmpeg id, its name must match, and mapping it back must return
    // the first id.
    const AVCodecID codec = ravel::ffmpegCodecId(library);
    QCOMPARE(QString(avcodec_get_name(codec)), ffmpegName);
    QCOMPARE(ravel::libraryCodecId(codec), library);
}

void TestCodecTables::unknownCodecIds()
{
    // 0, 27 and the largest unsigned value are absent from the table, so each maps to
    // AV_CODEC_ID_NONE.
    QCOMPARE(ravel::ffmpegCodecId(0), AV_CODEC_ID_NONE);
    QCOMPARE(ravel::ffmpegCodecId(27), AV_CODEC_ID_NONE);
    QCOMPARE(ravel::ffmpegCodecId(0xffffffffu), AV_CODEC_ID_NONE);
    // Going the other way, FFmpeg ids the table lacks, including ProRes, map to 0.
    QCOMPARE(ravel::libraryCodecId(AV_CODEC_ID_NONE), 0u);
    QCOMPARE(ravel::libraryCodecId(AV_CODEC_ID_PRORES), 0u);
}

void TestCodecTables::pixelFormats_data()
{
    QTest::addColumn<int>("library");
    QTest::addColumn<QString>("ffmpegName");
    // Pixel formats are checked in both directions the same way, using FFmpeg's format names.
    QTest::newRow("planar YUV 4:2:0") << 0 << "yuv420p";
    QTest::newRow("packed BGRA") << 30 << "bgra";
    QTest::newRow("RGBA") << 28 << "rgba";
    QTest::newRow("YUV 4:2:0 with alpha") << 35 << "yuva420p";
    QTest::newRow("full-range YUV 4:2:0") << 12 << "yuvj420p";
    QTest::newRow("NV12") << 25 << "nv12";
    QTest::newRow("RGB24") << 2 << "rgb24";
    QTest::newRow("grey") << 8 << "gray";
}

void TestCodecTables::pixelFormats()
{
    QFETCH(int, library);
    QFETCH(QString, ffmpegName);
    const AVPixelFormat format = ravel::ffmpegPixelFormat(library);
    QCOMPARE(QString(av_get_pix_fmt_name(format)), ffmpegName);
    QCOMPARE(ravel::libraryPixelFormat(format), library);
}

void TestCodecTables::unknownPixelFormats()
{
    QCOMPARE(ravel::ffmpegPixelFormat(-1), AV_PIX_FMT_NONE);
    QCOMPARE(ravel::ffmpegPixelFormat(9999), AV_PIX_FMT_NONE);
    // An FFmpeg format with no library number maps to -1, not 0, since 0 is the planar YUV 4:2:0
    // number.
    QCOMPARE(ravel::libraryPixelFormat(AV_PIX_FMT_P010LE), -1);
}

void TestCodecTables::proberReportsLibraryIds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<uint>("video");
    QTest::addColumn<uint>("audio");
    // A 0 in either column means the prober reports no codec of that kind. The mp3's cover is
    // expected as 0, so it does not count as video.
    QTest::newRow("mp4 with sound") << "sound2s.mp4" << 13u << 86018u;
    QTest::newRow("motion jpeg") << "clip.mjpeg" << 8u << 0u;
    QTest::newRow("mp3 with a cover") << "song.mp3" << 0u << 86017u;
    QTest::newRow("heic") << "photo.heic" << 0x48323635u << 0u;
}

void TestCodecTables::proberReportsLibraryIds()
{
    QFETCH(QString, file);
    QFETCH(uint, video);
    QFETCH(uint, audio);
    MediaFixtures media;
    REQUIRE_MEDIA_FIXTURES(media);
    // The prober is created with -1, then closed and finally released.
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    QVERIFY(devcodec_prober_open_file(prober, media.utf8(file).constData()));
    QCOMPARE(devcodec_prober_video_codec(prober), video);
    QCOMPARE(devcodec_prober_audio_codec(prober), audio);
    devcodec_prober_close(prober);
    devcodec_prober_release(prober);
}

QTEST_GUILESS_MAIN(TestCodecTables)
#include "tst_codectables.moc"
