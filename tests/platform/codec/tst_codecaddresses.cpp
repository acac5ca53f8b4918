// An address is read only when the bytes come from a web address, judged by
// where they came from after any redirect, not by the address asked for.

#include "LocalHttpServer.h"
#include "UrlSource.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

#include <QtTest>

class TestCodecAddresses : public QObject
{
    Q_OBJECT

private slots:
    void finalAddressDecides_data();
    void finalAddressDecides();
};

// FFmpeg here follows no redirect to another scheme, so the location it
// reports is set by hand on a real open, as a redirect would leave it.
void TestCodecAddresses::finalAddressDecides_data()
{
    QTest::addColumn<QByteArray>("location"); // empty: as the open left it
    QTest::addColumn<bool>("read");
    QTest::newRow("the address asked for") << QByteArray() << true;
    QTest::newRow("redirected to https") << QByteArray("https://example.invalid/clip.mp4") << true;
    QTest::newRow("redirected to tcp") << QByteArray("tcp://127.0.0.1:1/clip.mp4") << false;
    QTest::newRow("redirected to a file") << QByteArray("file:///etc/hostname") << false;
    QTest::newRow("redirected to a path") << QByteArray("/etc/hostname") << false;
}

void TestCodecAddresses::finalAddressDecides()
{
    QFETCH(QByteArray, location);
    QFETCH(bool, read);
    LocalHttpServer server;
    server.setReply("/clip.mp4", {200, QByteArray("bytes"), {}, LocalHttpServer::Behaviour::Answer});
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "http,tcp", 0);
    AVIOContext* io = nullptr;
    const int opened = avio_open2(&io, server.url("/clip.mp4").toUtf8().constData(), AVIO_FLAG_READ, nullptr, &options);
    av_dict_free(&options);
    QVERIFY(opened >= 0 && io);
    if (!location.isEmpty())
        QVERIFY(av_opt_set(io, "location", location.constData(), AV_OPT_SEARCH_CHILDREN) >= 0);
    QCOMPARE(ravel::UrlSource::cameFromWebAddress(io), read);
    avio_closep(&io);
}

QTEST_GUILESS_MAIN(TestCodecAddresses)
#include "tst_codecaddresses.moc"
