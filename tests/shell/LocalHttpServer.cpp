/*
 * Runs a small HTTP or HTTPS server for tests. A QTcpServer subclass on its own thread accepts
 * sockets and buffers each connection's bytes until a whole request (headers plus Content-Length
 * body) is present. It records that request on the owning LocalHttpServer and answers with the
 * Reply registered for the request's path: plain, stalled, trickled, streamed, truncated, chunked
 * or by byte range. The owner's mutex guards the replies, recorded requests, counters and held
 * descriptors that the test thread and the server thread share. Its wait condition wakes
 * waitForRequests whenever a request or failed handshake is recorded. A path's Reply is read when
 * its request arrives, so setReply must come before the client sends.
 */
#include "LocalHttpServer.h"
#include "EventWait.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QMetaObject>
#include <QProcess>
#include <QNetworkInterface>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <cerrno>

#include <sys/socket.h>

// Lives on the server thread: accepts connections and answers them.
class LocalHttpWorker : public QTcpServer
{
public:
    // An empty certificate path means plain TCP. If either file fails to open, m_certificate stays
    // null, so incomingConnection also hands out plain sockets.
    LocalHttpWorker(LocalHttpServer* owner, const QString& certificateFile, const QString& keyFile)
        : m_owner(owner)
    {
        if (certificateFile.isEmpty())
            return;
        QFile certificate(certificateFile);
        QFile key(keyFile);
        if (certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            m_certificate = QSslCertificate(&certificate, QSsl::Pem);
            m_key = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
        }
    }

protected:
    // Runs on the server thread, so each socket is created there as a child of the worker and goes
    // away with it.
    void incomingConnection(qintptr descriptor) override
    {
        if (m_certificate.isNull()) {
            auto* socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
            serve(socket);
            return;
        }
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        // Only an error before encryption is established counts as a failed handshake. Errors
        // after it, such as the client closing, are not counted. The socket is the context, so
        // this handler dies with it.
        connect(socket, &QAbstractSocket::errorOccurred, socket, [this, socket] {
            if (!socket->isEncrypted())
                m_owner->recordFailedHandshake();
        });
        // The read handlers are connected before the handshake starts, so decrypted data arriving
        // right after it cannot be missed.
        serve(socket);
        socket->startServerEncryption();
    }

private:
    void serve(QTcpSocket* socket)
    {
        // The buffer lives on the heap because the readyRead handler outlives this call. It is
        // freed when the socket is destroyed.
        auto* buffer = new QByteArray;
        connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        // A request may arrive in several pieces. Each readyRead appends to the buffer and
        // reparses it from the start, and answer runs only once parse finds the headers and the
        // whole body.
        connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            LocalHttpServer::Request request;
            if (parse(*buffer, request))
                answer(socket, request);
        });
    }

    // Returns false until the data holds "\r\n\r\n" and as many body bytes as Content-Length says.
    // Lines are split on '\n' and trimmed, which also drops each '\r'. The request line needs at
    // least a method and a target.
    static bool parse(const QByteArray& data, LocalHttpServer::Request& request)
    {
        const int headerEnd = data.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        const QList<QByteArray> lines = data.left(headerEnd).split('\n');
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        if (start.size() < 2)
            return false;
        request.method = start.at(0);
        request.target = start.at(1);
        // Without a Content-Length header the body is empty, and the request is complete as soon
        // as its headers are.
        int length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            const QByteArray name = lines.at(i).left(colon).trimmed();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toInt();
        }
        // Example: headers ending at index 40 with Content-Length 10 need at least 54 bytes, and
        // the body is bytes 44 to 53.
        if (data.size() < headerEnd + 4 + length)
            return false;
        request.body = data.mid(headerEnd + 4, length);
        return true;
    }

    // The request is recorded before any reply is chosen, so waitForRequests also sees requests
    // that are stalled.
    void answer(QTcpSocket* socket, const LocalHttpServer::Request& request)
    {
        m_owner->record(request);
        // The query is cut off before the lookup, so "/mp/collect?a=b" finds the reply for
        // "/mp/collect". An unregistered path gets the default Reply: 200, an empty body and
        // Answer.
        const LocalHttpServer::Reply reply = m_owner->replyFor(request.target.split('?').first());
        // Stall writes nothing and leaves the socket open, so the client waits until it gives up.
        if (reply.behaviour == LocalHttpServer::Behaviour::Stall)
            return;
        if (reply.behaviour == LocalHttpServer::Behaviour::Endless
            || reply.behaviour == LocalHttpServer::Behaviour::Huge) {
            stream(socket, reply.behaviour == LocalHttpServer::Behaviour::Huge);
            return;
        }
        if (reply.behaviour == LocalHttpServer::Behaviour::Trickle) {
            // Trickle promises 100000 bytes and sends one byte per 50 ms, so the full body would
            // take 5000 seconds. The timer is a child of the socket and stops with it.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            auto* timer = new QTimer(socket);
            connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            timer->start(50);
            return;
        }
        if (reply.behaviour == LocalHttpServer::Behaviour::Ranges) {
            answerRange(socket, request, reply.body, reply.holdFrom);
            return;
        }
        if (reply.behaviour == LocalHttpServer::Behaviour::Unsized) {
            // Without a length the client can only find the end of the body when the connection
            // closes.
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + reply.body);
            socket->disconnectFromHost();
            return;
        }
        if (reply.behaviour == LocalHttpServer::Behaviour::Chunked) {
            QByteArray chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            // Sizes are written in hex. A 10000-byte body gives the chunks "1000" (4096), "1000"
            // (4096) and "710" (1808), followed by the zero-length terminator.
            for (int at = 0; at < reply.body.size(); at += 4096) {
                const QByteArray part = reply.body.mid(at, 4096);
                chunks += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
            }
            socket->write(chunks + "0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        if (!reply.location.isEmpty())
            head += "Location: " + reply.location + "\r\n";
        // Truncate announces twice the real size: a 100-byte body gets Content-Length 200, then
        // the connection closes after 100 bytes. An empty body promises 0, so nothing is cut.
        const int promised = reply.body.size() * (reply.behaviour == LocalHttpServer::Behaviour::Truncate ? 2 : 1);
        head += "Content-Length: " + QByteArray::number(promised) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + reply.body);
        socket->disconnectFromHost();
    }

    // "bytes=first-" or "bytes=first-last"; the whole body without a Range header.
    void answerRange(QTcpSocket* socket, const LocalHttpServer::Request& request, const QByteArray& body,
                     qint64 holdFrom)
    {
        // The defaults cover the whole body. For an empty body last is -1, so first > last and the
        // answer is 416 even without a Range header.
        qint64 first = 0;
        qint64 last = body.size() - 1;
        bool partial = false;
        for (const auto& header : request.headers) {
            if (header.first.compare("Range", Qt::CaseInsensitive) != 0 || !header.second.startsWith("bytes="))
                continue;
            // "bytes=100-199" gives first 100 and last min(size - 1, 199). "bytes=100-" keeps last
            // at the end of the body. If several Range headers are sent, the last one wins.
            const QList<QByteArray> bounds = header.second.mid(6).split('-');
            first = bounds.value(0).toLongLong();
            if (!bounds.value(1).isEmpty())
                last = qMin(last, bounds.value(1).toLongLong());
            partial = true;
        }
        QByteArray head;
        if (first > last) {
            head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + QByteArray::number(body.size())
                + "\r\nContent-Length: 0\r\n";
        } else {
            head = partial ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(first) + '-'
                    + QByteArray::number(last) + '/' + QByteArray::number(body.size()) + "\r\n"
                           : QByteArray("HTTP/1.1 200 OK\r\n");
            // Content-Length counts the whole requested part, even when holdFrom later stops the
            // body short.
            head += "Accept-Ranges: bytes\r\nContent-Length: " + QByteArray::number(last - first + 1) + "\r\n";
        }
        socket->write(head + "Connection: close\r\n\r\n");
        // Example with a 1000-byte body and holdFrom 600. Range 500-999 sends bytes 500 to 599 and
        // keeps the connection open. Range 700-999 sends nothing and holds. Range 0-599 ends
        // before 600, so it is sent whole.
        if (holdFrom >= 0 && first <= last && last >= holdFrom) {
            socket->write(body.mid(int(first), int(qMax<qint64>(0, holdFrom - first))));
            // The descriptor is read now because it is no longer available once the socket
            // disconnects. It lets heldConnections probe the connection until the disconnect
            // removes it.
            const qintptr descriptor = socket->socketDescriptor();
            m_owner->hold(descriptor, true);
            connect(socket, &QAbstractSocket::disconnected, socket,
                    [this, descriptor] { m_owner->hold(descriptor, false); });
            return;
        }
        if (first <= last)
            socket->write(body.mid(int(first), int(last - first + 1)));
        socket->disconnectFromHost();
    }

    // Keeps the socket's buffer topped up with 64 KiB chunks until the client leaves.
    void stream(QTcpSocket* socket, bool announceHuge)
    {
        // Huge announces 3221225472 bytes (3 GiB). Endless gives no length, so its body only ends
        // when the connection does.
        socket->write(announceHuge ? "HTTP/1.1 200 OK\r\nContent-Length: 3221225472\r\n\r\n"
                                   : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        const QByteArray chunk(64 * 1024, 'x');
        // A TLS socket moves what is written to its encrypted buffer at once: both count.
        const auto pending = [socket] {
            const auto* tls = qobject_cast<QSslSocket*>(socket);
            return socket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
        };
        // Keeps at most four chunks (256 KiB) pending and refills on every bytesWritten. Streaming
        // therefore follows the client's reading pace and stops once the socket leaves
        // ConnectedState. addStreamed counts bytes handed to the socket, not bytes received.
        const auto topUp = [this, socket, chunk, pending] {
            while (socket->state() == QAbstractSocket::ConnectedState && pending() < 4 * chunk.size()) {
                socket->write(chunk);
                m_owner->addStreamed(chunk.size());
            }
        };
        connect(socket, &QIODevice::bytesWritten, socket, topUp);
        topUp();
    }

    LocalHttpServer* m_owner;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// listen runs on the constructing thread before the move, so m_port is valid when the constructor
// returns. Port 0 lets the system pick a free port. everyAddress binds all IPv4 addresses;
// otherwise only loopback is bound.
LocalHttpServer::LocalHttpServer(const QString& certificateFile, const QString& keyFile, bool everyAddress)
    : m_tls(!certificateFile.isEmpty())
{
    m_worker = new LocalHttpWorker(this, certificateFile, keyFile);
    m_worker->listen(everyAddress ? QHostAddress::AnyIPv4 : QHostAddress::LocalHost, 0);
    m_port = m_worker->serverPort();
    m_worker->moveToThread(&m_thread);
    // The worker is deleted on the server thread once that thread's event loop ends.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

// Quitting and waiting ensures the server thread no longer runs worker code before the members
// that code calls into are destroyed.
LocalHttpServer::~LocalHttpServer()
{
    m_thread.quit();
    m_thread.wait();
}

// Blocks for at most EventWait::kDeadlineMs. It returns true only when openssl ran, exited
// normally and returned 0. The key is written without a passphrase (-nodes).
bool LocalHttpServer::makeSelfSignedCertificate(const QString& certificateFile, const QString& keyFile)
{
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                              "/CN=127.0.0.1", "-keyout", keyFile, "-out", certificateFile});
    return openssl.waitForFinished(EventWait::kDeadlineMs) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

QString LocalHttpServer::url(const QString& pathAndQuery) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port)
        .arg(pathAndQuery);
}

QString LocalHttpServer::urlAt(const QString& host, const QString& pathAndQuery) const
{
    // Scheme and host are filled in one pass, so the host text is never scanned for further
    // placeholders.
    return QStringLiteral("%1://%2:%3%4")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(m_port)
        .arg(pathAndQuery);
}

QString LocalHttpServer::nonLoopbackAddress()
{
    // Returns the first IPv4 non-loopback address in the order the system lists them.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    }
    return QString();
}

qint64 LocalHttpServer::streamedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_streamed;
}

void LocalHttpServer::addStreamed(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_streamed += bytes;
}

void LocalHttpServer::setReply(const QByteArray& path, const Reply& reply)
{
    QMutexLocker lock(&m_mutex);
    m_replies.insert(path, reply);
}

LocalHttpServer::Reply LocalHttpServer::replyFor(const QByteArray& path) const
{
    QMutexLocker lock(&m_mutex);
    return m_replies.value(path);
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

bool LocalHttpServer::waitForRequests(int count) const
{
    // The deadline is fixed once before the loop, so repeated wakes cannot stretch the total wait.
    // The loop also absorbs wakes caused by failed handshakes, and a count already reached returns
    // at once.
    QDeadlineTimer deadline(EventWait::kDeadlineMs);
    QMutexLocker lock(&m_mutex);
    while (m_requests.size() < count) {
        if (!m_changed.wait(&m_mutex, deadline))
            return false;
    }
    return true;
}

int LocalHttpServer::failedHandshakes() const
{
    QMutexLocker lock(&m_mutex);
    return m_failedHandshakes;
}

int LocalHttpServer::heldConnections() const
{
    QMutexLocker lock(&m_mutex);
    int open = 0;
    // Peeking reads without consuming and without blocking. More than 0 means data is waiting and
    // EAGAIN means open but idle, so both count as open. 0 means the client closed its end, and
    // any other error means the descriptor is no longer valid.
    for (qintptr descriptor : m_held) {
        char byte = 0;
        // 0: the client closed its end; an error other than "nothing yet": the server closed it.
        const ssize_t peeked = ::recv(int(descriptor), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        open += peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ? 1 : 0;
    }
    return open;
}

void LocalHttpServer::hold(qintptr descriptor, bool held)
{
    QMutexLocker lock(&m_mutex);
    // removeAll also clears a descriptor the system reused and recorded more than once.
    if (held)
        m_held.append(descriptor);
    else
        m_held.removeAll(descriptor);
}

void LocalHttpServer::record(const Request& request)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
    // Wakes every waiter so that each one rechecks its own count.
    m_changed.wakeAll();
}

void LocalHttpServer::recordFailedHandshake()
{
    QMutexLocker lock(&m_mutex);
    ++m_failedHandshakes;
    m_changed.wakeAll();
}
