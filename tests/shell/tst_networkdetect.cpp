/*
 * Tests the network probe and the detector thread without any network by putting a fake "ping"
 * first on the search path. initTestCase writes a shell script that prints the
 * PARLOWE_TEST_PING_ANSWER variable and sets PATH to its folder plus the system folders. Each test
 * sets that variable and checks hasNetwork() or the detector's state signal. cleanupTestCase
 * restores the PATH saved in m_path.
 */
#include "EventWait.h"
#include "QNetworkDetect.h"
#include "QNetworkRequestClass.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The probe runs whatever "ping" the search path finds: here a script that
// prints the answer the test chooses, so no network is needed.
class tst_NetworkDetect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answerDecidesTheProbe_data();
    void answerDecidesTheProbe();
    void missingPingMeansNoNetwork();
    void detectorReportsEachProbeAndStops();

private:
    QTemporaryDir m_bin;
    QByteArray m_path;
};

void tst_NetworkDetect::initTestCase()
{
    QFile ping(m_bin.filePath("ping"));
    QVERIFY(ping.open(QIODevice::WriteOnly));
    // printf with '%s' prints the answer verbatim, so an empty variable produces only a newline,
    // as the "silence" row needs.
    ping.write("#!/bin/sh\nprintf '%s\\n' \"$PARLOWE_TEST_PING_ANSWER\"\n");
    ping.close();
    // The owner needs execute permission, or the probe could not launch the script as ping.
    QVERIFY(ping.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The original PATH is saved here, to be restored in cleanupTestCase.
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ":/usr/bin:/bin");
}

void tst_NetworkDetect::cleanupTestCase()
{
    qputenv("PATH", m_path);
}

void tst_NetworkDetect::answerDecidesTheProbe_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("reached");
    // A ttl field in lower or upper case counts as reached. An unreachable message and empty
    // output do not.
    QTest::newRow("linux echo reply") << QByteArray("64 bytes from 1.1.1.1: icmp_seq=1 ttl=57 time=3.21 ms") << true;
    QTest::newRow("upper-case reply") << QByteArray("Reply from 1.1.1.1: bytes=32 time=3ms TTL=57") << true;
    QTest::newRow("unreachable") << QByteArray("From 10.0.0.1 icmp_seq=1 Destination Host Unreachable") << false;
    QTest::newRow("silence") << QByteArray() << false;
}

void tst_NetworkDetect::answerDecidesTheProbe()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, reached);
    qputenv("PARLOWE_TEST_PING_ANSWER", answer);
    QCOMPARE(QNetworkRequestClass::hasNetwork(), reached);
}

void tst_NetworkDetect::missingPingMeansNoNetwork()
{
    qputenv("PARLOWE_TEST_PING_ANSWER", "ttl=57");
    const QByteArray path = qgetenv("PATH");
    // PATH now names a folder that was never created, so no ping can be found at all.
    qputenv("PATH", QFile::encodeName(m_bin.filePath("empty")));
    const bool reached = QNetworkRequestClass::hasNetwork();
    // PATH is restored before the assertion, so a failing QVERIFY cannot leave the search path
    // broken for later tests.
    qputenv("PATH", path);
    QVERIFY(!reached);
}

void tst_NetworkDetect::detectorReportsEachProbeAndStops()
{
    qputenv("PARLOWE_TEST_PING_ANSWER", "64 bytes from 1.1.1.1: icmp_seq=1 ttl=57 time=3.21 ms");
    QNetworkDetect detect;
    QSignalSpy states(&detect, &QNetworkDetect::sendNetworkConnectState);
    detect.start();
    // The first probe reports state 1 for the reachable answer.
    WAIT_FOR_COMPARE(states.count(), 1);
    QCOMPARE(states.first().first().toInt(), 1);

    // Stopping cuts the pause between probes short.
    detect.stop();
    WAIT_FOR(detect.isFinished());
    // After stop the thread finishes without running another probe, so exactly one state signal
    // was ever sent.
    QCOMPARE(states.count(), 1);
}

QTEST_GUILESS_MAIN(tst_NetworkDetect)
#include "tst_networkdetect.moc"
