#include "EventWait.h"
#include "IBaseChunk.h"
#include "QTKBaseViewDataRefresh.h"

#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Records what the worker does. Refreshing the gate chunk holds the worker
// until the test opens the gate or a stop is asked; making the data of the
// slow chunk holds it until the test lets it go, whatever is asked meanwhile.
class RecordingRefresh : public QTKBaseViewDataRefresh
{
public:
    ~RecordingRefresh() override { destroy(); }

    IBaseChunk gate;
    QSemaphore gateEntered;
    QSemaphore gateOpen;
    IBaseChunk slow;
    QSemaphore slowEntered;
    QSemaphore slowLetGo;
    std::atomic<bool> makingSlow { false };
    std::atomic<int> refreshCount { 0 };

    QList<IBaseChunk*> refreshed() const { return copy(m_refreshed); }
    QList<IBaseChunk*> locked() const { return copy(m_locked); }
    QList<IBaseChunk*> unlocked() const { return copy(m_unlocked); }

    // Requests the chunks and waits until each has been refreshed once more.
    bool refreshAndWait(QList<IBaseChunk*> chunks)
    {
        const int target = refreshCount + chunks.size();
        addDataList(chunks);
        return EVENTUALLY(refreshCount == target);
    }

    // Parks the worker inside the gate's refresh, so that requests queue up.
    bool holdWorker()
    {
        QList<IBaseChunk*> request { &gate };
        addDataList(request);
        return gateEntered.tryAcquire(1, EventWait::kDeadlineMs);
    }

    // Parks the worker inside the slow chunk's make.
    bool holdWorkerInMake()
    {
        QList<IBaseChunk*> request { &slow };
        addDataList(request);
        return slowEntered.tryAcquire(1, EventWait::kDeadlineMs);
    }

protected:
    void lockData(IBaseChunk* chunk) override
    {
        if (chunk == &slow) {
            makingSlow = true;
            slowEntered.release();
            slowLetGo.acquire();
            makingSlow = false;
        }
        append(m_locked, chunk);
    }
    void unLockData(IBaseChunk* chunk) override { append(m_unlocked, chunk); }
    void refreshData(IBaseChunk* chunk) override
    {
        if (chunk == &gate) {
            gateEntered.release();
            while (!gateOpen.tryAcquire(1, 5) && !refreshIsStopped()) {
            }
            return;
        }
        append(m_refreshed, chunk);
        ++refreshCount;
    }

private:
    void append(QList<IBaseChunk*>& list, IBaseChunk* chunk)
    {
        QMutexLocker lock(&m_mutex);
        list << chunk;
    }
    QList<IBaseChunk*> copy(const QList<IBaseChunk*>& list) const
    {
        QMutexLocker lock(&m_mutex);
        return list;
    }

    mutable QMutex m_mutex;
    QList<IBaseChunk*> m_refreshed;
    QList<IBaseChunk*> m_locked;
    QList<IBaseChunk*> m_unlocked;
};

// Lets go of what a worker is held on should the call under watch, one that
// never waits, not have returned within seconds: a call that waits for the
// worker then returns, and the test fails naming what it awaited, rather
// than hanging.
class Watchdog
{
public:
    // Far longer than a call that does not wait takes on the busiest machine.
    static constexpr int kReturnsWithinMs = 10000;

    Watchdog(const char* awaited, std::function<void()> letGo)
        : m_awaited(awaited)
        , m_thread([this, letGo] {
            if (!m_returned.tryAcquire(1, kReturnsWithinMs)) {
                m_fired = true;
                letGo();
            }
        })
    {
    }
    ~Watchdog() { returned(); }

    // The call came back: true when it did by itself, else a warning names it.
    bool returned()
    {
        if (m_thread.joinable()) {
            m_returned.release();
            m_thread.join();
            if (m_fired)
                qWarning("gave up after %d s waiting for %s", kReturnsWithinMs / 1000, m_awaited);
        }
        return !m_fired;
    }

private:
    const char* const m_awaited;
    QSemaphore m_returned;
    std::atomic<bool> m_fired { false };
    std::thread m_thread;
};

struct Chunks
{
    explicit Chunks(int count)
    {
        for (int i = 0; i < count; ++i)
            owned.push_back(std::make_unique<IBaseChunk>());
    }
    IBaseChunk* operator[](int i) const { return owned[static_cast<size_t>(i)].get(); }
    QList<IBaseChunk*> range(int from, int to) const
    {
        QList<IBaseChunk*> chunks;
        for (int i = from; i < to; ++i)
            chunks << (*this)[i];
        return chunks;
    }

    std::vector<std::unique_ptr<IBaseChunk>> owned;
};

} // namespace

class TestViewDataRefresh : public QObject
{
    Q_OBJECT

private slots:
    void newestRequestsComeFirst_data()
    {
        QTest::addColumn<QList<QList<int>>>("requests");
        QTest::addColumn<QList<int>>("served");
        QTest::newRow("a later list goes first") << QList<QList<int>> { { 1, 2, 3 }, { 4, 5 } } << QList<int> { 4, 5, 1, 2, 3 };
        QTest::newRow("a repeated request moves to the front")
            << QList<QList<int>> { { 1, 2, 3 }, { 4, 5 }, { 2 } } << QList<int> { 2, 4, 5, 1, 3 };
        QTest::newRow("repeats inside one list") << QList<QList<int>> { { 1, 2, 1 } } << QList<int> { 1, 2 };
    }

    void newestRequestsComeFirst()
    {
        QFETCH(QList<QList<int>>, requests);
        QFETCH(QList<int>, served);
        Chunks chunks(6);
        RecordingRefresh worker;
        QVERIFY(worker.holdWorker());
        for (const QList<int>& indexes : requests) {
            QList<IBaseChunk*> list;
            for (int i : indexes)
                list << chunks[i];
            worker.addDataList(list);
        }
        worker.gateOpen.release();
        WAIT_FOR_COMPARE(worker.refreshCount.load(), served.size());
        QList<IBaseChunk*> expected;
        for (int i : served)
            expected << chunks[i];
        QCOMPARE(worker.refreshed(), expected);
    }

    void aFullListDropsItsOldestRequest()
    {
        Chunks chunks(51);
        RecordingRefresh worker;
        QVERIFY(worker.holdWorker());
        QList<IBaseChunk*> first = chunks.range(0, 50);
        worker.addDataList(first);
        QList<IBaseChunk*> newest { chunks[50] };
        worker.addDataList(newest);
        worker.gateOpen.release();
        WAIT_FOR_COMPARE(worker.refreshCount.load(), 50);
        QCOMPARE(worker.refreshed(), newest + chunks.range(0, 49));
    }

    void withoutListLimitNothingIsDropped()
    {
        Chunks chunks(80);
        RecordingRefresh worker;
        worker.setListMax(0);
        QVERIFY(worker.holdWorker());
        QList<IBaseChunk*> all = chunks.range(0, 80);
        worker.addDataList(all);
        worker.gateOpen.release();
        WAIT_FOR_COMPARE(worker.refreshCount.load(), 80);
        QCOMPARE(worker.refreshed(), all);
    }

    void theBufferKeepsTheNewestLockedChunks()
    {
        Chunks chunks(202);
        RecordingRefresh worker;
        worker.setListMax(0);
        const QList<IBaseChunk*> all = chunks.range(0, 202);
        QVERIFY(worker.refreshAndWait(all));
        QCOMPARE(worker.unlocked(), QList<IBaseChunk*> { chunks[0] });
        QCOMPARE(worker.locked(), all);

        // A chunk still buffered is refreshed again without a second lock.
        QVERIFY(worker.refreshAndWait({ chunks[7] }));
        QCOMPARE(worker.locked().size(), 202);

        worker.releaseAllBuffer();
        QCOMPARE(worker.unlocked().size(), 202);
        QCOMPARE(worker.unlocked().mid(1), chunks.range(1, 202));
    }

    void removeChunkUnlocksOnlyBufferedChunks()
    {
        Chunks chunks(2);
        RecordingRefresh worker;
        QVERIFY(worker.refreshAndWait({ chunks[0] }));
        worker.removeChunk(chunks[0]);
        QCOMPARE(worker.unlocked(), QList<IBaseChunk*> { chunks[0] });

        // With the worker stopped, a request stays pending until removed.
        worker.destroy();
        QList<IBaseChunk*> pending { chunks[1] };
        worker.addDataList(pending);
        worker.removeChunk(chunks[1]);
        QCOMPARE(worker.unlocked().size(), 1);
        QVERIFY(worker.resetRefresh());
        QVERIFY(worker.refreshAndWait({ chunks[0] }));
        QCOMPARE(worker.refreshed(), (QList<IBaseChunk*> { chunks[0], chunks[0] }));
    }

    void resetKeepsPendingRequestsAndReleasesTheBuffer()
    {
        Chunks chunks(3);
        RecordingRefresh worker;
        QVERIFY(worker.refreshAndWait({ chunks[0] }));
        QVERIFY(worker.holdWorker());
        QList<IBaseChunk*> pending { chunks[1], chunks[2] };
        worker.addDataList(pending);
        // The gate's refresh gives up on the stop; the reset waits for it.
        QVERIFY(worker.resetRefresh());
        QCOMPARE(worker.unlocked(), (QList<IBaseChunk*> { chunks[0], &worker.gate }));
        WAIT_FOR_COMPARE(worker.refreshCount.load(), 3);
        QCOMPARE(worker.refreshed(), (QList<IBaseChunk*> { chunks[0], chunks[1], chunks[2] }));
    }

    // A chunk whose data is being made holds no lock: removing it, stopping
    // or retiring the worker returns while the make is still under way, and
    // the chunk is dropped, never released nor reported, once the worker
    // lets go of it.
    void neverWaitsForTheChunkInHand_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("remove the chunk") << "remove";
        QTest::newRow("stop the worker") << "stop";
        QTest::newRow("retire the worker") << "retire";
    }

    void neverWaitsForTheChunkInHand()
    {
        QFETCH(QString, operation);
        auto* worker = new RecordingRefresh;
        const QPointer<QObject> alive(worker);
        QVERIFY(worker->holdWorkerInMake());
        // Should the operation wait for the make, the make is let go at the
        // deadline so that the test ends, and fails.
        Watchdog watchdog("the operation to return while the chunk's data is being made",
                          [worker] { worker->slowLetGo.release(); });
        if (operation == "remove")
            worker->removeChunk(&worker->slow);
        else if (operation == "stop")
            worker->stop();
        else
            worker->retire();
        const bool stillMaking = worker->makingSlow;
        QVERIFY2(watchdog.returned(), "the operation waited for the chunk in hand");
        QVERIFY(stillMaking);
        worker->slowLetGo.release();
        if (operation == "retire") {
            // It goes once its worker has let go.
            WAIT_FOR(alive.isNull());
            return;
        }
        WAIT_FOR(!worker->makingSlow);
        worker->destroy();
        QVERIFY(!worker->unlocked().contains(&worker->slow));
        QVERIFY(!worker->refreshed().contains(&worker->slow));
        delete worker;
    }

    void destroyWaitsForTheRefreshInHand()
    {
        Chunks chunks(1);
        auto worker = std::make_unique<RecordingRefresh>();
        QVERIFY(worker->holdWorker());
        QList<IBaseChunk*> pending { chunks[0] };
        worker->addDataList(pending);
        worker->destroy();
        QVERIFY(worker->refreshIsStopped());
        QCOMPARE(worker->unlocked(), QList<IBaseChunk*> { &worker->gate });
        QCOMPARE(worker->refreshCount.load(), 0);
        // The worker has ended: freeing the object at once is safe.
        worker.reset();
    }
};

QTEST_GUILESS_MAIN(TestViewDataRefresh)
#include "tst_viewdatarefresh.moc"
