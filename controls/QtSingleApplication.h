#pragma once

#include <QApplication>
#include <QPointer>

class QtLocalPeer;

// The application object of a program that runs once per user: a later start
// finds the running instance, hands it a message and ends; the running
// instance brings its activation window to the front for every message.
class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtSingleApplication(int& argc, char** argv, bool GUIenabled = true);
    QtSingleApplication(const QString& id, int& argc, char** argv);

    bool isRunning();
    QString id() const;
    QString socketName() const;
    static QString checkSocketNameForPath(QString& path);

    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const;
    // The next activation is skipped once, for instance while a modal step runs.
    void setActivationWindowTempState();

public slots:
    bool sendMessage(const QString& message, int timeout = 5000);
    bool sendMessageToSocket(QString socketName, const QString& message, int timeout = 5000);
    void activateWindow();

signals:
    void messageReceived(const QString& message);

protected:
    bool event(QEvent* e) override;

private:
    void sysInit(const QString& appId = QString());

    QtLocalPeer* m_peer = nullptr;
    QPointer<QWidget> m_activationWindow;
    bool m_skipNextActivation = false;
};
