#include "QtLocalPeer.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

const char* QtLocalPeer::ack = "ack";

namespace {

constexpr int lengthWaitMs = 30000;
constexpr int bodyChunkWaitMs = 2000;
constexpr int ackWriteWaitMs = 1000;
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
    QLocalSocket* socket = m_server->nextPendingConnection();
    if (!socket)
        return;

    if (!waitForBytes(*socket, lengthFieldSize, lengthWaitMs)) {
        qWarning("QtLocalPeer: peer left before sending a message");
        delete socket;
        return;
    }
    QDataStream stream(socket);
    quint32 length = 0;
    stream >> length;
    if (length > maxMessageLength) {
        qWarning("QtLocalPeer: refused a message of %u bytes", length);
        socket->abort();
        delete socket;
        return;
    }

    QByteArray body;
    body.reserve(int(length));
    while (quint32(body.size()) < length) {
        // A peer that stops sending gets what arrived so far delivered.
        if (socket->bytesAvailable() <= 0 && !socket->waitForReadyRead(bodyChunkWaitMs))
            break;
        char chunk[4096];
        const qint64 wanted = qMin<qint64>(qint64(sizeof(chunk)), qint64(length) - body.size());
        const qint64 got = socket->read(chunk, wanted);
        if (got < 0) {
            qWarning("QtLocalPeer: Message reception failed %s", socket->errorString().toLatin1().constData());
            delete socket;
            return;
        }
        body.append(chunk, int(got));
    }

    const int zero = body.indexOf('\0');
    const QString message = QString::fromUtf8(zero < 0 ? body : body.left(zero));
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(ack, qint64(qstrlen(ack)));
        socket->waitForBytesWritten(ackWriteWaitMs);
        socket->disconnectFromServer();
    }
    delete socket;
    emit messageReceived(message);
}
