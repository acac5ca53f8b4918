// The application's end takes with it the worker of a thumbnail page closed
// while the page's jobs are stopped by a signal, their servers too, so that
// nothing but the worker's own cancel ends them: the worker's threads end
// before the application object goes, and the worker goes with them, rather
// than running on into the application's teardown (where what they post
// reaches a half-destroyed event dispatcher) and the process's exit. Each row
// makes and ends an application of its own.

#include "QAppFileNode.h"
#include "QBaseMediaWgt.h"
#include "QTreeRefreshThread.h"
#include "ViewerBackup.h"
#include "WorkerProcesses.h"

#include <QApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

constexpr int kPhotos = 4;

// Noise a thumbnail takes a while to make: its job is there to be found.
bool writeNoise(const QString& path)
{
    QImage noise(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)), noise.width());
    return noise.save(path, "PNG", 100);
}

} // namespace

class TestWorkersAtExit : public QObject
{
    Q_OBJECT

private slots:
    void closedPageWorkerGoesWithTheApplication();
};

void TestWorkersAtExit::closedPageWorkerGoesWithTheApplication()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    WorkerProcesses::StoppedJobs jobs;
    QPointer<QTreeRefreshThread> worker;
    {
        int argc = 1;
        char name[] = "tst_workersatexit";
        char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        ViewerBackup backup;
        QString error;
        QVERIFY2(backup.load(work.filePath("backup"), error), qPrintable(error));
        const QString slowPath = work.filePath("noise.png");
        QVERIFY(writeNoise(slowPath));

        std::vector<std::unique_ptr<QAppFileNode>> files;
        std::unique_ptr<QBaseMediaWgt> page(
            dynamic_cast<QBaseMediaWgt*>(QBaseDisplayWgt::DisplayWgtFactory(kPhotos, nullptr)));
        QVERIFY(page);
        page->resize(800, 600);
        page->show();
        page->scanningSet();
        for (int number = 0; number < QCommonRefreshThread::kThumbnailWorkers; ++number) {
            files.push_back(std::make_unique<QAppFileNode>(QAppFileNode::AppFileImage,
                                                           QString("noise%1.png").arg(number).toStdString()));
            files.back()->setSourceFilePath(slowPath.toStdString());
            files.back()->setIsFile(true);
            page->addDataNode(files.back().get());
        }
        page->scanFinishedSet();
        worker = page->refreshThread();
        QVERIFY(worker);
        QVERIFY2(jobs.stopSome(), "no thumbnail job showed");
        // Returns at once; the worker is left to end by itself.
        page.reset();
        QVERIFY(jobs.stillStopped());
    }
    jobs.continueServers();
    QVERIFY2(worker.isNull(), "the closed page's worker outlived the application");
}

QTEST_APPLESS_MAIN(TestWorkersAtExit)
#include "tst_workersatexit.moc"
