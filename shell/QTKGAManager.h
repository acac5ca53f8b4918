#pragma once

#include "QTKGAInfo.h"

#include <QDomDocument>
#include <QMap>
#include <QObject>
#include <QString>

class QTKGAThread;

// The process-wide analytics client: the event table of "GAConfigure.dat",
// the on/off switch and the sender thread. GUI thread only.
class QTKGAManager : public QObject
{
    Q_OBJECT
public:
    static QTKGAManager* GAManager();
    static void releaseGAManager();

    void initGaConfigId(const QString& clientId, const QString& title, const QString& additional,
                        const QString& measurementId, const QString& apiSecret, const QString& trackingId);
    void initGAConfig(const QString& clientId, const QString& title, const QString& additional,
                      const QString& trackingId);
    // Where hits go; PARLOWE_ANALYTICS_ENDPOINT, when set, wins over it. An
    // address the HTTP client would not use (plain HTTP off this machine) is refused.
    void setCollectEndpoint(const QString& endpoint);

    void loadGAConfigureFile(const QString& path);
    bool isValidFile(const QString& path, QDomDocument& document);
    // Replaces the file with the document (UTF-8, indented by 4); an unwritable file is left alone.
    void SaveXml(const QString& path, const QDomDocument& document);

    void sendGAInfo(int id, const QString& label);
    void setGAEnable(bool enable);

private:
    QTKGAManager();
    ~QTKGAManager() override;
    QTKGAThread* senderThread();

    QTKGAThread* m_thread = nullptr;
    QMap<int, QTKGAInfo> m_table;
    bool m_enable = true;
};
