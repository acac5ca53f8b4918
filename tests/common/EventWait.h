#pragma once

#include <QTest>

#include <functional>

// How a test waits for asynchronous work: for the event that ends it (a
// signal, a job's or a thread's end, the picture loader's "picture in", the
// state a callback leaves), never for a span of time. The deadline is a last
// resort against a hang, far above what any load makes of a wait, and giving
// up names what was awaited.
namespace EventWait {

// Minutes: a machine busy many times over stretches a wait of seconds tenfold,
// and a hang still fails with its name inside CTest's limit of a run (600 s).
constexpr int kDeadlineMs = 5 * 60 * 1000;

// Turns the event loop until done() holds; false at the deadline, with a
// warning that names what was awaited.
inline bool until(const std::function<bool()>& done, const char* awaited)
{
    if (QTest::qWaitFor(done, kDeadlineMs))
        return true;
    qWarning("gave up after %d minutes waiting for %s", kDeadlineMs / 60000, awaited);
    return false;
}

// Lets the event loop turn for a moment that awaits no work: room for a stray
// event that must not come (a second end, a late callback, a paint) to show
// itself. Load can only hide a stray, never fail the test.
inline void letStraysShow(int ms)
{
    QTest::qWait(ms);
}

} // namespace EventWait

// Whether expr came to hold within the deadline: the expression is what the
// awaited event leaves, and giving up names it.
#define EVENTUALLY(expr) EventWait::until([&] { return bool(expr); }, #expr)

// QTRY_VERIFY and QTRY_COMPARE at that deadline (Qt's own wait three times
// their timeout before failing, to say what would have sufficed).
#define WAIT_FOR(expr) QVERIFY2(EVENTUALLY(expr), "gave up waiting for " #expr)
#define WAIT_FOR_COMPARE(actual, expected)                                                         \
    do {                                                                                           \
        if (!EventWait::until([&] { return (actual) == (expected); }, #actual " == " #expected)) \
            QCOMPARE(actual, expected);                                                            \
    } while (false)
