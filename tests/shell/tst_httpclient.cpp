/*
 * Tests the HTTP client's GET, POST and analytics POST against a local server whose reply is set
 * per path. Each test registers a reply (status, body, Location header, behaviour) on
 * LocalHttpServer, calls QNetworkRequestClass, and checks two things: the text returned, and what
 * the server recorded (requests, headers, streamed bytes, failed handshakes). The shown cases
 * expect the body only for a 200 answer, or after allowed redirects that end in one. An error
 * status, refused connection, cancel, rejected certificate, oversized answer or disallowed
 * redirect yields an empty QString. The last table checks the static isAllowedUrl rule directly.
 */
#include "EventWait.h"
#include "LocalHttpServer.h"
#include "QNetworkRequestClass.h"

#include <QFuture>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <atomic>

class tst_HttpClient : public QObject
{
    Q_OBJECT

private slots:
    void answersByStatus_data();
    void answersByStatus();
    void followsRedirects();
    void unreachableHostGivesEmptyText();
    void cancelFlagAbortsSlowTransfer();
    void selfSignedServerIsRefused();
    void analyticsPostSendsHeadersAndBody();
    void answersStayWithinTheirLimit_data();
    void answersStayWithinTheirLimit();
    void answerUpToTheLimitArrivesWhole();
    void redirectsGoOnlyToAllowedAddresses_data();
    void redirectsGoOnlyToAllowedAddresses();
    void redirectsAreFollowedAFewTimes_data();
    void redirectsAreFollowedAFewTimes();
    void requestsGoOnlyToAllowedAddresses_data();
    void requestsGoOnlyToAllowedAddresses();
};

void tst_HttpClient::answersByStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    // Only a 200 passes its body through. Error statuses return empty text even though the server
    // still sends "hello".
    QTest::newRow("200 gives the body") << 200 << "hello";
    QTest::newRow("204 gives empty text") << 204 << "";
    QTest::newRow("404 gives empty text, not the body") << 404 << "";
    QTest::newRow("500 gives empty text") << 500 << "";
}

void tst_HttpClient::answersByStatus()
{
    QFETCH(int, status);
    QFETCH(QString, expected);
    LocalHttpServer server;
    // A 204 is given no body at all, so its row expects empty text for a reason other than an
    // error.
    server.setReply("/page", {status, status == 204 ? QByteArray() : QByteArray("hello"), {}, {}});
    QCOMPARE(QNetworkRequestClass().GetHttp(server.url("/page")), expected);
    // A POST with an empty body must return the same text as the GET for every status.
    QCOMPARE(QNetworkRequestClass().PostHttp(server.url("/page"), {}), expected);
}

void tst_HttpClient::followsRedirects()
{
    LocalHttpServer server;
    // The 301 carries an absolute Location and the 302 a relative one, so both forms must resolve.
    server.setReply("/old", {301, {}, server.url("/moved").toUtf8(), {}});
    server.setReply("/moved", {302, {}, "/final", {}});
    server.setReply("/final", {200, "arrived", {}, {}});
    QCOMPARE(QNetworkRequestClass().GetHttp(server.url("/old")), QStringLiteral("arrived"));
    // Three recorded requests, /old, /moved and /final, show that each hop was fetched exactly
    // once.
    QCOMPARE(server.requests().size(), 3);
}

void tst_HttpClient::unreachableHostGivesEmptyText()
{
    // A port nobody listens on: the connection is refused at once.
    QTcpServer probe;
    // Port 0 lets the system pick a free port. Closing the listener leaves that port with nobody
    // listening, so the connection is refused at once.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    QCOMPARE(QNetworkRequestClass().GetHttp(url), QString());
    QCOMPARE(QNetworkRequestClass().PostHttpGa(url, QStringLiteral("{}")), QString());
}

void tst_HttpClient::cancelFlagAbortsSlowTransfer()
{
    LocalHttpServer server;
    // Trickle keeps the answer arriving slowly, so the transfer is still open when the flag is
    // raised.
    server.setReply("/slow", {200, {}, {}, LocalHttpServer::Behaviour::Trickle});
    std::atomic<bool> cancel{false};
    // GetHttp blocks, so it runs on a pool thread while this thread watches the server and raises
    // the flag.
    QFuture<QString> result = QtConcurrent::run([&] {
        return QNetworkRequestClass().GetHttp(server.url("/slow"), {}, &cancel);
    });
    // Waiting until the server has seen the request makes the cancel land mid-transfer rather than
    // before the connection.
    QVERIFY(server.waitForRequests(1));
    QVERIFY(!result.isFinished());
    // The atomic flag is the only signal the client gets. The cancelled call is then expected to
    // return empty text.
    cancel = true;
    result.waitForFinished();
    QCOMPARE(result.result(), QString());
}

void tst_HttpClient::selfSignedServerIsRefused()
{
    QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS support here");
    QTemporaryDir folder;
    const QString certificate = folder.filePath("cert.pem");
    const QString key = folder.filePath("key.pem");
    // A fresh self-signed certificate and key are made in the temporary folder on each run.
    QVERIFY(LocalHttpServer::makeSelfSignedCertificate(certificate, key));

    LocalHttpServer server(certificate, key);
    server.setReply("/", {200, "secret page", {}, {}});
    QCOMPARE(QNetworkRequestClass().GetHttp(server.url("/")), QString());
    QCOMPARE(QNetworkRequestClass().PostHttpGa(server.url("/"), QStringLiteral("{}")), QString());
    // No HTTP request is recorded, because the refused handshake ends the connection first. The
    // failed-handshake count may be recorded after the client returns, hence the wait.
    QVERIFY(server.requests().isEmpty());
    WAIT_FOR(server.failedHandshakes() > 0);
}

void tst_HttpClient::analyticsPostSendsHeadersAndBody()
{
    LocalHttpServer server;
    server.setReply("/mp/collect", {204, {}, {}, {}});
    const QString json = QStringLiteral("{\"client_id\":\"c\",\"events\":[]}");
    // The query string is part of the URL, and the recorded target must keep it.
    QNetworkRequestClass().PostHttpGa(server.url("/mp/collect?a=1"), json);
    QCOMPARE(server.requests().size(), 1);
    const LocalHttpServer::Request request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/mp/collect?a=1"));
    QCOMPARE(request.body, json.toUtf8());
    QStringList names;
    for (const auto& header : request.headers)
        names << QString::fromLatin1(header.first);
    const int agent = names.indexOf("User-Agent");
    QVERIFY(agent >= 0);
    // Header order is checked: Accept and Content-Type must come directly after User-Agent, and
    // both carry application/json.
    QCOMPARE(names.mid(agent + 1, 2), QStringList({"Accept", "Content-Type"}));
    QCOMPARE(request.headers.at(agent + 1).second, QByteArray("application/json"));
    QCOMPARE(request.headers.at(agent + 2).second, QByteArray("application/json"));
}

void tst_HttpClient::answersStayWithinTheirLimit_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<bool>("analytics");
    const int endless = int(LocalHttpServer::Behaviour::Endless);
    const int huge = int(LocalHttpServer::Behaviour::Huge);
    QTest::newRow("endless answer to a GET") << endless << false;
    QTest::newRow("3 GiB answer to a GET") << huge << false;
    QTest::newRow("endless answer to the analytics post") << endless << true;
    QTest::newRow("3 GiB answer to the analytics post") << huge << true;
}

// The client stops reading once an answer passes its limit: it returns, and
// the server could hand the sockets only a few buffers more than the limit.
void tst_HttpClient::answersStayWithinTheirLimit()
{
    QFETCH(int, behaviour);
    QFETCH(bool, analytics);
    LocalHttpServer server;
    server.setReply("/big", {200, {}, {}, LocalHttpServer::Behaviour(behaviour)});
    // Both call kinds are tried, since the GET and the analytics POST each have to stop at a
    // limit.
    const QString answer = analytics ? QNetworkRequestClass().PostHttpGa(server.url("/big"), QStringLiteral("{}"))
                                     : QNetworkRequestClass().GetHttp(server.url("/big"));
    QCOMPARE(answer, QString());
    QVERIFY(server.waitForRequests(1));
    // A bound of 64 MiB is well above any limit plus a few socket buffers and far below the 3 GiB
    // answer. Staying under it shows the client stopped reading early.
    QVERIFY2(server.streamedBytes() < 64 * 1024 * 1024, qPrintable(QString::number(server.streamedBytes())));
}

void tst_HttpClient::answerUpToTheLimitArrivesWhole()
{
    LocalHttpServer server;
    // An answer of exactly kAnalyticsAnswerLimit bytes comes back whole, while one byte more gives
    // empty text, so the limit itself is allowed.
    const QByteArray full(int(QNetworkRequestClass::kAnalyticsAnswerLimit), 'a');
    server.setReply("/full", {200, full, {}, {}});
    server.setReply("/over", {200, full + 'a', {}, {}});
    QCOMPARE(QNetworkRequestClass().PostHttpGa(server.url("/full"), QStringLiteral("{}")).size(), full.size());
    QCOMPARE(QNetworkRequestClass().PostHttpGa(server.url("/over"), QStringLiteral("{}")), QString());
}

void tst_HttpClient::redirectsGoOnlyToAllowedAddresses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("followed");
    QTest::newRow("302 to plain http on another address") << 302 << "other" << false;
    QTest::newRow("307 to plain http on another address") << 307 << "other" << false;
    QTest::newRow("302 to a file") << 302 << "file" << false;
    QTest::newRow("307 on the loopback server") << 307 << "loopback" << true;
}

// Neither a GET nor the analytics post (with its identifiers) follows a
// redirect that would leave in clear; the server listens on every address, so
// a followed one would arrive.
void tst_HttpClient::redirectsGoOnlyToAllowedAddresses()
{
    QFETCH(int, status);
    QFETCH(QString, target);
    QFETCH(bool, followed);
    // A local address that is not loopback is needed to build a plain-http redirect that leaves
    // the loopback server.
    const QString other = LocalHttpServer::nonLoopbackAddress();
    if (other.isEmpty())
        QSKIP("this machine has no address but the loopback one");
    // Built without a certificate and with the third argument set, the server also accepts on the
    // other address, so a redirect that was followed would show up in its request list.
    LocalHttpServer server(QString(), QString(), true);
    QByteArray location = server.url("/final").toUtf8();
    if (target == QLatin1String("other"))
        location = server.urlAt(other, "/final").toUtf8();
    else if (target == QLatin1String("file"))
        location = "file:///etc/hostname";
    // The reply on /old uses the row's status with the chosen Location: loopback, another address,
    // or a file URL.
    server.setReply("/old", {status, {}, location, {}});
    server.setReply("/final", {200, "arrived", {}, {}});
    const QString expected = followed ? QStringLiteral("arrived") : QString();
    QCOMPARE(QNetworkRequestClass().GetHttp(server.url("/old")), expected);
    QCOMPARE(QNetworkRequestClass().PostHttpGa(server.url("/old"), QStringLiteral("{\"secret\":1}")), expected);
    // Each of the two calls hits /old once, and a followed redirect adds one /final request per
    // call, giving 4 instead of 2.
    QCOMPARE(server.requests().size(), followed ? 4 : 2);
    if (followed)
        QCOMPARE(server.requests().last().body, QByteArray("{\"secret\":1}"));
}

void tst_HttpClient::redirectsAreFollowedAFewTimes_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<QString>("expected");
    // Exactly kMaxRedirects hops still arrive, and one hop more gives empty text.
    QTest::newRow("five") << QNetworkRequestClass::kMaxRedirects << "arrived";
    QTest::newRow("six") << QNetworkRequestClass::kMaxRedirects + 1 << "";
}

void tst_HttpClient::redirectsAreFollowedAFewTimes()
{
    QFETCH(int, hops);
    QFETCH(QString, expected);
    LocalHttpServer server;
    // This builds the chain /0 → /1 → … → /hops, each link a 302 to the next path. Only the last
    // path answers 200, so hops is the number of redirects the client must follow.
    for (int hop = 0; hop < hops; ++hop)
        server.setReply("/" + QByteArray::number(hop), {302, {}, "/" + QByteArray::number(hop + 1), {}});
    server.setReply("/" + QByteArray::number(hops), {200, "arrived", {}, {}});
    QCOMPARE(QNetworkRequestClass().GetHttp(server.url("/0")), expected);
}

void tst_HttpClient::requestsGoOnlyToAllowedAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    // https is allowed to any named host. Plain http is allowed only to loopback: any 127.x.x.x
    // address, ::1 or the name localhost.
    QTest::newRow("https") << "https://www.corvane.com/x" << true;
    QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:8080/x" << true;
    QTest::newRow("http to 127.1.2.3") << "http://127.1.2.3/x" << true;
    QTest::newRow("http to ::1") << "http://[::1]:8080/x" << true;
    QTest::newRow("http to localhost") << "http://localhost/x" << true;
    QTest::newRow("http to a name") << "http://www.corvane.com/x" << false;
    // A name that begins with loopback digits is still a name and is refused. Other schemes and a
    // URL without a host are refused too.
    QTest::newRow("http to a name that starts like loopback") << "http://127.0.0.1.example.com/x" << false;
    QTest::newRow("http to another address") << "http://192.0.2.7/x" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
    QTest::newRow("file") << "file:///etc/hostname" << false;
    QTest::newRow("no host") << "https:///x" << false;
}

void tst_HttpClient::requestsGoOnlyToAllowedAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    // StrictMode parsing keeps QUrl from repairing the text, so the check sees each URL as
    // written.
    QCOMPARE(QNetworkRequestClass::isAllowedUrl(QUrl(url, QUrl::StrictMode)), allowed);
}

QTEST_GUILESS_MAIN(tst_HttpClient)
#include "tst_httpclient.moc"
