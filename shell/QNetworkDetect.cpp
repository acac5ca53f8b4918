#include "QNetworkDetect.h"

#include "QNetworkRequestClass.h"

#include <QMutexLocker>
#include <QProcess>

namespace {

// A public resolver that answers ping; an address, so no name lookup is needed.
const char* const kProbeHost = "1.1.1.1";
constexpr int kProbeTimeoutMs = 30000;
constexpr unsigned long kProbePauseMs = 10000;

} // namespace

QNetworkDetect::QNetworkDetect(QObject* parent)
    : QThread(parent)
{
}

QNetworkDetect::~QNetworkDetect()
{
    stop();
    wait();
}

bool QNetworkDetect::pingReachesHost()
{
    QProcess ping;
    // Two echoes, each waited for one second at most.
    ping.start(QStringLiteral("ping"), {QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-W"),
                                        QStringLiteral("1"), QString::fromLatin1(kProbeHost)});
    if (!ping.waitForStarted() || !ping.waitForFinished(kProbeTimeoutMs)) {
        ping.kill();
        ping.waitForFinished();
        return false;
    }
    // Each answer carries the packet's time to live: "ttl=" on Linux, "TTL=" elsewhere.
    return QString::fromUtf8(ping.readAll()).contains(QLatin1String("ttl="), Qt::CaseInsensitive);
}

void QNetworkDetect::stop()
{
    QMutexLocker lock(&m_mutex);
    m_running = false;
    m_stopped.wakeAll();
}

void QNetworkDetect::run()
{
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            if (!m_running)
                return;
        }
        emit sendNetworkConnectState(pingReachesHost() ? 1 : 0);
        QMutexLocker lock(&m_mutex);
        if (m_running)
            m_stopped.wait(&m_mutex, kProbePauseMs);
    }
}

bool QNetworkRequestClass::hasNetwork()
{
    return QNetworkDetect::pingReachesHost();
}
