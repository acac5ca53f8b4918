// Read streams, prober metadata and frames of the codec library.

#include "HeifFixture.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "ravel_codec.h"

#include <QFile>
#include <QImage>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestCodecStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void memoryStreamsCopyOrBorrow();
    void proberKeepsItsOwnHold();
    void streamKeysReadBack();
    void refusesWhatIsNoStream();
    void writtenSubStreamReadsBackThroughItsKey();
    void createdFilesArePrivateAndNeverLinks_data();
    void createdFilesArePrivateAndNeverLinks();
    void coverMetadataIsTheAttachedPicture();
    void heicNamesItsMainPicture();
    void framesComeAtTheAskedSize_data();
    void framesComeAtTheAskedSize();
    void audioReaderFollowsAChannelChange();

private:
    MediaFixtures m_media;
};

void TestCodecStreams::initTestCase()
{
    REQUIRE_MEDIA_FIXTURES(m_media);
}

void TestCodecStreams::memoryStreamsCopyOrBorrow()
{
    QByteArray bytes("0123456789");
    // The last argument picks the mode: 1 copies the bytes into the stream, 0 reads them in place
    // from the caller's buffer.
    devcodec_stream_t* copied = devcodec_stream_open_memory(bytes.constData(), bytes.size(), 1);
    devcodec_stream_t* borrowed = devcodec_stream_open_memory(bytes.constData(), bytes.size(), 0);
    // Changing the buffer after both opens tells the modes apart: the copy still reads '0', the
    // borrowed stream reads 'X'.
    bytes[0] = 'X';
    char out[16] = {};
    QCOMPARE(devcodec_stream_read(copied, out, 4), int64_t(4));
    QCOMPARE(QByteArray(out, 4), QByteArray("0123"));
    // Asking for 16 bytes with 6 left returns the 6; at the end a read returns 0, not -1.
    QCOMPARE(devcodec_stream_read(copied, out, 16), int64_t(6));
    QCOMPARE(QByteArray(out, 6), QByteArray("456789"));
    QCOMPARE(devcodec_stream_read(copied, out, 16), int64_t(0));
    QCOMPARE(devcodec_stream_read(borrowed, out, 1), int64_t(1));
    QCOMPARE(out[0], 'X');
    // The size stays the 10 bytes given, after a read has moved the position.
    QCOMPARE(devcodec_stream_size(borrowed), int64_t(10));
    devcodec_stream_release(copied);
    devcodec_stream_release(borrowed);
}

void TestCodecStreams::proberKeepsItsOwnHold()
{
    QFile file(m_media.path("cover.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    // Copy mode, so the stream does not depend on jpeg's buffer.
    devcodec_stream_t* stream = devcodec_stream_open_memory(jpeg.constData(), jpeg.size(), 1);
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    QVERIFY(devcodec_prober_open_stream(prober, stream));
    // The test drops its reference right after the open; the decode below succeeds only if the
    // prober keeps one of its own.
    devcodec_stream_release(stream);
    // The prober still reads the stream after the caller let go of it.
    const QImage frame = proberFrameImage(devcodec_prober_decode_frame(prober, 0, 1, 0, 0, 0));
    // Zero width and height ask for the native size, 64x48 for cover.jpg.
    QCOMPARE(frame.size(), QSize(64, 48));
    devcodec_prober_close(prober);
    devcodec_prober_release(prober);
}

void TestCodecStreams::streamKeysReadBack()
{
    devcodec_stream_t* stream = devcodec_stream_open_file(m_media.utf8("garbage.bin").constData(), 0);
    QVERIFY(stream);
    // A key never set reads back as null.
    QVERIFY(!devcodec_stream_key(stream, "hash"));
    QVERIFY(devcodec_stream_set_key(stream, "hash", "one"));
    // Setting a key again replaces its value, so the read gives the last one.
    QVERIFY(devcodec_stream_set_key(stream, "hash", "two"));
    QCOMPARE(QByteArray(devcodec_stream_key(stream, "hash")), QByteArray("two"));
    // A null key name is refused.
    QVERIFY(!devcodec_stream_set_key(stream, nullptr, "x"));
    devcodec_stream_release(stream);
}

void TestCodecStreams::refusesWhatIsNoStream()
{
    // A null path, a missing file and a folder each give no stream.
    QVERIFY(!devcodec_stream_open_file(nullptr, 0));
    QVERIFY(!devcodec_stream_open_file(m_media.utf8("missing.bin").constData(), 0));
    // A folder is no file to stream.
    QVERIFY(!devcodec_stream_open_file(m_media.folder().toUtf8().constData(), 0));
    // Memory mode with a null buffer is refused even with a nonzero length.
    QVERIFY(!devcodec_stream_open_memory(nullptr, 4, 1));
    // A null stream gives -1 from size and read, and releasing null must be harmless.
    QCOMPARE(devcodec_stream_size(nullptr), int64_t(-1));
    QCOMPARE(devcodec_stream_read(nullptr, nullptr, 1), int64_t(-1));
    devcodec_stream_release(nullptr);
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    devcodec_stream_t* garbage = devcodec_stream_open_file(m_media.utf8("garbage.bin").constData(), 0);
    // Bytes with no recognisable media are refused; the prober then decodes no frame and reports
    // width 0.
    QVERIFY(!devcodec_prober_open_stream(prober, garbage));
    QVERIFY(!devcodec_prober_decode_frame(prober, 0, 1, 0, 0, 0));
    QCOMPARE(devcodec_prober_width(prober), 0);
    devcodec_stream_release(garbage);
    devcodec_prober_release(prober);
}

void TestCodecStreams::writtenSubStreamReadsBackThroughItsKey()
{
    const QByteArray path = m_media.utf8("written.bin");
    devcodec_stream_t* file = devcodec_stream_create_file(path.constData(), 0);
    QVERIFY(file);
    QCOMPARE(devcodec_stream_write(file, "HEAD", 4), int64_t(4));
    // The sub-stream starts at file byte 4; releasing the file at once shows the sub-stream keeps
    // its own hold.
    devcodec_stream_t* body = devcodec_stream_open_sub(file, 4);
    devcodec_stream_release(file);
    // The key applies to what is written through body; the head written before stays plain.
    QVERIFY(devcodec_stream_set_scramble_key(body, 0x41424344));
    // Fourteen bytes: the eleven of "media bytes" and three zeros, so body offset 12 is a zero
    // byte.
    const QByteArray plain("media bytes\0\0\0", 14);
    QCOMPARE(devcodec_stream_write(body, plain.constData(), plain.size()), int64_t(plain.size()));
    // Size and seek count within the sub-stream: 14, not 18, and position 0 is file byte 4.
    QCOMPARE(devcodec_stream_size(body), int64_t(plain.size()));
    QVERIFY(devcodec_stream_seek(body, 0));
    QByteArray back(plain.size(), '\0');
    QCOMPARE(devcodec_stream_read(body, back.data(), back.size()), int64_t(plain.size()));
    QCOMPARE(back, plain);
    devcodec_stream_release(body);

    // On disk the body is turned by the key, the head is not.
    QFile disk(QString::fromUtf8(path));
    QVERIFY(disk.open(QIODevice::ReadOnly));
    const QByteArray stored = disk.readAll();
    QCOMPARE(stored.left(4), QByteArray("HEAD"));
    // 4 head bytes plus 14 body bytes: scrambling keeps the length.
    QCOMPARE(stored.size(), 4 + plain.size());
    QVERIFY(stored.mid(4) != plain);
    // Plain body byte 12 is zero, so its stored value XOR 0x41 must be zero, meaning it is stored
    // as 0x41.
    QCOMPARE(char(stored[4 + 12] ^ 0x41), '\0');

    // A read-only stream cannot be written.
    devcodec_stream_t* readOnly = devcodec_stream_open_file(path.constData(), 0);
    // A stream from open_file takes no writes and reports -1.
    QCOMPARE(devcodec_stream_write(readOnly, "x", 1), int64_t(-1));
    devcodec_stream_release(readOnly);
}

void TestCodecStreams::createdFilesArePrivateAndNeverLinks_data()
{
    // Which kind of entry is put at the output name before the create, and whether the create must
    // succeed over it.
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("created");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("the user's own file") << "file" << true;
    QTest::newRow("the user's own file with a second name") << "hard link" << true;
    QTest::newRow("a link") << "link" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("another user's file open to all") << "foreign file" << false;
}

// Whatever waits at the name, nothing but the new file is written, and a
// name that is not the user's own file is left as it is.
void TestCodecStreams::createdFilesArePrivateAndNeverLinks()
{
    QFETCH(QString, planted);
    QFETCH(bool, created);
    // Handing a file to another user needs root, so this row is skipped otherwise.
    if (planted == "foreign file" && ::getuid() != 0)
        QSKIP("only root can plant a file of another user");
    QTemporaryDir scratch;
    const QString name = scratch.filePath("keyed.mp4");
    const QString elsewhere = scratch.filePath("elsewhere.bin");
    // elsewhere holds "keep"; per row it is moved to the name, gets the name as a second hard
    // link, or becomes the target of a symbolic link there.
    QFile original(elsewhere);
    QVERIFY(original.open(QIODevice::WriteOnly));
    original.write("keep");
    original.close();
    if (planted == "file" || planted == "foreign file")
        QVERIFY(QFile::rename(elsewhere, name));
    else if (planted == "hard link")
        QCOMPARE(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(name).constData()), 0);
    else if (planted == "link")
        QVERIFY(QFile::link(elsewhere, name));
    else if (planted == "folder")
        QVERIFY(QDir().mkdir(name));
    if (planted == "foreign file") {
        // Gives the file owner and group 65534, which differ from root, the only user reaching
        // this row, and lets anyone write it.
        QCOMPARE(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(QFile::encodeName(name).constData(), 0666), 0);
    }
    // Kept to compare type, owner and size when the create is refused.
    const QFileInfo before(name);

    devcodec_stream_t* stream = devcodec_stream_create_file(name.toUtf8().constData(), 0);
    QCOMPARE(stream != nullptr, created);
    // The write is checked even on a null stream: a refused create must answer writes with -1.
    QCOMPARE(devcodec_stream_write(stream, "new", 3), created ? int64_t(3) : int64_t(-1));
    devcodec_stream_release(stream);

    const QFileInfo after(name);
    if (created) {
        QVERIFY(after.isFile() && !after.isSymLink());
        // In Qt's permission flags 0x0077 covers every group and other bit, so the new file must
        // grant none of them.
        QCOMPARE(after.permissions() & QFileDevice::Permissions(0x0077), QFileDevice::Permissions());
        QFile written(name);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Exactly "new": any earlier "keep" at the name is gone.
        QCOMPARE(written.readAll(), QByteArray("new"));
    } else {
        // A refused create leaves the entry as found: same kind, owner and size.
        QCOMPARE(after.isSymLink(), before.isSymLink());
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(after.ownerId(), before.ownerId());
        QCOMPARE(after.size(), before.size());
    }
    // The file the name led to, or shared its contents with, keeps them.
    if (planted == "link" || planted == "hard link" || planted == "foreign file") {
        // For the foreign file the name itself still holds "keep"; for both links elsewhere does,
        // so in the hard-link row the new file did not write through the shared contents.
        QFile kept(planted == "foreign file" ? name : elsewhere);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep"));
    }
}

void TestCodecStreams::coverMetadataIsTheAttachedPicture()
{
    QFile file(m_media.path("cover.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray cover = file.readAll();
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    // The prober is reused: after close it opens song-turned.mp3 below.
    QVERIFY(devcodec_prober_open_file(prober, m_media.utf8("song.m4a").constData()));
    // The cover counts as metadata, not a picture: has_picture is false while has_audio is true.
    QVERIFY(devcodec_prober_has_audio(prober) && !devcodec_prober_has_picture(prober));
    const devcodec_metadata_t* entry = devcodec_prober_metadata(prober, "cover_image");
    QVERIFY(entry);
    // The entry's bytes must equal cover.jpg exactly, in length and content.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(devcodec_metadata_bytes(entry)),
                        static_cast<int>(devcodec_metadata_length(entry))),
             cover);
    QVERIFY(!devcodec_prober_metadata(prober, "thumbnail_index"));
    // The duration has to lie within 100000 of 2000000, and this file reports that it cannot seek.
    QVERIFY(qAbs(devcodec_prober_duration(prober) - 2000000) < 100000);
    QVERIFY(!devcodec_prober_can_seek(prober));
    int rotation = -1;
    int mirror = -1;
    devcodec_prober_get_orientation(prober, &rotation, &mirror);
    QCOMPARE(rotation, 0);
    QCOMPARE(mirror, 0);
    devcodec_prober_close(prober);

    QVERIFY(devcodec_prober_open_file(prober, m_media.utf8("song-turned.mp3").constData()));
    devcodec_prober_get_orientation(prober, &rotation, &mirror);
    // This file reports a rotation of 90 without mirroring, and a size of 48x64.
    QCOMPARE(rotation, 90);
    QCOMPARE(mirror, 0);
    QCOMPARE(QSize(devcodec_prober_width(prober), devcodec_prober_height(prober)), QSize(48, 64));
    devcodec_prober_close(prober);
    devcodec_prober_release(prober);
}

void TestCodecStreams::heicNamesItsMainPicture()
{
    const QString path = m_media.path("two pictures.heic");
    // The prober must report the HEIC format, a thumbnail_index entry of "2", and 64x64 for the
    // picture it starts on.
    QVERIFY(writeTwoPictureHeic(path, 0xe0));
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    QVERIFY(devcodec_prober_open_file(prober, path.toUtf8().constData()));
    QCOMPARE(QByteArray(devcodec_prober_format_name(prober)), QByteArray("HEIC"));
    const devcodec_metadata_t* entry = devcodec_prober_metadata(prober, "thumbnail_index");
    QVERIFY(entry);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(devcodec_metadata_bytes(entry))), QByteArray("2"));
    QCOMPARE(devcodec_prober_width(prober), 64);
    QCOMPARE(devcodec_prober_height(prober), 64);
    // Index 2 is refused and index 1 accepted; selecting changes what height and decode report,
    // here a height of 32.
    QVERIFY(!devcodec_prober_select_image(prober, 2));
    QVERIFY(devcodec_prober_select_image(prober, 1));
    QCOMPARE(devcodec_prober_height(prober), 32);
    const QImage main = proberFrameImage(devcodec_prober_decode_frame(prober, 0, 1, 0, 0, 0));
    QCOMPARE(main.size(), QSize(64, 32));
    // A gray level above 180 at (10,10) shows the decoded picture is bright there.
    QVERIFY(qGray(main.pixel(10, 10)) > 180);
    devcodec_prober_close(prober);
    devcodec_prober_release(prober);
}

void TestCodecStreams::framesComeAtTheAskedSize_data()
{
    // Each row gives a fixture, the width and height asked of decode_frame, and the size the frame
    // must have.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("native") << "sound2s.mp4" << QSize(0, 0) << QSize(320, 240);
    // Both sides are taken exactly, though 64x20 does not keep 320x240's 4:3 shape.
    QTest::newRow("scaled") << "sound2s.mp4" << QSize(64, 20) << QSize(64, 20);
    // With one side zero the request is ignored: 50x0 still yields the native 320x240.
    QTest::newRow("one side zero is native") << "photo.heic" << QSize(50, 0) << QSize(320, 240);
    QTest::newRow("png") << "photo.png" << QSize(32, 24) << QSize(32, 24);
    // The turned JPEG comes out as 48x64 at native size.
    QTest::newRow("turned jpeg") << "cover-turned.jpg" << QSize(0, 0) << QSize(48, 64);
}

void TestCodecStreams::framesComeAtTheAskedSize()
{
    QFETCH(QString, file);
    QFETCH(QSize, asked);
    QFETCH(QSize, expected);
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    QVERIFY(devcodec_prober_open_file(prober, m_media.utf8(file).constData()));
    const QImage frame = proberFrameImage(devcodec_prober_decode_frame(prober, 0, 1, asked.width(), asked.height(), 0));
    QCOMPARE(frame.size(), expected);
    devcodec_prober_close(prober);
    devcodec_prober_release(prober);
}

void TestCodecStreams::audioReaderFollowsAChannelChange()
{
    QFile file(m_media.path("stereo-then-mono.mp3"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray mp3 = file.readAll();
    // Copy mode, and the stream is released right after the open, so the reader has to keep its
    // own hold.
    devcodec_stream_t* stream = devcodec_stream_open_memory(mp3.constData(), mp3.size(), 1);
    devcodec_audio_reader_t* reader = devcodec_audio_reader_create(2);
    QVERIFY(devcodec_audio_reader_open_stream(reader, stream, 0, 0, 0, 0));
    devcodec_stream_release(stream);
    // Both halves are the same tone: every frame past the encoder's start-up has sound.
    int64_t end = 0;
    int sounding = 0;
    // Two full passes, each followed by a rewind; the second reads the file again after the first
    // rewind.
    for (int pass = 0; pass < 2; ++pass) {
        while (devcodec_audio_frame_t* frame = devcodec_audio_reader_read(reader)) {
            // end keeps the last frame's time plus duration, where that pass stopped.
            end = devcodec_audio_frame_time(frame) + devcodec_audio_frame_duration(frame);
            // A frame counts as sounding when is_silent with a threshold of 0.01 says it is not
            // silent.
            sounding += devcodec_audio_frame_is_silent(frame, 0.01) ? 0 : 1;
            devcodec_audio_frame_release(frame);
        }
        QVERIFY2(qAbs(end - 2000000) < 100000, qPrintable(QString::number(end)));
        QVERIFY(devcodec_audio_reader_rewind(reader));
    }
    // At least 150 sounding frames over both passes, 75 per pass on average.
    QVERIFY2(sounding >= 2 * 75, qPrintable(QString::number(sounding)));
    devcodec_audio_reader_release(reader);
}

QTEST_GUILESS_MAIN(TestCodecStreams)
#include "tst_codecstreams.moc"
