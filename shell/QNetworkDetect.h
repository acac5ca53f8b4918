#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// Probes connectivity with the system's ping every ten seconds and reports
// each answer, until stopped.
class QNetworkDetect : public QThread
{
    Q_OBJECT

public:
    explicit QNetworkDetect(QObject* parent = nullptr);
    ~QNetworkDetect() override;

    // One probe: whether the system's ping reached a public host.
    static bool pingReachesHost();

public slots:
    void stop();

signals:
    // 1 when the probe reached the host, 0 when not.
    void sendNetworkConnectState(int state);

protected:
    void run() override;

private:
    QMutex m_mutex;
    QWaitCondition m_stopped;
    bool m_running = true;
};
