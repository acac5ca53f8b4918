#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>
#include <QWaitCondition>

class LocalHttpWorker;

// An HTTP (or HTTPS with a self-signed certificate) server on 127.0.0.1 (or on
// every address of the machine) that runs on a thread of its own, so that
// blocking clients can be tested from the test thread. It records every
// request and answers by path.
class LocalHttpServer
{
public:
    struct Request {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };
    // Truncate promises more bytes than the body has and then hangs up;
    // Endless streams a body without a length until the client leaves; Huge
    // announces 3 GiB and streams the same way. Ranges answers a Range
    // request with that part of the body (206), as media servers do. Unsized
    // sends the body without a length and hangs up; Chunked sends it in
    // chunks of 4 KiB (as a live stream is sent); both ignore ranges.
    enum class Behaviour { Answer, Stall, Trickle, Truncate, Endless, Huge, Ranges, Unsized, Chunked };
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray location;
        Behaviour behaviour = Behaviour::Answer;
        // Ranges only: the bytes from here on are never sent; a part reaching
        // them is sent up to here and the connection is held open.
        qint64 holdFrom = -1;
    };

    // With a certificate and key (PEM files) the server speaks TLS.
    explicit LocalHttpServer(const QString& certificateFile = QString(), const QString& keyFile = QString(),
                             bool everyAddress = false);
    ~LocalHttpServer();

    // Makes a certificate for 127.0.0.1 that no authority signed, valid for a day.
    static bool makeSelfSignedCertificate(const QString& certificateFile, const QString& keyFile);

    QString url(const QString& pathAndQuery = QStringLiteral("/")) const;
    // The same server by another of the machine's addresses (with everyAddress).
    QString urlAt(const QString& host, const QString& pathAndQuery) const;
    // An IPv4 address of this machine that is not a loopback one, or empty.
    static QString nonLoopbackAddress();
    // Body bytes handed to the sockets of streamed answers so far.
    qint64 streamedBytes() const;
    void setReply(const QByteArray& path, const Reply& reply);
    QList<Request> requests() const;
    // Blocks until count requests came in; false when they never do (EventWait's deadline).
    bool waitForRequests(int count) const;
    int failedHandshakes() const;
    // Connections held at a Reply's holdFrom that the client has not closed,
    // asked of the system at the call (not when the server thread notices).
    int heldConnections() const;

private:
    friend class LocalHttpWorker;
    Reply replyFor(const QByteArray& path) const;
    void record(const Request& request);
    void recordFailedHandshake();
    void addStreamed(qint64 bytes);
    void hold(qintptr descriptor, bool held);

    QThread m_thread;
    LocalHttpWorker* m_worker = nullptr;
    bool m_tls = false;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    QMap<QByteArray, Reply> m_replies;
    QList<Request> m_requests;
    int m_failedHandshakes = 0;
    qint64 m_streamed = 0;
    QList<qintptr> m_held;
};
