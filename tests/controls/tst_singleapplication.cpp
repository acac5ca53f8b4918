/*
 * Runs the test process itself as the serving single-application instance, then talks to its local
 * socket channel through raw clients. The clients frame each message as a four-byte big-endian
 * length followed by the UTF-8 body. Slots cover the socket name and channel folder rules,
 * delivery and acknowledgement, refusal of oversized or broken frames, window activation on
 * messages, and a probe executable started as separate processes. Every slot shares one
 * application and one channel, so slots that set an activation window clear it at their end.
 */
#include "EventWait.h"
#include "QtLocalPeer.h"
#include "QtLockedFile.h"
#include "QtSingleApplication.h"

#include <QDir>
#include <QFileOpenEvent>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtEndian>
#include <QtTest>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using QtLP_Private::QtLockedFile;

namespace {

QtSingleApplication* singleApp()
{
    // The cast holds because main creates a QtSingleApplication before any slot runs.
    return static_cast<QtSingleApplication*>(QCoreApplication::instance());
}

QByteArray lengthField(quint32 length)
{
    QByteArray field(4, '\0');
    // The length is written big-endian, so 5 becomes the bytes 00 00 00 05.
    qToBigEndian(length, field.data());
    return field;
}

QByteArray framed(const QByteArray& body)
{
    // framed("hello") is the four length bytes for 5 followed by the five text bytes.
    return lengthField(quint32(body.size())) + body;
}

QString probePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/parlowe_singleinstance_probe");
}

QString expectedName(const QString& prefix, const QString& checksummedId)
{
    const QByteArray bytes = checksummedId.toUtf8();
    // The name joins the prefix, the hex qChecksum of the UTF-8 id and the hex user id, so names
    // differ between users.
    return QStringLiteral("qtsingleapp-%1-%2-%3")
        .arg(prefix)
        .arg(qChecksum(bytes.constData(), uint(bytes.size())), 0, 16)
        .arg(qulonglong(::getuid()), 0, 16);
}

int folderMode(const QString& path)
{
    struct stat info;
    // Returns the permission bits alone, or -1 when stat fails.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// A client that talks to the serving instance without blocking, so that the
// serving side can run in this same thread.
class RawClient
{
public:
    explicit RawClient(const QString& socketName)
    {
        // Answers are gathered as they arrive, so nothing is lost if the server closes before the
        // test reads.
        QObject::connect(&m_socket, &QLocalSocket::readyRead, &m_socket, [this] { m_answer += m_socket.readAll(); });
        m_socket.connectToServer(QtLocalPeer::channelPath(socketName));
    }

    bool send(const QByteArray& bytes)
    {
        // Connecting starts in the constructor; here it waits up to the shared deadline. An empty
        // send counts as success without a flush, which would have nothing to write.
        if (!m_socket.waitForConnected(EventWait::kDeadlineMs))
            return false;
        m_socket.write(bytes);
        return bytes.isEmpty() || m_socket.flush();
    }

    // What the server answered before it closed the connection.
    QByteArray answerUntilClosed()
    {
        // It waits only while still connected. The answer is what arrived plus anything left
        // unread.
        if (m_socket.state() != QLocalSocket::UnconnectedState) {
            QSignalSpy closed(&m_socket, &QLocalSocket::disconnected);
            closed.wait(EventWait::kDeadlineMs);
        }
        return m_answer + m_socket.readAll();
    }

    void leave() { m_socket.disconnectFromServer(); }

private:
    QLocalSocket m_socket;
    QByteArray m_answer;
};

} // namespace

class TestSingleApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // This process is the serving instance for every in-process test.
        QVERIFY(!singleApp()->isRunning());
    }

    void socketNameRule_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("pathMode");
        QTest::addColumn<QString>("idAfter");
        QTest::addColumn<QString>("prefix");

        const QString exe = QCoreApplication::applicationFilePath();
        QTest::newRow("empty id takes the executable path") << QString() << false << exe << "tstsin";
        // The rows fit a prefix of at most six letters, with digits, spaces and separators
        // dropped: "a1b2c3d4e5f" gives "abcdef" and "My Tool 2" gives "MyTool". checkSocketName
        // rewrites the id in place. An empty id becomes the executable path, and path mode turns
        // backslashes into slashes and takes the prefix from the last part.
        QTest::newRow("id used whole for the prefix") << "a1b2c3d4e5f" << false << "a1b2c3d4e5f" << "abcdef";
        QTest::newRow("backslashes kept without path mode") << "C:\\x\\y" << false << "C:\\x\\y" << "Cxy";
        QTest::newRow("path mode takes the last part") << "C:\\Tools\\My Tool 2" << true << "C:/Tools/My Tool 2"
                                                        << "MyTool";
    }

    void socketNameRule()
    {
        QFETCH(QString, id);
        QFETCH(bool, pathMode);
        QFETCH(QString, idAfter);
        QFETCH(QString, prefix);

        // The checksum is over the rewritten id, so the expected name is built from idAfter.
        const QString name = QtLocalPeer::checkSocketName(id, pathMode);
        QCOMPARE(id, idAfter);
        QCOMPARE(name, expectedName(prefix, idAfter));
    }

    void channelLivesInThePrivateRuntimeFolder()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString socket = QtLocalPeer::channelPath(singleApp()->socketName());
        // With a usable runtime folder, the channel and its "-lockfile" sit directly in it.
        QCOMPARE(socket, runtime + QLatin1Char('/') + singleApp()->socketName());
        QVERIFY(QFileInfo(socket).exists());
        QVERIFY(QFileInfo::exists(socket + QStringLiteral("-lockfile")));
    }

    void channelFallsBackToAPrivateFolderOfTheUser_data()
    {
        QTest::addColumn<QString>("runtimeKind");
        QTest::newRow("no runtime folder") << "unset";
        QTest::newRow("runtime folder open to others") << "open";
        QTest::newRow("runtime folder is a link") << "link";
        QTest::newRow("runtime folder missing") << "missing";
    }

    void channelFallsBackToAPrivateFolderOfTheUser()
    {
        QFETCH(QString, runtimeKind);
        // The real runtime folder is saved and restored right after channelPath, so later slots
        // keep using it.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString open = scratch.filePath(QStringLiteral("open"));
        QVERIFY(QDir().mkpath(open));
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0755) == 0);
        const QString link = scratch.filePath(QStringLiteral("link"));
        // The link points at the real runtime folder, so this row shows a link is refused even
        // when it leads to a good target.
        QVERIFY(QFile::link(QString::fromLocal8Bit(saved), link));

        if (runtimeKind == QLatin1String("unset"))
            qunsetenv("XDG_RUNTIME_DIR");
        else if (runtimeKind == QLatin1String("open"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
        else if (runtimeKind == QLatin1String("link"))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(link));
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("none"))));

        const QString path = QtLocalPeer::channelPath(QStringLiteral("name"));
        qputenv("XDG_RUNTIME_DIR", saved);

        // Each rejected runtime folder falls back to a qtsingleapp folder in the user's cache,
        // which must have mode 0700.
        const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/qtsingleapp");
        QCOMPARE(path, own + QStringLiteral("/name"));
        QCOMPARE(folderMode(own), 0700);
    }

    void servingInstanceKeepsItsLock()
    {
        QVERIFY(!singleApp()->isRunning());
        // Asking twice checks that the question does not give up the serving lock. The serving
        // instance cannot send.
        QVERIFY(!singleApp()->isRunning());
        // Sending is for clients only.
        QVERIFY(!singleApp()->sendMessage(QStringLiteral("x"), 1000));
    }

    void messageIsDeliveredAndAcknowledged_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // An empty message goes out as a zero length alone, and text after a zero byte does not
        // reach the receiver.
        QTest::newRow("empty message is four zero bytes") << QByteArray() << QString();
        QTest::newRow("text") << QByteArray("hello") << "hello";
        QTest::newRow("utf-8") << QString::fromUtf8("Grüße 你好").toUtf8() << QString::fromUtf8("Grüße 你好");
        QTest::newRow("cut at a zero byte") << QByteArray("ab\0cd", 5) << "ab";
    }

    void messageIsDeliveredAndAcknowledged()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QSignalSpy received(singleApp(), &QtSingleApplication::messageReceived);

        RawClient client(singleApp()->socketName());
        const QByteArray wire = framed(body);
        if (body.isEmpty())
            QCOMPARE(wire, QByteArray(4, '\0'));
        QVERIFY(client.send(wire));
        WAIT_FOR_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), expected);
        // After delivery the server replies "ack" and closes the connection.
        QCOMPARE(client.answerUntilClosed(), QByteArray("ack"));
    }

    void oversizedLengthIsRefused_data()
    {
        QTest::addColumn<quint32>("length");
        // Each length above maxMessageLength gets no answer and no message, and the channel then
        // serves the next client normally.
        QTest::newRow("4 GiB") << quint32(0xFFFFFFFFu);
        QTest::newRow("2 GiB") << quint32(0x80000000u);
        QTest::newRow("just above the bound") << quint32(QtLocalPeer::maxMessageLength + 1);
    }

    void oversizedLengthIsRefused()
    {
        QFETCH(quint32, length);
        QSignalSpy received(singleApp(), &QtSingleApplication::messageReceived);

        RawClient client(singleApp()->socketName());
        QVERIFY(client.send(lengthField(length) + QByteArray("tail")));
        QCOMPARE(client.answerUntilClosed(), QByteArray());
        QCOMPARE(received.count(), 0);

        // The channel still serves the next start.
        RawClient next(singleApp()->socketName());
        QVERIFY(next.send(framed("after")));
        WAIT_FOR_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("after"));
    }

    void messageAtTheBoundIsAccepted()
    {
        // The serving side reads a long message in blocking waits, so the
        // sender runs on a thread of its own, as a second process would.
        QSignalSpy received(singleApp(), &QtSingleApplication::messageReceived);
        // One 'x' per character, so the UTF-8 body is exactly maxMessageLength bytes.
        const QString message(int(QtLocalPeer::maxMessageLength), QLatin1Char('x'));
        const QString target = singleApp()->socketName();
        bool acknowledged = false;
        // acknowledged is written on the sender thread and read only after join, which orders the
        // two.
        std::thread sender([&] {
            QtLocalPeer peer(nullptr, QStringLiteral("sender"));
            acknowledged = peer.sendMessageToSocket(target, message, 5000);
        });
        // The wait keeps this thread's event loop running, so the serving side can accept and read
        // the message.
        WAIT_FOR_COMPARE(received.count(), 1);
        sender.join();
        QVERIFY(acknowledged);
        QCOMPARE(received.at(0).at(0).toString(), message);
    }

    void peerLeavingEarlyIsDropped_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<bool>("delivered");
        // A peer that leaves before a full length field delivers nothing. One whose body falls
        // short of the declared 10 bytes still delivers what arrived, "abc", and the next client
        // is served either way.
        QTest::newRow("nothing sent") << QByteArray() << false;
        QTest::newRow("half a length field") << QByteArray("\0\0", 2) << false;
        QTest::newRow("body cut short") << (lengthField(10) + "abc") << true;
    }

    void peerLeavingEarlyIsDropped()
    {
        QFETCH(QByteArray, sent);
        QFETCH(bool, delivered);
        QSignalSpy received(singleApp(), &QtSingleApplication::messageReceived);

        {
            RawClient client(singleApp()->socketName());
            QVERIFY(client.send(sent));
            client.leave();
        }
        RawClient next(singleApp()->socketName());
        QVERIFY(next.send(framed("next")));
        WAIT_FOR_COMPARE(received.count(), delivered ? 2 : 1);
        if (delivered)
            QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("abc"));
        QCOMPARE(received.last().at(0).toString(), QStringLiteral("next"));
    }

    // A peer that connects and stays silent holds nobody up: the next start's
    // message gets through while it waits, and it is dropped once its time is up.
    void silentPeerHoldsNobodyUp_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("says nothing") << QByteArray();
        QTest::newRow("half a length field") << QByteArray("\0\0", 2);
    }

    void silentPeerHoldsNobodyUp()
    {
        QFETCH(QByteArray, sent);
        QSignalSpy received(singleApp(), &QtSingleApplication::messageReceived);

        RawClient silent(singleApp()->socketName());
        QVERIFY(silent.send(sent));
        RawClient next(singleApp()->socketName());
        QVERIFY(next.send(framed("next")));
        WAIT_FOR_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("next"));
        QCOMPARE(next.answerUntilClosed(), QByteArray("ack"));

        // Once its time is up, the silent peer is closed without an answer, and no second message
        // appears.
        QCOMPARE(silent.answerUntilClosed(), QByteArray());
        QCOMPARE(received.count(), 1);
    }

    void sendingToNoServerFails()
    {
        // Both an empty name and a name no server uses fail within 200 ms.
        QVERIFY(!singleApp()->sendMessageToSocket(QString(), QString(), 200));
        QVERIFY(!singleApp()->sendMessageToSocket(QStringLiteral("qtsingleapp-nobody-0-0"), QString(), 200));
    }

    void messageBringsTheWindowToTheFront()
    {
        QWidget window;
        QWidget other;
        window.show();
        other.show();
        // The true argument turns activation on. The window is minimised and another made active,
        // and an empty message must restore and activate it.
        singleApp()->setActivationWindow(&window, true);
        QCOMPARE(singleApp()->activationWindow(), &window);
        window.showMinimized();
        other.activateWindow();
        WAIT_FOR(other.isActiveWindow());

        RawClient client(singleApp()->socketName());
        QVERIFY(client.send(framed(QByteArray())));
        WAIT_FOR(window.isActiveWindow());
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        singleApp()->setActivationWindow(nullptr, false);
    }

    void tempStateSkipsOneActivation()
    {
        QWidget window;
        window.showMinimized();
        singleApp()->setActivationWindow(&window, true);
        // The temp state makes one message skip activation: the first leaves the window minimised,
        // the second restores it. Emitting the signal directly bypasses the socket.
        singleApp()->setActivationWindowTempState();

        emit singleApp()->messageReceived(QString());
        QVERIFY(window.windowState() & Qt::WindowMinimized);
        emit singleApp()->messageReceived(QString());
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        singleApp()->setActivationWindow(nullptr, false);
    }

    void activationCanBeSwitchedOff()
    {
        QWidget window;
        window.showMinimized();
        singleApp()->setActivationWindow(&window, true);
        // Calling again with false switches activation off for the same window, so a delivered
        // message leaves it minimised.
        singleApp()->setActivationWindow(&window, false);
        QSignalSpy received(singleApp(), &QtSingleApplication::messageReceived);

        RawClient client(singleApp()->socketName());
        QVERIFY(client.send(framed("x")));
        WAIT_FOR_COMPARE(received.count(), 1);
        QVERIFY(window.windowState() & Qt::WindowMinimized);
    }

    void fileOpenEventBecomesAMessage()
    {
        QWidget window;
        window.showMinimized();
        singleApp()->setActivationWindow(&window, true);
        QSignalSpy received(singleApp(), &QtSingleApplication::messageReceived);

        QFileOpenEvent event(QStringLiteral("/home/user/chat.txt"));
        // The file-open event becomes messageReceived within sendEvent, carrying the path, and
        // activates the window like a socket message.
        QCoreApplication::sendEvent(singleApp(), &event);
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toString(), QStringLiteral("/home/user/chat.txt"));
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        singleApp()->setActivationWindow(nullptr, false);
    }

    void secondStartHandsOverAndEnds()
    {
        QProcess first;
        first.start(probePath(), QStringList());
        QVERIFY(first.waitForStarted());
        // The first probe prints "serving" once it serves. The second must exit 0, and the first
        // then prints the empty message it received and "front".
        WAIT_FOR(first.canReadLine());
        QCOMPARE(first.readLine().trimmed(), QByteArray("serving"));

        QProcess second;
        second.start(probePath(), QStringList());
        QVERIFY(second.waitForFinished(EventWait::kDeadlineMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        WAIT_FOR(first.canReadLine());
        QCOMPARE(first.readLine().trimmed(), QByteArray("message:"));
        WAIT_FOR(first.canReadLine());
        QCOMPARE(first.readLine().trimmed(), QByteArray("front"));

        first.kill();
        QVERIFY(first.waitForFinished());
    }

    void secondStartEndsWithOneWhenNoInstanceAnswers()
    {
        // The lock is held but nobody listens: an instance that hangs or has
        // not reached its event loop.
        QString path = probePath();
        // The test holds the probe's write lock itself without listening, so a second probe finds
        // the lock taken and nobody to answer, and must exit with 1.
        const QString socket = QtLocalPeer::channelPath(QtSingleApplication::checkSocketNameForPath(path));
        QtLockedFile lock(socket + QStringLiteral("-lockfile"));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.lock(QtLockedFile::WriteLock, false));

        QProcess second;
        second.start(probePath(), QStringList());
        QVERIFY(second.waitForFinished(EventWait::kDeadlineMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
    }

    void lockedFileRefusesTruncation()
    {
        QTemporaryDir dir;
        QtLockedFile file(dir.filePath(QStringLiteral("f")));
        // Truncate mode is refused with a warning, and the file stays closed.
        QTest::ignoreMessage(QtWarningMsg, "QtLockedFile::open(): Truncate mode not allowed.");
        QVERIFY(!file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(!file.isOpen());
    }

    void lockedFileModes()
    {
        QTemporaryDir dir;
        QtLockedFile file(dir.filePath(QStringLiteral("f")));
        QTest::ignoreMessage(QtWarningMsg, "QtLockedFile::lock(): file is not opened");
        // Locking needs an open file. A read lock can then be raised to a write lock, lock(NoLock)
        // releases it, and unlock on an unlocked file still succeeds.
        QVERIFY(!file.lock(QtLockedFile::WriteLock, false));

        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.lock(QtLockedFile::ReadLock, false));
        QCOMPARE(file.lockMode(), QtLockedFile::ReadLock);
        QVERIFY(file.lock(QtLockedFile::WriteLock, false));
        QCOMPARE(file.lockMode(), QtLockedFile::WriteLock);
        QVERIFY(file.lock(QtLockedFile::NoLock));
        QVERIFY(!file.isLocked());
        QVERIFY(file.unlock());
    }
};

int main(int argc, char** argv)
{
    // main is written by hand so the application object is a QtSingleApplication, as singleApp()
    // needs. The 96 DPI attribute is set before any slot runs.
    QtSingleApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSingleApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleapplication.moc"
