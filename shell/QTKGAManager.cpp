/*
 * Keeps one process-wide analytics client. It loads the event table from an XML file into a map
 * keyed by event id and holds an on/off switch. It hands each requested event, with its per-send
 * label, to a sender thread that is created lazily. Only the init calls and setting the endpoint
 * create that thread, so any send made before one of them is dropped. The switch can stop sends,
 * and so can an environment variable set to "0". The thread is stopped and deleted when the
 * manager is released at application shutdown.
 */
#include "QTKGAManager.h"

#include "QTKGAThread.h"

#include "MMLog.h"
#include "QNetworkRequestClass.h"
#include "QSafeXml.h"
#include "QTKProjectSetting.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

namespace {

QTKGAManager* theManager = nullptr;

// PARLOWE_ANALYTICS=0 switches every hit off, whatever the settings say.
bool analyticsAllowedByEnvironment()
{
    return qEnvironmentVariable("PARLOWE_ANALYTICS") != QLatin1String("0");
}

// A missing attribute reads as empty, so the id becomes 0 and enable becomes false. A child node
// that is not an element, such as text or a comment, yields such an entry at id 0 as well.
QTKGAInfo infoFromElement(const QDomElement& element)
{
    QTKGAInfo info;
    info.id = element.attribute(QStringLiteral("id")).toInt(nullptr, 10);
    info.enable = element.attribute(QStringLiteral("enable")).toInt(nullptr, 10) != 0;
    info.type = element.attribute(QStringLiteral("type"));
    info.name = element.attribute(QStringLiteral("name"));
    info.describe = element.attribute(QStringLiteral("describe"));
    return info;
}

} // namespace

QTKGAManager* QTKGAManager::GAManager()
{
    // The post routine is registered only when the single instance is created, so it deletes that
    // instance once, while QCoreApplication is being destroyed.
    if (!theManager) {
        theManager = new QTKGAManager();
        // The sender must be stopped before the process tears Qt down.
        qAddPostRoutine(&QTKGAManager::releaseGAManager);
    }
    return theManager;
}

void QTKGAManager::releaseGAManager()
{
    delete theManager;
    // Reset so that a later GAManager call builds a fresh instance instead of returning a deleted
    // one.
    theManager = nullptr;
}

QTKGAManager::QTKGAManager() = default;

QTKGAManager::~QTKGAManager()
{
    // destroy() stops and joins the worker before it is deleted, because deleting a QThread that
    // is still running is an error in Qt.
    if (m_thread) {
        m_thread->destroy();
        delete m_thread;
    }
}

QTKGAThread* QTKGAManager::senderThread()
{
    // Only the configuration calls reach this; sendGAInfo reads m_thread directly, so sending
    // never starts the thread.
    if (!m_thread)
        m_thread = new QTKGAThread();
    return m_thread;
}

void QTKGAManager::initGaConfigId(const QString& clientId, const QString& title, const QString& additional,
                                  const QString& measurementId, const QString& apiSecret,
                                  const QString& trackingId)
{
    senderThread()->initGaConfigId(clientId, title, additional, measurementId, apiSecret, trackingId);
}

void QTKGAManager::initGAConfig(const QString& clientId, const QString& title, const QString& additional,
                                const QString& trackingId)
{
    senderThread()->initGAConfig(clientId, title, additional, trackingId);
}

void QTKGAManager::setCollectEndpoint(const QString& endpoint)
{
    // The hits carry the measurement id and the API secret: never in clear.
    const auto allowed = [](const QString& address) {
        return QNetworkRequestClass::isAllowedUrl(QUrl(address, QUrl::StrictMode));
    };
    const QString fromEnvironment = qEnvironmentVariable("PARLOWE_ANALYTICS_ENDPOINT");
    // An allowed environment endpoint wins; if that one is refused, the argument is still tried.
    if (!fromEnvironment.isEmpty()) {
        if (allowed(fromEnvironment)) {
            senderThread()->setCollectEndpoint(fromEnvironment);
            return;
        }
        MMLog("[UI] Analytics endpoint of the environment refused: not HTTPS");
    }
    if (allowed(endpoint))
        senderThread()->setCollectEndpoint(endpoint);
    else
        MMLog("[UI] Analytics endpoint refused: not HTTPS");
}

// A missing file leaves the previous table in place, and so does an unopenable one, since
// isValidFile returns false before the clear.
void QTKGAManager::loadGAConfigureFile(const QString& path)
{
    if (!QFile::exists(path))
        return;
    QDomDocument document;
    if (!isValidFile(path, document))
        return;
    // The table is cleared only after the file was read. Duplicate ids keep the last element,
    // because QMap::insert replaces the earlier one.
    m_table.clear();
    const QDomNodeList events = document.documentElement().childNodes();
    for (int i = 0; i < events.count(); ++i) {
        const QTKGAInfo info = infoFromElement(events.at(i).toElement());
        m_table.insert(info.id, info);
    }
}

bool QTKGAManager::isValidFile(const QString& path, QDomDocument& document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QString error;
    if (!QSafeXml::setContent(document, file.readAll(), &error)) {
        // A damaged table switches analytics off; the file is kept as it is.
        MMLog("[UI] Xml Path:%s", qUtf8Printable(path));
        MMLog("[UI] %s", qUtf8Printable(error));
        qWarning("Warning QTKGAManager::isValidFile: %s", qUtf8Printable(path));
        // The content becomes an empty root and the call still returns true. loadGAConfigureFile
        // then clears the table and adds no events, so every later send finds no entry.
        document.setContent(QStringLiteral("<ROOTITEM/>"));
    }
    return true;
}

void QTKGAManager::SaveXml(const QString& path, const QDomDocument& document)
{
    QTKProjectSetting::SaveXml(path, document);
}

void QTKGAManager::sendGAInfo(int id, const QString& label)
{
    // The switch and the environment are checked on each call, so a change takes effect from the
    // next event.
    if (!m_enable || !analyticsAllowedByEnvironment() || !m_thread)
        return;
    const auto entry = m_table.constFind(id);
    if (entry == m_table.constEnd())
        return;
    // Copied so the label stays per send and the table entry keeps no label.
    QTKGAInfo info = *entry;
    info.label = label;
    m_thread->addGaInfo(info);
}

void QTKGAManager::setGAEnable(bool enable)
{
    m_enable = enable;
}
