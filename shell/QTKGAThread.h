#pragma once

#include "QTKGAInfo.h"

#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QThread>

#include <atomic>

// Drains the queue of analytics events, posting each as one Measurement
// Protocol hit. Whoever deletes it calls destroy() first.
class QTKGAThread : public QThread
{
    Q_OBJECT
public:
    explicit QTKGAThread(QObject* parent = nullptr);

    void initGaConfigId(const QString& clientId, const QString& title, const QString& additional,
                        const QString& measurementId, const QString& apiSecret, const QString& trackingId);
    void initGAConfig(const QString& clientId, const QString& title, const QString& additional,
                      const QString& trackingId);
    // Scheme and host that "/mp/collect" is posted to.
    void setCollectEndpoint(const QString& endpoint);

    void addGaInfo(const QTKGAInfo& info);
    void destroy();
    void resetStart();

    static QString eventName(const QTKGAInfo& info);

protected:
    void run() override;

private:
    bool takeNext(QTKGAInfo& info);
    void post(const QTKGAInfo& info);

    QRecursiveMutex m_mutex;
    QList<QTKGAInfo> m_queue;
    std::atomic<bool> m_stop{false};
    QString m_clientId;
    QString m_title;
    QString m_additional;
    QString m_trackingId;
    QString m_measurementId;
    QString m_apiSecret;
    QString m_endpoint;
};
