/*
 * Runs a background loop that takes queued analytics events one at a time under a mutex. It posts
 * each enabled event as a JSON hit to the collect path of the configured endpoint. The
 * configuration setters fill in the client id, measurement id, API secret and endpoint. Until the
 * endpoint, measurement id and secret are all set, events taken from the queue are discarded. The
 * thread starts in the constructor; destroy() sets the stop flag, waits and empties the queue, and
 * resetStart() does the same and then starts again.
 */
#include "QTKGAThread.h"

#include "QNetworkRequestClass.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

const char* const kDefaultTrackingId = "UA-482615097-3";
const int kNameLimit = 40;
// With an empty queue the loop sleeps this many milliseconds between polls.
const unsigned long kIdleMs = 10;

} // namespace

QTKGAThread::QTKGAThread(QObject* parent)
    : QThread(parent), m_trackingId(kDefaultTrackingId)
{
    start(QThread::InheritPriority);
}

void QTKGAThread::initGaConfigId(const QString& clientId, const QString& title, const QString& additional,
                                 const QString& measurementId, const QString& apiSecret,
                                 const QString& trackingId)
{
    initGAConfig(clientId, title, additional, trackingId);
    m_measurementId = measurementId;
    m_apiSecret = apiSecret;
}

void QTKGAThread::initGAConfig(const QString& clientId, const QString& title, const QString& additional,
                               const QString& trackingId)
{
    m_clientId = clientId;
    m_title = title;
    m_additional = additional;
    // An empty tracking id falls back to the default.
    m_trackingId = trackingId.isEmpty() ? QString(kDefaultTrackingId) : trackingId;
}

void QTKGAThread::setCollectEndpoint(const QString& endpoint)
{
    // An empty endpoint keeps the earlier one.
    if (!endpoint.isEmpty())
        m_endpoint = endpoint;
}

void QTKGAThread::addGaInfo(const QTKGAInfo& info)
{
    QMutexLocker lock(&m_mutex);
    m_queue.append(info);
}

void QTKGAThread::destroy()
{
    // A thread that never started or has already ended only has its queue emptied; the events left
    // in it are never sent.
    if (isRunning()) {
        m_stop = true;
        wait();
    }
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
}

void QTKGAThread::resetStart()
{
    destroy();
    // Cleared after destroy has joined the thread; otherwise the new run would exit at once.
    m_stop = false;
    start(QThread::InheritPriority);
}

// Example: name "Open File" with label "menu" gives "OpenFile_menu". Whitespace is removed and the
// 40-character limit applies before the label, so the label can make the name longer.
QString QTKGAThread::eventName(const QTKGAInfo& info)
{
    QString name = info.name;
    name.remove(QRegularExpression(QStringLiteral("\\s")));
    name.truncate(kNameLimit);
    if (!info.label.isEmpty())
        name += QLatin1Char('_') + info.label;
    return name;
}

// Holds the mutex only for the take, so addGaInfo is not blocked while a hit is posted.
bool QTKGAThread::takeNext(QTKGAInfo& info)
{
    QMutexLocker lock(&m_mutex);
    if (m_queue.isEmpty())
        return false;
    info = m_queue.takeFirst();
    return true;
}

void QTKGAThread::run()
{
    while (!m_stop) {
        QTKGAInfo info;
        if (!takeNext(info)) {
            msleep(kIdleMs);
            continue;
        }
        // A disabled event is dropped; it must not hold up the ones behind it.
        if (info.enable)
            post(info);
    }
}

void QTKGAThread::post(const QTKGAInfo& info)
{
    // The event has already left the queue, so a missing setting loses it.
    if (m_endpoint.isEmpty() || m_measurementId.isEmpty() || m_apiSecret.isEmpty())
        return;
    const QString query = QStringLiteral("/mp/collect?measurement_id=%1&api_secret=%2");
    const QString url = m_endpoint + query.arg(m_measurementId, m_apiSecret);

    QJsonObject event;
    event.insert(QStringLiteral("name"), eventName(info));
    event.insert(QStringLiteral("params"), QJsonObject());
    QJsonObject body;
    body.insert(QStringLiteral("client_id"), m_clientId);
    body.insert(QStringLiteral("events"), QJsonArray{event});
    // The body is {"client_id":C,"events":[{"name":N,"params":{}}]} in compact form.
    const QString json = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));

    // The stream's identifiers stay out of every diagnostic output.
    qDebug().noquote() << "--url--" << m_endpoint + query.arg(QStringLiteral("***"), QStringLiteral("***"));
    qDebug().noquote() << "-jsonStr---" << json;
    QNetworkRequestClass().PostHttpGa(url, json, &m_stop);
}
