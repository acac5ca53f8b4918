#include "EventWait.h"
#include "QClearDirListThread.h"
#include "QClearWaitDlg.h"
#include "QInitCtrlStyle.h"
#include "QInitProject.h"
#include "QTKProjectPath.h"
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString appData(const QString& relative)
{
    return QTKProjectPath::getAppDataPath(QString(), QString()) + relative;
}

// A folder holding a file and a sub-folder with a file.
void makeFilledFolder(const QString& path)
{
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inner")));
    for (const QString& file : {path + QStringLiteral("/a.bin"), path + QStringLiteral("/inner/b.bin")}) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(4096, 'x'));
    }
}

// Waits the way the close road does: in the wait dialog, until the worker is done.
void waitInDialog()
{
    QClearWaitDlg wait;
    QTimer::singleShot(0, &wait, [&wait]() { QVERIFY(wait.isVisible()); });
    wait.exec();
}

} // namespace

class TestExitCleanup : public QObject
{
    Q_OBJECT

public:
    // Before the application starts a thread: the mount namespace is the process's own.
    static void initMain() { SmallDisk::mount(); }

private slots:
    void initTestCase()
    {
        QInitProject::InitProject(nullptr);
        QInitCtrlStyle::InitProjectStyle();
    }

    void cleanup()
    {
        QClearDirListThread* worker = QClearDirListThread::getClearObject();
        worker->canFinishThread();
        WAIT_FOR(worker->getIsComplete());
        QClearDirListThread::releaseClearObject();
        QDir(appData(QStringLiteral("/Temp"))).removeRecursively();
        QFile::remove(appData(QStringLiteral("/Temp")));
    }

    void emptyListStartsNothing()
    {
        QClearDirListThread* worker = QClearDirListThread::getClearObject();
        QVERIFY(worker->addFolderPath(QStringList()));
        QVERIFY(worker->getIsComplete());
    }

    void fourFoldersAreGoneWhenTheDialogCloses()
    {
        const QStringList folders = {appData("/Temp/caches/"), appData("/Temp/backup"), appData("/Temp/decrypt"),
                                     appData("/download/")};
        for (const QString& folder : folders)
            makeFilledFolder(folder);
        QClearDirListThread* worker = QClearDirListThread::getClearObject();
        QVERIFY(worker->addFolderPath(folders));
        // Stopping while folders wait skips none of them.
        worker->stopClear();
        waitInDialog();
        QVERIFY(worker->getIsComplete());
        for (const QString& folder : folders)
            QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    }

    void runningWorkerTakesLaterFoldersAndStartsAgainWhenIdle()
    {
        QClearDirListThread* worker = QClearDirListThread::getClearObject();
        makeFilledFolder(appData("/Temp/backup"));
        QVERIFY(worker->addFolderPath(appData("/Temp/backup")));
        QVERIFY(!worker->getIsComplete());
        WAIT_FOR(!QFileInfo::exists(appData("/Temp/backup")));
        // Still running (nobody asked it to stop): a new folder is its work, not a new thread's.
        QVERIFY(!worker->getIsComplete());
        makeFilledFolder(appData("/Temp/decrypt"));
        QVERIFY(worker->addFolderPath(appData("/Temp/decrypt")));
        WAIT_FOR(!QFileInfo::exists(appData("/Temp/decrypt")));
        worker->canFinishThread();
        WAIT_FOR(worker->getIsComplete());

        makeFilledFolder(appData("/Temp/caches"));
        QVERIFY(worker->addFolderPath(appData("/Temp/caches/")));
        QVERIFY(!worker->getIsComplete());
        waitInDialog();
        QVERIFY(!QFileInfo::exists(appData("/Temp/caches")));
    }

    // The cleaner removes its folders through the one remover: a file system
    // mounted inside one is another disk's, and its files stay.
    void aFileSystemMountedInsideStaysWhole()
    {
        if (SmallDisk::folder().isEmpty())
            QSKIP(SmallDisk::kUnavailable);
        const QString folder = appData(QStringLiteral("/Temp/decrypt"));
        makeFilledFolder(folder);
        const QString mounted = folder + QStringLiteral("/inner/mounted");
        QVERIFY(QDir().mkpath(mounted));
        if (!SmallDisk::mountAt(mounted))
            QSKIP("This process may not mount a file system inside a folder.");
        const auto unmount = qScopeGuard([&mounted] { SmallDisk::unmountAt(mounted); });
        QFile kept(mounted + QStringLiteral("/kept.bin"));
        QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("another disk's") > 0);
        kept.close();
        QClearDirListThread* worker = QClearDirListThread::getClearObject();
        QVERIFY(worker->addFolderPath(folder));
        waitInDialog();
        QVERIFY(QFileInfo::exists(mounted + QStringLiteral("/kept.bin")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/a.bin")));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/inner/b.bin")));
    }

    void foldersNeverMadeAreSkippedWithoutComplaint()
    {
        // The first exit: no Temp folder yet, so neither it nor anything below it exists.
        QVERIFY(!QFileInfo::exists(appData("/Temp")));
        QClearDirListThread* worker = QClearDirListThread::getClearObject();
        QVERIFY(worker->addFolderPath({appData("/Temp/caches/"), appData("/Temp/backup"), appData("/Temp/decrypt")}));
        QVERIFY(worker->getIsComplete());
        QVERIFY(!QFileInfo::exists(appData("/Temp")));
    }

    void foldersOutsideTheAppDataAreRefused()
    {
        QTemporaryDir outside;
        makeFilledFolder(outside.filePath("victim"));
        QVERIFY(QDir().mkpath(appData("/Temp")));
        // A linked folder inside leads out, and the download folder itself is a link out.
        QVERIFY(QFile::link(outside.path(), appData("/Temp/caches")));
        QVERIFY(QFile::link(outside.filePath("victim"), appData("/download")));

        QClearDirListThread* worker = QClearDirListThread::getClearObject();
        const QStringList refused = {outside.filePath("victim"), appData("/Temp/caches/victim"),
                                     appData("/Temp/../../victim"), QStringLiteral("Temp/backup"), QString()};
        for (const QString& path : refused) {
            QVERIFY2(!worker->addFolderPath(path), qPrintable(path));
            QVERIFY(worker->getIsComplete());
        }
        // The link itself lies inside: it goes, what it points to stays.
        QVERIFY(worker->addFolderPath(appData("/download/")));
        waitInDialog();
        QVERIFY(!QFileInfo(appData("/download")).isSymLink());
        QVERIFY(QFileInfo::exists(outside.filePath("victim/a.bin")));
        QVERIFY(QFileInfo::exists(outside.filePath("victim/inner/b.bin")));
    }
};

QTEST_MAIN(TestExitCleanup)
#include "tst_exitcleanup.moc"
