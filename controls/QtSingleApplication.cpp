#include "QtSingleApplication.h"

#include "QtLocalPeer.h"

#include <QFileOpenEvent>
#include <QWidget>

// Qt 5 reads the third argument of QApplication as the compile-time version of
// the program, not as a GUI switch, so the flag is not passed on.
QtSingleApplication::QtSingleApplication(int& argc, char** argv, bool GUIenabled)
    : QApplication(argc, argv)
{
    Q_UNUSED(GUIenabled)
    sysInit();
}

QtSingleApplication::QtSingleApplication(const QString& appId, int& argc, char** argv)
    : QApplication(argc, argv)
{
    sysInit(appId);
}

void QtSingleApplication::sysInit(const QString& appId)
{
    m_activationWindow = nullptr;
    m_skipNextActivation = false;
    m_peer = new QtLocalPeer(this, appId);
    connect(m_peer, &QtLocalPeer::messageReceived, this, &QtSingleApplication::messageReceived);
}

bool QtSingleApplication::isRunning()
{
    return m_peer->isClient();
}

bool QtSingleApplication::sendMessage(const QString& message, int timeout)
{
    return m_peer->sendMessage(message, timeout);
}

bool QtSingleApplication::sendMessageToSocket(QString socketName, const QString& message, int timeout)
{
    return m_peer->sendMessageToSocket(socketName, message, timeout);
}

QString QtSingleApplication::id() const
{
    return m_peer->id();
}

QString QtSingleApplication::socketName() const
{
    return m_peer->socketName();
}

QString QtSingleApplication::checkSocketNameForPath(QString& path)
{
    return QtLocalPeer::checkSocketName(path, true);
}

// Bound to the application's own signal, which carries both the messages of
// later starts and the file-open events, so that either brings the window up.
void QtSingleApplication::setActivationWindow(QWidget* window, bool activateOnMessage)
{
    m_activationWindow = window;
    if (activateOnMessage)
        connect(this, &QtSingleApplication::messageReceived, this, &QtSingleApplication::activateWindow,
                Qt::UniqueConnection);
    else
        disconnect(this, &QtSingleApplication::messageReceived, this, &QtSingleApplication::activateWindow);
}

QWidget* QtSingleApplication::activationWindow() const
{
    return m_activationWindow;
}

void QtSingleApplication::setActivationWindowTempState()
{
    m_skipNextActivation = true;
}

void QtSingleApplication::activateWindow()
{
    if (m_skipNextActivation) {
        m_skipNextActivation = false;
        return;
    }
    if (!m_activationWindow)
        return;
    m_activationWindow->setWindowState(m_activationWindow->windowState() & ~Qt::WindowMinimized);
    m_activationWindow->raise();
    m_activationWindow->activateWindow();
}

bool QtSingleApplication::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen)
        emit messageReceived(static_cast<QFileOpenEvent*>(e)->file());
    return QApplication::event(e);
}
