/*
 * Checks the silence detection thread and the reversing converter against small media fixtures,
 * plus the converter's temp file naming and the stop helper. The detect helper makes one detection
 * job synchronous: it connects signal spies, starts the job, waits for the worker thread, then
 * reads the section bounds back. Bounds come back as a flat list of start and end pairs in
 * microseconds. The reversing tests start a job, wait on the converter thread, then check its
 * success flag, its last progress report and the probed output file.
 */
#include "KeyedCopy.h"
#include "MediaFixtures.h"
#include "MediaProbe.h"
#include "QMediaSilenceDetectionThread.h"
#include "QTKBaseStopThread.h"
#include "QTKMediaInvertedConverter.h"
#include "QTKProjectPath.h"
#include "ravel_codec.h"

#include <QCryptographicHash>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Times are in microseconds: kMs is one millisecond, so 300 * kMs is the 0.3 s of the fixture
// description below.
constexpr long long kMs = 1000;
// Sound boundaries land on the edges of decoded frames.
constexpr long long kFrameSlack = 60 * kMs;

// Runs one detection job to its end and returns its bounds as start/end pairs; when progress is
// given, it receives every percentage the job reported, in order.
QList<long long> detect(QMediaSilenceDetectionThread& detector, const QString& path, long long silenceLen,
                        long long validLen, QList<int>* progress = nullptr)
{
    // Both spies connect before startDetect, so signals the worker emits straight away are still
    // recorded.
    QSignalSpy finished(&detector, &QMediaSilenceDetectionThread::emitFinish);
    QSignalSpy progressed(&detector, &QMediaSilenceDetectionThread::emitProgress);
    detector.startDetect(path, silenceLen, validLen);
    // Waits for the worker thread to end; if the finish signal still has not been recorded,
    // finished.wait() runs the event loop until it is or the spy's timeout passes.
    detector.wait();
    if (finished.isEmpty())
        finished.wait();
    QList<long long> sections;
    // getValidSection fills the list through its out-parameter rather than returning it.
    detector.getValidSection(sections);
    if (progress) {
        // Each recorded emission holds one argument, the percentage.
        for (const QList<QVariant>& arguments : progressed)
            *progress << arguments.at(0).toInt();
    }
    return sections;
}

} // namespace

class TestSilenceReverse : public QObject
{
    Q_OBJECT

private slots:
    // Qt's test mode points QStandardPaths at test locations, so folders made by tempNames stay
    // out of the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // tones.wav: sound at 0.3-1.3, 1.5-2.5, 4.0-4.1 and 5.0-5.9 s of 6 s.
    void soundSections_data()
    {
        QTest::addColumn<long long>("silenceLen");
        QTest::addColumn<long long>("validLen");
        QTest::addColumn<QList<long long>>("expected");
        // Trace: a 500 ms silence is needed to split, so the 0.2 s gap at 1.3-1.5 joins the first
        // two runs; the 0.1 s blip at 4.0 is under the 300 ms valid length and is dropped; the 0.3
        // s lead-in and 0.1 s tail are too short to count as silence, so the bounds snap to 0 and
        // 6 s.
        QTest::newRow("close runs join, blip dropped, ends snap")
            << 500 * kMs << 300 * kMs << QList<long long>{0, 2500 * kMs, 5000 * kMs, 6000 * kMs};
        // With 150 ms every gap splits, the 0.3 s lead-in counts as silence so the first bound
        // stays at 0.3 s, the 0.1 s blip passes the 50 ms valid length, and only the 0.1 s tail is
        // short enough to snap the end to 6 s.
        QTest::newRow("every gap splits")
            << 150 * kMs << 50 * kMs
            << QList<long long>{300 * kMs, 1300 * kMs, 1500 * kMs, 2500 * kMs, 4000 * kMs, 4100 * kMs, 5000 * kMs,
                                6000 * kMs};
        // A silence length of zero or below yields one section spanning the whole file.
        QTest::newRow("no silence length: whole file") << 0LL << 300 * kMs << QList<long long>{0, 6000 * kMs};
        QTest::newRow("negative silence length") << -5LL << 300 * kMs << QList<long long>{0, 6000 * kMs};
    }

    void soundSections()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(long long, silenceLen);
        QFETCH(long long, validLen);
        QFETCH(QList<long long>, expected);
        QMediaSilenceDetectionThread detector;
        QList<int> progress;
        const QList<long long> sections = detect(detector, fixtures.path("tones.wav"), silenceLen, validLen, &progress);
        // The count must match exactly; only each bound's value gets the frame slack.
        QCOMPARE(sections.size(), expected.size());
        for (int i = 0; i < sections.size(); ++i) {
            QVERIFY2(qAbs(sections[i] - expected[i]) <= kFrameSlack,
                     qPrintable(QStringLiteral("bound %1: %2").arg(i).arg(sections[i])));
        }
        // The last report must be 100 and the reports must never go down.
        QCOMPARE(progress.last(), 100);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));
        QVERIFY(!detector.getIsProgressing());
    }

    // A copy written by writeKeyedCopy must give exactly the same bounds as the plain file,
    // compared without slack.
    void keyedCopyGivesTheSameSections()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        const QString keyed = fixtures.path("tones-keyed.wav");
        QVERIFY(writeKeyedCopy(fixtures.path("tones.wav"), keyed));
        QMediaSilenceDetectionThread detector;
        // Four bounds are the two sections of the first row of soundSections.
        const QList<long long> plain = detect(detector, fixtures.path("tones.wav"), 500 * kMs, 300 * kMs);
        QCOMPARE(plain.size(), 4);
        // The same detector object runs the second job after the first has ended.
        QCOMPARE(detect(detector, keyed, 500 * kMs, 300 * kMs), plain);
    }

    // Each row names an input with nothing to detect: a missing file, no path at all, bytes that
    // are not media, and a video without sound.
    void unreadableInputsEndEmpty_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << "no-such.wav";
        QTest::newRow("empty path") << "";
        QTest::newRow("not media") << "garbage.bin";
        QTest::newRow("no sound") << "clip.mjpeg";
    }

    void unreadableInputsEndEmpty()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(QString, name);
        QMediaSilenceDetectionThread detector;
        QList<int> progress;
        QList<long long> sections{1, 2};
        // An empty name becomes a null QString rather than a fixture path, which would name the
        // fixture folder itself.
        sections = detect(detector, name.isEmpty() ? QString() : fixtures.path(name), 500 * kMs, 0, &progress);
        QVERIFY(sections.isEmpty());
        // Even a job that reads nothing reports progress exactly once, at 100.
        QCOMPARE(progress, QList<int>{100});
    }

    void stoppedDetectionLeavesNothing()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QMediaSilenceDetectionThread detector;
        // Stopped from its first progress report, in the middle of the scan.
        connect(&detector, &QMediaSilenceDetectionThread::emitProgress, &detector,
                [&detector](int progress) {
                    if (progress < 100)
                        detector.stopDetect();
                },
                Qt::DirectConnection);
        // The test expects this warning when the stop is requested from the worker thread itself.
        QTest::ignoreMessage(QtWarningMsg, "QThread::wait: Thread tried to wait on itself");
        QList<int> progress;
        const QList<long long> sections = detect(detector, fixtures.path("tones.wav"), 500 * kMs, 0, &progress);
        // A first report below 100 shows the stop came mid-scan; a stopped job must leave no
        // sections.
        QVERIFY(progress.first() < 100);
        QVERIFY(sections.isEmpty());
        QVERIFY(!detector.getIsProgressing());
    }

    // Starts a second job while the first job's worker is still inside its finish signal, and
    // expects that job to run and finish too.
    void restartRightAfterFinishRunsTheNewJob()
    {
        QMediaSilenceDetectionThread detector;
        QSignalSpy finished(&detector, &QMediaSilenceDetectionThread::emitFinish);
        QSemaphore firstFinished;
        QSemaphore holdWorker;
        bool first = true;
        // Keeps the first job's thread inside its last signal while the next job starts.
        connect(&detector, &QMediaSilenceDetectionThread::emitFinish, &detector,
                [&] {
                    if (!first)
                        return;
                    first = false;
                    firstFinished.release();
                    // holdWorker is never released, so this always blocks the first worker for the
                    // full 300 ms timeout before it leaves the signal.
                    holdWorker.tryAcquire(1, 300);
                },
                Qt::DirectConnection);
        // An empty path needs no fixtures and ends the job at once, as unreadableInputsEndEmpty
        // shows.
        detector.startDetect(QString(), 500 * kMs, 0);
        // Blocks the test thread until the first job's finish handler is running on its worker.
        firstFinished.acquire();
        // The detector already counts as idle while the first job is still inside its finish
        // signal.
        QVERIFY(!detector.getIsProgressing());
        detector.startDetect(QString(), 500 * kMs, 0);
        detector.wait();
        // The second finish may be emitted after wait() returns, so the event loop runs until it
        // is recorded.
        if (finished.count() < 2)
            QVERIFY(finished.wait());
        QCOMPARE(finished.count(), 2);
        QVERIFY(!detector.getIsProgressing());
    }

    void reverseSizes_data()
    {
        // Rows ask for a size and give the size and codec value the probe must report for the
        // written file.
        QTest::addColumn<int>("requestW");
        QTest::addColumn<int>("requestH");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<unsigned>("codec");
        // The longer side is capped at 1280 and the other side scaled in proportion: 1920 x 1080
        // gives 1280 x 720.
        QTest::newRow("full HD shrinks") << 1920 << 1080 << 1280 << 720 << 28u;
        // Sides under the cap are kept as asked, even when odd.
        QTest::newRow("odd side keeps size") << 1000 << 1001 << 1000 << 1001 << 8u;
        QTest::newRow("odd on both sides") << 321 << 241 << 321 << 241 << 8u;
        // Trace: 1921 is capped to 1280 and 1083 * 1280 / 1921 is about 721.6, written as 722.
        QTest::newRow("portrait shrinks, odd side rounded up") << 1083 << 1921 << 722 << 1280 << 28u;
    }

    void reverseSizes()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(int, requestW);
        QFETCH(int, requestH);
        QTKMediaInvertedConverter reverse;
        QSignalSpy finished(&reverse, &QTKMediaInvertedConverter::emitFinish);
        QSignalSpy progress(&reverse, &QTKMediaInvertedConverter::emitProgress);
        const QString output = fixtures.path("reversed.mp4");
        // Every row reverses the same 1080p clip; only the requested size changes.
        QVERIFY(reverse.startInvertConverter(fixtures.path("clip1080.mp4"), output, requestW, requestH));
        reverse.wait();
        if (finished.isEmpty())
            QVERIFY(finished.wait());
        QVERIFY(reverse.getIsSuccessed());
        QVERIFY(!reverse.getIsProgressing());
        QCOMPARE(progress.last().at(0).toInt(), 100);
        const MediaProbe written = probe(output);
        QTEST(written.width, "width");
        QTEST(written.height, "height");
        QTEST(written.video, "codec");
    }

    void keyedInputReversesLikeThePlainFile()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        const QString keyed = fixtures.path("clip-keyed.mp4");
        QVERIFY(writeKeyedCopy(fixtures.path("clip1080.mp4"), keyed));
        QTKMediaInvertedConverter reverse;
        const QString output = fixtures.path("reversed-keyed.mp4");
        QVERIFY(reverse.startInvertConverter(keyed, output, 1920, 1080));
        reverse.wait();
        QVERIFY(reverse.getIsSuccessed());
        const MediaProbe written = probe(output);
        QCOMPARE(written.width, 1280);
        QCOMPARE(written.height, 720);
        QVERIFY(written.duration > 0);
    }

    // The stop is requested straight after the start, without waiting; afterwards the job is not
    // successful and no output file is left.
    void stoppedReverseRemovesItsOutput()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QTKMediaInvertedConverter reverse;
        const QString output = fixtures.path("stopped.mp4");
        reverse.startInvertConverter(fixtures.path("clip1080.mp4"), output, 1920, 1080);
        reverse.stopInvertConverter();
        QVERIFY(!reverse.getIsSuccessed());
        QVERIFY(!QFile::exists(output));

        QTKMediaInvertedConverter missing;
        // A missing input with a 0 x 0 size also ends unsuccessfully.
        missing.startInvertConverter(fixtures.path("no-such.mp4"), fixtures.path("never.mp4"), 0, 0);
        missing.wait();
        QVERIFY(!missing.getIsSuccessed());
    }

    // The temp name is the lowercase hex MD5 of the path's UTF-8 with "Inverted" appended; the
    // non-ASCII path checks that the bytes hashed are UTF-8.
    void tempNames()
    {
        const QString path = QStringLiteral("/media/Clip 写真.mov");
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash((path + "Inverted").toUtf8(), QCryptographicHash::Md5).toHex());
        QCOMPARE(QTKMediaInvertedConverter::getTempFileName(path), expected);
        QCOMPARE(expected.size(), 32);
        QCOMPARE(expected, expected.toLower());
        const QString full = QTKMediaInvertedConverter::getTempFileFullPath(path);
        // The full path lies in the Reverse folder under the project temp path, formatted by
        // formatPath; the folder must exist and deny read to group and others.
        QString folder = QTKProjectPath::getTempSavePath(QString(), QString()) + "/Reverse";
        QTKProjectPath::formatPath(folder);
        QCOMPARE(full, folder + "/" + expected);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    void stopThread()
    {
        QTKConvertStopObject idle;
        // With no converter handle startExecute refuses.
        QVERIFY(!idle.startExecute(nullptr));
        QSignalSpy stopped(&idle, &QTKBaseStopThread::emitStopFinished);
        idle.start(); // no handle: it only reports the end
        QVERIFY(idle.stopExecute());
        // Counts exactly one stop signal, whether it was recorded already or arrives during the
        // wait.
        QCOMPARE(stopped.count() + (stopped.isEmpty() && stopped.wait() ? 1 : 0), 1);

        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        devcodec_converter_t* converter = devcodec_converter_create(-1);
        QVERIFY(devcodec_converter_open_file(converter, fixtures.utf8("clip1080.mp4"), fixtures.utf8("closing.mp4"),
                                             "mp4", nullptr));
        QVERIFY(devcodec_converter_start(converter));
        QTKConvertStopObject closer;
        // With a running converter, stopExecute must leave it stopped before the handle is
        // released.
        QVERIFY(closer.startExecute(converter));
        QVERIFY(closer.stopExecute());
        QVERIFY(!devcodec_converter_is_running(converter));
        devcodec_converter_release(converter);
    }
};

QTEST_GUILESS_MAIN(TestSilenceReverse)
#include "tst_silencereverse.moc"
