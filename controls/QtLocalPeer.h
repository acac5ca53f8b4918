#pragma once

#include "QtLockedFile.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The channel between instances of one program of one user: the serving
// instance holds a lock file and listens on a local socket; a later start
// finds the lock taken and hands its message over that socket.
//
// Wire format, one message per connection: a 32-bit big-endian length and
// that many bytes of UTF-8 text; the server answers with the three bytes "ack".
class QtLocalPeer : public QObject
{
    Q_OBJECT

public:
    // The longest message a serving instance accepts; a longer announced
    // length is refused before any buffer is made for it.
    static constexpr quint32 maxMessageLength = 1024 * 1024;

    explicit QtLocalPeer(QObject* parent = nullptr, const QString& appId = QString());

    static QString checkSocketName(QString& id, bool pathMode);
    // Full path of a socket name inside the user's private channel folder;
    // empty when no such folder can be had.
    static QString channelPath(const QString& socketName);

    bool isClient();
    bool sendMessage(const QString& message, int timeout);
    bool sendMessageToSocket(QString socketName, const QString& message, int timeout);

    QString id() const;
    QString socketName() const;

signals:
    void messageReceived(const QString& message);

protected slots:
    void receiveConnection();

private:
    bool listenOnChannel();
    void readMessage(QLocalSocket* socket);

    QString m_id;
    QString m_socketName;
    QLocalServer* m_server = nullptr;
    QtLP_Private::QtLockedFile m_lockFile;

    static const char* ack;
};
