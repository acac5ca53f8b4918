// A real browser opens an export: headless Chromium (or Firefox) loads the
// Messages, Photos and Links pages of a backup whose chats hold script and
// markup, and the test checks the dumped document, every link of the pages and
// that no chat text ran as script. Skipped only where no browser is installed.

#include "ChatStorageBuilder.h"
#include "PreviewTrees.h"
#include "QScanContentNode.h"
#include "WhatsAppBackupWriter.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using ravel::fixtures::ChatStorageBuilder;

namespace {

const char kScriptText[] = "<script>document.title='pwned';document.body.setAttribute('data-pwned','1')</script>";
const char kImageText[] = "<img src=x onerror=\"document.title='pwned';document.body.appendChild(document.createElement('pwned'))\">";
const char kScriptAccount[] = "javascript:document.title='pwned'";

QByteArray pngBytes()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(39, 130, 225));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return buffer.data();
}

bool writeHostileBackup(const QString& folder, std::string& error)
{
    return WhatsAppBackupWriter::write(
        folder.toStdString(),
        [](ChatStorageBuilder& db) {
            const auto chat = db.addChat("491533@s.whatsapp.net", "<b>Mallory</b>");
            ChatStorageBuilder::Message message;
            message.date = ChatStorageBuilder::appleTime(2024, 6, 1, 9, 0);
            for (const char* text : {kScriptText, kImageText}) {
                message.text = text;
                db.addMessage(chat, message);
                message.date += 60;
            }
            ChatStorageBuilder::Message picture;
            picture.type = 1;
            picture.date = message.date + 60;
            picture.mediaPath = "Media/m/1/it's a \"photo\" #1.png";
            db.addMessage(chat, picture);
        },
        {{"Media/m/1/it's a \"photo\" #1.png", pngBytes().toStdString()}}, nullptr, error);
}

QString findBrowser()
{
    for (const char* name : {"chromium", "chromium-browser", "google-chrome", "firefox-esr", "firefox"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

bool isFirefox(const QString& browser) { return browser.contains("firefox"); }

// Runs the browser headless on the page; its standard output.
QByteArray runBrowser(const QString& browser, const QStringList& task, const QString& page)
{
    QStringList arguments;
    if (isFirefox(browser))
        arguments << "--headless" << task << QUrl::fromLocalFile(page).toString();
    else
        arguments << "--headless" << "--no-sandbox" << "--disable-gpu" << "--no-first-run" << "--disable-extensions"
                  << "--virtual-time-budget=3000" << task << QUrl::fromLocalFile(page).toString();
    QProcess process;
    process.start(browser, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    return process.readAllStandardOutput();
}

// Every href and src value of a page.
QStringList linksOf(const QString& page)
{
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QStringList links;
    const QRegularExpression attribute(QStringLiteral("(?:href|src)=(?:\"([^\"]*)\"|'([^']*)')"));
    for (auto it = attribute.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        links << (match.captured(1).isNull() ? match.captured(2) : match.captured(1));
    }
    return links;
}

QString unescaped(QString value)
{
    return value.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
}

} // namespace

class TestExportInBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesRenderWithoutRunningChatTexts_data();
    void pagesRenderWithoutRunningChatTexts();
    void everyLinkFindsItsFile();

private:
    QTemporaryDir m_work;
    QString m_browser;
    QString m_folder;
};

void TestExportInBrowser::initTestCase()
{
    m_browser = findBrowser();
    if (m_browser.isEmpty())
        QSKIP("No headless browser is installed (Debian package chromium, or firefox-esr): the export is not opened.");
    const QString backup = m_work.filePath("backup");
    std::string error;
    QVERIFY2(writeHostileBackup(backup, error), error.c_str());
    PreviewTrees preview(backup, Wat_Ui::Recovery_All);
    QVERIFY(preview.ok);
    // The Links page: an address and a script where an account stands.
    QTreeNode* links = preview.rootOf(Wat_Ui::Classify_Links);
    auto* address = new QScanContentNode("<i>Example</i> page", 1);
    address->setAccount("https://example.org/page?a=1&b=<2>");
    links->addChildren(address);
    auto* hostile = new QScanContentNode("script link", 1);
    hostile->setAccount(kScriptAccount);
    links->addChildren(hostile);
    m_folder = m_work.filePath("export/B/WhatsApp");
    QVERIFY(QDir().mkpath(m_folder));
    QBackupExportManager manager;
    QSignalSpy finished(&manager, &QBackupExportManager::emitExportFinish);
    QVERIFY(manager.startExport(preview.trees, m_folder));
    QVERIFY(finished.wait(30000));
    QVERIFY(finished.at(0).at(0).toBool());
    for (const char* page : {"Messages.html", "Photos.html", "Links.html"})
        QVERIFY2(QFileInfo::exists(m_folder + "/" + page), page);
}

void TestExportInBrowser::pagesRenderWithoutRunningChatTexts_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("heading");
    QTest::newRow("messages") << "Messages.html" << "<h2>Messages(1)</h2>";
    QTest::newRow("photos") << "Photos.html" << "<h2>Photos(1)</h2>";
    QTest::newRow("links") << "Links.html" << "<h2>Links(";
}

void TestExportInBrowser::pagesRenderWithoutRunningChatTexts()
{
    QFETCH(QString, page);
    QFETCH(QString, heading);
    const QString path = m_folder + "/" + page;
    const QString dom = QString::fromUtf8(runBrowser(m_browser, {"--dump-dom"}, path));
    QVERIFY2(dom.contains("<table"), qPrintable(dom.left(400)));
    QVERIFY(dom.contains(heading));
    QVERIFY(dom.contains("<title>Corvane Parlowe</title>"));
    // The chat texts stand as text: no attribute, element or title they would make.
    QVERIFY(!dom.contains("data-pwned=\"1\""));
    QVERIFY(!dom.contains("<pwned"));
    QVERIFY(!dom.contains("<title>pwned"));
    QVERIFY(!dom.contains("<script"));
    QVERIFY(!dom.contains("href='javascript:") && !dom.contains("href=\"javascript:"));
    if (page == "Messages.html") {
        QVERIFY(dom.contains("&lt;script&gt;document.title="));
        QVERIFY(dom.contains("&lt;b&gt;Mallory&lt;/b&gt;"));
    }
    if (!isFirefox(m_browser)) {
        const QString shot = m_work.filePath(page + ".png");
        runBrowser(m_browser, {"--window-size=1280,900", "--screenshot=" + shot}, path);
        QVERIFY(QImage(shot).width() > 0);
        // Kept for a look when asked for.
        if (qEnvironmentVariableIsSet("PARLOWE_BROWSER_SHOTS"))
            QFile::copy(shot, qEnvironmentVariable("PARLOWE_BROWSER_SHOTS") + "/" + page + ".png");
    }
}

void TestExportInBrowser::everyLinkFindsItsFile()
{
    int checked = 0;
    for (const QString& page : QDir(m_folder).entryList({"*.html"})) {
        for (const QString& raw : linksOf(m_folder + "/" + page)) {
            const QString link = unescaped(raw);
            // A chat without an avatar keeps its empty avatar link: the page itself.
            if (link.isEmpty())
                continue;
            const QUrl url(link);
            if (!url.scheme().isEmpty()) {
                QVERIFY2(QStringList({"http", "https", "mailto", "tel"}).contains(url.scheme()), qPrintable(link));
                continue;
            }
            const QString file = QDir::cleanPath(m_folder + "/" + QUrl::fromPercentEncoding(link.toUtf8()));
            QVERIFY2(file.startsWith(m_folder + "/"), qPrintable(link));
            QVERIFY2(QFileInfo(file).isFile(), qPrintable(page + ": " + link));
            ++checked;
        }
    }
    QVERIFY(checked >= 3);
}

QTEST_GUILESS_MAIN(TestExportInBrowser)
#include "tst_exportinbrowser.moc"
