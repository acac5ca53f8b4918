/*
 * Tests the HTML page writers by opening a writer on a folder, feeding it root and item nodes,
 * closing it, and reading the file back to check it against golden files, fragments or regular
 * expressions. NodeStore owns the nodes a test builds, so writers get raw pointers that stay valid
 * until the test ends. MomentarilyFullDisk stands in for the writer's write call to make the disk
 * fill, and BracketingTranslator wraps every translated text so that untranslated words stand out.
 * The tests call setPaging, setWriteFunction and setThumbnail before the rows they affect, and
 * CloseRecovery last.
 */
#include "QAppFileNode.h"
#include "QAttachmentIcon.h"
#include "QBaseAppFileHtml.h"
#include "QBaseAttachmentsHtml.h"
#include "QBaseContentHtml.h"
#include "QBaseMessageHtml.h"
#include "QHtmlText.h"
#include "QRecordText.h"
#include "QScanContentNode.h"
#include "QWhatsappMessageNode.h"
#include "ravel_chat_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty array means the file could not be opened. A missing page then reads like an empty one,
// so callers that need content check for it.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Nodes of one test, freed with it.
class NodeStore
{
public:
    // Keeps each node alive until the store is destroyed and hands back a raw pointer for the
    // writers. Node must convert to QTreeNode, or the push_back into m_nodes does not compile.
    template <typename Node, typename... Args>
    Node* make(Args&&... args)
    {
        auto node = std::make_unique<Node>(std::forward<Args>(args)...);
        Node* raw = node.get();
        m_nodes.push_back(std::move(node));
        return raw;
    }

    // A file node of the given kind and name, flagged deleted on request, as the app-file and
    // attachment writers take it.
    QAppFileNode* file(QAppFileNode::appFileType kind, const std::string& name, bool deleted = false)
    {
        auto* node = make<QAppFileNode>(kind, name);
        node->setIsDeleted(deleted);
        return node;
    }

    // Every message gets the same date, so each row's date cell reads "2024/01/02 <time>". An
    // attachment of 0 is the plain-text kind. The text goes to both the node's name and its
    // message.
    QWhatsappMessageNode* message(const std::string& text, const std::string& time, unsigned long long attachment = 0)
    {
        auto* node = make<QWhatsappMessageNode>(text);
        node->setMessage(text);
        node->setMSGDate("2024/01/02");
        node->setMSGTime(time);
        node->setAttachmentType(attachment);
        return node;
    }

    // The chat of starred messages, as the parser names it.
    QWhatsappMessageNode* starredChat()
    {
        // Both the node's name and its message name are the untranslated starred-messages
        // constant. The starred flag is set too, so the writer treats the node as that chat.
        auto* chat = make<QWhatsappMessageNode>(QRecordText::kStarredMessages);
        chat->setMessageName(QRecordText::kStarredMessages);
        chat->setIsStarred(true);
        return chat;
    }

    QScanContentNode* entry(const std::string& name, const std::string& account)
    {
        // A contact or link entry with the given name and account. The account cell is the one
        // that may become a tel:, https: or mailto: link.
        auto* node = make<QScanContentNode>(name, 1);
        node->setAccount(account);
        return node;
    }

private:
    // Owns every node made by this store; they are freed together when the test's NodeStore goes
    // out of scope.
    std::vector<std::unique_ptr<QTreeNode>> m_nodes;
};

// A page made by name and column titles alone, one text cell per item.
class NamedPage : public QBaseHtmlRecovery
{
public:
    // The name gives the page file ("Notes" becomes Notes.html) and the heading ("Notes(1)"). The
    // titles give the column headers after Index.
    NamedPage(const QString& name, const QStringList& titles)
        : QBaseHtmlRecovery(Wat_Ui::Classify_Others, 1, name, titles, true, nullptr)
    {
    }

protected:
    // Empty, so the page holds nothing besides what the base class writes.
    void InitHtml() override {}
    // Each item becomes a single text cell holding its item name. The name is escaped on the way,
    // as pageMadeByNameAndTitles shows with "a &lt;note&gt;".
    void addIOSNode(QBaseIOSFileNode* item, QString) override { addItem(QString::fromStdString(item->getItemName())); }
};

// The export's app folder with its path ending in "/".
QString pageFolder(const QTemporaryDir& dir) { return dir.path() + QStringLiteral("/"); }

// A disk that takes room bytes, each write at most longest of them, then
// answers ENOSPC once and has room again: a full disk for a moment.
struct MomentarilyFullDisk
{
    // The lambda captures this, so the disk must outlive every write the writer makes through it.
    // Once room reaches 0, the next call fails once with ENOSPC and sets room to -1, and later
    // calls take everything again. Example: with room 700 and longest 1, each call writes one
    // byte, 700 calls empty the room, and the 701st returns -1.
    QExportWrite::Function function()
    {
        return [this](int fd, const void* data, size_t size) -> ssize_t {
            ++calls;
            if (room == 0) {
                room = -1;
                errno = ENOSPC;
                return -1;
            }
            // A writer that offers 4096 bytes with longest 777 gets 777 through, so it must loop
            // over short writes.
            size_t taken = qMin(size, longest);
            // The last write before the disk fills is clamped to what is left. Example: with 5
            // bytes left, a 777-byte offer writes 5, and the next call fails.
            if (room > 0)
                taken = qMin(taken, static_cast<size_t>(room));
            const ssize_t written = ::write(fd, data, taken);
            if (room > 0)
                room -= written;
            return written;
        };
    }

    // Bytes before the disk is full; -1 for no end.
    qint64 room = -1;
    // The largest size_t, so writes are not shortened unless a test sets a limit.
    size_t longest = static_cast<size_t>(-1);
    // Counts every call, the failing one included. The test uses it to prove the writer makes no
    // call after the failure.
    int calls = 0;
};

// Every text into itself in brackets: a page then shows which of its words
// came from the translation table.
class BracketingTranslator : public QTranslator
{
public:
    // Reports that the translator holds texts, so it is never taken for an empty table.
    bool isEmpty() const override { return false; }
    // Ignores context, disambiguation and count, and wraps the source text: "Index" becomes
    // "[[Index]]".
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        return QStringLiteral("[[") + QString::fromUtf8(sourceText) + QStringLiteral("]]");
    }
};

// The words a reader sees on a page that are neither in brackets nor one of
// the backup's words. The title is the program's name, the same in every language.
QStringList wordsOutsideBrackets(QString page, const QSet<QString>& backupWords)
{
    // Greedy and matching across lines, so everything from the first <style to the last </style>
    // goes, and CSS words are never counted.
    page.remove(QRegularExpression("<style[^>]*>.*</style>", QRegularExpression::DotMatchesEverythingOption));
    // The title holds the program's name, which stays the same in every language and so is never
    // translated.
    page.remove(QRegularExpression("<title>[^<]*</title>"));
    // Comments such as "Head Fields END" are markers for the writer, not words a reader sees.
    page.remove(QRegularExpression("<!--.*?-->"));
    // Each tag becomes a line break, so texts of neighbouring cells cannot join into one word.
    page.replace(QRegularExpression("<[^>]*>"), "\n");
    // Bracketed texts came through the translator and are dropped. Example:
    // "<td>[[Incoming]]<br>Carl</td>" leaves only "Carl", which the backup's words allow.
    page.remove(QRegularExpression("\\[\\[[^\\]]*\\]\\]"));
    QStringList words;
    // Splits on runs of anything that is not a letter, so digits, punctuation and blanks end a
    // word. "photo.jpg" becomes "photo" and "jpg".
    for (const QString& word : page.split(QRegularExpression("[^\\p{L}]+"), Qt::SkipEmptyParts)) {
        if (!backupWords.contains(word))
            words << word;
    }
    return words;
}

// The numbers of the Index cells of a page, in page order.
QList<int> rowNumbers(const QString& page)
{
    // Only rows whose first cell is a plain <td> with a number match. Chat rows of the Messages
    // page, whose cells carry rowspan, do not.
    QList<int> numbers;
    QRegularExpressionMatchIterator it = QRegularExpression("<tr style=\"[^\"]*\">\n<td>(\\d+)</td>").globalMatch(page);
    while (it.hasNext())
        numbers << it.next().captured(1).toInt();
    return numbers;
}

} // namespace

// Each slot builds its pages in its own QTemporaryDir, so no test sees another's files.
class TestHtmlWriters : public QObject
{
    Q_OBJECT

private slots:
    void photosPageMatchesGolden();
    void messagesPageMatchesGolden();
    void contactsPageMatchesGolden();
    void pageWithoutRowsIsComplete();
    void pageMadeByNameAndTitles();
    void pagesAreCutByTheRowsWritten_data();
    void pagesAreCutByTheRowsWritten();
    void chatListLeadsToWhereChatsWereWritten_data();
    void chatListLeadsToWhereChatsWereWritten();
    void pagesAreRelinkedOnlyWhereTheyStand_data();
    void pagesAreRelinkedOnlyWhereTheyStand();
    void rowsReachTheFileInChunks();
    void pageThatCannotBeOpenedWritesNothing();
    void pageKeepsWholeRowsOnlyWhenADiskFills_data();
    void pageKeepsWholeRowsOnlyWhenADiskFills();
    void pageIsPrivateAndNeverWrittenThroughALink();
    void imageCellTitleFallsBackToTheLinkName();
    void factoryPicksTheWriter_data();
    void factoryPicksTheWriter();
    void textsAreEscaped_data();
    void textsAreEscaped();
    void everyWordAPageWritesIsTranslated();
    void textsTheRecordsCarryAreTranslated();
    void starredRowsNameSenderAndChat();
    void onlyALongWordOfAChatBreaksAnywhere_data();
    void onlyALongWordOfAChatBreaksAnywhere();
    void accountsBecomeLinksOnlyWhenSafe_data();
    void accountsBecomeLinksOnlyWhenSafe();
    void messageWithoutKnownTypeShowsItsText();
    void everyMessageKindShowsItsTextAndLink_data();
    void everyMessageKindShowsItsTextAndLink();
    void avatarCellWithoutPictureHasNoImage();
    void attachmentsPageLinksItsFiles();
    void iconKeepsAnAttachmentOfTheSameName();
    void attachmentPicturesExist_data();
    void attachmentPicturesExist();

private:
    void compareWithGolden(const QString& page, const QString& golden);
};

void TestHtmlWriters::compareWithGolden(const QString& page, const QString& golden)
{
    // The written page, read back as bytes; whitespace and line breaks must match the golden file
    // exactly.
    const QByteArray actual = readAll(page);
    const QByteArray expected = readAll(QStringLiteral(BROWSER_TEST_DATA "/") + golden);
    // A missing golden file reads as empty; without this check, an empty page would match it.
    QVERIFY2(!expected.isEmpty(), qPrintable(golden + " is missing"));
    if (actual != expected) {
        // Kept for review beside the test's temporary files.
        const QString kept = QDir::temp().filePath(golden + ".actual");
        // QFile::copy does not overwrite an existing file, so the copy from an earlier run is
        // removed first.
        QFile::remove(kept);
        QFile::copy(page, kept);
        qWarning("the page as written: %s", qPrintable(kept));
    }
    QCOMPARE(actual, expected);
}

void TestHtmlWriters::photosPageMatchesGolden()
{
    QTemporaryDir dir;
    NodeStore nodes;
    // The count of 3 matches the three rows added and appears in the page's heading.
    QBaseAppFileHtml writer(Wat_Ui::Classify_Photos, 3);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    // The first picture shows its thumbnail; the second has none and shows itself.
    writer.setThumbnail("./Photos_thumbnails/IMG_0001.JPG.jpg");
    writer.addItemNode(nodes.file(QAppFileNode::AppFileImage, "IMG_0001.JPG"), "./Photos/IMG_0001.JPG");
    writer.setThumbnail(QString());
    // A deleted file, so this row is written in the deleted style.
    writer.addItemNode(nodes.file(QAppFileNode::AppFileImage, "Café.png", true), "./Photos/Café.png");
    writer.addItemNode(nodes.file(QAppFileNode::AppFileVideo, "clip.mov"), "./Photos/clip.mov");
    QVERIFY(writer.CloseRecovery());
    // The page's name comes from the category: Photos writes Photos.html in the folder given to
    // OpenRecovery.
    QCOMPARE(writer.pagePath(), dir.path() + "/Photos.html");
    compareWithGolden(writer.pagePath(), "Photos.html");
}

void TestHtmlWriters::messagesPageMatchesGolden()
{
    QTemporaryDir dir;
    NodeStore nodes;
    // The chat node carries the name, number and avatar path shown in the chat's cells, which span
    // its rows.
    auto* chat = nodes.make<QWhatsappMessageNode>("Anna");
    chat->setMessageName("Anna");
    chat->setNumber("+49 170 1234");
    chat->setHeadImageRecoveryPath("./Messages/123_head.png");

    auto* starred = nodes.message("Good morning", "08:15", 5);
    starred->setIsStarred(true);
    starred->setIsSelfSeed(true);
    starred->setIsDeleted(true); // the first row takes the chat's colour
    auto* picture = nodes.message("", "08:16", TK_ENGINE::AttachmentImage);
    picture->setIsSelfSeed(true);
    picture->setFileName("IMG_1.JPG");
    picture->setFileDataType(2);
    auto* failedCall = nodes.message("", "08:17", TK_ENGINE::AttachmentVoiceCall);
    failedCall->setIsAbnormal(true);
    failedCall->setAttachmentContent("Missed voice call");
    auto* call = nodes.message("", "08:18", TK_ENGINE::AttachmentVoiceCall);
    call->setIsDeleted(true);
    call->setAttachmentContent("Voice call 00:42");

    const QString folder = pageFolder(dir);
    QBaseMessageHtml writer(Wat_Ui::Classify_Messages, 4);
    QVERIFY(writer.OpenRecovery(folder));
    // 4 is the chat's count of rows, the rowspan of its cells: the starred message and the three
    // items after it.
    writer.addRootNode(starred, chat, 4, QString());
    // An absolute path inside the export folder. The page links it relative to the folder, and
    // nothing is written at that path.
    writer.addItemNode(picture, folder + "Messages/IMG_1(1).JPG");
    writer.addItemNode(failedCall, QString());
    writer.addItemNode(call, QString());
    QVERIFY(writer.CloseRecovery());
    compareWithGolden(writer.pagePath(), "Messages.html");

    // Both calls share one copy of the picture, inside the export.
    QCOMPARE(QDir(folder + "Messages").entryList(QDir::Files), QStringList{"def_voice_call_icon.png"});
    QCOMPARE(readAll(folder + "Messages/def_voice_call_icon.png"),
             readAll(getAttachmentIconPath(TK_ENGINE::AttachmentVoiceCall, false)));
    // Nothing besides the page and its Messages folder is created at the folder's top.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"Messages", "Messages.html"}));
}

void TestHtmlWriters::contactsPageMatchesGolden()
{
    QTemporaryDir dir;
    NodeStore nodes;
    QBaseContentHtml writer(Wat_Ui::Classify_Contacts, 3);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    // Three account kinds: a number, an empty account and an https address on a deleted entry.
    writer.addItemNode(nodes.entry("Anna", "12345"), QString());
    writer.addItemNode(nodes.entry("Ben", ""), QString());
    auto* old = nodes.entry("Chris", "https://example.org/chris");
    old->setIsDeleted(true);
    writer.addItemNode(old, QString());
    QVERIFY(writer.CloseRecovery());
    compareWithGolden(writer.pagePath(), "Contacts.html");
}

void TestHtmlWriters::pageWithoutRowsIsComplete()
{
    QTemporaryDir dir;
    // A count of 0 with no rows: the page must still have its head, its column titles and its
    // footer.
    QBaseContentHtml writer(Wat_Ui::Classify_Links, 0);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    QVERIFY(writer.CloseRecovery());
    // A second close reports failure rather than writing the footer twice.
    QVERIFY(!writer.CloseRecovery()); // closed once
    const QString page = QString::fromUtf8(readAll(dir.path() + "/Links.html"));
    QVERIFY(page.startsWith("<!DOCTYPE html>\n<html>\n<head>\n    <meta charset=utf-8>"));
    QVERIFY(page.contains("    <title>Corvane Parlowe</title>\n"));
    QVERIFY(page.contains("\n        <h2>Links(0)</h2>\n        <table cellpadding=0 cellspacing=0>"
                          "\n<!-- Head Fields BEGIN -->\n<tr>\n<th>Index</th>\n<th>Name</th>\n<th>Account</th>"
                          "\n</tr>\n<!-- Head Fields END -->\n        </table>\n    </div>\n</body>\n</html>"));
    QVERIFY(page.endsWith("</html>"));
    // The whole empty page is exactly 34 lines; any added or lost line in the head, the table or
    // the footer fails here.
    QCOMPARE(page.count('\n'), 23 + 7 + 4);
}

void TestHtmlWriters::pageMadeByNameAndTitles()
{
    QTemporaryDir dir;
    NodeStore nodes;
    NamedPage writer("Notes", {"Text"});
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    // An "Other" file whose name holds markup, to show that NamedPage's cell is escaped.
    writer.addItemNode(nodes.file(QAppFileNode::AppFileOther, "a <note>"), QString());
    QVERIFY(writer.CloseRecovery());
    QCOMPARE(writer.pagePath(), dir.path() + "/Notes.html");
    const QString page = QString::fromUtf8(readAll(writer.pagePath()));
    QVERIFY(page.contains("<h2>Notes(1)</h2>"));
    QVERIFY(page.contains("\n<tr>\n<th>Index</th>\n<th>Text</th>\n</tr>"));
    QVERIFY(page.contains("\n<td>a &lt;note&gt;</td>\n</tr>"));
    QVERIFY(page.endsWith("</html>"));
}

void TestHtmlWriters::pagesAreCutByTheRowsWritten_data()
{
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("rows");

    // Pages of 3 rows.
    QTest::newRow("as counted") << 10 << 10;
    QTest::newRow("one more than counted") << 9 << 10;
    QTest::newRow("a page's worth more") << 6 << 10;
    QTest::newRow("counted for one page") << 2 << 10;
    // Nothing counted: pages are cut only as rows come, 7 rows making three pages.
    QTest::newRow("none counted") << 0 << 7;
    // A stop: the links end at the last page written.
    QTest::newRow("fewer than counted") << 12 << 7;
    QTest::newRow("a page's worth fewer") << 12 << 6;
    QTest::newRow("one page of the counted") << 12 << 2;
}

void TestHtmlWriters::pagesAreCutByTheRowsWritten()
{
    QFETCH(int, counted);
    QFETCH(int, rows);
    constexpr int kPageRows = 3;

    QTemporaryDir dir;
    NodeStore nodes;
    NamedPage writer("Notes", {"Text"});
    // The empty list means no chat groups, so the page has no chat list.
    writer.setPaging(kPageRows, counted, {});
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    for (int row = 1; row <= rows; ++row)
        writer.addItemNode(nodes.file(QAppFileNode::AppFileOther, "note " + std::to_string(row)), QString());
    QVERIFY(writer.CloseRecovery());

    // Ceiling division. Example: 10 rows make (10 + 2) / 3 = 4 pages, and the last holds 10 - 9 =
    // 1 row.
    const int pages = (rows + kPageRows - 1) / kPageRows;
    // madePages lists each page file in order: Notes.html first, then Notes_2.html and on.
    QCOMPARE(writer.madePages().size(), pages);
    QList<int> numbers;
    for (int page = 1; page <= pages; ++page) {
        const QString name = page == 1 ? QStringLiteral("Notes.html") : QStringLiteral("Notes_%1.html").arg(page);
        QCOMPARE(writer.madePages().at(page - 1), name);
        const QString text = QString::fromUtf8(readAll(dir.filePath(name)));
        QVERIFY2(text.endsWith("</html>"), qPrintable(name));
        QList<int> onPage;
        for (auto it = QRegularExpression("\n<td>note (\\d+)</td>").globalMatch(text); it.hasNext();)
            onPage << it.next().captured(1).toInt();
        // Each row written is one whole "Data Lists begin" block with its note cell, with no rows
        // lost or doubled between pages.
        QCOMPARE(onPage.size(), text.count("<!-- Data Lists begin -->"));
        QVERIFY2(onPage.size() == (page < pages ? kPageRows : rows - kPageRows * (pages - 1)), qPrintable(name));
        numbers += onPage;
        // Above and below the rows: the way on to the page that follows, and
        // the count of the pages as written.
        const QString next = QStringLiteral("<a href=\"Notes_%1.html\">").arg(page + 1);
        // The link to the next page stands above and below the table on each page but the last,
        // whatever was counted.
        QCOMPARE(text.count(next), page < pages ? 2 : 0);
        // A single page shows no page line at all. Example: 2 rows make one page, so the count is
        // 0.
        QCOMPARE(text.count(QStringLiteral("Page %1 of %2").arg(page).arg(pages)), pages > 1 ? 2 : 0);
        // Checked without the total as well, so that no second "Page p of" with a total taken from
        // the count can appear.
        QCOMPARE(text.count(QStringLiteral("Page %1 of ").arg(page)), pages > 1 ? 2 : 0);
    }
    QList<int> everyRow;
    for (int row = 1; row <= rows; ++row)
        everyRow << row;
    // The note numbers of all pages, joined in page order, run 1..rows with no gap or repeat.
    QCOMPARE(numbers, everyRow);
}

void TestHtmlWriters::chatListLeadsToWhereChatsWereWritten_data()
{
    QTest::addColumn<int>("countedForAnna");
    QTest::addColumn<int>("chatsWritten");
    QTest::addColumn<QStringList>("list");
    // Pages of 3 rows; Anna's 4 messages, then Ben's 2.
    QTest::newRow("as counted") << 4 << 2
                                << QStringList{"Messages.html#group-1 Anna Page 1", "Messages_2.html#group-2 Ben Page 2"};
    QTest::newRow("Anna counted shorter") << 2 << 2
                                          << QStringList{"Messages.html#group-1 Anna Page 1",
                                                         "Messages_2.html#group-2 Ben Page 2"};
    // Counted for one page, the first page's rows carry no anchors: the list leads to the page.
    QTest::newRow("counted for one page") << 0 << 2
                                          << QStringList{"Messages.html Anna Page 1", "Messages_2.html#group-2 Ben Page 2"};
    // Stopped before Ben: he is listed, with no link to a page that was never written.
    QTest::newRow("stopped before the second chat") << 4 << 1
                                                    << QStringList{"Messages.html#group-1 Anna Page 1", "Ben"};
}

// The first Messages page lists every chat where its first row was written,
// whatever the rows counted before said, and each link leads to a page that
// holds what it names.
void TestHtmlWriters::chatListLeadsToWhereChatsWereWritten()
{
    QFETCH(int, countedForAnna);
    QFETCH(int, chatsWritten);
    QFETCH(QStringList, list);

    QTemporaryDir dir;
    NodeStore nodes;
    QBaseMessageHtml writer(Wat_Ui::Classify_Messages, 6);
    // The total counted is Anna's count plus Ben's 2, or 0 when nothing is counted. When Anna's
    // count is 0, both groups are given with 0 rows.
    writer.setPaging(3, countedForAnna + (countedForAnna > 0 ? 2 : 0),
                     countedForAnna > 0 ? QVector<QExportPages::Group>{{"Anna", countedForAnna}, {"Ben", 2}}
                                        : QVector<QExportPages::Group>{{"Anna", 0}, {"Ben", 0}});
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    const std::vector<std::pair<const char*, int>> chats{{"Anna", 4}, {"Ben", 2}};
    // Only the first chatsWritten chats are written, as an export stopped after Anna would leave
    // them.
    for (const auto& chat : std::vector<std::pair<const char*, int>>(chats.begin(), chats.begin() + chatsWritten)) {
        auto* node = nodes.make<QWhatsappMessageNode>(chat.first);
        node->setMessageName(chat.first);
        for (int row = 0; row < chat.second; ++row) {
            QMessageNode* message = nodes.message("text " + std::to_string(row), "08:1" + std::to_string(row));
            // A chat's first message opens it, with its row count as the rowspan; the rest follow
            // as items of that chat.
            if (row == 0)
                writer.addRootNode(message, node, chat.second, QString());
            else
                writer.addItemNode(message, QString());
        }
    }
    QVERIFY(writer.CloseRecovery());

    const QString first = QString::fromUtf8(readAll(dir.filePath("Messages.html")));
    QStringList listed;
    // The first branch is a linked entry, with href, name and page label in groups 1 to 3. The
    // second is a grey unlinked name in group 4.
    static const QRegularExpression kEntry("<li><a href=\"([^\"]*)\">([^<]*)</a> <span style=\"color: #888;\">([^<]*)</span>"
                                           "|<li><span style=\"color: #aaa;\">([^<]*)</span></li>");
    for (auto it = kEntry.globalMatch(first); it.hasNext();) {
        const QRegularExpressionMatch entry = it.next();
        // No href captured means the entry is unlinked: only the name is kept.
        if (entry.captured(1).isEmpty()) {
            listed << entry.captured(4);
            continue;
        }
        listed << entry.captured(1) + " " + entry.captured(2) + " " + entry.captured(3);
        // The page a link names must have been written whole, up to its closing tag.
        const QString target = QString::fromUtf8(readAll(dir.filePath(entry.captured(1).section('#', 0, 0))));
        QVERIFY2(target.endsWith("</html>"), qPrintable(entry.captured(1)));
        const QString anchor = entry.captured(1).section('#', 1);
        // An entry with an anchor must land on a page that holds that id. An entry without one
        // leads to the top of the page.
        QVERIFY2(anchor.isEmpty() || target.contains("id=\"" + anchor + "\""), qPrintable(entry.captured(1)));
    }
    QCOMPARE(listed, list);
}

void TestHtmlWriters::pagesAreRelinkedOnlyWhereTheyStand_data()
{
    QTest::addColumn<QString>("inItsPlace");
    QTest::addColumn<int>("error");
    // The errno that writeError must report when a symbolic link or a FIFO stands in the first
    // page's place.
    QTest::newRow("a link to a copy of it") << "link" << ELOOP;
    QTest::newRow("a FIFO") << "fifo" << ENXIO;
}

// The first page, written before more rows than counted came, is to be
// relinked at the close; what took its name meanwhile is neither read through
// nor replaced, and the export fails.
void TestHtmlWriters::pagesAreRelinkedOnlyWhereTheyStand()
{
    QFETCH(QString, inItsPlace);
    QFETCH(int, error);

    QTemporaryDir dir;
    NodeStore nodes;
    NamedPage writer("Notes", {"Text"});
    // A count of 2 fits one page, but 4 rows make two, so the first page must be relinked at the
    // close to gain its link to the next page.
    writer.setPaging(3, 2, {});
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    for (int row = 1; row <= 4; ++row)
        writer.addItemNode(nodes.file(QAppFileNode::AppFileOther, "note " + std::to_string(row)), QString());
    const QString first = dir.filePath("Notes.html");
    const QString copy = dir.filePath("copy.html");
    // The first page's bytes are kept aside to show later that the close never wrote through the
    // link to them.
    QVERIFY(QFile::copy(first, copy));
    const QByteArray written = readAll(copy);
    QVERIFY(written.endsWith("</html>"));
    QVERIFY(QFile::remove(first));
    if (inItsPlace == "link")
        QVERIFY(QFile::link(copy, first));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(first).constData(), 0600), 0);

    // The close fails rather than follow the link or open the FIFO.
    QVERIFY(!writer.CloseRecovery());
    QCOMPARE(writer.writeError(), error);
    QCOMPARE(readAll(copy), written);
    struct stat status {};
    // lstat does not follow links, so it shows that the name still holds the link or FIFO itself
    // and was not replaced.
    QCOMPARE(::lstat(QFile::encodeName(first).constData(), &status), 0);
    QVERIFY(inItsPlace == "link" ? S_ISLNK(status.st_mode) : S_ISFIFO(status.st_mode));
    // No file under this name is left behind in the folder after the failed relink.
    QVERIFY(!QFileInfo::exists(first + ".relinked"));
}

void TestHtmlWriters::rowsReachTheFileInChunks()
{
    QTemporaryDir dir;
    QBaseContentHtml writer(Wat_Ui::Classify_Links, 0);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    const QFileInfo page(writer.pagePath());
    // OpenRecovery writes the page's head at once, so the file already has this size.
    const qint64 head = QFileInfo(page.filePath()).size();
    QVERIFY(head > 0);
    QVERIFY(writer.writeTextAppend(QString(4000, 'a')));
    QVERIFY(writer.writeTextAppend(QString(95, 'b')));
    // 4000 + 95 = 4095 bytes are held back, one short of the 4096-byte chunk, so the file has not
    // grown.
    QCOMPARE(QFileInfo(page.filePath()).size(), head); // 4095 pending
    QVERIFY(writer.writeTextAppend(QStringLiteral("c")));
    // The 4096th byte fills the chunk, and exactly one chunk reaches the file.
    QCOMPARE(QFileInfo(page.filePath()).size(), head + 4096);
    QVERIFY(writer.writeTextAppend(QStringLiteral("d")));
    // "d" waits in a new chunk until the close, which writes it before the footer.
    QCOMPARE(QFileInfo(page.filePath()).size(), head + 4096);
    QVERIFY(writer.CloseRecovery());
    QVERIFY(readAll(page.filePath()).endsWith("cd\n        </table>\n    </div>\n</body>\n</html>"));
}

void TestHtmlWriters::pageKeepsWholeRowsOnlyWhenADiskFills_data()
{
    QTest::addColumn<qint64>("room");
    QTest::addColumn<int>("longest");
    // Bytes the disk takes before it is full (-1: no end) and the most one write takes.
    QTest::newRow("short writes, room enough") << qint64(-1) << 1000;
    QTest::newRow("full within the head") << qint64(700) << 1;
    QTest::newRow("full within the first rows") << qint64(3000) << 1;
    QTest::newRow("full within a later chunk, short writes") << qint64(12000) << 777;
    QTest::newRow("full within a later chunk") << qint64(20000) << 100000;
    QTest::newRow("full in the footer") << qint64(45300) << 100000;
}

void TestHtmlWriters::pageKeepsWholeRowsOnlyWhenADiskFills()
{
    QFETCH(qint64, room);
    QFETCH(int, longest);
    QTemporaryDir dir;
    NodeStore nodes;
    MomentarilyFullDisk disk;
    disk.room = room;
    disk.longest = static_cast<size_t>(longest);
    constexpr int kRows = 300;
    // The count of 300 matches the 300 rows added, all named note.txt, so only their Index numbers
    // tell them apart.
    QBaseAppFileHtml writer(Wat_Ui::Classify_Others, kRows);
    // Set before OpenRecovery, so the head goes through the failing disk as well.
    writer.setWriteFunction(disk.function());
    // Not checked: with room 700 and one byte a write, the head itself may fail.
    writer.OpenRecovery(pageFolder(dir));
    for (int row = 0; row < kRows; ++row)
        writer.addItemNode(nodes.file(QAppFileNode::AppFileOther, "note.txt"), QString());
    const bool finished = writer.CloseRecovery();
    const QByteArray bytes = readAll(dir.path() + "/Others.html");
    const QString page = QString::fromUtf8(bytes);
    // Any row cut short by the full disk would break this match, so the list holds only whole
    // rows.
    const QList<int> numbers = rowNumbers(page);
    QList<int> expected;
    for (int row = 1; row <= numbers.size(); ++row)
        expected << row;
    // Each row once, whole, in order; room again after the failure changes nothing.
    QCOMPARE(numbers, expected);
    // Begin and end markers must match the whole rows, so no cut-off row is left on the page.
    QCOMPARE(page.count("<!-- Data Lists begin -->"), numbers.size());
    QCOMPARE(page.count("<!-- Data Lists end -->"), numbers.size());
    const bool fills = room >= 0;
    // A disk that fills makes the close fail; with no limit it succeeds, and the page then holds
    // all 300 rows.
    QCOMPARE(finished, !fills);
    QCOMPARE(writer.writeError(), fills ? ENOSPC : 0);
    QCOMPARE(page.endsWith("</html>"), !fills);
    if (!fills) {
        QCOMPARE(numbers.size(), kRows);
        return;
    }
    // The writer stops at the failure, so the page is never larger than the room the disk gave.
    QVERIFY(bytes.size() <= room);
    // What remains ends after the head or after a whole row: empty, at the head marker, or at a
    // row's end marker.
    QVERIFY2(page.isEmpty() || page.endsWith("<!-- Head Fields END -->") || page.endsWith("<!-- Data Lists end -->"),
             qPrintable(page.right(80)));
    // Nothing is tried after the failure.
    const int calls = disk.calls;
    // The disk has room again, but a late row, a 5000-character append and a second close must
    // each do nothing.
    writer.addItemNode(nodes.file(QAppFileNode::AppFileOther, "late.txt"), QString());
    QVERIFY(!writer.writeTextAppend(QString(5000, 'x')));
    QVERIFY(!writer.CloseRecovery());
    QCOMPARE(disk.calls, calls);
}

void TestHtmlWriters::pageThatCannotBeOpenedWritesNothing()
{
    QTemporaryDir dir;
    QBaseAppFileHtml writer(Wat_Ui::Classify_Videos, 1);
    // The folder does not exist, so opening fails.
    QVERIFY(!writer.OpenRecovery(dir.path() + "/missing/"));
    QVERIFY(!writer.writeTextAppend(QString(5000, 'x')));
    NodeStore nodes;
    writer.addItemNode(nodes.file(QAppFileNode::AppFileVideo, "a.mov"), "./Videos/a.mov");
    QVERIFY(!writer.CloseRecovery());
    // Nothing is created after the failed open, not even the missing folder.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestHtmlWriters::pageIsPrivateAndNeverWrittenThroughALink()
{
    QTemporaryDir dir;
    QBaseAppFileHtml writer(Wat_Ui::Classify_Audios, 0);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    QVERIFY(writer.CloseRecovery());
    // 0x0077 covers the group and other read, write and execute bits of QFileDevice::Permissions,
    // so only the owner may use the page.
    QCOMPARE(QFile::permissions(writer.pagePath()) & 0x0077, QFileDevice::Permissions());

    QVERIFY(writer.deleteRecoveryFile());
    QVERIFY(!QFileInfo::exists(writer.pagePath()));
    const QString outside = dir.path() + "/outside.txt";
    QFile(outside).open(QIODevice::WriteOnly);
    // A symbolic link now stands where the page will be opened, and it points to a file outside
    // the page.
    QVERIFY(QFile::link(outside, writer.pagePath()));
    QVERIFY(!writer.OpenRecovery(pageFolder(dir)));
    // The failed open leaves the link's target untouched, still 0 bytes.
    QCOMPARE(QFileInfo(outside).size(), 0);
}

void TestHtmlWriters::imageCellTitleFallsBackToTheLinkName()
{
    QTemporaryDir dir;
    NodeStore nodes;
    QBaseAppFileHtml writer(Wat_Ui::Classify_Stickers, 2);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    // The sticker has no name, so the image cell's title falls back to the file name of its link,
    // s.webp.
    writer.addItemNode(nodes.file(QAppFileNode::AppFileSticker, ""), "./Stickers/s.webp");
    writer.addItemNode(nodes.file(QAppFileNode::AppFileSticker, ""), "");
    QVERIFY(writer.CloseRecovery());
    const QString page = QString::fromUtf8(readAll(writer.pagePath()));
    QVERIFY(page.contains("\n<td>1</td>\n<td></td>\n<td><a href=\"./Stickers/s.webp\" title=\"s.webp\" target=\"_blank\">"
                          "<img src=\"./Stickers/s.webp\" loading=\"lazy\" width=\"100\" height=\"100\"/></a></td>\n</tr>"));
    // A sticker without a file links nowhere.
    QVERIFY(page.contains("\n<td>2</td>\n<td></td>\n<td>(Not in the backup)</td>\n</tr>"));
}

void TestHtmlWriters::factoryPicksTheWriter_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("page");
    // The category is a single bit of the classify flags, and a matching writer class and page
    // name are expected. 512, 0 and 3 (two bits) give no writer.
    QTest::newRow("messages") << 1 << "QBaseMessageHtml" << "Messages.html";
    QTest::newRow("contacts") << 2 << "QBaseContentHtml" << "Contacts.html";
    QTest::newRow("links") << 128 << "QBaseContentHtml" << "Links.html";
    QTest::newRow("photos") << 4 << "QBaseAppFileHtml" << "Photos.html";
    QTest::newRow("videos") << 8 << "QBaseAppFileHtml" << "Videos.html";
    QTest::newRow("audios") << 16 << "QBaseAppFileHtml" << "Audios.html";
    QTest::newRow("documents") << 32 << "QBaseAppFileHtml" << "Documents.html";
    QTest::newRow("stickers") << 64 << "QBaseAppFileHtml" << "Stickers.html";
    QTest::newRow("others") << 256 << "QBaseAppFileHtml" << "Others.html";
    QTest::newRow("message attachments") << 512 << QString() << QString();
    QTest::newRow("none") << 0 << QString() << QString();
    QTest::newRow("two bits") << 3 << QString() << QString();
}

void TestHtmlWriters::factoryPicksTheWriter()
{
    QFETCH(int, category);
    QFETCH(QString, writer);
    QFETCH(QString, page);
    // The caller takes ownership of the writer the factory returns, here in a unique_ptr.
    std::unique_ptr<QIBaseIOSRecovery> made(QIBaseIOSRecovery::FormatRecoveryFactory(
        static_cast<Wat_Ui::typeClassify>(category), 5, Wat_Browser::RecoveryFormatHtml));
    if (writer.isEmpty()) {
        QVERIFY(!made);
        return;
    }
    QVERIFY(made);
    // The writer is told apart by its Qt class name, so the kind of page it writes is checked, not
    // just that something was made.
    QCOMPARE(QString(made->metaObject()->className()), writer);
    QTemporaryDir dir;
    QVERIFY(made->OpenRecovery(pageFolder(dir)));
    QVERIFY(made->CloseRecovery());
    QVERIFY(QFileInfo::exists(dir.path() + "/" + page));
    // The count of 5 passed to the factory appears in the heading: "Photos" gives
    // "Photos(5)</h2>".
    QVERIFY(readAll(dir.path() + "/" + page).contains(page.section('.', 0, 0).toUtf8() + "(5)</h2>"));
}

void TestHtmlWriters::textsAreEscaped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    const QString script = "<script>alert(1)</script>";
    const QString scriptText = "&lt;script&gt;alert(1)&lt;/script&gt;";
    QTest::newRow("message text") << "text" << script << "\n<td>" + scriptText + "</td>";
    QTest::newRow("message text, quotes and amp") << "text" << "a \"b\" & 'c'"
                                                   << "\n<td>a &quot;b&quot; &amp; &#39;c&#39;</td>";
    // Percent signs stay as written; the text is never treated as a QString::arg pattern.
    QTest::newRow("message text with %2") << "text" << "50%2 off %1" << "\n<td>50%2 off %1</td>";
    QTest::newRow("sender in a group") << "sender" << script << "\n<td>Incoming<br>" + scriptText + "</td>";
    // The name is one word without blanks, so its cell takes class "long", as in
    // onlyALongWordOfAChatBreaksAnywhere.
    QTest::newRow("chat name") << "chat name" << script << "\n<td rowspan=\"1\" class=\"long\">" + scriptText + "</td>";
    QTest::newRow("chat number") << "number" << "<b>1</b>" << "\n<td rowspan=\"1\">&lt;b&gt;1&lt;/b&gt;</td>";
    // The quote is escaped inside the href, so the value cannot end the attribute and add one of
    // its own.
    QTest::newRow("avatar link") << "avatar" << "x\" onerror=\"alert(1)"
                                 << "<a href=\"x&quot; onerror=&quot;alert(1)\" title=\"\"";
    QTest::newRow("date") << "date" << "<i>" << "\n<td>&lt;i&gt; 08:00</td>";
    QTest::newRow("call content") << "call" << "<img src=x onerror=alert(1)>"
                                  << "<span>&lt;img src=x onerror=alert(1)&gt;</span>";
    QTest::newRow("attachment title") << "attachment" << "x\"><script>.jpg"
                                      << "title=\"x&quot;&gt;&lt;script&gt;.jpg\"";
    QTest::newRow("attachment %2 name") << "attachment" << "a%2.jpg"
                                        << "<a href=\"./Messages/a%252.jpg\" title=\"a%2.jpg\"";
    QTest::newRow("file name") << "file" << "a\"b'<c>&.jpg"
                               << "\n<td>a&quot;b&#39;&lt;c&gt;&amp;.jpg</td>\n<td><a href=\"./Photos/a&quot;b&#39;&lt;c&gt;"
                                  "&amp;.jpg\" title=\"a&quot;b&#39;&lt;c&gt;&amp;.jpg\" target=\"_blank\">";
    QTest::newRow("file %2 name") << "file" << "a%2.jpg"
                                  << "\n<td>a%2.jpg</td>\n<td><a href=\"./Photos/a%252.jpg\" title=\"a%2.jpg\"";
    // # and ? would start a fragment or a query, so in the link they become %23 and %3F.
    QTest::newRow("file # and ? name") << "file" << "a#b?.jpg" << "<a href=\"./Photos/a%23b%3F.jpg\"";
    QTest::newRow("contact name") << "contact" << script << "\n<td>" + scriptText + "</td>";
}

void TestHtmlWriters::textsAreEscaped()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    const std::string text = value.toStdString();
    QTemporaryDir dir;
    const QString folder = pageFolder(dir);
    NodeStore nodes;
    std::unique_ptr<QBaseHtmlRecovery> writer;
    // "file" uses the Photos writer with a link built by QHtmlText::relativeLink, and "contact"
    // uses the contacts writer. Every other field is a message row.
    if (field == "file") {
        writer = std::make_unique<QBaseAppFileHtml>(Wat_Ui::Classify_Photos, 1);
        QVERIFY(writer->OpenRecovery(folder));
        writer->addItemNode(nodes.file(QAppFileNode::AppFileImage, text), QHtmlText::relativeLink("Photos", value));
    } else if (field == "contact") {
        writer = std::make_unique<QBaseContentHtml>(Wat_Ui::Classify_Contacts, 1);
        QVERIFY(writer->OpenRecovery(folder));
        writer->addItemNode(nodes.entry(text, ""), QString());
    } else {
        writer = std::make_unique<QBaseMessageHtml>(Wat_Ui::Classify_Messages, 1);
        QVERIFY(writer->OpenRecovery(folder));
        auto* chat = nodes.make<QWhatsappMessageNode>("chat");
        // The value goes into the one field under test, and everything else keeps a harmless
        // default such as "hello".
        auto* message = nodes.message(field == "text" ? text : "hello", "08:00");
        if (field == "sender") {
            // A broadcast chat shows the sender under Incoming, so the contact name reaches the
            // page.
            chat->setIsBroadcast(true);
            message->setContactName(text);
        }
        if (field == "chat name")
            chat->setMessageName(text);
        if (field == "number")
            chat->setNumber(text);
        if (field == "avatar")
            chat->setHeadImageRecoveryPath(text);
        if (field == "date")
            message->setMSGDate(text);
        if (field == "call") {
            message->setAttachmentType(TK_ENGINE::AttachmentVideoCall);
            message->setAttachmentContent(text);
        }
        if (field == "attachment") {
            message->setAttachmentType(TK_ENGINE::AttachmentImage);
            message->setItemName(text);
            message->setFileDataType(2);
        }
        // The value is also used as the attachment's path under Messages; no file is written
        // there.
        writer->addRootNode(message, chat, 1, folder + "Messages/" + value);
    }
    QVERIFY(writer->CloseRecovery());
    const QString page = QString::fromUtf8(readAll(writer->pagePath()));
    // On failure, the message shows the page from the column titles on.
    QVERIFY2(page.contains(expected), qPrintable(page.section("Head Fields END -->", 1)));
    // Besides the escaped form appearing, no raw markup from any value may appear.
    QVERIFY(!page.contains("<script>"));
    QVERIFY(!page.contains("<img src=x"));
    QVERIFY(!page.contains("<b>"));
}

void TestHtmlWriters::accountsBecomeLinksOnlyWhenSafe_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("cell");
    // Digits, with an optional leading + and separators, become a tel: link with the separators
    // dropped. Of the schemes given, only https, mailto and tel become links. Everything else
    // stays text, escaped.
    QTest::newRow("number") << "12345" << "<td><a href='tel:12345'>12345</a></td>";
    QTest::newRow("international number") << "+44 7700 900205" << "<td><a href='tel:+447700900205'>+44 7700 900205</a></td>";
    QTest::newRow("number with separators") << "(030) 123-45.6" << "<td><a href='tel:030123456'>(030) 123-45.6</a></td>";
    QTest::newRow("plus inside") << "12+34" << "<td>12+34</td>";
    // Two digits are not taken as a phone number.
    QTest::newRow("too short for a number") << "12" << "<td>12</td>";
    QTest::newRow("address without a scheme") << "example.org/page" << "<td>example.org/page</td>";
    QTest::newRow("empty") << "" << "<td></td>";
    QTest::newRow("https") << "https://x" << "<td><a href='https://x'>https://x</a></td>";
    QTest::newRow("mail") << "mailto:a@b.c" << "<td><a href='mailto:a@b.c'>mailto:a@b.c</a></td>";
    QTest::newRow("phone") << "tel:+49123" << "<td><a href='tel:+49123'>tel:+49123</a></td>";
    // The href is in single quotes, so a quote inside it must become &#39;.
    QTest::newRow("quote in address") << "https://x/'onmouseover='alert(1)"
                                      << "<td><a href='https://x/&#39;onmouseover=&#39;alert(1)'>";
    QTest::newRow("script") << "javascript:alert(1)" << "<td>javascript:alert(1)</td>";
    QTest::newRow("upper-case script") << "JavaScript:alert(1)" << "<td>JavaScript:alert(1)</td>";
    QTest::newRow("script behind a blank") << " javascript:alert(1)" << "<td> javascript:alert(1)</td>";
    QTest::newRow("script with a tab") << "java\tscript:alert(1)" << "<td>java\tscript:alert(1)</td>";
    QTest::newRow("data") << "data:text/html,<script>alert(1)</script>"
                          << "<td>data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;</td>";
    QTest::newRow("other scheme") << "file:///etc/passwd" << "<td>file:///etc/passwd</td>";
}

void TestHtmlWriters::accountsBecomeLinksOnlyWhenSafe()
{
    QFETCH(QString, account);
    QFETCH(QString, cell);
    QTemporaryDir dir;
    NodeStore nodes;
    QBaseContentHtml writer(Wat_Ui::Classify_Links, 1);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    writer.addItemNode(nodes.entry("entry", account.toStdString()), QString());
    QVERIFY(writer.CloseRecovery());
    const QString page = QString::fromUtf8(readAll(writer.pagePath()));
    QVERIFY2(page.contains("\n<td>entry</td>\n" + cell), qPrintable(page.section("Head Fields END -->", 1)));
    // The number of links matches the expected cell, so no other link appears on the page.
    QCOMPARE(page.count("<a "), cell.count("<a "));
}

void TestHtmlWriters::messageWithoutKnownTypeShowsItsText()
{
    QTemporaryDir dir;
    NodeStore nodes;
    auto* chat = nodes.make<QWhatsappMessageNode>("chat");
    QBaseMessageHtml writer(Wat_Ui::Classify_Messages, 3);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    // A root without a chat writes nothing. "first" must not appear, and this row is not counted.
    writer.addRootNode(nodes.message("first", "09:00", 1), nullptr, 1, QString()); // no chat: nothing
    writer.addRootNode(nodes.message("type five", "09:01", 5), chat, 2, QString());
    // Types 5 and 13 are not attachment kinds the writer draws, so they show their text like plain
    // messages.
    writer.addItemNode(nodes.message("above twelve", "09:02", 13), QString());
    // A null item is skipped, leaving two rows on the page.
    writer.addItemNode(nullptr, QString());
    QVERIFY(writer.CloseRecovery());
    const QString page = QString::fromUtf8(readAll(writer.pagePath()));
    QVERIFY(!page.contains("first"));
    QVERIFY(page.contains("\n<td>2024/01/02 09:01</td>\n<td>Incoming</td>\n<td>type five</td>"));
    QVERIFY(page.contains("\n<td>2024/01/02 09:02</td>\n<td>Incoming</td>\n<td>above twelve</td>"));
    QCOMPARE(page.count("<!-- Data Lists begin -->"), 2);
    // Rows of text need no icon, so no Messages folder is made.
    QVERIFY(!QFileInfo::exists(dir.path() + "/Messages")); // no picture needed
}

void TestHtmlWriters::everyMessageKindShowsItsTextAndLink_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("cell");
    // The cell of an icon kind: %1 is the icon copied into Messages, and %2 is what follows it.
    const QString icon = "<td><div style=\"display: flex; flex-wrap: wrap; align-items: center;\"><img src=\"./Messages/%1\" alt=\"\" "
                         "style=\"margin-right: 10px;\"><span>%2</span></div></td>";
    QTest::newRow("text") << 0 << 0 << "" << "hello <you>" << "" << false << "\n<td>hello &lt;you&gt;</td>";
    QTest::newRow("type 1") << 1 << 0 << "" << "one" << "" << false << "\n<td>one</td>";
    QTest::newRow("type 5") << 5 << 0 << "" << "five" << "" << false << "\n<td>five</td>";
    QTest::newRow("above twelve") << 13 << 0 << "" << "thirteen" << "" << false << "\n<td>thirteen</td>";
    QTest::newRow("video") << 6 << 1 << "clip.mp4" << "" << "" << true
                           << "\n<td><a href=\"./Messages/clip.mp4\" target=\"_blank\">clip.mp4</a></td>";
    QTest::newRow("video not in the backup") << 6 << 1 << "clip.mp4" << "" << "" << false
                                             << "\n<td>clip.mp4 (Not in the backup)</td>";
    QTest::newRow("audio") << 7 << 0 << "song.m4a" << "" << "" << true
                           << "\n<td><a href=\"./Messages/song.m4a\" target=\"_blank\">song.m4a</a></td>";
    QTest::newRow("photo") << 8 << 2 << "IMG_1.JPG" << "" << "" << true
                           << "\n<td><a href=\"./Messages/IMG_1.JPG\" title=\"IMG_1.JPG\" target=\"_blank\">"
                              "<img src=\"./Messages/IMG_1.JPG\" loading=\"lazy\" width=\"100\" height=\"100\"/></a></td>";
    QTest::newRow("photo not in the backup") << 8 << 2 << "IMG_2.JPG" << "" << "" << false
                                             << "\n<td>IMG_2.JPG (Not in the backup)</td>";
    QTest::newRow("sticker") << 8 << 5 << "s.webp" << "" << "" << true
                             << "\n<td><a href=\"./Messages/s.webp\" title=\"s.webp\" target=\"_blank\">"
                                "<img src=\"./Messages/s.webp\" loading=\"lazy\" width=\"100\" height=\"100\"/></a></td>";
    // A sticker the app keeps outside the backup is named by a number no reader knows.
    QTest::newRow("sticker not in the backup") << 8 << 5 << "52002734" << "" << "" << false << "\n<td>Sticker</td>";
    QTest::newRow("document") << 10 << 6 << "Report 2024.pdf" << "" << "" << true
                              << "\n<td><a href=\"./Messages/Report 2024.pdf\" target=\"_blank\">Report 2024.pdf</a></td>";
    QTest::newRow("link") << 9 << 4 << "Example & Co" << "https://example.org/a?b=1&c=2" << "" << false
                          << "\n<td>Example &amp; Co<br><a href='https://example.org/a?b=1&amp;c=2' target=\"_blank\">"
                             "https://example.org/a?b=1&amp;c=2</a></td>";
    // The name "https___example.org" is left out, and the address alone is shown as the link.
    QTest::newRow("link named by its address") << 9 << 4 << "https___example.org" << "https://example.org" << "" << false
                                               << "\n<td><a href='https://example.org' target=\"_blank\">"
                                                  "https://example.org</a></td>";
    QTest::newRow("link to a script") << 9 << 4 << "" << "javascript:alert(1)" << "" << false
                                      << "\n<td>javascript:alert(1)</td>";
    QTest::newRow("link without a scheme") << 9 << 4 << "" << "example.org" << "" << false << "\n<td>example.org</td>";
    QTest::newRow("voice message") << 2 << 0 << "v.opus" << "" << "12''" << true
                                   << icon.arg("def_voice_chat_icon.png",
                                               "<a href='./Messages/v.opus' target=\"_blank\">12&#39;&#39;</a>");
    QTest::newRow("voice message not in the backup") << 2 << 0 << "v.opus" << "" << "12''" << false
                                                     << icon.arg("def_voice_chat_icon.png", "12&#39;&#39; (Not in the backup)");
    QTest::newRow("video call") << 3 << 8 << "" << "" << "Video call 01:00" << false
                                << icon.arg("def_video_chat_icon.png", "Video call 01:00");
    QTest::newRow("voice call") << 4 << 7 << "" << "" << "Voice call <1>" << false
                                << icon.arg("def_voice_call_icon.png", "Voice call &lt;1&gt;");
    QTest::newRow("contact card") << 11 << 3 << "Ben" << "" << "+44 7700 900205" << false
                                  << icon.arg("def_business_card.png",
                                              "Ben <a href='tel:+447700900205'>+44 7700 900205</a>");
    QTest::newRow("contact card without a number") << 11 << 3 << "Ben" << "" << "" << false
                                                   << icon.arg("def_business_card.png", "Ben");
    QTest::newRow("location") << 12 << 9 << "" << "" << "Berlin" << false
                              << icon.arg("def_location_sharing.png", "Berlin");
}

void TestHtmlWriters::everyMessageKindShowsItsTextAndLink()
{
    QFETCH(int, type);
    QFETCH(int, dataType);
    QFETCH(QString, fileName);
    QFETCH(QString, text);
    QFETCH(QString, content);
    QFETCH(bool, written);
    QFETCH(QString, cell);
    QTemporaryDir dir;
    const QString folder = pageFolder(dir);
    NodeStore nodes;
    auto* chat = nodes.make<QWhatsappMessageNode>("chat");
    auto* message = nodes.message(text.toStdString(), "10:00", type);
    message->setFileDataType(dataType);
    message->setFileName(fileName.toStdString());
    message->setAttachmentName(fileName.toStdString());
    message->setAttachmentContent(content.toStdString());
    QString path;
    // An empty file at folder/Messages/fileName makes the attachment count as present; otherwise
    // the path stays empty and the cell says "(Not in the backup)".
    if (written) {
        path = folder + "Messages/" + fileName;
        QVERIFY(QDir().mkpath(folder + "Messages"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QBaseMessageHtml writer(Wat_Ui::Classify_Messages, 1);
    QVERIFY(writer.OpenRecovery(folder));
    writer.addRootNode(message, chat, 1, path);
    QVERIFY(writer.CloseRecovery());
    const QString page = QString::fromUtf8(readAll(writer.pagePath()));
    const QString row = page.section("Head Fields END -->", 1);
    QVERIFY2(row.contains("\n<td>2024/01/02 10:00</td>\n<td>Incoming</td>" + cell), qPrintable(row));
    // Every link of the row leads to a file of the export or to an address a browser opens.
    const QRegularExpression attribute(QStringLiteral("(?:href|src)=[\"']([^\"']*)[\"']"));
    for (auto it = attribute.globalMatch(row); it.hasNext();) {
        // &amp; is undone so that the link is compared as a browser would read it.
        const QString link = it.next().captured(1).replace("&amp;", "&");
        if (link.startsWith("https:") || link.startsWith("tel:"))
            continue;
        // All other links must be relative to the export folder and lead to an existing file, such
        // as a copied icon or the attachment written above.
        QVERIFY2(link.startsWith("./") && QFileInfo(folder + link.mid(2)).isFile(), qPrintable(link));
    }
}

void TestHtmlWriters::avatarCellWithoutPictureHasNoImage()
{
    QTemporaryDir dir;
    NodeStore nodes;
    auto* chat = nodes.make<QWhatsappMessageNode>("chat");
    chat->setMessageName("Anna");
    QBaseMessageHtml writer(Wat_Ui::Classify_Messages, 1);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    // Row count 2 gives rowspan 2, but the chat has no avatar path, so its cell stays empty.
    writer.addRootNode(nodes.message("hi", "10:00"), chat, 2, QString());
    QVERIFY(writer.CloseRecovery());
    const QString page = QString::fromUtf8(readAll(writer.pagePath()));
    QVERIFY(page.contains("\n<td rowspan=\"2\">1</td>\n<td rowspan=\"2\"></td>\n<td rowspan=\"2\">Anna</td>"));
    QVERIFY(!page.contains("<img"));
    // There is neither an image nor an empty link, so a browser shows no broken picture.
    QVERIFY(!page.contains("href=\"\""));
}

void TestHtmlWriters::attachmentsPageLinksItsFiles()
{
    QTemporaryDir dir;
    NodeStore nodes;
    QBaseAttachmentsHtml writer(Wat_Ui::Classify_Photos, 3);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    // No name is set, so the name cell falls back to "Unknown". The data type 2 draws the file as
    // a picture.
    auto* picture = nodes.file(QAppFileNode::AppFileImage, "");
    picture->setFileDataType(2);
    // Absolute paths inside the export folder are written as links relative to it, such as
    // ./Files/a.png.
    writer.addItemNode(picture, dir.path() + "/Files/a.png");
    writer.addItemNode(nodes.file(QAppFileNode::AppFileDocument, "b.pdf"), dir.path() + "/Files/b.pdf");
    // No path means the file is not in the backup: its name is shown with that note and no link.
    writer.addItemNode(nodes.file(QAppFileNode::AppFileDocument, "c.pdf"), QString());
    QVERIFY(writer.CloseRecovery());
    const QString page = QString::fromUtf8(readAll(writer.pagePath()));
    QVERIFY(page.contains("<h2>Photos(3)</h2>"));
    QVERIFY(page.contains("\n<th>Index</th>\n<th>Name</th>\n<th>Content</th>"));
    QVERIFY(page.contains("\n<td>1</td>\n<td>Unknown</td>\n<td><a href=\"./Files/a.png\" title=\"a.png\" target=\"_blank\">"
                          "<img src=\"./Files/a.png\" loading=\"lazy\" width=\"100\" height=\"100\"/></a></td>"));
    QVERIFY(page.contains("\n<td>2</td>\n<td>b.pdf</td>\n<td><a href=\"./Files/b.pdf\" target=\"_blank\">b.pdf</a></td>"));
    QVERIFY(page.contains("\n<td>3</td>\n<td>c.pdf</td>\n<td>c.pdf (Not in the backup)</td>"));
}

void TestHtmlWriters::iconKeepsAnAttachmentOfTheSameName()
{
    QTemporaryDir dir;
    const QString folder = pageFolder(dir);
    QVERIFY(QDir().mkpath(folder + "Messages"));
    // An attachment already holds the icon's file name in Messages.
    QFile attachment(folder + "Messages/def_location_sharing.png");
    QVERIFY(attachment.open(QIODevice::WriteOnly));
    attachment.write("chat picture");
    attachment.close();

    NodeStore nodes;
    auto* chat = nodes.make<QWhatsappMessageNode>("chat");
    QBaseMessageHtml writer(Wat_Ui::Classify_Messages, 2);
    QVERIFY(writer.OpenRecovery(folder));
    writer.addRootNode(nodes.message("", "10:00", TK_ENGINE::AttachmentLocation), chat, 2, QString());
    writer.addItemNode(nodes.message("", "10:01", TK_ENGINE::AttachmentLocation), QString());
    QVERIFY(writer.CloseRecovery());
    // The existing attachment keeps its bytes; the icon never overwrites it.
    QCOMPARE(readAll(folder + "Messages/def_location_sharing.png"), QByteArray("chat picture"));
    // Private like every file of the export.
    QCOMPARE(QFileInfo(folder + "Messages/def_location_sharing(1).png").permissions() & 0x0077,
             QFileDevice::Permissions());
    // The icon goes beside it under the next free name, with (1) before the extension.
    QCOMPARE(readAll(folder + "Messages/def_location_sharing(1).png"),
             readAll(getAttachmentIconPath(TK_ENGINE::AttachmentLocation, false)));
    // One copy serves both location rows, and both point at the (1) name.
    QCOMPARE(QString::fromUtf8(readAll(writer.pagePath())).count("<img src=\"./Messages/def_location_sharing(1).png\""), 2);
}

void TestHtmlWriters::attachmentPicturesExist_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("alternative");
    // The attachment types that show an icon, each in its default and alternative form.
    for (int type : {2, 3, 4, 6, 7, 8, 11, 12}) {
        QTest::newRow(qPrintable(QString::number(type))) << type << false;
        QTest::newRow(qPrintable(QString::number(type) + " alternative")) << type << true;
    }
}

void TestHtmlWriters::attachmentPicturesExist()
{
    QFETCH(int, type);
    QFETCH(bool, alternative);
    const QString picture = getAttachmentIconPath(type, alternative);
    // The path must load as an image with a width; a missing or unreadable file gives a null image
    // of width 0.
    QVERIFY2(QImage(picture).width() > 0, qPrintable(picture));
    // Type 9, the link kind, has no icon in either form.
    QCOMPARE(getAttachmentIconPath(9, alternative), QString());
}

// Pages of every kind, with every word a page may write, in a language whose
// texts are all in brackets: a word outside them is one the table never had.
void TestHtmlWriters::everyWordAPageWritesIsTranslated()
{
    BracketingTranslator brackets;
    // Installed for the whole test and removed before the pages are read, so every text the
    // writers translate comes out in brackets.
    QVERIFY(QCoreApplication::installTranslator(&brackets));
    // Words taken from the backup's own data, which a page shows as they are, untranslated.
    const QSet<QString> backupWords{"Family", "Carl", "Anna", "hello", "photo", "jpg"};
    QTemporaryDir dir;
    const QString folder = pageFolder(dir);
    NodeStore nodes;
    QStringList pages;

    QBaseMessageHtml messages(Wat_Ui::Classify_Messages, 2);
    // Two rows a page: links between pages and a list of chats.
    messages.setPaging(2, 7,
                       {{"Family", 3},
                        {"+49 170 1234", 3},
                        {QRecordText::shown(QString::fromLatin1(QRecordText::kChatless)), 1}});
    QVERIFY(messages.OpenRecovery(folder));
    auto* group = nodes.make<QWhatsappMessageNode>("Family");
    group->setMessageName("Family");
    group->setIsBroadcast(true);
    auto* fromCarl = nodes.message("hello", "08:00");
    fromCarl->setContactName("Carl");
    messages.addRootNode(fromCarl, group, 3, QString());
    auto* mine = nodes.message("hello", "08:01");
    mine->setIsSelfSeed(true);
    messages.addItemNode(mine, QString());
    // Undated, as a message whose date the app left empty.
    auto* service = nodes.message("hello", QRecordText::kUnknown);
    service->setMSGDate("");
    service->setIsAbnormal(true);
    messages.addItemNode(service, QString());
    // The chat has no name, only a number. The number is listed in the chat groups above as the
    // chat's name.
    auto* nameless = nodes.make<QWhatsappMessageNode>("");
    nameless->setNumber("+49 170 1234");

    auto* starred = nodes.message("hello", "08:03");
    starred->setIsStarred(true);
    messages.addRootNode(starred, nameless, 3, QString());
    auto* photo = nodes.message("", "08:04", TK_ENGINE::AttachmentImage);
    photo->setFileName("photo.jpg");
    messages.addItemNode(photo, QString());
    auto* call = nodes.message("", "08:05", TK_ENGINE::AttachmentVoiceCall);
    call->setAttachmentContent("00:42");
    messages.addItemNode(call, QString());
    // The chat of messages whose own chat is missing.
    auto* chatless = nodes.make<QWhatsappMessageNode>(QRecordText::kChatless);
    chatless->setMessageName(QRecordText::kChatless);
    messages.addRootNode(nodes.message("hello", "08:06"), chatless, 1, QString());
    QVERIFY(messages.CloseRecovery());
    pages << messages.madePages();

    QBaseAppFileHtml photos(Wat_Ui::Classify_Photos, 1);
    QVERIFY(photos.OpenRecovery(folder));
    // Files are marked as not copied, so their rows show the "not in the backup" texts that must
    // be translated too.
    photos.setFileNotCopied(true);
    // The parent file has no name, so its spanning cell shows the translated "Unknown".
    photos.addRootNode(nodes.file(QAppFileNode::AppFileImage, "photo.jpg"),
                       nodes.file(QAppFileNode::AppFileOther, ""), 1, QString());
    QVERIFY(photos.CloseRecovery());
    pages << photos.madePages();

    QBaseAttachmentsHtml attachments(Wat_Ui::Classify_Videos, 1);
    QVERIFY(attachments.OpenRecovery(folder));
    attachments.addItemNode(nodes.file(QAppFileNode::AppFileVideo, ""), QString());
    QVERIFY(attachments.CloseRecovery());
    pages << attachments.madePages();

    QBaseContentHtml contacts(Wat_Ui::Classify_Contacts, 1);
    QVERIFY(contacts.OpenRecovery(folder));
    contacts.addItemNode(nodes.entry("Anna", "+49 170 1234"), QString());
    QVERIFY(contacts.CloseRecovery());
    pages << contacts.madePages();
    QCoreApplication::removeTranslator(&brackets);

    QCOMPARE(pages.size(), 7);
    for (const QString& page : qAsConst(pages)) {
        const QString text = QString::fromUtf8(readAll(folder + page));
        // Each page must carry the bracketed column title, or the translator was never used for
        // it.
        QVERIFY2(text.contains("<th>[[Index]]</th>"), qPrintable(page + ": not in the language"));
        QCOMPARE(wordsOutsideBrackets(text, backupWords), QStringList());
    }
    QVERIFY(QString::fromUtf8(readAll(folder + "Messages.html")).contains("<td>[[Incoming]]<br>Carl</td>"));
    // The undated message, on the chats' second page.
    QVERIFY(QString::fromUtf8(readAll(folder + pages.at(1))).contains("<td>[[Unknown]]</td>"));
    QVERIFY(QString::fromUtf8(readAll(folder + "Photos.html")).contains("<td rowspan=\"1\">[[Unknown]]</td>"));
}

// The parser stores its own texts in English: the starred chat's name, who
// wrote a starred message to which chat, a call's line. The page writes them
// in the language of the moment, as the viewer shows them.
void TestHtmlWriters::textsTheRecordsCarryAreTranslated()
{
    BracketingTranslator brackets;
    QVERIFY(QCoreApplication::installTranslator(&brackets));
    QTemporaryDir dir;
    NodeStore nodes;
    QBaseMessageHtml writer(Wat_Ui::Classify_Messages, 5);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    QWhatsappMessageNode* starredChat = nodes.starredChat();
    auto* mine = nodes.message("hello", "08:00");
    mine->setIsSelfSeed(true);
    // The sender line is built in English by QRecordText::youTo and must still come out
    // translated, with only the chat's name left as is.
    mine->setContactName(QRecordText::youTo("Family"));
    writer.addRootNode(mine, starredChat, 2, QString());
    auto* fromCarl = nodes.message("hello", "08:01");
    fromCarl->setContactName(QRecordText::fromTo("Carl", "Family"));
    writer.addItemNode(fromCarl, QString());
    auto* group = nodes.make<QWhatsappMessageNode>("Family");
    group->setMessageName("Family");
    group->setIsBroadcast(true);
    auto* voiceCall = nodes.message("", "08:02", TK_ENGINE::AttachmentVoiceCall);
    // The unknown-text constant as the caller of a voice call.
    voiceCall->setContactName(QRecordText::kUnknown);
    voiceCall->setAttachmentContent(QRecordText::kVoiceCallStarts);
    writer.addRootNode(voiceCall, group, 3, QString());
    auto* videoCall = nodes.message("", "08:03", TK_ENGINE::AttachmentVideoCall);
    videoCall->setContactName("Carl");
    videoCall->setAttachmentContent(QRecordText::kVideoCallStarts);
    writer.addItemNode(videoCall, QString());
    auto* sticker = nodes.message("", "08:04", TK_ENGINE::AttachmentImage);
    sticker->setContactName("Carl");
    // A sticker named by a number: the page shows the translated word "Sticker", never the number.
    sticker->setFileDataType(DEVDATA_FILE_STICKER);
    sticker->setFileName("5719285560567");
    writer.addItemNode(sticker, QString());
    QVERIFY(writer.CloseRecovery());
    QCoreApplication::removeTranslator(&brackets);

    const QString page = QString::fromUtf8(readAll(writer.pagePath()));
    QCOMPARE(wordsOutsideBrackets(page, {"Family", "Carl", "hello"}), QStringList());
    // The starred chat's name, the unknown caller, both call lines and the sticker must each
    // appear translated.
    for (const char* cell : {"<td rowspan=\"2\">[[Starred Messages]]</td>", "[[Unknown]]</td>",
                             "<span>[[Voice call starts]]</span>", "<span>[[Video call starts]]</span>", "<td>[[Sticker]]</td>"})
        QVERIFY2(page.contains(QString::fromUtf8(cell)), cell);
    QVERIFY(!page.contains("5719285560567"));
}

void TestHtmlWriters::starredRowsNameSenderAndChat()
{
    QTemporaryDir dir;
    NodeStore nodes;
    QBaseMessageHtml writer(Wat_Ui::Classify_Messages, 3);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    QWhatsappMessageNode* starredChat = nodes.starredChat();
    auto* fromBen = nodes.message("Ride at 7", "07:00");
    fromBen->setContactName(QRecordText::fromTo("Ben Okafor", "Cycling Club"));
    writer.addRootNode(fromBen, starredChat, 3, QString());
    auto* toMe = nodes.message("See you", "07:01");
    toMe->setContactName(QRecordText::toYou("Anna"));
    writer.addItemNode(toMe, QString());
    auto* mine = nodes.message("Thanks", "07:02");
    mine->setIsSelfSeed(true);
    mine->setContactName(QRecordText::youTo("Anna"));
    writer.addItemNode(mine, QString());
    QVERIFY(writer.CloseRecovery());
    const QString page = QString::fromUtf8(readAll(writer.pagePath()));
    // fromTo, toYou and youTo give "sender -> chat" lines, escaped as -&gt;. A message the user
    // sent reads Outgoing, and the others read Incoming.
    for (const char* cell : {"<td>Incoming<br>Ben Okafor -&gt; Cycling Club</td>", "<td>Incoming<br>Anna -&gt; You</td>",
                                "<td>Outgoing<br>You -&gt; Anna</td>"})
        QVERIFY2(page.contains(QString::fromUtf8(cell)), cell);
}

void TestHtmlWriters::onlyALongWordOfAChatBreaksAnywhere_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("cell");
    // A phone number breaks at its blanks and keeps a plain cell. A long unbroken id gets class
    // "long", which lets it break anywhere.
    QTest::newRow("a phone number") << "+49 151 12345678" << "<td rowspan=\"1\">+49 151 12345678</td>";
    QTest::newRow("a group's id") << "120363041234567890" << "<td rowspan=\"1\" class=\"long\">120363041234567890</td>";
}

// A chat's cell breaks only a word longer than a narrow column, which would
// otherwise widen the page; the page's other words break nowhere.
void TestHtmlWriters::onlyALongWordOfAChatBreaksAnywhere()
{
    QFETCH(QString, number);
    QFETCH(QString, cell);
    QTemporaryDir dir;
    NodeStore nodes;
    QBaseMessageHtml writer(Wat_Ui::Classify_Messages, 1);
    QVERIFY(writer.OpenRecovery(pageFolder(dir)));
    auto* chat = nodes.make<QWhatsappMessageNode>("Cycling Club");
    chat->setMessageName("Cycling Club");
    chat->setNumber(number.toStdString());
    writer.addRootNode(nodes.message("Empfangen", "07:00"), chat, 1, QString());
    QVERIFY(writer.CloseRecovery());
    const QString page = QString::fromUtf8(readAll(writer.pagePath()));
    QVERIFY2(page.contains(cell), qPrintable(page.section("Head Fields END -->", 1)));
    QVERIFY(page.contains("<td rowspan=\"1\">Cycling Club</td>"));
    // The rule for every table cell must not break words anywhere; only the "long" class may.
    QVERIFY(page.contains("table td{") && !page.section("table td{", 1).section('}', 0, 0).contains("anywhere"));
}

// Runs every slot with a core application; no window system is needed.
QTEST_GUILESS_MAIN(TestHtmlWriters)
#include "tst_htmlwriters.moc"
