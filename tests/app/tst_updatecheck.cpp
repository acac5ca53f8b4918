/*
 * Drives the update check end to end, from the main window's "actCheckUpdates" action to local
 * servers. There are two TLS servers sharing one self-signed certificate, which a row trusts only
 * by adding it to the default TLS configuration, and one plain HTTP server. Each outcome arrives
 * through the shared updater's emitCheckFinished signal. QModalDialogAnswer answers the message
 * box the check raises, and its inspector captures the box's text. Any https link the program
 * opens is caught by this object's URL handler into opened. init stores fresh shell settings and
 * snapshots the default TLS configuration, and cleanup deletes the settings file and restores that
 * snapshot, so trust and last-check dates never carry from one test into the next.
 */
#include "EventWait.h"
#include "LocalHttpServer.h"
#include "MainWindow.h"
#include "QModalDialogAnswer.h"
#include "QProjectSetting.h"
#include "QTKFontSubstitution.h"
#include "QTKMessageBox.h"
#include "QTKProjectPath.h"
#include "ShellTestSettings.h"
#include "SUUpdater.h"

#include <QAction>
#include <QDesktopServices>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Wraps the given items in a minimal RSS 2.0 channel, the shape the updater reads as an appcast.
QByteArray appcast(const QByteArray& items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Corvane Parlowe</title>" + items
           + "</channel></rss>";
}

// One feed entry: the version goes both into the title and into <version>, and link is the page
// the updater opens for it.
QByteArray item(const char* version, const char* link)
{
    return QByteArray("<item><title>Corvane Parlowe ") + version + "</title><version>" + version + "</version><link>"
           + link + "</link></item>";
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

public:
    // Every URL handed to QDesktopServices with the https scheme, in arrival order; compared with
    // the expected download link and emptied in cleanup.
    QList<QUrl> opened;

public slots:
    // Registered by name as the https handler in initTestCase, so it must stay a slot called
    // "open" taking a const QUrl&.
    void open(const QUrl& url) { opened << url; }

private slots:
    void initTestCase()
    {
        QTKFontSubstitution::install();
        // Without TLS support every https row would end as CouldNotCheck, so the run stops here
        // rather than passing for the wrong reason.
        QVERIFY2(QSslSocket::supportsSsl(), "Qt has no TLS support here");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                  m_folder.filePath("key.pem"), "-out", m_folder.filePath("cert.pem")});
        QVERIFY(openssl.waitForFinished(EventWait::kDeadlineMs));
        QCOMPARE(openssl.exitCode(), 0);
        // Both TLS servers serve the same certificate; whether it is trusted depends only on the
        // default configuration each test sets.
        m_trusted = new LocalHttpServer(m_folder.filePath("cert.pem"), m_folder.filePath("key.pem"));
        m_untrusted = new LocalHttpServer(m_folder.filePath("cert.pem"), m_folder.filePath("key.pem"));
        m_plain = new LocalHttpServer;
        // Sends https openUrl calls to open() instead of a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        delete m_trusted;
        delete m_untrusted;
        delete m_plain;
    }

    void init()
    {
        // Every test starts from freshly stored shell settings; automaticCheckRunsOnceADay writes
        // its last-check date into this same file.
        QVERIFY(storeShellSettings());
        // Taken before any test adds the certificate, so cleanup can drop the added trust again.
        m_trust = QSslConfiguration::defaultConfiguration();
    }

    void cleanup()
    {
        // Removing the settings file keeps one test's last-check date from suppressing the
        // automatic check in another.
        QFile::remove(shellSettingsFile());
        QSslConfiguration::setDefaultConfiguration(m_trust);
        opened.clear();
    }

    void checkTellsTheUser_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // The items are out of order (1.0.0, 1.2.0, 1.1.9), so the updater must pick the highest,
        // 1.2.0, not the first or last item; the installed version is 1.0.0.4.
        const QByteArray newer = appcast(item("1.0.0", "https://www.corvane.com/old")
                                         + item("1.2.0", "https://www.corvane.com/download/1.2.0")
                                         + item("1.1.9", "https://www.corvane.com/download/1.1.9"));
        QTest::newRow("newer version") << "https" << newer << true << int(SUUpdater::NewVersion)
                                       << "A new version of Corvane Parlowe is available: 1.2.0. You have version 1.0.0.4.";
        QTest::newRow("same version") << "https" << appcast(item("1.0.0.4", "https://www.corvane.com/d")) << true
                                      << int(SUUpdater::UpToDate) << "Corvane Parlowe 1.0.0.4 is the newest version available.";
        const QString couldNot = QStringLiteral("Could not check for updates. Please check your network connection and try again later.");
        // "closed" points at port 1 on the loopback address, where no server of this test listens.
        QTest::newRow("unreachable") << "closed" << QByteArray() << true << int(SUUpdater::CouldNotCheck) << couldNot;
        // The server is up and serves the newer feed, yet the check must fail, because this row
        // never adds the certificate to the trusted set.
        QTest::newRow("certificate not trusted") << "untrusted" << newer << false << int(SUUpdater::CouldNotCheck) << couldNot;
        // Besides failing, this row checks further down that the plain server received no request
        // at all.
        QTest::newRow("plain http feed") << "http" << newer << true << int(SUUpdater::CouldNotCheck) << couldNot;
        QTest::newRow("not an appcast") << "https" << QByteArray("<html>busy</html>") << true
                                        << int(SUUpdater::CouldNotCheck) << couldNot;
        // The version is only reachable by expanding the internal entity &v; to 1.2.0; the row
        // expects a feed with a document type to be refused as a whole.
        QTest::newRow("feed with a document type")
            << "https"
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY v \"1.2.0\">]><rss version=\"2.0\"><channel>"
                          "<item><version>&v;</version><link>https://www.corvane.com/download/1.2.0</link></item>"
                          "</channel></rss>")
            << true << int(SUUpdater::CouldNotCheck) << couldNot;
        QTest::newRow("newer item with a plain http link") << "https"
                                                           << appcast(item("9.0", "http://www.corvane.com/d")
                                                                      + item("1.0.0.4", "https://www.corvane.com/d"))
                                                           << true << int(SUUpdater::UpToDate)
                                                           << "Corvane Parlowe 1.0.0.4 is the newest version available.";
    }

    void checkTellsTheUser()
    {
        QFETCH(QString, feed);
        QFETCH(QByteArray, body);
        QFETCH(bool, trusted);
        QFETCH(int, result);
        QFETCH(QString, message);
        // Trust is added only for rows marked trusted; cleanup restores the snapshot afterwards.
        if (trusted) {
            QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
            trust.addCaCertificates(m_folder.filePath("cert.pem"));
            QSslConfiguration::setDefaultConfiguration(trust);
        }
        QString url;
        // The feed column picks which server answers; any other value falls to the closed port.
        if (feed == QLatin1String("https"))
            url = m_trusted->url("/appcast.xml");
        else if (feed == QLatin1String("untrusted"))
            url = m_untrusted->url("/appcast.xml");
        else if (feed == QLatin1String("http"))
            url = m_plain->url("/appcast.xml");
        else
            url = QStringLiteral("https://127.0.0.1:1/appcast.xml");
        // Every server gets the same reply, so a row's outcome depends on its URL and trust alone,
        // not on a path missing on one server.
        for (LocalHttpServer* server : {m_trusted, m_untrusted, m_plain})
            server->setReply("/appcast.xml", {200, body, {}, {}});

        MainWindow window;
        // The feed URL is set after the window exists and before the action fires, so the check
        // reads this value.
        QProjectSetting::current()->m_updateFeedUrl = url;
        // The spy exists before the trigger, so the single finish emission cannot be missed.
        QSignalSpy finished(SUUpdater::sharedUpdater(), &SUUpdater::emitCheckFinished);
        QString shown;
        // The newer version is taken up: its link opens.
        QModalDialogAnswer answer(QStringLiteral("btnOk"), QStringLiteral("updateMessage"));
        // Copies the box's text before btnOk is pressed; the cast assumes the dialog named
        // updateMessage is a QTKMessageBox.
        answer.setInspector([&](QWidget* box) { shown = static_cast<QTKMessageBox*>(box)->getMessage(); });
        window.findChild<QAction*>(QStringLiteral("actCheckUpdates"))->trigger();
        WAIT_FOR(finished.size() == 1);
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        // The signal's first argument carries the CheckResult.
        QCOMPARE(int(finished.at(0).at(0).value<SUUpdater::CheckResult>()), result);
        QCOMPARE(shown, message);
        // Only NewVersion leads to an opened link, and only to the 1.2.0 download; pressing btnOk
        // on any other result opens nothing.
        const QList<QUrl> expected = result == SUUpdater::NewVersion
                                         ? QList<QUrl>{QUrl("https://www.corvane.com/download/1.2.0")}
                                         : QList<QUrl>();
        QCOMPARE(opened, expected);
        // The http feed is refused before any connection, so the plain server's request log stays
        // empty.
        if (feed == QLatin1String("http"))
            QVERIFY(m_plain->requests().isEmpty());
    }

    void endlessOrHugeFeedIsCutOff_data()
    {
        QTest::addColumn<int>("behaviour");
        QTest::newRow("endless") << int(LocalHttpServer::Behaviour::Endless);
        QTest::newRow("3 GiB") << int(LocalHttpServer::Behaviour::Huge);
    }

    // The check stops reading once the feed passes the size an appcast can
    // have: the sockets got only a few buffers more than that.
    void endlessOrHugeFeedIsCutOff()
    {
        QFETCH(int, behaviour);
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        trust.addCaCertificates(m_folder.filePath("cert.pem"));
        QSslConfiguration::setDefaultConfiguration(trust);
        // No body is given: the behaviour alone decides what the server streams.
        m_trusted->setReply("/big.xml", {200, {}, {}, LocalHttpServer::Behaviour(behaviour)});
        // streamedBytes counts over the server's whole life, so only the difference from this
        // starting value belongs to this check.
        const qint64 before = m_trusted->streamedBytes();
        MainWindow window;
        QProjectSetting::current()->m_updateFeedUrl = m_trusted->url("/big.xml");
        QSignalSpy finished(SUUpdater::sharedUpdater(), &SUUpdater::emitCheckFinished);
        QModalDialogAnswer answer(QStringLiteral("btnOk"), QStringLiteral("updateMessage"));
        window.findChild<QAction*>(QStringLiteral("actCheckUpdates"))->trigger();
        WAIT_FOR(finished.size() == 1);
        QVERIFY2(answer.answered(), qPrintable(answer.failure()));
        QCOMPARE(int(finished.at(0).at(0).value<SUUpdater::CheckResult>()), int(SUUpdater::CouldNotCheck));
        const qint64 streamed = m_trusted->streamedBytes() - before;
        // 64 MiB is finite for the endless feed and far below 3 GiB for the huge one, so staying
        // under it shows the reader stopped early.
        QVERIFY2(streamed < 64 * 1024 * 1024, qPrintable(QString::number(streamed)));
    }

    void automaticCheckRunsOnceADay()
    {
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        trust.addCaCertificates(m_folder.filePath("cert.pem"));
        QSslConfiguration::setDefaultConfiguration(trust);
        m_trusted->setReply("/daily.xml", {200, appcast(item("2.0", "https://www.corvane.com/download/2.0")), {}, {}});
        // The feed URL goes in through the stored shell settings, because the automatic check
        // starts while the window is still being built, before a test could set m_updateFeedUrl.
        QVERIFY(storeShellSettings("<sc_update_feed_url>" + m_trusted->url("/daily.xml").toUtf8() + "</sc_update_feed_url>"));
        // Turns the automatic check on; it is set back to "0" once both windows are done.
        qputenv("PARLOWE_AUTO_UPDATE", "1");
        // Counting from here isolates this test's requests from those of earlier tests on the same
        // server.
        const int requestsBefore = m_trusted->requests().size();
        {
            QSignalSpy finished(SUUpdater::sharedUpdater(), &SUUpdater::emitCheckFinished);
            // Answering "later" with btnCancel opens nothing, which the final opened check relies
            // on.
            QModalDialogAnswer later(QStringLiteral("btnCancel"), QStringLiteral("updateMessage"));
            MainWindow window;
            // Constructing the window alone has started the check.
            QVERIFY(SUUpdater::sharedUpdater()->isChecking());
            WAIT_FOR(finished.size() == 1);
            QVERIFY2(later.answered(), qPrintable(later.failure()));
            // A finished check records when it ran as an ISO date.
            QVERIFY(QDateTime::fromString(QProjectSetting::current()->m_lastUpdateCheck, Qt::ISODate).isValid());
            // What the program writes when it closes.
            QVERIFY(QProjectSetting::current()->saveValues());
        }
        {
            // The same day: no second check.
            MainWindow window;
            // The date saved by the first window is from the same day, so the second window starts
            // no check.
            QVERIFY(!SUUpdater::sharedUpdater()->isChecking());
        }
        qputenv("PARLOWE_AUTO_UPDATE", "0");
        // Exactly one feed request across both windows.
        QCOMPARE(m_trusted->requests().size(), requestsBefore + 1);
        QVERIFY(opened.isEmpty());
    }

    void versionsCompareNumberByNumber_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("order");
        // Missing parts count as 0, so 1.0 equals 1.0.0.0.
        QTest::newRow("missing counts as 0") << "1.0" << "1.0.0.0" << 0;
        // Parts compare as numbers: 10 > 9, so 1.10 is newer although it sorts before 1.9 as text.
        QTest::newRow("numbers, not text") << "1.10" << "1.9" << 1;
        QTest::newRow("older") << "1.0.0.3" << "1.0.0.4" << -1;
    }

    void versionsCompareNumberByNumber()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, order);
        QCOMPARE(SUUpdater::compareVersions(left, right), order);
    }

private:
    // Holds key.pem and cert.pem for the whole run.
    QTemporaryDir m_folder;
    LocalHttpServer* m_trusted = nullptr;
    LocalHttpServer* m_untrusted = nullptr;
    LocalHttpServer* m_plain = nullptr;
    // Default TLS configuration as it was before the current test changed it.
    QSslConfiguration m_trust;
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
