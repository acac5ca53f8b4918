// Telling audio, video and pictures apart with the codec library's prober.

#include "ravel_codec.h"

extern "C" {
#include <libavformat/avformat.h>
}
#include <libheif/heif.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Probe
{
    bool opened = false;
    QString format;
    bool audio = false;
    bool picture = false;
};

// Each call makes a fresh prober, so no state carries over between files. The prober is opened
// with the path as UTF-8. The format and both flags are read only after a successful open. Close
// runs only when the open succeeded, while release runs on every path.
Probe probe(const QString& path)
{
    Probe result;
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    // Any nonzero answer from the open counts as opened. On failure the other fields keep their
    // defaults: empty format, no audio, no picture.
    result.opened = devcodec_prober_open_file(prober, path.toUtf8().constData()) != 0;
    if (result.opened) {
        result.format = QString::fromUtf8(devcodec_prober_format_name(prober));
        result.audio = devcodec_prober_has_audio(prober) != 0;
        result.picture = devcodec_prober_has_picture(prober) != 0;
        devcodec_prober_close(prober);
    }
    devcodec_prober_release(prober);
    return result;
}

// Builds a whole WAV file in memory: a RIFF header, a 16-byte fmt chunk and a data chunk. The
// sound is mono, 16-bit, 8000 Hz. It returns false if the file cannot be opened or is not written
// in full.
bool writeWave(const QString& path)
{
    const quint32 rate = 8000;
    // 8000 / 4 * 2 = 4000 bytes, that is 2000 two-byte samples, a quarter of a second at 8000 Hz.
    // Every byte holds the same value, so the level is constant.
    const QByteArray samples(rate / 4 * 2, '\x10');
    QByteArray wave("RIFF");
    // The value's bytes are appended in host order. WAV keeps these fields little-endian, so the
    // layout matches on little-endian hosts.
    auto put32 = [&wave](quint32 v) { wave.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&wave](quint16 v) { wave.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus 4000 samples
    // gives 4036.
    put32(36 + samples.size());
    wave.append("WAVEfmt ");
    put32(16);
    // Format tag 1 is uncompressed PCM, followed by a channel count of 1.
    put16(1);
    put16(1);
    put32(rate);
    // Byte rate is rate times 2 bytes per mono 16-bit sample, 16000. Block align is 2 and the
    // sample width is 16 bits.
    put32(rate * 2);
    put16(2);
    put16(16);
    wave.append("data");
    put32(samples.size());
    wave.append(samples);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wave) == wave.size();
}

// An AVI of raw frames, with a track of raw sound when asked: no encoder needed.
bool writeVideo(const QString& path, bool withSound)
{
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, "avi", path.toUtf8().constData()) < 0)
        return false;
    // This is stream 0, which the packets below name through stream_index 0.
    AVStream* video = avformat_new_stream(context, nullptr);
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
    // 16 x 16 BGR24 frames take 16 * 16 * 3 = 768 bytes, the size given to each packet.
    video->codecpar->format = AV_PIX_FMT_BGR24;
    video->codecpar->width = 16;
    video->codecpar->height = 16;
    video->time_base = AVRational{1, 10};
    // The sound stream is only declared; no packet is ever written to it. The prober must
    // therefore find the audio from the container's headers alone.
    if (withSound) {
        AVStream* audio = avformat_new_stream(context, nullptr);
        audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        audio->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
        audio->codecpar->sample_rate = 8000;
        av_channel_layout_default(&audio->codecpar->ch_layout, 1);
        audio->time_base = AVRational{1, 8000};
    }
    // The muxer needs its output opened before the header can be written. Writing the header may
    // replace the streams' time bases.
    bool ok = avio_open(&context->pb, path.toUtf8().constData(), AVIO_FLAG_WRITE) >= 0
        && avformat_write_header(context, nullptr) >= 0;
    // Three key frames filled with 0, 40 and 80, so no two frames are alike.
    for (int frame = 0; ok && frame < 3; ++frame) {
        AVPacket* packet = av_packet_alloc();
        ok = av_new_packet(packet, 16 * 16 * 3) >= 0;
        memset(packet->data, frame * 40, static_cast<size_t>(packet->size));
        packet->stream_index = 0;
        packet->pts = packet->dts = frame;
        packet->flags |= AV_PKT_FLAG_KEY;
        // Times are given in tenths of a second and converted to whatever time base the muxer kept
        // after the header.
        av_packet_rescale_ts(packet, AVRational{1, 10}, video->time_base);
        ok = ok && av_interleaved_write_frame(context, packet) >= 0;
        av_packet_free(&packet);
    }
    // The trailer is written only when every step before succeeded. The output and the context are
    // freed either way.
    ok = ok && av_write_trailer(context) >= 0;
    avio_closep(&context->pb);
    avformat_free_context(context);
    return ok;
}

// Encodes a flat 64 x 64 RGB picture with libheif's HEVC encoder and writes it to path. It returns
// false when no HEVC encoder exists or any step fails.
bool writeHeic(const QString& path)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    heif_image* image = nullptr;
    ok = ok && heif_image_create(64, 64, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, 64, 64, 8).code == heif_error_Ok;
    if (ok) {
        int stride = 0;
        // A row may span more than 64 * 3 bytes, so stride * 64 bytes are filled to cover the
        // whole plane.
        uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        memset(pixels, 0x80, static_cast<size_t>(stride) * 64);
        ok = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok
            && heif_context_write_to_file(context, path.toUtf8().constData()).code == heif_error_Ok;
    }
    // Only what was created is released; the context is freed on every path.
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

} // namespace

class TestCodecProber : public QObject
{
    Q_OBJECT

private slots:
    void tellsMediaApart();
    void readsHeifPictures();
    void refusesWhatIsNoMedia();
};

// Writes five fixtures with Qt and libavformat, then probes each. PNG and JPEG must read as
// pictures without sound, the WAV as sound without a picture. A video track counts as a picture,
// alone or beside sound. PNG and JPEG need the expected text only somewhere in the format name,
// while the silent AVI's name must be exactly "avi". The WAV's format name is not checked.
void TestCodecProber::tellsMediaApart()
{
    QTemporaryDir work;
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(work.filePath("a.png")));
    QVERIFY(picture.save(work.filePath("b.jpg")));
    QVERIFY(writeWave(work.filePath("c.wav")));
    QVERIFY(writeVideo(work.filePath("d.avi"), false));
    QVERIFY(writeVideo(work.filePath("e.avi"), true));

    const Probe png = probe(work.filePath("a.png"));
    QVERIFY(png.opened && png.picture && !png.audio);
    QVERIFY2(png.format.contains("png"), qPrintable(png.format));
    const Probe jpeg = probe(work.filePath("b.jpg"));
    QVERIFY(jpeg.opened && jpeg.picture && !jpeg.audio);
    QVERIFY2(jpeg.format.contains("jpeg"), qPrintable(jpeg.format));
    const Probe sound = probe(work.filePath("c.wav"));
    QVERIFY(sound.opened && sound.audio && !sound.picture);
    const Probe silent = probe(work.filePath("d.avi"));
    QVERIFY(silent.opened && silent.picture && !silent.audio);
    QCOMPARE(silent.format, QString("avi"));
    const Probe film = probe(work.filePath("e.avi"));
    QVERIFY(film.opened && film.picture && film.audio);
}

// Skips, rather than fails, where writeHeic cannot encode. The format name must be exactly "HEIC".
void TestCodecProber::readsHeifPictures()
{
    QTemporaryDir work;
    if (!writeHeic(work.filePath("photo.heic")))
        QSKIP("libheif has no HEVC encoder here");
    const Probe heic = probe(work.filePath("photo.heic"));
    QVERIFY(heic.opened);
    QCOMPARE(heic.format, QString("HEIC"));
    QVERIFY(heic.picture && !heic.audio);
}

// A plain text file and a missing path both fail to open. A null prober is also accepted: the open
// answers 0, and the format name compares equal to an empty string.
void TestCodecProber::refusesWhatIsNoMedia()
{
    QTemporaryDir work;
    QFile text(work.filePath("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Just some words, no pictures.\n");
    text.close();
    QVERIFY(!probe(work.filePath("notes.txt")).opened);
    QVERIFY(!probe(work.filePath("does-not-exist.mp4")).opened);
    QVERIFY(!devcodec_prober_open_file(nullptr, "x"));
    QCOMPARE(QString(devcodec_prober_format_name(nullptr)), QString());
}

// Runs the tests without a GUI application; saving the QImage fixtures does not need one.
QTEST_GUILESS_MAIN(TestCodecProber)
#include "tst_codecprober.moc"
