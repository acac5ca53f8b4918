// A real browser opens exports: headless Chromium (or Firefox) loads the
// Messages, Photos and Links pages of a backup whose chats hold script, markup,
// a NUL and names too long for a disk, and the test checks the dumped document
// and that no chat text ran as script. Chromium then follows every link of the
// exports of all five apps, each with a message of every kind and a file
// missing from the backup. Skipped only where no browser is installed.

#include "AppChatFixture.h"
#include "ChatStorageBuilder.h"
#include "EventWait.h"
#include "PreviewTrees.h"
#include "QScanContentNode.h"
#include "WhatsAppBackupWriter.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using ravel::fixtures::ChatStorageBuilder;

namespace {

// Each of these texts would leave a marker if it ran as script: a changed title, a data attribute
// or an added element. pagesRenderWithoutRunningChatTexts looks for these markers in the dumped
// document.
const char kScriptText[] = "<script>document.title='pwned';document.body.setAttribute('data-pwned','1')</script>";
const char kImageText[] = "<img src=x onerror=\"document.title='pwned';document.body.appendChild(document.createElement('pwned'))\">";
const char kScriptAccount[] = "javascript:document.title='pwned'";
// The array holds a NUL, so it is later copied with an explicit length: sizeof minus one keeps the
// text after the NUL and drops only the array's own terminator.
const char kNulText[] = "NUL[\0] BEL[\a]";
// Rows per page for the five-app exports. It is small enough that chats spread over several pages,
// so links between pages and to a chat's first row get followed.
constexpr int kFewRows = 3;
// 126 two-byte letters: 256 bytes with the extension, one more than a disk takes.
const std::string kLongName = [] {
    std::string name;
    for (int i = 0; i < 126; ++i)
        name += "\xC3\xA9";
    return name + ".png";
}();

QByteArray pngBytes()
{
    // Any readable picture will do; the same bytes serve both stored pictures.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(39, 130, 225));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return buffer.data();
}

// Mallory's chat: texts with script and a NUL, and a message of each kind
// WhatsApp has, among them files under names too long for a disk, a voice
// note, a sticker the backup lacks and links that are and are not addresses.
bool writeHostileBackup(const QString& folder, std::string& error)
{
    // 300 letters plus ".pdf" is 304 bytes, over the 255 a name may take.
    // longNamesAreShortenedToFit expects this one and the long picture name to be shortened.
    const std::string longDocument = std::string(300, 'd') + ".pdf";
    return WhatsAppBackupWriter::write(
        folder.toStdString(),
        [&](ChatStorageBuilder& db) {
            // The chat's display name is markup. The Messages page must show it escaped, not as
            // bold text.
            const auto chat = db.addChat("491533@s.whatsapp.net", "<b>Mallory</b>");
            ChatStorageBuilder::Message message;
            message.date = ChatStorageBuilder::appleTime(2024, 6, 1, 9, 0);
            // Every added message is dated 60 later than the one before it, from one running date,
            // so the dates rise in the order the messages are added.
            auto add = [&](ChatStorageBuilder::Message next) {
                message.date += 60;
                next.date = message.date;
                db.addMessage(chat, next);
            };
            // The NUL text is built with its length given, so the part after the NUL reaches the
            // chat store. textsKeepWhatFollowsANul checks that part on the page.
            for (const std::string& text : {std::string(kScriptText), std::string(kImageText),
                                           std::string(kNulText, sizeof kNulText - 1)}) {
                ChatStorageBuilder::Message line;
                line.text = text;
                add(line);
            }
            ChatStorageBuilder::Message media;
            media.type = 1;
            // The name has a double quote, an apostrophe, spaces and a '#'. In an href it must
            // stay inside the attribute, and the link checker must not read the '#' as a fragment.
            media.mediaPath = "Media/m/1/it's a \"photo\" #1.png";
            add(media);
            media.mediaPath = "Media/m/2/" + kLongName;
            add(media);
            // The file map below gives no bytes for this path, nor for the sticker, so the backup
            // lacks both. The checker then requires that no href or src points at them.
            media.mediaPath = "Media/m/3/missing.jpg";
            add(media);
            // The message is reset before each new kind, so fields set for the previous one, such
            // as mediaPath, do not carry over.
            media = ChatStorageBuilder::Message();
            media.type = 8;
            media.mediaPath = "Media/m/4/report.pdf";
            media.title = longDocument;
            add(media);
            media = ChatStorageBuilder::Message();
            media.type = 3;
            media.mediaPath = "Media/m/5/voice.opus";
            media.duration = 7;
            add(media);
            media = ChatStorageBuilder::Message();
            media.type = 15;
            media.mediaPath = "Media/m/6/sticker.webp";
            add(media);
            // These are a full address with a query, one without a scheme, and a script address.
            // The checker fails any href that does not resolve, and the page test fails any
            // javascript: href.
            for (const char* address : {"https://example.org/page?a=1&b=2", "example.org/page", kScriptAccount}) {
                ChatStorageBuilder::Message link;
                link.type = 7;
                link.text = address;
                link.url = address;
                link.title = "A page";
                add(link);
            }
            ChatStorageBuilder::Message card;
            card.type = 4;
            card.vcardName = "Bob";
            card.vcardString = "BEGIN:VCARD\nVERSION:3.0\nFN:Bob\nTEL;type=CELL:+44 7700 900205\nEND:VCARD";
            add(card);
            ChatStorageBuilder::Message place;
            place.type = 5;
            place.title = "Pier";
            place.latitude = 50.8;
            place.longitude = -0.1;
            add(place);
            ChatStorageBuilder::Message call;
            call.type = 59;
            call.duration = 42;
            add(call);
            // The name is 10 bytes with a NUL at the sixth. textsKeepWhatFollowsANul expects
            // "Chat" after it to survive.
            const auto quiet = db.addChat("491544@s.whatsapp.net", std::string("Quiet\0Chat", 10));
            ChatStorageBuilder::Message hello;
            hello.text = "hello";
            hello.date = message.date;
            db.addMessage(quiet, hello);
        },
        {{"Media/m/1/it's a \"photo\" #1.png", pngBytes().toStdString()},
         {"Media/m/2/" + kLongName, pngBytes().toStdString()},
         {"Media/m/4/report.pdf", "%PDF-1.4"},
         {"Media/m/5/voice.opus", "OggS voice"}},
        nullptr, error);
}

QString findBrowser()
{
    // Chromium's names come first, so Firefox is used only when none of them is found. The order
    // decides which browser every test runs.
    for (const char* name : {"chromium", "chromium-browser", "google-chrome", "firefox-esr", "firefox"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// The check is made on the path, so any executable whose path contains "firefox" counts as
// Firefox.
bool isFirefox(const QString& browser) { return browser.contains("firefox"); }

// Runs the browser headless on the page; its standard output.
QByteArray runBrowser(const QString& browser, const QStringList& task, const QUrl& page)
{
    QStringList arguments;
    // Firefox gets only --headless; the other flags are Chromium's. --virtual-time-budget gives
    // page scripts 3000 ms of virtual time before the DOM is dumped, so a script in chat text has
    // its chance to act.
    if (isFirefox(browser))
        arguments << "--headless" << task << page.toString();
    else
        arguments << "--headless" << "--no-sandbox" << "--disable-gpu" << "--no-first-run" << "--disable-extensions"
                  << "--virtual-time-budget=3000" << task << page.toString();
    QProcess process;
    process.start(browser, arguments);
    // On a timeout the process is killed and waited for, and whatever it printed is still
    // returned. A hung browser then fails the later checks instead of blocking the test.
    if (!process.waitForFinished(EventWait::kDeadlineMs)) {
        process.kill();
        process.waitForFinished();
    }
    return process.readAllStandardOutput();
}

// The order matters: &amp; is replaced last, so "&amp;lt;" becomes "&lt;" rather than "<".
QString unescaped(QString value)
{
    return value.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
}

// A page that makes the browser resolve every href and src of the pages as it
// would for a click, and load each file they name, and find the row a link to
// a row of a page names: one line per link that leads nowhere, then the number
// of links that resolve.
const char kLinkChecker[] = R"(<!DOCTYPE html><html><body><pre id="out"></pre><script>
const pages = %1;
const addresses = ['http:', 'https:', 'mailto:', 'tel:'];
function load(url) {
    const request = new XMLHttpRequest();
    request.open('GET', url, false);
    try { request.send(); return request.responseText; } catch (e) { return null; }
}
const documents = {};
function leadsSomewhere(url) {
    const file = url.href.split('#')[0];
    if (!(file in documents)) {
        const text = load(file);
        documents[file] = text === null ? null : new DOMParser().parseFromString(text, 'text/html');
    }
    const target = documents[file];
    return target !== null && (url.hash === '' || target.getElementById(decodeURIComponent(url.hash.slice(1))) !== null);
}
const lines = [];
let resolved = 0;
for (const page of pages) {
    const text = load(page);
    if (text === null) { lines.push('UNRESOLVED ' + page); continue; }
    const document_ = new DOMParser().parseFromString(text, 'text/html');
    for (const element of document_.querySelectorAll('[href], [src]')) {
        for (const name of ['href', 'src']) {
            if (!element.hasAttribute(name))
                continue;
            const value = element.getAttribute(name);
            let url = null;
            try { url = new URL(value, page); } catch (e) {}
            const ok = url !== null && value !== ''
                && (addresses.includes(url.protocol) || (url.protocol === 'file:' && leadsSomewhere(url)));
            if (ok) ++resolved; else lines.push('UNRESOLVED ' + page + ' ' + name + '=' + value);
        }
    }
}
lines.push('RESOLVED ' + resolved);
document.getElementById('out').textContent = lines.join('\n');
</script></body></html>)";

} // namespace

// Every slot reads the exports made once in initTestCase. A skip there, when no browser is found,
// skips every slot.
class TestExportInBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesRenderWithoutRunningChatTexts_data();
    void pagesRenderWithoutRunningChatTexts();
    void textsKeepWhatFollowsANul();
    void longNamesAreShortenedToFit();
    void everyLinkResolvesInChromium();

private:
    // Exports every app of the five-app backup from disk, one folder each.
    void exportEveryApp(const QString& backup);

    // Holds the backups, the exports, the screenshots and the checker page, and is removed with
    // the test object.
    QTemporaryDir m_work;
    QString m_browser;
    // This is the folder of the export of writeHostileBackup's preview, with the two Links rows
    // added.
    QString m_folder;
    // These are the five app exports, in exportEveryApp's loop order. A folder is listed only if
    // its export succeeded.
    QStringList m_appFolders;
};

void TestExportInBrowser::initTestCase()
{
    m_browser = findBrowser();
    if (m_browser.isEmpty())
        QSKIP("No headless browser is installed (Debian package chromium, or firefox-esr): the export is not opened.");
    const QString backup = m_work.filePath("backup");
    std::string error;
    QVERIFY2(writeHostileBackup(backup, error), error.c_str());
    // The first export runs from preview trees, not from disk, so rows can be added to the Links
    // tree before it starts.
    PreviewTrees preview(backup, Wat_Ui::Recovery_All);
    QVERIFY(preview.ok);
    // The Links page: an address and a script where an account stands.
    QTreeNode* links = preview.rootOf(Wat_Ui::Classify_Links);
    // The title and the account both carry characters that must be escaped: '<i>', '&' and '<2>'.
    auto* address = new QScanContentNode("<i>Example</i> page", 1);
    address->setAccount("https://example.org/page?a=1&b=<2>");
    links->addChildren(address);
    auto* hostile = new QScanContentNode("script link", 1);
    // The script address used for the chat link comes back here as an account. The Links page must
    // not turn it into a javascript: href.
    hostile->setAccount(kScriptAccount);
    links->addChildren(hostile);
    m_folder = m_work.filePath("export/B/WhatsApp");
    QVERIFY(QDir().mkpath(m_folder));
    QBackupExportManager manager;
    // The spy is made before startExport so that an early finish is not missed. Its first argument
    // is the success flag checked below.
    QSignalSpy finished(&manager, &QBackupExportManager::emitExportFinish);
    QVERIFY(manager.startExport(preview.trees, m_folder));
    QVERIFY(finished.wait(EventWait::kDeadlineMs));
    QVERIFY(finished.at(0).at(0).toBool());
    for (const char* page : {"Messages.html", "Photos.html", "Links.html"})
        QVERIFY2(QFileInfo::exists(m_folder + "/" + page), page);

    const QString apps = m_work.filePath("apps");
    // One backup holds chats of all five apps, and exportEveryApp exports each of them from disk.
    QVERIFY2(AppChatFixture::write(apps.toStdString(),
                                   DEVDATA_CATEGORY_WHATSAPP | DEVDATA_CATEGORY_WHATSAPP_BUSINESS | DEVDATA_CATEGORY_KIK
                                       | DEVDATA_CATEGORY_VIBER | DEVDATA_CATEGORY_LINE,
                                   nullptr, error),
             error.c_str());
    exportEveryApp(apps);
}

void TestExportInBrowser::exportEveryApp(const QString& backup)
{
    // Each app is a separate export of the same backup, in a folder named by the app's enum value.
    for (const auto app : {Wat_Ui::WhatsApp, Wat_Ui::WhatsAppBusiness, Wat_Ui::Kik, Wat_Ui::Line, Wat_Ui::Viber}) {
        const QString folder = m_work.filePath(QString("export/Apps/%1").arg(app));
        QVERIFY(QDir().mkpath(folder));
        QBackupExportManager manager;
        // Pages of a few rows: the links between them and to the rows where chats begin are followed too.
        manager.setPageRows(kFewRows);
        QSignalSpy finished(&manager, &QBackupExportManager::emitExportFinish);
        QVERIFY(manager.startExport(backup, folder, app, m_work.filePath("decrypt"), QString(), Wat_Ui::Recovery_All));
        QVERIFY(finished.wait(EventWait::kDeadlineMs));
        QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(folder));
        QVERIFY2(QFileInfo::exists(folder + "/Messages.html"), qPrintable(folder));
        // A failed check returns from this helper before this line, so only good exports are
        // listed.
        m_appFolders << folder;
    }
}

void TestExportInBrowser::pagesRenderWithoutRunningChatTexts_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("heading");
    // The Messages heading counts the backup's two chats exactly. Photos and Links match only the
    // heading's start, so their counts are not pinned.
    QTest::newRow("messages") << "Messages.html" << "<h2>Messages(2)</h2>";
    QTest::newRow("photos") << "Photos.html" << "<h2>Photos(";
    QTest::newRow("links") << "Links.html" << "<h2>Links(";
}

void TestExportInBrowser::pagesRenderWithoutRunningChatTexts()
{
    QFETCH(QString, page);
    QFETCH(QString, heading);
    const QString path = m_folder + "/" + page;
    // --dump-dom prints the document after scripts have run, so anything a chat text did by
    // running would show in it.
    const QString dom = QString::fromUtf8(runBrowser(m_browser, {"--dump-dom"}, QUrl::fromLocalFile(path)));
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
        // The texts must be present and escaped, since their absence would also pass the checks
        // above.
        QVERIFY(dom.contains("&lt;script&gt;document.title="));
        QVERIFY(dom.contains("&lt;b&gt;Mallory&lt;/b&gt;"));
    }
    // Screenshots are taken only with Chromium. A picture wider than zero shows that the page was
    // drawn.
    if (!isFirefox(m_browser)) {
        const QString shot = m_work.filePath(page + ".png");
        runBrowser(m_browser, {"--window-size=1280,900", "--screenshot=" + shot}, QUrl::fromLocalFile(path));
        QVERIFY(QImage(shot).width() > 0);
        // Kept for a look when asked for.
        if (qEnvironmentVariableIsSet("PARLOWE_BROWSER_SHOTS"))
            QFile::copy(shot, qEnvironmentVariable("PARLOWE_BROWSER_SHOTS") + "/" + page + ".png");
    }
}

void TestExportInBrowser::textsKeepWhatFollowsANul()
{
    const QString dom = QString::fromUtf8(
        runBrowser(m_browser, {"--dump-dom"}, QUrl::fromLocalFile(m_folder + "/Messages.html")));
    // The NUL must come out as the three bytes given here and the BEL as itself, with the text
    // after each one kept.
    QVERIFY2(dom.contains(QString::fromUtf8("<td>NUL[\xEF\xBF\xBD] BEL[\a]</td>")), qPrintable(dom.left(4000)));
    QVERIFY(dom.contains(QString::fromUtf8("Quiet\xEF\xBF\xBD" "Chat")));
}

void TestExportInBrowser::longNamesAreShortenedToFit()
{
    // Only Messages is listed, because both long-named files are media of the chat.
    const QStringList files = QDir(m_folder + "/Messages").entryList(QDir::Files);
    int shortened = 0;
    for (const QString& file : files) {
        // Every name must fit in 255 UTF-8 bytes. A name over 200 bytes counts as shortened and
        // must keep its extension.
        QVERIFY2(file.toUtf8().size() <= 255, qPrintable(file));
        if (file.toUtf8().size() > 200) {
            QVERIFY2(file.endsWith(".png") || file.endsWith(".pdf"), qPrintable(file));
            ++shortened;
        }
    }
    // The picture of 126 accented letters and the document of 300 letters.
    QCOMPARE(shortened, 2);
}

void TestExportInBrowser::everyLinkResolvesInChromium()
{
    if (isFirefox(m_browser))
        QSKIP("The links are followed by Chromium.");
    QStringList pages;
    for (const QString& folder : QStringList(m_folder) + m_appFolders) {
        for (const QString& page : QDir(folder).entryList({"*.html"}))
            pages << QUrl::fromLocalFile(folder + "/" + page).toString();
    }
    // The minimum is the three pages of the first export plus a Messages page for each of the five
    // apps: 3 + 5 = 8.
    QVERIFY(pages.size() >= 8);
    // With kFewRows rows a page, each app export must have exactly one Messages_2 page, so the
    // links between pages are tested.
    QVERIFY2(pages.filter("/Messages_2.html").size() == m_appFolders.size(), qPrintable(pages.join('\n')));
    const QString checker = m_work.filePath("check-links.html");
    QFile file(checker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The page URLs go in as a compact JSON array in place of %1, which the script reads as an
    // array literal.
    file.write(QString::fromLatin1(kLinkChecker).arg(QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(pages))
                                                                           .toJson(QJsonDocument::Compact)))
                   .toUtf8());
    file.close();
    const QString dom = QString::fromUtf8(
        runBrowser(m_browser, {"--allow-file-access-from-files", "--dump-dom"}, QUrl::fromLocalFile(checker)));
    // The report is the text between <pre id="out"> and the next </pre>. It is empty if the script
    // never wrote it.
    const QString report = unescaped(dom.section("<pre id=\"out\">", 1).section("</pre>", 0, 0));
    const QRegularExpression resolved(QStringLiteral("RESOLVED (\\d+)"));
    const QRegularExpressionMatch count = resolved.match(report);
    // A missing RESOLVED line means the script did not reach its end. The start of the dump is
    // printed to show why.
    QVERIFY2(count.hasMatch(), qPrintable(dom.left(2000)));
    QStringList unresolved;
    for (const QString& line : report.split('\n')) {
        if (line.contains("UNRESOLVED "))
            unresolved << line;
    }
    // Any UNRESOLVED line fails the test, whether for a page that did not load or a link that
    // leads nowhere, and all such lines are listed.
    QVERIFY2(unresolved.isEmpty(), qPrintable(unresolved.join('\n')));
    // Avatars, attachments, pictures of calls and cards, phone numbers and addresses.
    QVERIFY2(count.captured(1).toInt() >= 60, qPrintable(count.captured(0)));
}

// A core application is made, which the signal spies' waits need to run their event loops.
QTEST_GUILESS_MAIN(TestExportInBrowser)
#include "tst_exportinbrowser.moc"
