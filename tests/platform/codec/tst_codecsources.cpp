// The converter's opens for the roads besides one file into one file: a
// picked picture into a stream, and several sources joined into one input.

#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "ravel_codec.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

struct StreamFree
{
    void operator()(devcodec_stream_t* stream) const { devcodec_stream_release(stream); }
};
using StreamPtr = std::unique_ptr<devcodec_stream_t, StreamFree>;

} // namespace

class tst_CodecSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_MEDIA_FIXTURES(m_fixtures); }

    void refusedOpens_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<bool>("toStream");
        QTest::addColumn<QString>("format");
        QTest::newRow("no source") << QStringList{"", "", ""} << false << "mp4";
        QTest::newRow("a source giving no track") << QStringList{"sound2s.mp4", "tones.wav", "song.m4a"} << false
                                                  << "mp4";
        QTest::newRow("two pictures, no sound") << QStringList{"clip1080.mp4", "clip.mjpeg", ""} << false << "mp4";
        QTest::newRow("no media") << QStringList{"tones.wav", "garbage.bin", ""} << false << "mp4";
        QTest::newRow("a stream without container") << QStringList{"sound2s.mp4", "", ""} << true << "";
    }

    void refusedOpens()
    {
        QFETCH(QStringList, sources);
        QFETCH(bool, toStream);
        QFETCH(QString, format);
        StreamPtr streams[3];
        for (int i = 0; i < 3; ++i) {
            if (!sources[i].isEmpty())
                streams[i].reset(devcodec_stream_open_file(m_fixtures.utf8(sources[i]).constData(), 0));
        }
        StreamPtr target(toStream ? devcodec_stream_create_file(m_fixtures.utf8("refused.mp4").constData(), 0)
                                  : nullptr);
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        QCOMPARE(devcodec_converter_open_sources(converter, streams[0].get(), streams[1].get(), streams[2].get(),
                                                 m_fixtures.utf8("refused.mp4").constData(), target.get(),
                                                 format.toUtf8().constData(), nullptr),
                 0);
        QCOMPARE(devcodec_converter_open_item_to_stream(converter, m_fixtures.utf8("photo.heic").constData(), 1,
                                                        target.get(), "mp4", nullptr),
                 0);
        devcodec_converter_release(converter);
        QVERIFY(toStream || !QFile::exists(m_fixtures.path("refused.mp4")));
    }

    // The joined copy is a file of the temporary folder only while it is made.
    void joinedSourcesLeaveNothingBehind()
    {
        QTemporaryDir temporary;
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", temporary.path().toUtf8());
        StreamPtr picture(devcodec_stream_open_file(m_fixtures.utf8("sound2s.mp4").constData(), 0));
        StreamPtr sound(devcodec_stream_open_file(m_fixtures.utf8("tones.wav").constData(), 0));
        devcodec_converter_t* converter = devcodec_converter_create(0);
        const int opened = devcodec_converter_open_sources(converter, picture.get(), sound.get(), nullptr,
                                                           m_fixtures.utf8("joined.mkv").constData(), nullptr,
                                                           "matroska", nullptr);
        qputenv("TMPDIR", oldTemporary);
        QCOMPARE(opened, 1);
        QVERIFY(QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        QVERIFY(devcodec_converter_start(converter));
        QTRY_VERIFY_WITH_TIMEOUT(!devcodec_converter_is_running(converter), 60000);
        QVERIFY(devcodec_converter_succeeded(converter));
        devcodec_converter_release(converter);
        // Copied as they are: the clip's picture and the tone's samples.
        const MediaProbe joined = probe(m_fixtures.path("joined.mkv"));
        QCOMPARE(joined.video, 13u);
        QCOMPARE(joined.audio, 65536u);
        QVERIFY2(qAbs(joined.duration - 6000000) < 150000, qPrintable(QString::number(joined.duration)));
    }

    // A stop ends a join under way (here: one not begun yet); a close makes
    // the converter ready for the next open.
    void stopEndsTheJoin()
    {
        StreamPtr picture(devcodec_stream_open_file(m_fixtures.utf8("sound2s.mp4").constData(), 0));
        StreamPtr sound(devcodec_stream_open_file(m_fixtures.utf8("tones.wav").constData(), 0));
        const QByteArray output = m_fixtures.utf8("stopped.mkv");
        devcodec_converter_t* converter = devcodec_converter_create(0);
        QCOMPARE(devcodec_converter_stop(converter), 1);
        QCOMPARE(devcodec_converter_open_sources(converter, picture.get(), sound.get(), nullptr, output.constData(),
                                                 nullptr, "matroska", nullptr),
                 0);
        devcodec_converter_close(converter);
        QCOMPARE(devcodec_converter_open_sources(converter, picture.get(), sound.get(), nullptr, output.constData(),
                                                 nullptr, "matroska", nullptr),
                 1);
        devcodec_converter_release(converter);
    }

private:
    MediaFixtures m_fixtures;
};

QTEST_GUILESS_MAIN(tst_CodecSources)
#include "tst_codecsources.moc"
