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
};

void tst_HttpClient::answersByStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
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
    server.setReply("/page", {status, status == 204 ? QByteArray() : QByteArray("hello"), {}, {}});
    QCOMPARE(QNetworkRequestClass().GetHttp(server.url("/page")), expected);
    QCOMPARE(QNetworkRequestClass().PostHttp(server.url("/page"), {}), expected);
}

void tst_HttpClient::followsRedirects()
{
    LocalHttpServer server;
    server.setReply("/old", {301, {}, server.url("/moved").toUtf8(), {}});
    server.setReply("/moved", {302, {}, "/final", {}});
    server.setReply("/final", {200, "arrived", {}, {}});
    QCOMPARE(QNetworkRequestClass().GetHttp(server.url("/old")), QStringLiteral("arrived"));
    QCOMPARE(server.requests().size(), 3);
}

void tst_HttpClient::unreachableHostGivesEmptyText()
{
    // A port nobody listens on: the connection is refused at once.
    QTcpServer probe;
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
    server.setReply("/slow", {200, {}, {}, LocalHttpServer::Behaviour::Trickle});
    std::atomic<bool> cancel{false};
    QFuture<QString> result = QtConcurrent::run([&] {
        return QNetworkRequestClass().GetHttp(server.url("/slow"), {}, &cancel);
    });
    QVERIFY(server.waitForRequests(1));
    QVERIFY(!result.isFinished());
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
    QVERIFY(LocalHttpServer::makeSelfSignedCertificate(certificate, key));

    LocalHttpServer server(certificate, key);
    server.setReply("/", {200, "secret page", {}, {}});
    QCOMPARE(QNetworkRequestClass().GetHttp(server.url("/")), QString());
    QCOMPARE(QNetworkRequestClass().PostHttpGa(server.url("/"), QStringLiteral("{}")), QString());
    QVERIFY(server.requests().isEmpty());
    QTRY_VERIFY(server.failedHandshakes() > 0);
}

void tst_HttpClient::analyticsPostSendsHeadersAndBody()
{
    LocalHttpServer server;
    server.setReply("/mp/collect", {204, {}, {}, {}});
    const QString json = QStringLiteral("{\"client_id\":\"c\",\"events\":[]}");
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
    QCOMPARE(names.mid(agent + 1, 2), QStringList({"Accept", "Content-Type"}));
    QCOMPARE(request.headers.at(agent + 1).second, QByteArray("application/json"));
    QCOMPARE(request.headers.at(agent + 2).second, QByteArray("application/json"));
}

QTEST_GUILESS_MAIN(tst_HttpClient)
#include "tst_httpclient.moc"
