// The thumbnail worker over files whose jobs never answer in time, made by
// the tests' media worker, whose liars trickle to their job's wall cap or
// sleep until their server ends them: a late file holds its own row, not
// the view (the other rows' pictures all come while its job still runs),
// and a file late on every try is tried three times, then shown as
// unreadable, while the rows around it get their pictures.

#include "EventWait.h"
#include "QAppFileNode.h"
#include "QTKViewImageRegistry.h"
#include "QTreeRefreshThread.h"
#include "WorkerProcesses.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using WorkerProcesses::childrenOf;

namespace {

// The rows in view besides the late file.
constexpr int kRowsInView = 6;
// A hostile file that only ever runs out of time costs no more than this
// many tries.
constexpr int kMostTries = 3;

bool jobsRun()
{
    for (const pid_t server : childrenOf(getpid())) {
        if (!childrenOf(server).empty())
            return true;
    }
    return false;
}

// The late answers the worker's threads hand to the GUI thread, by node.
class LateAnswers : public QObject
{
public:
    explicit LateAnswers(QCommonRefreshThread* worker)
    {
        connect(
            worker, &QCommonRefreshThread::emitPictureLate, this,
            [this](IBaseChunk* chunk, quint64) { ++m_answers[chunk]; }, Qt::QueuedConnection);
    }
    int of(IBaseChunk* chunk) const { return m_answers.value(chunk); }

private:
    QHash<IBaseChunk*, int> m_answers;
};

} // namespace

class TestLateThumbnails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsComeWhileOneFileIsLate();
    void fileLateOnEveryTryIsGivenUp();

private:
    QAppFileNode* newNode(const QString& path);
    // A file whose every job tells the test worker's lie.
    QAppFileNode* newLiar(const QByteArray& lie);
    QList<IBaseChunk*> newRows(int count);
    bool allHavePictures(const QList<IBaseChunk*>& rows) const;

    QTemporaryDir m_work;
    QString m_picturePath;
    QTemporaryDir m_temp;
    std::unique_ptr<QTKViewImageRegistry> m_registry;
    std::unique_ptr<QTreeRefreshThread> m_worker;
    std::vector<std::unique_ptr<QAppFileNode>> m_made;
};

void TestLateThumbnails::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(m_temp.isValid());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    m_picturePath = m_work.filePath("picture.png");
    QVERIFY(picture.save(m_picturePath));
}

void TestLateThumbnails::init()
{
    // The jobs of the test before have ended: any job that runs is this test's.
    WAIT_FOR(!jobsRun());
    m_registry = std::make_unique<QTKViewImageRegistry>();
    m_worker = std::make_unique<QTreeRefreshThread>();
    m_worker->setTempPath(m_temp.path());
    m_worker->setImageRegistry(m_registry.get());
}

void TestLateThumbnails::cleanup()
{
    // Its jobs still under way are cancelled.
    m_worker.reset();
    m_registry.reset();
    m_made.clear();
}

QAppFileNode* TestLateThumbnails::newNode(const QString& path)
{
    m_made.push_back(std::make_unique<QAppFileNode>(QAppFileNode::AppFileImage,
                                                    QString("row%1.png").arg(m_made.size()).toStdString()));
    m_made.back()->setSourceFilePath(path.toStdString());
    m_made.back()->setIsFile(true);
    return m_made.back().get();
}

QAppFileNode* TestLateThumbnails::newLiar(const QByteArray& lie)
{
    QFile file(m_work.filePath(QString::fromLatin1(lie) + ".png"));
    if (!file.open(QIODevice::WriteOnly) || file.write("parlowe-lie:" + lie) <= 0)
        return nullptr;
    return newNode(file.fileName());
}

QList<IBaseChunk*> TestLateThumbnails::newRows(int count)
{
    QList<IBaseChunk*> rows;
    for (int row = 0; row < count; ++row)
        rows << newNode(m_picturePath);
    return rows;
}

bool TestLateThumbnails::allHavePictures(const QList<IBaseChunk*>& rows) const
{
    for (IBaseChunk* row : rows) {
        const QString text = QString::fromStdString(row->GetImage());
        if (!text.startsWith("0x") || m_registry->image(text.mid(2).toULongLong(nullptr, 16)).isNull())
            return false;
    }
    return true;
}

void TestLateThumbnails::rowsComeWhileOneFileIsLate()
{
    // Its job runs until its wall cap ends it (30 s), then it waits for its next try.
    QAppFileNode* late = newLiar("trickle");
    QVERIFY(late);
    const LateAnswers answers(m_worker.get());
    m_worker->queueChunks({late});
    // The late file is in a worker's hands before the rows in view are asked.
    WAIT_FOR(jobsRun());
    const QList<IBaseChunk*> rows = newRows(kRowsInView);
    m_worker->queueChunks(rows);
    // Should the rows wait behind the late file, they come only after its
    // late answer, and the test fails.
    WAIT_FOR(allHavePictures(rows));
    QCOMPARE(answers.of(late), 0);
    QVERIFY(late->GetImage().empty());
    QVERIFY(late->getIsCanPreview());
}

void TestLateThumbnails::fileLateOnEveryTryIsGivenUp()
{
    // Each job of it sleeps until its server ends it for want of progress.
    QAppFileNode* late = newLiar("asleep");
    QVERIFY(late);
    const LateAnswers answers(m_worker.get());
    const QList<IBaseChunk*> rows = newRows(kRowsInView);
    m_worker->queueChunks(QList<IBaseChunk*>{late} + rows);
    // Given up, or tried once more than it may be: then the test fails.
    WAIT_FOR(!late->getIsCanPreview() || answers.of(late) > kMostTries);
    QCOMPARE(answers.of(late), kMostTries);
    QVERIFY(!late->getIsCanPreview());
    QVERIFY(late->GetImage().empty());
    WAIT_FOR(allHavePictures(rows));
    // The worker goes on: a row asked after the file was given up gets its picture.
    const QList<IBaseChunk*> later = newRows(1);
    m_worker->queueChunks(later);
    WAIT_FOR(allHavePictures(later));
    QCOMPARE(answers.of(late), kMostTries);
}

QTEST_MAIN(TestLateThumbnails)
#include "tst_latethumbnails.moc"
