// A thumbnail page goes on while the media-worker jobs of its thumbnails are
// stopped by a signal, their servers too, so that nothing but the page's own
// stop could end them: a new scan, closing the page and a row's node leaving
// the worker each return while the jobs are still stopped. A new scan and
// closing the page cancel the jobs: the page's worker goes while they and their
// servers are still stopped, none of its threads waiting out a job's cap; the
// jobs end once their servers run again.

#include "EventWait.h"
#include "QAppFileNode.h"
#include "QBaseMediaWgt.h"
#include "QTreeRefreshThread.h"
#include "ViewerBackup.h"
#include "WorkerProcesses.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

using WorkerProcesses::StoppedJobs;
using WorkerProcesses::childrenOf;

namespace {

constexpr int kPhotos = 4;
// A thumbnail job's wall-clock cap is 30 s; the guard acts well before it.
constexpr int kGuardMilliseconds = 15000;
// As many slow files as the page makes at once.
constexpr int kSlowFiles = QCommonRefreshThread::kThumbnailWorkers;

} // namespace

class TestThumbnailStops : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pageGoesOnWhileItsJobsAreStopped_data();
    void pageGoesOnWhileItsJobsAreStopped();

private:
    QTemporaryDir m_work;
    ViewerBackup m_backup;
    QString m_slowPath;
};

void TestThumbnailStops::initTestCase()
{
    QVERIFY(m_work.isValid());
    QString error;
    QVERIFY2(m_backup.load(m_work.filePath("backup"), error), qPrintable(error));
    // Noise a thumbnail takes a while to make: its job is there to be found.
    QImage noise(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width());
    m_slowPath = m_work.filePath("noise.png");
    QVERIFY(noise.save(m_slowPath, "PNG", 100));
}

void TestThumbnailStops::init()
{
    // Jobs left from the row before have ended.
    WAIT_FOR(
        [] {
            for (const pid_t server : childrenOf(getpid())) {
                if (!childrenOf(server).empty())
                    return false;
            }
            return true;
        }());
}

void TestThumbnailStops::pageGoesOnWhileItsJobsAreStopped_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("a new scan") << "rescan";
    QTest::newRow("the page closed") << "close";
    QTest::newRow("the rows' nodes leave the worker") << "remove";
}

void TestThumbnailStops::pageGoesOnWhileItsJobsAreStopped()
{
    QFETCH(QString, operation);
    std::unique_ptr<QBaseMediaWgt> page(
        dynamic_cast<QBaseMediaWgt*>(QBaseDisplayWgt::DisplayWgtFactory(kPhotos, nullptr)));
    QVERIFY(page);
    page->resize(800, 600);
    page->show();
    std::vector<std::unique_ptr<QAppFileNode>> files;
    page->scanningSet();
    for (int number = 0; number < kSlowFiles; ++number) {
        files.push_back(std::make_unique<QAppFileNode>(QAppFileNode::AppFileImage,
                                                       QString("noise%1.png").arg(number).toStdString()));
        files.back()->setSourceFilePath(m_slowPath.toStdString());
        files.back()->setIsFile(true);
        page->addDataNode(files.back().get());
    }
    page->scanFinishedSet();
    const QPointer<QTreeRefreshThread> worker = page->refreshThread();
    // A job's call that ran to its cap, not cancelled, answers late.
    std::atomic<int> lateAnswers{0};
    QObject::connect(
        worker, &QCommonRefreshThread::emitPictureLate, worker, [&lateAnswers] { ++lateAnswers; },
        Qt::DirectConnection);

    StoppedJobs jobs;
    QVERIFY2(jobs.stopSome(), "no thumbnail job showed");
    // Should the page wait for its jobs, the servers run again after a while
    // (well within the jobs' own cap, which would end the wait by itself), end
    // the stopped jobs for want of progress, and the test fails.
    QSemaphore returned;
    std::thread guard([&returned, &jobs] {
        if (!returned.tryAcquire(1, kGuardMilliseconds))
            jobs.continueServers();
    });
    if (operation == "rescan") {
        page->scanningSet();
    } else if (operation == "close") {
        page.reset();
    } else {
        for (const auto& file : files)
            worker->removeChunk(file.get());
    }
    const bool stillStopped = jobs.stillStopped();
    returned.release();
    guard.join();
    QVERIFY(stillStopped);
    if (operation != "remove") {
        // Only the cancel ends the threads' waits before the jobs' cap.
        WAIT_FOR(worker.isNull());
        QVERIFY2(jobs.stillStopped(), "the jobs ran again before the page's worker went");
        QVERIFY2(lateAnswers == 0, "a thumbnail job ran to its cap: the page's stop did not cancel it");
        // Their servers end the jobs the page let go of.
        jobs.continueServers();
        WAIT_FOR(jobs.allEnded());
    }
    jobs.continueServers();
    page.reset();
    WAIT_FOR(worker.isNull());
}

QTEST_MAIN(TestThumbnailStops)
#include "tst_thumbnailstops.moc"
