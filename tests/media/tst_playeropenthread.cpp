// The player's timer thread and open thread over the real codec library.

#include "MediaFixtures.h"
#include "QPlayerOpenThread.h"
#include "QTheadTimer.h"
#include "ravel_codec.h"

#include <QSharedPointer>
#include <QtTest>

// Counts a signal emitted on a worker thread, in the test's own thread.
template <typename Sender, typename Signal>
QSharedPointer<int> queuedCount(QObject* context, Sender* sender, Signal signal)
{
    auto count = QSharedPointer<int>::create(0);
    QObject::connect(sender, signal, context, [count] { ++*count; }, Qt::QueuedConnection);
    return count;
}

class tst_PlayerOpenThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("PARLOWE_AUDIO", "null");
        REQUIRE_MEDIA_FIXTURES(m_fixtures);
    }

    void timerIntervalIsAtLeastOneMillisecond_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("interval");
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("fifty") << 50 << 50;
    }

    void timerIntervalIsAtLeastOneMillisecond()
    {
        QFETCH(int, asked);
        QFETCH(int, interval);
        QTheadTimer timer;
        QObject context;
        auto ticks = queuedCount(&context, &timer, &QTheadTimer::emitTimerUpdata);
        QVERIFY(timer.startTimer(asked));
        QCOMPARE(timer.interval(), interval);
        QVERIFY(timer.isActive());
        QTRY_VERIFY(*ticks > 0);
        QVERIFY(timer.stopTimer());
        QVERIFY(!timer.isActive());
        QVERIFY(timer.isFinished());
    }

    void stoppingATimerThatNeverStartedReturns()
    {
        QTheadTimer timer;
        QVERIFY(!timer.isActive());
        QVERIFY(timer.stopTimer());
        QVERIFY(!timer.isRunning());
    }

    void openThreadMakesItsUrlCacheFolder()
    {
        QPlayerOpenThread thread;
        QVERIFY(thread.urlCacheFolder().endsWith("/UrlPlayTemp/"));
        QVERIFY(QDir(thread.urlCacheFolder()).exists());
    }

    void openOnTheThreadFinishesWithAPlayer()
    {
        QPlayerOpenThread thread;
        auto started = queuedCount(this, &thread, &QPlayerOpenThread::emitStartOpen);
        auto finished = queuedCount(this, &thread, &QPlayerOpenThread::emitFinishOpen);
        QVERIFY(thread.setPlayFileForKey(m_fixtures.path("sound2s.mp4"), 7, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(*finished, 1, 10000);
        QCOMPARE(*started, 1);
        auto* player = static_cast<devcodec_player_t*>(thread.getPlayer());
        QVERIFY(player);
        QCOMPARE(devcodec_player_has_video(player), 1);
        QVERIFY(devcodec_player_duration(player) > 1900000);
        devcodec_player_release(player);
    }

    // An open that fails without being stopped still reports that it finished.
    void failedOpenFinishesWithoutPlayer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no media") << "garbage.bin";
        QTest::newRow("missing") << "missing.mp4";
    }

    void failedOpenFinishesWithoutPlayer()
    {
        QFETCH(QString, name);
        QPlayerOpenThread thread;
        auto finished = queuedCount(this, &thread, &QPlayerOpenThread::emitFinishOpen);
        auto stopped = queuedCount(this, &thread, &QPlayerOpenThread::emitStopedOpen);
        thread.setPlayFileForKey(m_fixtures.path(name), 0, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(*finished, 1, 10000);
        QCOMPARE(*stopped, 0);
        QVERIFY(!thread.getPlayer());
    }

    // A second request while the first is opening stops the first.
    void secondRequestStopsTheFirst()
    {
        QPlayerOpenThread thread;
        auto finished = queuedCount(this, &thread, &QPlayerOpenThread::emitFinishOpen);
        auto stopped = queuedCount(this, &thread, &QPlayerOpenThread::emitStopedOpen);
        thread.setPlayFileForKey(m_fixtures.path("clip1080.mp4"), 0, 0, 0);
        thread.setPlayFileForKey(m_fixtures.path("sound2s.mp4"), 0, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(*stopped + *finished, 2, 10000);
        QCOMPARE(*stopped, 1);
        QCOMPARE(*finished, 1);
        auto* player = static_cast<devcodec_player_t*>(thread.getPlayer());
        QVERIFY(player);
        QCOMPARE(devcodec_player_video_width(player), 320);
        devcodec_player_release(player);
    }

    void synchronousOpenGivesThePlayerOrNull()
    {
        QPlayerOpenThread thread;
        auto* player = static_cast<devcodec_player_t*>(thread.creatOpenPlayer(m_fixtures.path("song.m4a"), 0, 0, 0));
        QVERIFY(player);
        QCOMPARE(devcodec_player_has_audio(player), 1);
        devcodec_player_release(player);
        QVERIFY(!thread.creatOpenPlayer(m_fixtures.path("garbage.bin"), 0, 0, 0));
        QVERIFY(!thread.openPlayer(nullptr, m_fixtures.path("song.m4a"), 0, 0, 0));
        const QString url = QUrl::fromLocalFile(m_fixtures.path("song.m4a")).toString();
        player = static_cast<devcodec_player_t*>(thread.creatOpenPlayerWithUrl(url, 0, 0, 0));
        QVERIFY(player);
        devcodec_player_release(player);
    }

private:
    MediaFixtures m_fixtures;
};

QTEST_GUILESS_MAIN(tst_PlayerOpenThread)
#include "tst_playeropenthread.moc"
