/*
 * Tests the analytics sender by pointing the QTKGAManager singleton at a LocalHttpServer that
 * answers 204 on /mp/collect and checking what arrives. The checks cover the request path and
 * query, the compact JSON body, queue order, how event names are formed, how the event table file
 * is read, which switches turn sending off or redirect it, and that identifiers stay out of the
 * log and debug output. init enables analytics through the environment and starts a fresh server.
 * startManager writes the table file and configures the manager, and cleanup releases the manager
 * before deleting the server. Several cases queue event 99 last and expect it to be the first hit,
 * which shows that every earlier event was dropped.
 */
#include "EventWait.h"
#include "LocalHttpServer.h"
#include "MMLog.h"
#include "QGAInfoDelegate.h"
#include "QTKGAManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

namespace {

const QString kMeasurementId = QStringLiteral("G-TESTSTREAM1");
const QString kSecret = QStringLiteral("test-secret-Zq81");

// Filled by captureMessages while that handler is installed. Each test clears it before installing
// the handler.
QStringList capturedDebug;

void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedDebug << message;
}

QJsonObject bodyOf(const LocalHttpServer::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

QString eventNameOf(const LocalHttpServer::Request& request)
{
    return bodyOf(request).value("events").toArray().first().toObject().value("name").toString();
}

} // namespace

class tst_Analytics : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hitHasPathQueryAndCompactBody();
    void hitsArriveInQueueOrder();
    void eventNames_data();
    void eventNames();
    void eventTable_data();
    void eventTable();
    void malformedTableIsKeptAndSendsNothing();
    void tableWithEntitiesIsRefused();
    void switchAndEnvironmentTurnAnalyticsOff();
    void environmentEndpointWins();
    void plainHttpEndpointOffThisMachineIsRefused_data();
    void plainHttpEndpointOffThisMachineIsRefused();
    void delegateSlotsSendTheirNumbers();
    void senderStopsAtReleaseDuringAStalledPost();
    void identifiersNeverReachLogOrDebugOutput();
    void savedTableReadsBack();

private:
    void startManager(const QString& table);
    // Queues event 99 after the others and names the first hit to arrive:
    // "sentinel" shows that nothing queued before it was sent.
    QString sentinelArrivesAlone();

    QTemporaryDir m_folder;
    LocalHttpServer* m_server = nullptr;
};

void tst_Analytics::init()
{
    // The endpoint variable is cleared because some tests set it, and a leftover value would
    // redirect the next test's hits.
    qputenv("PARLOWE_ANALYTICS", "1");
    qunsetenv("PARLOWE_ANALYTICS_ENDPOINT");
    m_server = new LocalHttpServer;
    // A 204 with the default Answer behaviour sends an empty body with Content-Length 0.
    m_server->setReply("/mp/collect", {204, {}, {}, {}});
}

void tst_Analytics::cleanup()
{
    // The manager is released first so that its sender has stopped before the server it posts to
    // is destroyed.
    QTKGAManager::releaseGAManager();
    delete m_server;
    m_server = nullptr;
}

void tst_Analytics::startManager(const QString& table)
{
    const QString path = m_folder.filePath("GAConfigure.dat");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(table.toUtf8());
    file.close();
    QTKGAManager* manager = QTKGAManager::GAManager();
    manager->initGaConfigId("machine+97636", "Corvane Parlowe", QString(), kMeasurementId, kSecret, QString());
    // The endpoint is only scheme, host and port. The hits arrive at "/mp/collect", as
    // hitHasPathQueryAndCompactBody checks.
    manager->setCollectEndpoint(m_server->url(QString()));
    manager->loadGAConfigureFile(path);
}

QString tst_Analytics::sentinelArrivesAlone()
{
    // Hits arrive in queue order, so if any event queued earlier had been sent, it would arrive
    // before this one.
    QTKGAManager::GAManager()->sendGAInfo(99, QString());
    if (!m_server->waitForRequests(1))
        return QStringLiteral("nothing arrived");
    return eventNameOf(m_server->requests().first());
}

void tst_Analytics::hitHasPathQueryAndCompactBody()
{
    startManager("<t><e id='3' enable='1' name='Function Transfer'/></t>");
    QTKGAManager::GAManager()->sendGAInfo(3, QString());
    QVERIFY(m_server->waitForRequests(1));
    const LocalHttpServer::Request hit = m_server->requests().first();
    QCOMPARE(hit.method, QByteArray("POST"));
    const QList<QByteArray> target = hit.target.split('?');
    QCOMPARE(target.first(), QByteArray("/mp/collect"));
    QCOMPARE(target.last(), ("measurement_id=" + kMeasurementId + "&api_secret=" + kSecret).toUtf8());
    // The exact bytes show that the blank in "Function Transfer" was removed and the JSON carries
    // no whitespace.
    QCOMPARE(hit.body, QByteArray(R"({"client_id":"machine+97636","events":[{"name":"FunctionTransfer","params":{}}]})"));
}

void tst_Analytics::hitsArriveInQueueOrder()
{
    startManager("<t><e id='1' enable='1' name='first'/><e id='2' enable='1' name='second'/></t>");
    QTKGAManager::GAManager()->sendGAInfo(2, QString());
    QTKGAManager::GAManager()->sendGAInfo(1, QString());
    QVERIFY(m_server->waitForRequests(2));
    QCOMPARE(eventNameOf(m_server->requests().at(0)), QStringLiteral("second"));
    QCOMPARE(eventNameOf(m_server->requests().at(1)), QStringLiteral("first"));
    for (const auto& hit : m_server->requests())
        QCOMPARE(bodyOf(hit).value("events").toArray().size(), 1);
}

void tst_Analytics::eventNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("sent");
    const QString long45 = QString(45, QLatin1Char('n'));
    // Tabs and runs of blanks are removed, a label is appended after '_', and the name is cut to
    // 40 characters before the label is added.
    QTest::newRow("blanks removed") << "Set  export\tfolder" << "" << "Setexportfolder";
    QTest::newRow("label appended") << "Auto open" << "Set_Folder_1" << "Autoopen_Set_Folder_1";
    QTest::newRow("cut to 40") << long45 << "" << long45.left(40);
    QTest::newRow("cut before the label") << long45 << "Set_Folder_0" << long45.left(40) + "_Set_Folder_0";
}

void tst_Analytics::eventNames()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, sent);
    // A literal tab in an XML attribute would be normalized to a space, so it is written as the
    // reference "&#9;" to reach the parser as a tab.
    startManager(QStringLiteral("<t><e id='29' enable='1' name='%1'/></t>").arg(name.replace('\t', "&#9;")));
    QTKGAManager::GAManager()->sendGAInfo(29, label);
    QVERIFY(m_server->waitForRequests(1));
    QCOMPARE(eventNameOf(m_server->requests().first()), sent);
}

void tst_Analytics::eventTable_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("sent");
    const QString sentinel = QStringLiteral("<e id='99' enable='1' name='sentinel'/>");
    // Together the rows expect the following: any nonzero numeric enable turns an event on, while
    // "true" or a missing enable leaves it off. A non-numeric id reads as 0, a comment acts as a
    // disabled entry with id 0 that replaces the earlier 0, and a later duplicate id replaces an
    // earlier one.
    QTest::newRow("enable 1") << "<e id='5' enable='1' name='five'/>" + sentinel << 5 << "five";
    QTest::newRow("enable 7 counts as on") << "<e id='5' enable='7' name='five'/>" + sentinel << 5 << "five";
    QTest::newRow("enable true is off") << "<e id='5' enable='true' name='five'/>" + sentinel << 5 << "sentinel";
    QTest::newRow("enable missing is off") << "<e id='5' name='five'/>" + sentinel << 5 << "sentinel";
    QTest::newRow("unlisted number") << "<e id='5' enable='1' name='five'/>" + sentinel << 6 << "sentinel";
    QTest::newRow("non-numeric id is 0") << "<e id='x' enable='1' name='zero'/>" + sentinel << 0 << "zero";
    QTest::newRow("comment is a disabled 0")
        << "<e id='0' enable='1' name='zero'/><!-- note -->" + sentinel << 0 << "sentinel";
    QTest::newRow("later duplicate wins")
        << "<e id='5' enable='1' name='early'/><e id='5' enable='1' name='late'/>" + sentinel << 5 << "late";
}

void tst_Analytics::eventTable()
{
    QFETCH(QString, events);
    QFETCH(int, id);
    QFETCH(QString, sent);
    startManager("<table>" + events + "</table>");
    QTKGAManager::GAManager()->sendGAInfo(id, QString());
    QCOMPARE(sentinelArrivesAlone(), sent);
}

void tst_Analytics::malformedTableIsKeptAndSendsNothing()
{
    const QString broken = QStringLiteral("<t><e id='99' enable='1' name='sentinel'/>");
    startManager(broken);
    QTKGAManager::GAManager()->sendGAInfo(99, QString());
    // Waits 200 ms so that a hit sent late would still show up before the check.
    EventWait::letStraysShow(200);
    QVERIFY(m_server->requests().isEmpty());
    QFile file(m_folder.filePath("GAConfigure.dat"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Loading the malformed table must leave the file byte for byte as it was written.
    QCOMPARE(QString::fromUtf8(file.readAll()), broken);
}

// An internal entity referenced 20,000 times: expanded it would be some 20 MB
// of names. The table is refused, so even its sentinel sends nothing.
void tst_Analytics::tableWithEntitiesIsRefused()
{
    // The sentinel comes before the element that uses the entity. Its absence therefore shows that
    // the whole table was refused, not just the large name.
    QString table = QStringLiteral("<!DOCTYPE t [<!ENTITY a \"%1\">]><t><e id='99' enable='1' name='sentinel'/>"
                                   "<e id='1' enable='1' name='")
                        .arg(QString(1000, QLatin1Char('x')));
    for (int i = 0; i < 20000; ++i)
        table += QStringLiteral("&a;");
    table += QStringLiteral("'/></t>");
    startManager(table);
    QTKGAManager::GAManager()->sendGAInfo(99, QString());
    EventWait::letStraysShow(200);
    QVERIFY(m_server->requests().isEmpty());
}

void tst_Analytics::switchAndEnvironmentTurnAnalyticsOff()
{
    startManager("<t><e id='1' enable='1' name='one'/><e id='99' enable='1' name='sentinel'/></t>");
    QTKGAManager* manager = QTKGAManager::GAManager();
    // Both the switch and PARLOWE_ANALYTICS=0 must drop event 1. Both are restored before the
    // sentinel, which must be the first hit.
    manager->setGAEnable(false);
    manager->sendGAInfo(1, QString());
    manager->setGAEnable(true);
    qputenv("PARLOWE_ANALYTICS", "0");
    manager->sendGAInfo(1, QString());
    qputenv("PARLOWE_ANALYTICS", "1");
    QCOMPARE(sentinelArrivesAlone(), QStringLiteral("sentinel"));
}

void tst_Analytics::environmentEndpointWins()
{
    qputenv("PARLOWE_ANALYTICS_ENDPOINT", m_server->url(QString()).toUtf8());
    QTKGAManager* manager = QTKGAManager::GAManager();
    manager->initGaConfigId("c", "t", QString(), kMeasurementId, kSecret, QString());
    // Nothing is expected to listen on port 1, so a hit reaching m_server can only have used the
    // environment endpoint.
    manager->setCollectEndpoint(QStringLiteral("http://127.0.0.1:1"));
    QTemporaryFile table;
    QVERIFY(table.open());
    table.write("<t><e id='4' enable='1' name='backup'/></t>");
    table.close();
    manager->loadGAConfigureFile(table.fileName());
    manager->sendGAInfo(4, QString());
    QVERIFY(m_server->waitForRequests(1));
}

void tst_Analytics::plainHttpEndpointOffThisMachineIsRefused_data()
{
    QTest::addColumn<bool>("fromEnvironment");
    QTest::newRow("setting") << false;
    QTest::newRow("environment") << true;
}

// The refused address is served by a server on every address, so a hit sent
// there would arrive; the hits go to the allowed loopback endpoint instead.
void tst_Analytics::plainHttpEndpointOffThisMachineIsRefused()
{
    QFETCH(bool, fromEnvironment);
    const QString other = LocalHttpServer::nonLoopbackAddress();
    if (other.isEmpty())
        QSKIP("this machine has no address but the loopback one");
    // The refused address belongs to a real server, so a check for an empty request list means
    // something. In the setting row, the manager keeps the loopback endpoint that startManager
    // set.
    LocalHttpServer wide(QString(), QString(), true);
    wide.setReply("/mp/collect", {204, {}, {}, {}});
    const QString refused = wide.urlAt(other, QString());
    startManager("<t><e id='99' enable='1' name='sentinel'/></t>");
    if (fromEnvironment) {
        qputenv("PARLOWE_ANALYTICS_ENDPOINT", refused.toUtf8());
        QTKGAManager::GAManager()->setCollectEndpoint(m_server->url(QString()));
    } else {
        QTKGAManager::GAManager()->setCollectEndpoint(refused);
    }
    QCOMPARE(sentinelArrivesAlone(), QStringLiteral("sentinel"));
    QVERIFY(wide.requests().isEmpty());
}

void tst_Analytics::delegateSlotsSendTheirNumbers()
{
    startManager("<t><e id='3' enable='1' name='transfer'/><e id='29' enable='1' name='open'/>"
                 "<e id='43' enable='1' name='back'/></t>");
    QGAInfoDelegate* delegate = QGAInfoDelegate::GADelegateObject();
    delegate->OnBtnTransfer();
    delegate->OnAutoOpenFolder(true);
    delegate->OnAutoOpenFolder(false);
    delegate->OnRfBtnBack();
    // The first call of OnAutoOpenFolder with true expects the label "_Set_Folder_0" and the call
    // with false expects "_Set_Folder_1", as the expected list shows.
    QVERIFY(m_server->waitForRequests(4));
    QStringList names;
    for (const auto& hit : m_server->requests())
        names << eventNameOf(hit);
    QCOMPARE(names, QStringList({"transfer", "open_Set_Folder_0", "open_Set_Folder_1", "back"}));
}

void tst_Analytics::senderStopsAtReleaseDuringAStalledPost()
{
    // With Stall the server records the post but never answers, so the request stays open.
    m_server->setReply("/mp/collect", {200, {}, {}, LocalHttpServer::Behaviour::Stall});
    startManager("<t><e id='1' enable='1' name='one'/></t>");
    QTKGAManager::GAManager()->sendGAInfo(1, QString());
    // Waiting for the request ensures the post is in flight when release is called. The test
    // passes only if releaseGAManager returns.
    QVERIFY(m_server->waitForRequests(1));
    // The post would wait two minutes for an answer; release must not.
    QTKGAManager::releaseGAManager();
}

// Sends a hit and loads a broken table while both the log file and debug output are captured. The
// checks for "Xml Path:" and "--url--" prove that something was written, so the later checks that
// no identifier appears are not passing on empty output.
void tst_Analytics::identifiersNeverReachLogOrDebugOutput()
{
    QTemporaryDir logFolder;
    MMLogEnable(1);
    QVERIFY(MMLogInit(qUtf8Printable(logFolder.path()), "log.txt"));
    capturedDebug.clear();
    QtMessageHandler previous = qInstallMessageHandler(captureMessages);

    startManager("<t><e id='1' enable='1' name='one'/></t>");
    QGAInfoDelegate::GADelegateObject()->OnBtnWhatsApp();
    const bool arrived = m_server->waitForRequests(1);
    startManager("<t><broken>");
    QTKGAManager::releaseGAManager();

    // The handler and log are restored before any QVERIFY, since a failing check returns from the
    // test at once.
    qInstallMessageHandler(previous);
    MMLogClose();
    MMLogEnable(0);
    QVERIFY(arrived);
    // The secret must still reach the server in the query, so its absence from the output is not
    // just because nothing was sent.
    QVERIFY(m_server->requests().first().target.contains(kSecret.toUtf8()));

    QFile log(logFolder.filePath("log.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(log.readAll());
    QVERIFY(logText.contains("Xml Path:"));
    const QString debugText = capturedDebug.join('\n');
    QVERIFY(debugText.contains("--url--"));
    for (const QString& identifier : {kSecret, kMeasurementId}) {
        QVERIFY2(!logText.contains(identifier), qPrintable(identifier));
        QVERIFY2(!debugText.contains(identifier), qPrintable(identifier));
    }
}

void tst_Analytics::savedTableReadsBack()
{
    QDomDocument table;
    QVERIFY(table.setContent(QStringLiteral("<ROOTITEM><item id=\"1\" category=\"Übertragung\"/></ROOTITEM>")));
    const QString path = m_folder.filePath("saved.xml");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // The old 4096-byte content must be gone after the save, which shows that SaveXml truncates
    // the file.
    old.write(QByteArray(4096, 'x'));
    old.close();

    QTKGAManager::GAManager()->SaveXml(path, table);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    QVERIFY(!text.contains("xxxx"));
    // The expected layout indents child elements by four spaces. The later comparison checks that
    // "Übertragung" survives a write and a reread.
    QVERIFY(text.contains("\n    <item "));
    QDomDocument back;
    QVERIFY(back.setContent(text));
    QCOMPARE(back.documentElement().firstChildElement().attribute("category"), QStringLiteral("Übertragung"));
    // The saved file must grant no group or other permissions.
    QCOMPARE(saved.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());

    // A folder that does not exist cannot take the file: a warning, nothing written.
    capturedDebug.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    const QString missing = m_folder.filePath("missing/saved.xml");
    QTKGAManager::GAManager()->SaveXml(missing, table);
    qInstallMessageHandler(previous);
    // The warning is expected to be exactly this text, trailing newline included.
    QCOMPARE(capturedDebug, QStringList("error::ParserXML->writeOperateXml->file.open\n"));
    QVERIFY(!QFileInfo::exists(missing));
}

QTEST_GUILESS_MAIN(tst_Analytics)
#include "tst_analytics.moc"
