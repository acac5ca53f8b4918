// The export's pages of a large backup: a category of more rows than a page
// holds continues on numbered pages beside its first, none over the page's
// rows, each linked to the pages beside it; the first Messages page lists
// every chat with a link to the page and row where it begins, and a chat that
// goes on to the next page is named on its first row there. Every link of
// every page leads to a file of the export or a row of a page. Over a small
// page size here, and over the benchmark's backup of 200,000 messages at the
// program's page size.

#include "ChatStorageBuilder.h"
#include "EventWait.h"
#include "QBackupExportManager.h"
#include "ScanBenchBackup.h"
#include "WhatsAppBackupWriter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <vector>

using ravel::fixtures::ChatStorageBuilder;

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString unescaped(QString value)
{
    return value.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
}

// A chat of the small backup: its name, messages, and every how many a picture.
struct ChatPlan
{
    std::string name;
    int messages;
    int pictureEvery;
};

// Chats sized around a page of 40 rows: one that fills the rest of the first
// page, one that fills a page of its own, one a row longer, one over three pages.
const std::vector<ChatPlan> kChats = {
    {"Anna", 1, 0}, {"Ben", 39, 0}, {"<b>Eve</b> & Co", 40, 0}, {"Dora", 41, 0}, {"Emil", 120, 2}, {"Fay", 3, 0},
};
constexpr int kSmallPageRows = 40;

bool writePagedBackup(const QString& folder, std::string& error)
{
    std::map<std::string, std::string> media;
    for (std::size_t c = 0; c < kChats.size(); ++c) {
        for (int m = 0; kChats[c].pictureEvery > 0 && m < kChats[c].messages; m += kChats[c].pictureEvery)
            media["Media/" + std::to_string(c) + "/" + std::to_string(m) + ".jpg"] = "picture " + std::to_string(m);
    }
    return WhatsAppBackupWriter::write(
        folder.toStdString(),
        [](ChatStorageBuilder& db) {
            for (std::size_t c = 0; c < kChats.size(); ++c) {
                const auto chat = db.addChat(std::to_string(4915100 + c) + "@s.whatsapp.net", kChats[c].name);
                for (int m = 0; m < kChats[c].messages; ++m) {
                    ChatStorageBuilder::Message message;
                    message.date = ChatStorageBuilder::appleTime(2024, 3, 1 + m / 600, 8 + m / 60 % 10, m % 60);
                    message.text = "Message " + std::to_string(m) + " of " + kChats[c].name;
                    if (kChats[c].pictureEvery > 0 && m % kChats[c].pictureEvery == 0) {
                        message.type = 1;
                        message.text.clear();
                        message.mediaPath = "Media/" + std::to_string(c) + "/" + std::to_string(m) + ".jpg";
                    }
                    db.addMessage(chat, message);
                }
            }
        },
        media, nullptr, error);
}

// A row of a page: the chat it names when it is a chat's first row on the page.
struct Row
{
    bool named = false;
    int span = 0;
    int chat = 0;
    QString name;
};

// One page of a category as written, read back.
struct Page
{
    QString file;
    QString text;
    std::vector<Row> rows;
};

// The pages of a category in the export folder, read in order: the first
// page, then the numbered ones as long as they are there.
std::vector<Page> readPages(const QString& folder, const QString& category)
{
    static const QRegularExpression kNamedRow(
        QStringLiteral("^ \\n<tr style=\"[^\"]*\">\\n<td rowspan=\"(\\d+)\" id=\"group-(\\d+)\">(\\d+)</td>"
                       "\\n<td rowspan=\"\\d+\">.*?</td>\\n<td rowspan=\"\\d+\">([^<]*)</td>"));
    std::vector<Page> pages;
    for (int number = 1;; ++number) {
        Page page;
        page.file = number == 1 ? category + ".html" : QStringLiteral("%1_%2.html").arg(category).arg(number);
        page.text = readText(folder + "/" + page.file);
        if (page.text.isEmpty())
            return pages;
        const QStringList pieces = page.text.split(QStringLiteral("<!-- Data Lists begin -->"));
        for (int i = 1; i < pieces.size(); ++i) {
            Row row;
            const QRegularExpressionMatch named = kNamedRow.match(pieces[i]);
            if (named.hasMatch()) {
                row.named = true;
                row.span = named.captured(1).toInt();
                row.chat = named.captured(2).toInt();
                row.name = unescaped(named.captured(4));
            }
            page.rows.push_back(row);
        }
        pages.push_back(page);
    }
}

// Every href and src of the page that does not lead to a file of the folder,
// or to a row of a page there that has the link's anchor.
QStringList unresolvedLinks(const QString& folder, const Page& page, QHash<QString, QString>& pageTexts)
{
    static const QRegularExpression kLink(QStringLiteral("(?:href|src)=([\"'])(.*?)\\1"));
    static const QStringList kAddresses = {"http:", "https:", "mailto:", "tel:"};
    QStringList unresolved;
    const QString root = QDir(folder).canonicalPath() + "/";
    for (auto it = kLink.globalMatch(page.text); it.hasNext();) {
        const QString link = unescaped(it.next().captured(2));
        if (std::any_of(kAddresses.begin(), kAddresses.end(), [&](const QString& scheme) { return link.startsWith(scheme); }))
            continue;
        const QString path = QUrl::fromPercentEncoding(link.section('#', 0, 0).toUtf8());
        const QString anchor = link.section('#', 1);
        const QFileInfo target(QDir(folder).filePath(path));
        bool ok = !path.isEmpty() && target.isFile() && target.canonicalFilePath().startsWith(root);
        if (ok && !anchor.isEmpty()) {
            if (!pageTexts.contains(target.fileName()))
                pageTexts.insert(target.fileName(), readText(target.filePath()));
            ok = pageTexts.value(target.fileName()).contains(QStringLiteral("id=\"%1\"").arg(anchor));
        }
        if (!ok)
            unresolved << page.file + ": " + link;
    }
    return unresolved;
}

// The links of the first page's chat list: page and anchor, and the name shown.
QList<QPair<QString, QString>> chatList(const Page& first)
{
    static const QRegularExpression kEntry(QStringLiteral("<li><a href=\"([^\"]*)\">([^<]*)</a>"));
    QList<QPair<QString, QString>> entries;
    for (auto it = kEntry.globalMatch(first.text); it.hasNext();) {
        const QRegularExpressionMatch entry = it.next();
        entries << qMakePair(unescaped(entry.captured(1)), unescaped(entry.captured(2)));
    }
    return entries;
}

// Exports the backup from disk into folder with the given page rows.
bool exportBackup(const QString& backup, const QString& folder, const QString& work, int pageRows)
{
    QDir().mkpath(folder);
    QBackupExportManager manager;
    manager.setPageRows(pageRows);
    QSignalSpy finished(&manager, &QBackupExportManager::emitExportFinish);
    if (!manager.startExport(backup, folder, Wat_Ui::WhatsApp, work + "/decrypt", QString(), Wat_Ui::Recovery_All))
        return false;
    return finished.wait(EventWait::kDeadlineMs) && finished.at(0).at(0).toBool();
}

} // namespace

class TestExportPaging : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pagesHoldAtMostTheirRows_data();
    void pagesHoldAtMostTheirRows();
    void pagesLinkToThePagesBesideThem_data();
    void pagesLinkToThePagesBesideThem();
    void everyLinkResolves_data();
    void everyLinkResolves();
    void firstPageListsEveryChatWhereItBegins_data();
    void firstPageListsEveryChatWhereItBegins();
    void chatGoingOnIsNamedOnItsFirstRowThere_data();
    void chatGoingOnIsNamedOnItsFirstRowThere();
    void categoryOfOnePageKeepsItsPage();

private:
    void addExports();

    QTemporaryDir m_work;
    // The small export at kSmallPageRows, the benchmark's at the program's page size.
    QString m_small;
    QString m_large;
    QStringList m_largeChats;
};

void TestExportPaging::initTestCase()
{
    const QString backup = m_work.filePath("backup");
    std::string error;
    QVERIFY2(writePagedBackup(backup, error), error.c_str());
    m_small = m_work.filePath("small/WhatsApp");
    QVERIFY(exportBackup(backup, m_small, m_work.path(), kSmallPageRows));

    const QString large = m_work.filePath("large backup");
    QVERIFY(ScanBenchBackup::make(large.toStdString()));
    m_large = m_work.filePath("large/WhatsApp");
    QVERIFY(exportBackup(large, m_large, m_work.path(), QBackupExportManager::kPageRows));
    for (int c = 0; c < ScanBenchBackup::kChats; ++c)
        m_largeChats << QStringLiteral("Chat %1").arg(c);
}

void TestExportPaging::addExports()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("pageRows");
    QTest::addColumn<int>("rows");
    QTest::newRow("small messages") << m_small << "Messages" << kSmallPageRows << 244;
    QTest::newRow("small photos") << m_small << "Photos" << kSmallPageRows << 60;
    // The starred messages are a chat of their own too.
    QTest::newRow("large messages") << m_large << "Messages" << int(QBackupExportManager::kPageRows) << -1;
    QTest::newRow("large photos") << m_large << "Photos" << int(QBackupExportManager::kPageRows) << -1;
    QTest::newRow("large documents") << m_large << "Documents" << int(QBackupExportManager::kPageRows) << -1;
}

void TestExportPaging::pagesHoldAtMostTheirRows_data() { addExports(); }

void TestExportPaging::pagesHoldAtMostTheirRows()
{
    QFETCH(QString, folder);
    QFETCH(QString, category);
    QFETCH(int, pageRows);
    QFETCH(int, rows);
    const std::vector<Page> pages = readPages(folder, category);
    QVERIFY(pages.size() > 1);
    int written = 0;
    for (const Page& page : pages) {
        QVERIFY2(int(page.rows.size()) <= pageRows, qPrintable(page.file));
        QVERIFY2(!page.rows.empty(), qPrintable(page.file));
        written += int(page.rows.size());
    }
    // Only the last page holds fewer, and every row is on one.
    for (std::size_t i = 0; i + 1 < pages.size(); ++i)
        QCOMPARE(int(pages[i].rows.size()), pageRows);
    if (rows >= 0)
        QCOMPARE(written, rows);
    // Nothing beyond the last page.
    QVERIFY(!QFileInfo::exists(QStringLiteral("%1/%2_%3.html").arg(folder, category).arg(pages.size() + 1)));
}

void TestExportPaging::pagesLinkToThePagesBesideThem_data() { addExports(); }

void TestExportPaging::pagesLinkToThePagesBesideThem()
{
    QFETCH(QString, folder);
    QFETCH(QString, category);
    const std::vector<Page> pages = readPages(folder, category);
    const int count = int(pages.size());
    for (int i = 0; i < count; ++i) {
        const QString& text = pages[i].text;
        // Above and below the table.
        QCOMPARE(text.count(QStringLiteral("<span>Page %1 of %2</span>").arg(i + 1).arg(count)), 2);
        QCOMPARE(text.count(QStringLiteral("<a href=\"%1\">Previous page</a>").arg(i > 0 ? pages[i - 1].file : "-")),
                 i > 0 ? 2 : 0);
        QCOMPARE(text.count(QStringLiteral("<a href=\"%1\">Next page</a>").arg(i + 1 < count ? pages[i + 1].file : "-")),
                 i + 1 < count ? 2 : 0);
        // Each page is whole: heading, column titles, table and footer.
        QVERIFY(text.contains(QStringLiteral("<h2>%1(").arg(category)));
        QVERIFY(text.contains("<!-- Head Fields END -->"));
        QVERIFY(text.endsWith("</html>"));
    }
}

void TestExportPaging::everyLinkResolves_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("small") << m_small;
    QTest::newRow("large") << m_large;
}

void TestExportPaging::everyLinkResolves()
{
    QFETCH(QString, folder);
    QHash<QString, QString> pageTexts;
    QStringList unresolved;
    const QStringList files = QDir(folder).entryList({"*.html"});
    QVERIFY(files.contains("Messages_2.html"));
    for (const QString& file : files) {
        Page page;
        page.file = file;
        page.text = readText(folder + "/" + file);
        unresolved << unresolvedLinks(folder, page, pageTexts);
    }
    QVERIFY2(unresolved.isEmpty(), qPrintable(unresolved.mid(0, 20).join('\n')));
}

void TestExportPaging::firstPageListsEveryChatWhereItBegins_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("chats");
    QStringList small;
    for (const ChatPlan& chat : kChats)
        small << QString::fromStdString(chat.name);
    QTest::newRow("small") << m_small << small;
    QTest::newRow("large") << m_large << m_largeChats;
}

void TestExportPaging::firstPageListsEveryChatWhereItBegins()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, chats);
    const std::vector<Page> pages = readPages(folder, "Messages");
    QVERIFY(!pages.empty());
    const QList<QPair<QString, QString>> list = chatList(pages.front());
    QVERIFY(pages.front().text.contains("<h3>Chats</h3>"));
    // Where each chat's rows begin, as the pages show them, in page order.
    QList<QPair<QString, QString>> firstRows;
    for (const Page& page : pages) {
        for (const Row& row : page.rows) {
            if (row.named && row.chat > firstRows.size())
                firstRows << qMakePair(page.file + "#group-" + QString::number(row.chat), row.name);
        }
    }
    QCOMPARE(list, firstRows);
    QStringList listed;
    for (const auto& entry : list)
        listed << entry.second;
    for (const QString& chat : chats)
        QVERIFY2(listed.contains(chat), qPrintable(chat));
}

void TestExportPaging::chatGoingOnIsNamedOnItsFirstRowThere_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("small") << m_small;
    QTest::newRow("large") << m_large;
}

void TestExportPaging::chatGoingOnIsNamedOnItsFirstRowThere()
{
    QFETCH(QString, folder);
    const std::vector<Page> pages = readPages(folder, "Messages");
    int goingOn = 0;
    Row last;
    for (const Page& page : pages) {
        QVERIFY2(!page.rows.empty() && page.rows.front().named, qPrintable(page.file));
        const Row& first = page.rows.front();
        // A chat that did not end on the page before keeps its number and name here.
        if (first.chat == last.chat) {
            QCOMPARE(first.name, last.name);
            ++goingOn;
        } else if (last.chat > 0) {
            QCOMPARE(first.chat, last.chat + 1);
        }
        // Each chat's first row on the page spans its rows there.
        for (std::size_t i = 0; i < page.rows.size(); i += std::size_t(page.rows[i].span)) {
            QVERIFY2(page.rows[i].named && page.rows[i].span > 0, qPrintable(page.file + " " + QString::number(i)));
            for (int k = 1; k < page.rows[i].span; ++k)
                QVERIFY(i + k < page.rows.size() && !page.rows[i + k].named);
            last = page.rows[i];
        }
    }
    QVERIFY(goingOn > 0);
}

void TestExportPaging::categoryOfOnePageKeepsItsPage()
{
    const QStringList pages = QDir(m_small).entryList({"*.html"});
    // Links: a picture message is no link, so none; Videos: none. Only the paged two.
    QVERIFY(pages.contains("Messages.html") && pages.contains("Photos.html"));
    QTemporaryDir work;
    const QString folder = work.filePath("one/WhatsApp");
    std::string error;
    QVERIFY2(writePagedBackup(work.filePath("backup"), error), error.c_str());
    QVERIFY(exportBackup(work.filePath("backup"), folder, work.path(), 1000));
    const QString first = readText(folder + "/Messages.html");
    QVERIFY(!QFileInfo::exists(folder + "/Messages_2.html"));
    // No links between pages, no chat list, no anchors: the page as it always was.
    QVERIFY(!first.contains("Page 1 of"));
    QVERIFY(!first.contains("<h3>"));
    QVERIFY(!first.contains(" id=\""));
    QCOMPARE(first.count("<!-- Data Lists begin -->"), 244);
}

QTEST_GUILESS_MAIN(TestExportPaging)
#include "tst_exportpaging.moc"
