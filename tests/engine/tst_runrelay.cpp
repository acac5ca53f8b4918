#include "EventWait.h"
#include "QRunRelay.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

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
    // Calls a worker posted reach the receiver's thread while their run is
    // the current one; those of a run ended before they arrive are dropped,
    // and freed all the same.
    void callsOfAnEndedRunAreDroppedAndFreed_data()
    {
        QTest::addColumn<bool>("ended");
        QTest::newRow("run current") << false;
        QTest::newRow("run ended") << true;
    }

    void callsOfAnEndedRunAreDroppedAndFreed()
    {
        QFETCH(bool, ended);
        QObject receiver;
        QRunRelay relay(&receiver);
        const quint64 run = relay.beginRun();
        constexpr int kCalls = 200;
        std::atomic<int> ran{0};
        std::atomic<int> freed{0};
        std::thread poster([&] {
            for (int i = 0; i < kCalls; ++i) {
                auto capture = std::make_shared<Capture>(freed);
                relay.post(run, [&ran, capture] { ++ran; });
            }
        });
        poster.join();
        if (ended)
            relay.endRun();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ran.load(), ended ? 0 : kCalls);
        QCOMPARE(freed.load(), kCalls);
    }

    // A call that destroys the receiver ends the delivery: the rest go with
    // the receiver, freed and never run.
    void aCallThatDestroysTheReceiverEndsTheDelivery()
    {
        struct Receiver : QObject
        {
            QRunRelay relay{this};
        };
        auto* receiver = new Receiver;
        const quint64 run = receiver->relay.beginRun();
        std::atomic<int> freed{0};
        int ranAfter = 0;
        receiver->relay.post(run, [receiver] { delete receiver; });
        for (int i = 0; i < 3; ++i) {
            auto capture = std::make_shared<Capture>(freed);
            receiver->relay.post(run, [&ranAfter, capture] { ++ranAfter; });
        }
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ranAfter, 0);
        QCOMPARE(freed.load(), 3);
    }

    // A worker's flood of results leaves the receiver's event loop turns of
    // its own: an event posted after the flood is handled before its end, and
    // the flood still arrives whole and in order.
    void aFloodOfCallsLetsOtherEventsThrough()
    {
        QObject receiver;
        QRunRelay relay(&receiver);
        const quint64 run = relay.beginRun();
        // Each call takes at least a tenth of a millisecond: the flood lasts
        // far longer than a turn.
        constexpr int kCalls = 2000;
        std::vector<int> order;
        std::thread poster([&] {
            for (int i = 0; i < kCalls; ++i) {
                relay.post(run, [&order, i] {
                    order.push_back(i);
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                });
            }
        });
        poster.join();
        int deliveredBeforeTimer = -1;
        QTimer::singleShot(0, &receiver, [&] { deliveredBeforeTimer = int(order.size()); });
        QVERIFY(EVENTUALLY(order.size() == size_t(kCalls)));
        QVERIFY(deliveredBeforeTimer > 0);
        QVERIFY(deliveredBeforeTimer < kCalls);
        for (int i = 0; i < kCalls; ++i)
            QCOMPARE(order[size_t(i)], i);
    }
};

QTEST_GUILESS_MAIN(TestRunRelay)
#include "tst_runrelay.moc"
