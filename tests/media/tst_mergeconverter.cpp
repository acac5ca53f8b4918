/*
 * Runs QTKMergeConverter end to end against real media fixtures. An output task is built by
 * makeOutput and passed to startConvert. Inputs are then appended with addMergerTask, and
 * finishMerger closes the run. The merge runs on its own thread, so tests wait with waitForRunEnd
 * before reading the Run spies for states, progress and the finished signal, and then probe the
 * written file. Input controllers are handed over as raw pointers, so addInputs keeps them alive
 * in a vector the test owns. The last test calls the devcodec merger C functions directly.
 */
#include "ConverterRun.h"
#include "EventWait.h"
#include "QTKMergeConverter.h"

namespace {

using namespace convertertest;

// Container family the probe reports for the written file; both the mov and the mp4 rows of
// mergesClips expect this same string.
const QString kMovFamily = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2");

// The output a merge writes, described as a task of its own.
ControllerPtr makeOutput(const MediaFixtures& fixtures, const QString& output, const QString& format, bool lossless,
                         quint32 videoId = 0, quint32 audioId = 0)
{
    // An output task has no source, so the input path is left empty; only the output path, format
    // and stream ids are set.
    ControllerPtr task = makeTask(fixtures, QString(), output, format, videoId, audioId);
    task->converterInfo()->bLossless = lossless;
    return task;
}

// Appends each fixture input to the merge; the tasks stay held by the list.
QList<int> addInputs(QTKMergeConverter& merger, const MediaFixtures& fixtures, const QStringList& inputs,
                     bool lossless, std::vector<ControllerPtr>* held)
{
    QList<int> results;
    for (const QString& input : inputs) {
        // Each input gets its own task with empty output fields. addMergerTask takes a raw
        // pointer, so the shared pointer kept in held must outlive the run.
        held->push_back(makeTask(fixtures, input, QString(), QString(), 0, 0));
        held->back()->converterInfo()->bLossless = lossless;
        // Collects each return value in input order: 1 when the merge accepted the input, 0 when
        // it refused it.
        results << merger.addMergerTask(held->back().get());
    }
    return results;
}

// Waits for the end of the run and the queued signals it sent (the spies
// are only read here, on the test's thread, once the worker is gone).
bool waitForRunEnd(QTKMergeConverter& merger)
{
    // A merge that never ends makes this return false at the deadline, so the test fails instead
    // of hanging.
    if (!merger.wait(EventWait::kDeadlineMs))
        return false;
    // Signals sent from the worker thread arrive queued; this delivers them to the spies before
    // the test reads them.
    QCoreApplication::processEvents();
    return true;
}

} // namespace

class TestMergeConverter : public QObject
{
    Q_OBJECT

private slots:
    void mergesClips_data()
    {
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("format");
        QTest::addColumn<unsigned>("video");
        QTest::addColumn<unsigned>("audio");
        QTest::addColumn<qint64>("duration");
        const QStringList twice{"sound2s.mp4", "sound2s.mp4"};
        // 4000000 is two clips of about 2000000 each, the same per-clip figure
        // copyRefusesAClipThatDiffers expects for one sound2s.mp4.
        QTest::newRow("matching clips copied") << true << twice << "mov" << 13u << 86018u << qint64(4000000);
        QTest::newRow("re-encoded to H.264 and AAC") << false << twice << "mp4" << 28u << 86018u << qint64(4000000);
        // 7000000 less the two short clips leaves about 3000000 for clip1080.mp4.
        QTest::newRow("clips of other sizes re-encoded")
            << false << QStringList{"sound2s.mp4", "clip1080.mp4", "sound2s.mp4"} << "mp4" << 28u << 86018u
            << qint64(7000000);
    }

    void mergesClips()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(bool, lossless);
        QFETCH(QStringList, inputs);
        QFETCH(QString, format);
        QFETCH(unsigned, video);
        QFETCH(unsigned, audio);
        QFETCH(qint64, duration);
        ControllerPtr output = makeOutput(fixtures, "merged." + format, format, lossless, video, audio);
        QTKMergeConverter merger;
        Run run(merger);
        QVERIFY(merger.startConvert(output.get()));
        std::vector<ControllerPtr> held;
        // Every input must be accepted: a list of inputs.size() ones, e.g. {1, 1} for two clips.
        QCOMPARE(addInputs(merger, fixtures, inputs, lossless, &held), QVector<int>(inputs.size(), 1).toList());
        merger.finishMerger();
        QVERIFY(waitForRunEnd(merger));

        // Exactly two state changes, with no pause or stop in between.
        QCOMPARE(run.values(run.states), (QList<int>{QTKConverter::Converting, QTKConverter::Finished}));
        QCOMPARE(merger.convertProcessState(), int(QTKConverter::Finished));
        QVERIFY(run.progressRisesToEnd());
        QCOMPARE(run.finished.count(), 1);
        const MediaProbe written = probe(output->converterInfo()->outputPath);
        QCOMPARE(written.format, kMovFamily);
        QCOMPARE(written.video, video);
        QCOMPARE(written.audio, audio);
        // The duration only has to fall within 250000 either way; on failure the message prints
        // the measured value.
        QVERIFY2(qAbs(written.duration - duration) < 250000, qPrintable(QString::number(written.duration)));
    }

    void copyRefusesAClipThatDiffers()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        ControllerPtr output = makeOutput(fixtures, "copied.mov", "mov", true);
        QTKMergeConverter merger;
        Run run(merger);
        QVERIFY(merger.startConvert(output.get()));
        std::vector<ControllerPtr> held;
        // A lossless copy accepts only inputs that match the first. The clip of another size and
        // the missing file both return 0, so the output holds just the first clip, about 2000000
        // as checked below.
        QCOMPARE(addInputs(merger, fixtures, {"sound2s.mp4", "clip1080.mp4", "no-such.mp4"}, true, &held),
                 (QList<int>{1, 0, 0}));
        merger.finishMerger();
        QVERIFY(waitForRunEnd(merger));
        QCOMPARE(merger.convertProcessState(), int(QTKConverter::Finished));
        const MediaProbe written = probe(output->converterInfo()->outputPath);
        QVERIFY2(qAbs(written.duration - 2000000) < 150000, qPrintable(QString::number(written.duration)));
    }

    void failedOpen_data()
    {
        QTest::addColumn<bool>("ensure");
        QTest::addColumn<quint32>("videoId");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("container");
        // The container name cannot be opened. Without setEnsureSuccess, startConvert fails,
        // nothing is added, and the probe finds no format (""). With it, the output is retried: in
        // the mov family when a video id is set, and as mp3 when video is kNone.
        QTest::newRow("no fall-back") << false << 28u << false << "";
        QTest::newRow("video retried as mov") << true << 28u << true << kMovFamily;
        QTest::newRow("sound retried as mp3") << true << kNone << true << "mp3";
    }

    void failedOpen()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        QFETCH(bool, ensure);
        QFETCH(quint32, videoId);
        ControllerPtr output = makeOutput(fixtures, "fallback.out", "no-such-container", false, videoId, 86018);
        QTKMergeConverter merger;
        merger.setEnsureSuccess(ensure);
        Run run(merger);
        QTEST(merger.startConvert(output.get()), "started");
        std::vector<ControllerPtr> held;
        const int added = addInputs(merger, fixtures, {"sound2s.mp4"}, false, &held).first();
        QCOMPARE(added == 1, ensure);
        merger.finishMerger();
        // Only a started run has a worker to wait for; after a refused start the test goes
        // straight to the probe.
        if (added)
            QVERIFY(waitForRunEnd(merger));
        QTEST(probe(output->converterInfo()->outputPath).format, "container");
    }

    void stopBeforeTheOutputOpens()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        ControllerPtr output = makeOutput(fixtures, "never.mp4", "mp4", false);
        QTKMergeConverter merger;
        Run run(merger);
        QVERIFY(merger.startConvert(output.get()));
        // The stop comes before any input, so the output file is never opened and only the Stopped
        // state is reported.
        QVERIFY(merger.stopConvert(true));
        QCoreApplication::processEvents();
        QCOMPARE(run.values(run.states), QList<int>{QTKConverter::Stopped});
        QCOMPARE(merger.convertProcessState(), int(QTKConverter::Stopped));
        QVERIFY(!QFile::exists(output->converterInfo()->outputPath));
        std::vector<ControllerPtr> held;
        // Once stopped, the merger refuses further inputs and its thread has ended.
        QCOMPARE(addInputs(merger, fixtures, {"sound2s.mp4"}, false, &held), QList<int>{0});
        QVERIFY(!merger.isRunning());
    }

    void stopObjectStopsARunningMerge()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        ControllerPtr output = makeOutput(fixtures, "partial.mp4", "mp4", false, QBaseConvertController::kH264,
                                          QBaseConvertController::kAac);
        QTKMergeConverter merger;
        Run run(merger);
        // Nothing is running yet, so a background stop reports false.
        QVERIFY(!merger.stopConvertInBackground());
        QVERIFY(merger.startConvert(output.get()));
        std::vector<ControllerPtr> held;
        // Without finishMerger the merge keeps waiting for more inputs.
        QCOMPARE(addInputs(merger, fixtures, {"sound2s.mp4"}, false, &held), QList<int>{1});
        // Polls, because the state changes on the worker thread, not in the test's own.
        WAIT_FOR_COMPARE(merger.convertState(), int(QTKConverter::Converting));
        QVERIFY(merger.pauseConvert());
        QVERIFY(merger.continueConvert());
        QVERIFY(merger.stopConvertInBackground());
        QVERIFY(waitForRunEnd(merger));
        // Pause and continue each show up as a state change before the final Stopped.
        QCOMPARE(run.values(run.states),
                 (QList<int>{QTKConverter::Converting, QTKConverter::Paused, QTKConverter::Converting,
                             QTKConverter::Stopped}));
        QCOMPARE(merger.convertProcessState(), int(QTKConverter::Stopped));
        // Progress still reaches kProgressEnd on a stop, and the stopped merge leaves no output
        // file behind.
        QCOMPARE(run.values(run.progress).last(), QTKConverter::kProgressEnd);
        QVERIFY(!QFile::exists(output->converterInfo()->outputPath));
    }

    void refusesWithoutTask()
    {
        QTKMergeConverter merger;
        QVERIFY(!merger.startConvert(nullptr));
        QCOMPARE(merger.addMergerTask(nullptr), 0);
        QVERIFY(!merger.pauseConvert());
        // With nothing running, stopConvert still reports success, and finishMerger must return
        // without effect.
        QVERIFY(merger.stopConvert(false));
        merger.finishMerger();
    }

    void itemSelectionNeedsTheItem()
    {
        MediaFixtures fixtures;
        REQUIRE_MEDIA_FIXTURES(fixtures);
        devcodec_merger_t* merger = devcodec_merger_create(-1);
        QCOMPARE(devcodec_merger_open_output(merger, fixtures.utf8("items.mp4").constData(), "mp4", nullptr), 1);
        // The photo has one picture: the second is not there, the first is.
        QCOMPARE(devcodec_merger_add_item(merger, fixtures.utf8("photo.heic").constData(), 1, 0, 0, nullptr), 0);
        QCOMPARE(devcodec_merger_add_item(merger, fixtures.utf8("photo.heic").constData(), 0, 0, 0, nullptr), 1);
        devcodec_merger_release(merger);
    }
};

QTEST_GUILESS_MAIN(TestMergeConverter)
#include "tst_mergeconverter.moc"
