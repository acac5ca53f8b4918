#include "QRunRelay.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Counts itself out when the call holding it is freed.
struct Capture
{
    explicit Capture(std::atomic<int>& freed)
        : freed(freed)
    {
    }
    ~Capture() { ++freed; }
    std::atomic<int>& freed;
};

} // namespace

class TestRunRelay : public QObject
{
    Q_OBJECT

private slots:
    // A poster that is to walk its own heap waits until the receiver has
    // freed every call it sent, not only run them.
    void waitUntilTakenReturnsOnceEveryCallIsFreed()
    {
        QObject receiver;
        QRunRelay relay(&receiver);
        const quint64 run = relay.beginRun();
        constexpr int kCalls = 200;
        std::atomic<int> ran{0};
        std::atomic<int> freed{0};
        int freedWhenTaken = -1;
        QEventLoop loop;
        std::thread poster([&] {
            for (int i = 0; i < kCalls; ++i) {
                auto capture = std::make_shared<Capture>(freed);
                relay.post(run, [&ran, capture] { ++ran; });
            }
            relay.waitUntilTaken(run);
            freedWhenTaken = freed.load();
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        poster.join();
        QCOMPARE(ran.load(), kCalls);
        QCOMPARE(freedWhenTaken, kCalls);
    }

    // A run ended while its calls wait (a stop whose thread waits for the
    // poster) lets the poster go on.
    void waitUntilTakenReturnsWhenTheRunEnds()
    {
        QObject receiver;
        QRunRelay relay(&receiver);
        const quint64 run = relay.beginRun();
        std::atomic<bool> waiting{false};
        std::thread poster([&] {
            relay.post(run, [] {});
            waiting = true;
            relay.waitUntilTaken(run);
        });
        while (!waiting)
            std::this_thread::yield();
        relay.endRun();
        poster.join();
        // The call, never delivered, is dropped with the receiver's events.
        QCoreApplication::sendPostedEvents(&receiver);
    }
};

QTEST_GUILESS_MAIN(TestRunRelay)
#include "tst_runrelay.moc"
