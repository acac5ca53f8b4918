// The converter's opens for the roads besides one file into one file: a
// picked picture into a stream, and several sources joined into one input.

#include "EventWait.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "ToneWav.h"
#include "ravel_codec.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Deleter that hands each opened stream back through devcodec_stream_release when a StreamPtr goes
// out of scope, including on an early return from a failed check.
struct StreamFree
{
    void operator()(devcodec_stream_t* stream) const { devcodec_stream_release(stream); }
};
using StreamPtr = std::unique_ptr<devcodec_stream_t, StreamFree>;

// The names made in a folder while it is watched (inotify keeps them however
// soon each is removed again).
class NamesMade
{
public:
    // Opens a nonblocking inotify descriptor and watches the folder for IN_CREATE; if either step
    // fails, watched() stays false, and the destructor closes only a descriptor that was obtained.
    explicit NamesMade(const QString& folder)
        : m_watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watched = m_watch >= 0 && inotify_add_watch(m_watch, QFile::encodeName(folder).constData(), IN_CREATE) >= 0;
    }
    ~NamesMade()
    {
        if (m_watch >= 0)
            close(m_watch);
    }
    bool watched() const { return m_watched; }
    // The names made since the watch began, or since the last call.
    QStringList names() const
    {
        QStringList made;
        // The buffer is aligned for inotify_event so each record can be read in place; records
        // vary in length, each a fixed header followed by len bytes of padded name.
        alignas(inotify_event) char events[4096];
        ssize_t got = 0;
        // The descriptor is nonblocking, so read returns -1 once the queue is empty instead of
        // waiting, which ends the loop.
        while ((got = read(m_watch, events, sizeof(events))) > 0) {
            for (const char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Events without a name are skipped; for IN_CREATE on a watched folder the name is
                // the new entry, relative to that folder.
                if (event->len > 0)
                    made << QString::fromUtf8(event->name);
                // The next record starts after the header plus this record's len name bytes.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return made;
    }

private:
    // Negative when inotify_init1 failed.
    const int m_watch;
    // True only when both the descriptor and the folder's watch were set up.
    bool m_watched = false;
};

} // namespace

class tst_CodecSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { REQUIRE_MEDIA_FIXTURES(m_fixtures); }

    // Each row gives three source file names ("" for no stream), whether the output is a created
    // stream, and the container format; every row must be refused.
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
        // One slot per source argument of devcodec_converter_open_sources; empty slots stay null
        // and are passed as null.
        StreamPtr streams[3];
        for (int i = 0; i < 3; ++i) {
            if (!sources[i].isEmpty())
                streams[i].reset(devcodec_stream_open_file(m_fixtures.utf8(sources[i]).constData(), 0));
        }
        // Only stream rows get a target stream, and creating it already puts refused.mp4 on disk,
        // so the final existence check is waived for them.
        StreamPtr target(toStream ? devcodec_stream_create_file(m_fixtures.utf8("refused.mp4").constData(), 0)
                                  : nullptr);
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        QCOMPARE(devcodec_converter_open_sources(converter, streams[0].get(), streams[1].get(), streams[2].get(),
                                                 m_fixtures.utf8("refused.mp4").constData(), target.get(),
                                                 format.toUtf8().constData(), nullptr),
                 0);
        // After the refused join, the same converter must also refuse item 1 of photo.heic with
        // this row's target.
        QCOMPARE(devcodec_converter_open_item_to_stream(converter, m_fixtures.utf8("photo.heic").constData(), 1,
                                                        target.get(), "mp4", nullptr),
                 0);
        devcodec_converter_release(converter);
        // A refused open to a path must leave no output file behind.
        QVERIFY(toStream || !QFile::exists(m_fixtures.path("refused.mp4")));
    }

    void joinedSourcesLeaveNothingBehind_data()
    {
        QTest::addColumn<bool>("tmpdirSet");
        QTest::newRow("TMPDIR set") << true;
        // The one temporary root of every library: TMP names nothing of it.
        QTest::newRow("TMPDIR unset, TMP set to a missing folder") << false;
    }

    // The joined copy is a file of the temporary root (TMPDIR, else /tmp),
    // and of it only while it is made.
    void joinedSourcesLeaveNothingBehind()
    {
        QFETCH(bool, tmpdirSet);
        QTemporaryDir temporary;
        // The watch is set on the folder the join should use before the open, so the join's file
        // is seen even though it is unlinked at once.
        const NamesMade made(tmpdirSet ? temporary.path() : QStringLiteral("/tmp"));
        QVERIFY(made.watched());
        // The variables are restored right after the open, before any check, so a failing check
        // that returns early cannot leave them altered.
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        if (tmpdirSet) {
            qputenv("TMPDIR", temporary.path().toUtf8());
        } else {
            qunsetenv("TMPDIR");
            // TMP names a folder that does not exist; the open still has to succeed.
            qputenv("TMP", temporary.filePath("missing").toUtf8());
        }
        StreamPtr picture(devcodec_stream_open_file(m_fixtures.utf8("sound2s.mp4").constData(), 0));
        StreamPtr sound(devcodec_stream_open_file(m_fixtures.utf8("tones.wav").constData(), 0));
        devcodec_converter_t* converter = devcodec_converter_create(0);
        const int opened = devcodec_converter_open_sources(converter, picture.get(), sound.get(), nullptr,
                                                           m_fixtures.utf8("joined.mkv").constData(), nullptr,
                                                           "matroska", nullptr);
        qputenv("TMPDIR", oldTemporary);
        qunsetenv("TMP");
        QCOMPARE(opened, 1);
        // Right after the open, the folder holds nothing: the joined copy no longer has a name
        // there.
        QVERIFY(QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        // Yet some ravel-join- name was created in the watched folder during the open; if none
        // was, the names seen are printed.
        const QStringList names = made.names();
        QVERIFY2(std::any_of(names.begin(), names.end(),
                             [](const QString& name) { return name.startsWith("ravel-join-"); }),
                 qPrintable(names.join(", ")));
        // Start runs the conversion, and the converter is polled until it stops running.
        QVERIFY(devcodec_converter_start(converter));
        WAIT_FOR(!devcodec_converter_is_running(converter));
        QVERIFY(devcodec_converter_succeeded(converter));
        devcodec_converter_release(converter);
        // Copied as they are: the clip's picture and the tone's samples.
        const MediaProbe joined = probe(m_fixtures.path("joined.mkv"));
        QCOMPARE(joined.video, 13u);
        QCOMPARE(joined.audio, 65536u);
        // The duration has to lie between 5850000 and 6150000.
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
        // A stop before any open returns 1 and stays pending, so the next open is refused.
        QCOMPARE(devcodec_converter_stop(converter), 1);
        QCOMPARE(devcodec_converter_open_sources(converter, picture.get(), sound.get(), nullptr, output.constData(),
                                                 nullptr, "matroska", nullptr),
                 0);
        // Close clears the pending stop; the same streams then open, so a refused open leaves its
        // sources usable.
        devcodec_converter_close(converter);
        QCOMPARE(devcodec_converter_open_sources(converter, picture.get(), sound.get(), nullptr, output.constData(),
                                                 nullptr, "matroska", nullptr),
                 1);
        devcodec_converter_release(converter);
    }

    // A join copies 128 MiB of packets at most: a longer sound (here 160 MiB of a WAV's silence) is refused once
    // the copy reaches the bound, the temporary copy never larger; a stop from another thread ends a join under way.
    void joinIsBounded_data()
    {
        // One row lets the join run into the bound; the other stops it from a second thread once
        // the copy is seen.
        QTest::addColumn<bool>("stopped");
        QTest::newRow("past the bound") << false;
        QTest::newRow("stopped under way") << true;
    }

    void joinIsBounded()
    {
        QFETCH(bool, stopped);
        QTemporaryDir temporary;
        const QString wavPath = temporary.filePath("long.wav");
        {
            QFile wav(wavPath);
            QVERIFY(wav.open(QIODevice::WriteOnly));
            // 160 MiB of data, 32 MiB more than the 128 MiB bound.
            constexpr quint32 kData = 160u * 1024 * 1024;
            // The header claims 160 MB of samples that the file's hole holds.
            const QByteArray head = wavHead(44100, kData);
            // Resizing past the header extends the file without writing those bytes; the extension
            // reads back as zeros.
            QVERIFY(wav.write(head) == head.size() && wav.resize(head.size() + kData));
        }
        const QByteArray oldTemporary = qgetenv("TMPDIR");
        // Puts the temporary copy in this folder, so the final listing can show it left nothing.
        qputenv("TMPDIR", temporary.path().toUtf8());
        StreamPtr picture(devcodec_stream_open_file(m_fixtures.utf8("sound2s.mp4").constData(), 0));
        StreamPtr sound(devcodec_stream_open_file(QFile::encodeName(wavPath).constData(), 0));
        devcodec_converter_t* converter = devcodec_converter_create(0);
        // The joined copy is unlinked at once: its size is read through the descriptor that holds it.
        std::atomic<bool> joining{true};
        // Largest allocated size of the copy seen so far, in bytes; only the watcher writes it.
        std::atomic<qint64> largest{0};
        // Set once the copy is found open; the stopper waits for it.
        std::atomic<bool> seen{false};
        std::thread watcher([&] {
            // Polls every 2 ms while the open runs, so growth between polls goes unseen and
            // largest can only understate the peak.
            while (joining) {
                const QDir descriptors("/proc/self/fd");
                for (const QString& name : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
                    const QByteArray link = QFile::encodeName(descriptors.filePath(name));
                    char target[4096] = {};
                    // Each /proc/self/fd entry links to what its descriptor holds; only targets
                    // naming a ravel-join- file are measured, and an unlinked file's link text
                    // still carries its name.
                    if (::readlink(link.constData(), target, sizeof target - 1) <= 0
                        || !QByteArray(target).contains("ravel-join-"))
                        continue;
                    struct stat status = {};
                    // stat through the /proc link reaches the open file itself; st_blocks counts
                    // 512-byte units, so 2048 blocks are 1 MiB allocated.
                    if (::stat(link.constData(), &status) == 0) {
                        seen = true;
                        largest = std::max<qint64>(largest, qint64(status.st_blocks) * 512);
                    }
                }
                QThread::msleep(2);
            }
        });
        std::thread stopper;
        if (stopped) {
            stopper = std::thread([&] {
                // Also gives up once the open has returned, so this thread cannot wait forever if
                // the copy is never seen; the 50 ms after it lets the copy grow before the stop.
                while (!seen && joining)
                    QThread::msleep(1);
                QThread::msleep(50);
                devcodec_converter_stop(converter);
            });
        }
        QElapsedTimer timer;
        timer.start();
        // The open blocks until the join ends, and is timed for the stopped row.
        const int opened = devcodec_converter_open_sources(converter, picture.get(), sound.get(), nullptr,
                                                           m_fixtures.utf8("bounded.mkv").constData(), nullptr,
                                                           "matroska", nullptr);
        const qint64 took = timer.elapsed();
        // Ends both loops; both threads are joined before the release, since the stopper may still
        // call devcodec_converter_stop on the converter.
        joining = false;
        watcher.join();
        if (stopper.joinable())
            stopper.join();
        qputenv("TMPDIR", oldTemporary);
        devcodec_converter_release(converter);
        QCOMPARE(opened, 0);
        QVERIFY(seen);
        // The copy may exceed the 128 MiB bound by 1 MiB at most.
        QVERIFY2(largest <= 129LL * 1024 * 1024, qPrintable(QString::number(largest)));
        if (stopped)
            QVERIFY2(largest < 120LL * 1024 * 1024 && took < 10000, qPrintable(QString("%1 ms").arg(took)));
        // Only the WAV written above remains, so the copy left nothing behind.
        QVERIFY(QDir(temporary.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)
                == QStringList{"long.wav"});
    }

private:
    MediaFixtures m_fixtures;
};

QTEST_GUILESS_MAIN(tst_CodecSources)
#include "tst_codecsources.moc"
