#include "QtLocalPeer.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <ctime>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

const char* QtLocalPeer::ack = "ack";

namespace {

// The longest one incoming message may take, from connection to last byte.
constexpr int exchangeWaitMs = 3000;
constexpr long retryPauseNs = 250L * 1000L * 1000L;
constexpr int lengthFieldSize = 4;

// A folder that only this user can have made: owned by us, no symbolic link,
// and closed to everyone else.
bool isPrivateFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}

// The per-user runtime folder, else a folder of our own under the user's cache.
// A predictable name in the shared temporary folder could be taken by another
// user first, so it is never used.
QString channelFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return QString();
    const QString own = cache + QStringLiteral("/qtsingleapp");
    const QByteArray native = QFile::encodeName(own);
    ::mkdir(native.constData(), 0700);
    // Our own folder gets its mode back if it drifted; one of someone else is refused.
    struct stat info;
    if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
        ::chmod(native.constData(), 0700);
    return isPrivateFolder(own) ? own : QString();
}

void pauseBeforeRetry()
{
    struct timespec pause = { 0, retryPauseNs };
    ::nanosleep(&pause, nullptr);
}

// Waits until the socket holds at least count bytes; false when the peer goes
// away or stays silent for one whole wait.
bool waitForBytes(QLocalSocket& socket, qint64 count, int waitMs)
{
    while (socket.bytesAvailable() < count) {
        if (!socket.waitForReadyRead(waitMs))
            return false;
    }
    return true;
}

} // namespace

QtLocalPeer::QtLocalPeer(QObject* parent, const QString& appId)
    : QObject(parent)
    , m_id(appId)
{
    m_socketName = checkSocketName(m_id, false);
    m_server = new QLocalServer(this);

    const QString path = channelPath(m_socketName);
    if (path.isEmpty()) {
        qWarning("QtLocalPeer: no private folder for the instance channel");
        return;
    }
    m_lockFile.setFileName(path + QStringLiteral("-lockfile"));
    m_lockFile.open(QIODevice::ReadWrite);
}

QString QtLocalPeer::checkSocketName(QString& id, bool pathMode)
{
    QString prefix = id;
    if (id.isEmpty()) {
        id = QCoreApplication::applicationFilePath();
        pathMode = true;
    }
    if (pathMode) {
        id.replace(QStringLiteral("\\"), QStringLiteral("/"), Qt::CaseSensitive);
        prefix = id.section(QLatin1Char('/'), -1, -1);
    }
    prefix.remove(QRegularExpression(QStringLiteral("[^a-zA-Z]")));
    prefix.truncate(6);

    const QByteArray idBytes = id.toUtf8();
    const quint16 checksum = qChecksum(idBytes.constData(), uint(idBytes.size()));
    return QStringLiteral("qtsingleapp-") + prefix + QLatin1Char('-') + QString::number(checksum, 16)
        + QLatin1Char('-') + QString::number(qulonglong(::getuid()), 16);
}

QString QtLocalPeer::channelPath(const QString& socketName)
{
    const QString folder = channelFolder();
    if (folder.isEmpty() || socketName.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + socketName;
}

QString QtLocalPeer::id() const
{
    return m_id;
}

QString QtLocalPeer::socketName() const
{
    return m_socketName;
}

bool QtLocalPeer::isClient()
{
    if (m_lockFile.isLocked())
        return false;
    // Without a lock file there is no channel at all: run as the only
    // instance rather than refuse to start.
    if (!m_lockFile.isOpen())
        return false;
    if (!m_lockFile.lock(QtLP_Private::QtLockedFile::WriteLock, false))
        return true;

    if (!listenOnChannel())
        qWarning("QtSingleCoreApplication: listen on local socket failed, %s", qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &QtLocalPeer::receiveConnection, Qt::UniqueConnection);
    return false;
}

bool QtLocalPeer::listenOnChannel()
{
    const QString path = channelPath(m_socketName);
    if (m_server->listen(path))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // We hold the lock, so the socket file is left over from an instance that died.
    QFile::remove(QDir::cleanPath(path));
    return m_server->listen(path);
}

bool QtLocalPeer::sendMessage(const QString& message, int timeout)
{
    if (!isClient())
        return false;
    return sendMessageToSocket(m_socketName, message, timeout);
}

bool QtLocalPeer::sendMessageToSocket(QString socketName, const QString& message, int timeout)
{
    if (socketName.isEmpty())
        return false;
    const QString path = socketName.startsWith(QLatin1Char('/')) ? socketName : channelPath(socketName);
    if (path.isEmpty())
        return false;

    QLocalSocket socket;
    bool connected = false;
    for (int attempt = 0; attempt < 2 && !connected; ++attempt) {
        if (attempt > 0)
            pauseBeforeRetry();
        socket.connectToServer(path, QIODevice::ReadWrite);
        connected = socket.waitForConnected(timeout / 2);
    }
    if (!connected)
        return false;

    const QByteArray body = message.toUtf8();
    QDataStream stream(&socket);
    stream.writeBytes(body.constData(), uint(body.size()));
    if (!socket.waitForBytesWritten(timeout))
        return false;
    const qint64 ackSize = qint64(qstrlen(ack));
    if (!waitForBytes(socket, ackSize, timeout))
        return false;
    return socket.read(ackSize) == QByteArray(ack);
}

void QtLocalPeer::receiveConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection())
        readMessage(socket);
}

// Reads one message as its bytes arrive, never waiting in the event loop's
// thread: a peer that connects and stays silent cannot freeze the interface,
// and is dropped once the exchange has taken longer than its bound.
void QtLocalPeer::readMessage(QLocalSocket* socket)
{
    struct Incoming
    {
        qint64 length = -1;  // unknown until the length field has arrived
        QByteArray body;
        bool ended = false;
    };
    auto incoming = std::make_shared<Incoming>();
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);

    // A message whose length has arrived is delivered with what came of its
    // body when the peer leaves or runs out of time.
    auto end = [this, socket, incoming, deadline](bool deliver) {
        if (incoming->ended)
            return;
        incoming->ended = true;
        deadline->stop();
        QString message;
        if (deliver) {
            const int zero = incoming->body.indexOf('\0');
            message = QString::fromUtf8(zero < 0 ? incoming->body : incoming->body.left(zero));
            if (socket->state() == QLocalSocket::ConnectedState) {
                socket->write(ack, qint64(qstrlen(ack)));
                socket->flush();
                socket->disconnectFromServer();
            }
        } else {
            socket->abort();
        }
        socket->deleteLater();
        if (deliver)
            emit messageReceived(message);
    };
    auto read = [socket, incoming, end] {
        if (incoming->ended)
            return;
        if (incoming->length < 0) {
            if (socket->bytesAvailable() < lengthFieldSize)
                return;
            QDataStream stream(socket);
            quint32 length = 0;
            stream >> length;
            if (length > maxMessageLength) {
                qWarning("QtLocalPeer: refused a message of %u bytes", length);
                end(false);
                return;
            }
            incoming->length = length;
            incoming->body.reserve(int(length));
        }
        incoming->body += socket->read(incoming->length - incoming->body.size());
        if (incoming->body.size() == incoming->length)
            end(true);
    };
    auto giveUp = [incoming, read, end] {
        read();
        if (incoming->length < 0)
            qWarning("QtLocalPeer: peer left before sending a message");
        end(incoming->length >= 0);
    };
    connect(socket, &QLocalSocket::readyRead, socket, read);
    connect(socket, &QLocalSocket::disconnected, socket, giveUp);
    connect(deadline, &QTimer::timeout, socket, giveUp);
    deadline->start(exchangeWaitMs);
    if (socket->state() != QLocalSocket::ConnectedState)
        giveUp();
    else
        read();
}
