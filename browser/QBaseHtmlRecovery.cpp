/*
 * Writes one category's export as HTML pages. A subclass names the columns through setPage or the
 * named constructor. OpenRecovery or OpenRun open the first page, each item becomes a table row
 * through addItemNode or a subclass's addRootNode, and CloseRecovery ends the last page. Rows
 * collect in m_pending and reach the page only at a row's end. A full page is closed and the next
 * one created. Each page's head and end are kept as written, and relinkPages rewrites those whose
 * links changed once the real page count is known. The first error stops every later write.
 */
#include "QBaseHtmlRecovery.h"

#include "QAppNaming.h"
#include "QBaseAppFileHtml.h"
#include "QBaseContentHtml.h"
#include "QBaseMessageHtml.h"
#include "QHtmlText.h"
#include "MMLog.h"
#include "QBaseIOSFileNode.h"
#include "QExportFolder.h"
#include "QExportPageEnds.h"
#include "QFileUtil.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The columns take the room their words need, each at least 2em, so that a
// narrow window breaks no word shorter than its column; the content, and a
// chat's cell holding a long word (a group's id), break anywhere rather than
// widen the page. A narrow window takes smaller letters, gaps and pictures.
const char* const kTemplate[] = {
    "<!DOCTYPE html>",
    "<html>",
    "<head>",
    "    <meta charset=utf-8>",
    "    <meta name=viewport content=\"width=device-width,initial-scale=1\">",
    "    <title>%1</title>",
    "    <style type=\"text/css\">",
    "        .container{max-width: 1200px;margin: 0 auto;}",
    "        table {width: 100%;border: 1px solid #ddd;}",
    "        table tr{border-left: 1px solid #eee;border-right: 1px solid #eee;}",
    "        table th{padding:8px;text-align: left;background: #eee;border-right: 1px solid #ddd;}",
    "        table th:last-child{border-right: none;}",
    "        table td{padding:8px;border-bottom: 1px solid #eee;border-right: 1px solid #eee;vertical-align: top;"
    "min-width:2em;word-wrap:break-word;overflow-wrap:break-word;}",
    "        table td:last-child{border-right: none;}",
    "        table td:last-child,table td.long{overflow-wrap:anywhere;}",
    "        table tr:last-child td{border-bottom: none;}",
    "        table td img {max-width:100px;max-height: 100px;*width:100px;*height:100px;object-fit: scale-down;}",
    "        @media (max-width: 720px) {body{font-size:14px;} table th,table td{padding:4px;}"
    " table td img{max-width:48px;max-height:48px;}}",
    "    </style>",
    "</head>",
    "<body>",
    "    <div class=\"container\">",
    "        <h2>%2(%3)</h2>",
};
// The template's last line; the links between pages, when there are several, go before it.
const char kTableOpen[] = "\n        <table cellpadding=0 cellspacing=0>";
const char kTableClose[] = "\n        </table>";

// Filled into the title element of every page.
const char kPageTitle[] = "Corvane Parlowe";

// Joins the template's lines with newlines; InitString fills %1 to %3 with the title, the escaped
// heading and the count.
QString pageTemplate()
{
    QStringList lines;
    for (const char* line : kTemplate)
        lines << QString::fromLatin1(line);
    return lines.join(QLatin1Char('\n'));
}

QString rowSpanText(int rowSpan) { return QString::number(rowSpan); }

// Whether the text holds a word longer than a column of a narrow window takes.
bool holdsLongWord(const QString& text)
{
    // Example: a name of 17 letters with no space marks the cell long, while one of 16 does not.
    constexpr int kLongWord = 16;
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return std::any_of(words.cbegin(), words.cend(), [](const QString& word) { return word.size() > kLongWord; });
}

} // namespace

// Contacts and Links share the content page, and the six file categories share the app file page;
// any other category but Messages gives null.
QIBaseIOSRecovery* QBaseHtmlRecovery::htmlRecoveryFactory(Wat_Ui::typeClassify category, int count)
{
    switch (category) {
    case Wat_Ui::Classify_Messages:
        return new QBaseMessageHtml(category, count);
    case Wat_Ui::Classify_Contacts:
    case Wat_Ui::Classify_Links:
        return new QBaseContentHtml(category, count);
    case Wat_Ui::Classify_Photos:
    case Wat_Ui::Classify_Videos:
    case Wat_Ui::Classify_Audios:
    case Wat_Ui::Classify_Documents:
    case Wat_Ui::Classify_Stickers:
    case Wat_Ui::Classify_Others:
        return new QBaseAppFileHtml(category, count);
    default:
        return nullptr;
    }
}

// Only the Index column is set here. A subclass calls setPage, or uses the other constructor,
// before opening, because InitString builds the page texts and the paging from the titles and
// names.
QBaseHtmlRecovery::QBaseHtmlRecovery(Wat_Ui::typeClassify category, int count, bool useSetA, QObject* parent)
    : QIBaseIOSRecovery(parent)
    , m_useSetA(useSetA)
    , m_count(count)
    , m_titles({tr("Index")})
    , m_category(category)
{
}

// The one name serves as both the pages' file name part and the heading, where setPage takes the
// two from categoryName.
QBaseHtmlRecovery::QBaseHtmlRecovery(Wat_Ui::typeClassify category, int count, const QString& name,
                                     const QStringList& titles, bool useSetA, QObject* parent)
    : QBaseHtmlRecovery(category, count, useSetA, parent)
{
    m_categoryName = name;
    m_heading = name;
    m_titles << titles;
    InitString();
}

// Closes the descriptor of a page left open, without writing its footer.
QBaseHtmlRecovery::~QBaseHtmlRecovery() { closePage(); }

void QBaseHtmlRecovery::setPage(const QStringList& titles)
{
    m_categoryName = ::categoryName(m_category, true);
    m_heading = ::categoryName(m_category, false);
    m_titles << titles;
    InitString();
}

// Builds both text sets alike, with each title escaped into its own th cell after Index. The
// paging starts with no page rows and no rows until setPaging gives the counts.
void QBaseHtmlRecovery::InitString()
{
    PageTexts texts;
    texts.header = pageTemplate().arg(QString::fromLatin1(kPageTitle), QHtmlText::escaped(m_heading),
                                      QString::number(m_count));
    texts.titleRow = QStringLiteral("\n<!-- Head Fields BEGIN -->\n<tr>");
    for (const QString& title : m_titles)
        texts.titleRow += QStringLiteral("\n<th>%1</th>").arg(QHtmlText::escaped(title));
    texts.titleRow += QStringLiteral("\n</tr>\n<!-- Head Fields END -->");
    texts.footer = QStringLiteral("\n    </div>\n</body>\n</html>");
    m_setA = texts;
    m_setB = texts;
    m_pages = QExportPages(m_categoryName, 0, 0);
}

// A folder descriptor of 0 or more makes pages open relative to it with openat; a negative one
// makes them open by m_folderPath.
void QBaseHtmlRecovery::setFolder(int folder, QExportFolder* files)
{
    m_folder = folder;
    m_files = files;
}

// InitString replaces the paging, so a later setPage undoes this.
void QBaseHtmlRecovery::setPaging(int pageRows, int rows, const QVector<QExportPages::Group>& groups)
{
    m_pages = QExportPages(m_categoryName, pageRows, rows, groups);
}

bool QBaseHtmlRecovery::OpenRecovery(QString folder) { return OpenRun(folder, 1, 0, false); }

// Clears the previous run's state, so a writer can be reused. page is the number of this run's
// first page, groupsBefore the row number to continue from, and groupGoesOn makes the first group
// row continue a group begun in an earlier run. m_pagePath is always the first page's.
bool QBaseHtmlRecovery::OpenRun(QString folder, int page, int groupsBefore, bool groupGoesOn)
{
    closePage();
    m_error = 0;
    m_madePages.clear();
    m_writtenEnds.clear();
    m_folderPath = folder;
    m_pagePath = folder + m_pages.fileName(1);
    m_group = nullptr;
    m_groupRowsLeft = 0;
    m_rowNumber = groupsBefore;
    m_runGroupGoesOn = groupGoesOn;
    return openPage(page);
}

bool QBaseHtmlRecovery::CloseRun() { return finishPage(); }

bool QBaseHtmlRecovery::openPage(int page)
{
    m_pending.clear();
    m_written = 0;
    m_pageNumber = page;
    m_rowsOnPage = 0;
    const QString fileName = m_pages.fileName(page);
    // The page holds chats: private from creation, never written through a
    // link, and never into a file that was there (a hard link, say).
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // With O_EXCL, an existing file of that name makes the open fail with EEXIST, which is kept as
    // m_error.
    m_page = m_folder >= 0 ? ::openat(m_folder, QFile::encodeName(fileName).constData(), flags, 0600)
                           : ::open(QFile::encodeName(m_folderPath + fileName).constData(), flags, 0600);
    if (m_page < 0) {
        m_error = errno;
        MMLog("[UI] Cannot create the export page %s: %s", qUtf8Printable(m_folderPath + fileName),
              qUtf8Printable(qt_error_string(m_error)));
        return false;
    }
    // Recorded as soon as the file exists, so deleteRecoveryFile removes it even when writing the
    // head fails.
    m_madePages << fileName;
    // The head is kept as written, paired with an end still to come, so relinkPages can tell later
    // whether this page's links changed.
    m_writtenEnds.append(qMakePair(pageHead(page), QString()));
    return append(m_writtenEnds.last().first) && append(pageTexts().titleRow) && writePending();
}

QString QBaseHtmlRecovery::pageHead(int page) const
{
    // The head's links depend on the page count and group places the paging knows at the time of
    // the call.
    return pageTexts().header + m_pages.top(page, groupsTitle()) + QLatin1String(kTableOpen);
}

QString QBaseHtmlRecovery::pageEnd(int page) const
{
    return QLatin1String(kTableClose) + m_pages.bottom(page) + pageTexts().footer;
}

bool QBaseHtmlRecovery::finishPage()
{
    if (m_page < 0)
        return false;
    // After a failed write the page keeps its whole rows, without the footer of a finished page.
    m_writtenEnds.last().second = pageEnd(m_pageNumber);
    const bool written = append(m_writtenEnds.last().second) && writePending();
    // A failed close counts only when the writes went through; otherwise the earlier error stands.
    if (::close(m_page) != 0 && written)
        failPage(errno, "close");
    m_page = -1;
    // True only while no error has been recorded in the whole run, not just on this page.
    return m_error == 0;
}

bool QBaseHtmlRecovery::CloseRecovery()
{
    if (!finishPage())
        return false;
    // The paging learns how many pages were really written, which can differ from the count it was
    // given, before each page's links are compared.
    m_pages.endAt(m_writtenEnds.size());
    return relinkPages();
}

bool QBaseHtmlRecovery::relinkPages()
{
    // Stops at the first error. Page numbers run from 1, while m_writtenEnds indexes from 0.
    for (int page = 1; page <= m_writtenEnds.size() && m_error == 0; ++page) {
        const QString head = pageHead(page);
        const QString end = pageEnd(page);
        if (head != m_writtenEnds[page - 1].first || end != m_writtenEnds[page - 1].second)
            rewritePageEnds(page, head, end);
    }
    return m_error == 0;
}

bool QBaseHtmlRecovery::rewritePageEnds(int page, const QString& head, const QString& end)
{
    const QString fileName = m_pages.fileName(page);
    // The old and new head and end go in UTF-8, with the same write function the pages use.
    const int error = QExportPageEnds::rewrite(
        m_folder >= 0 ? m_folder : AT_FDCWD, QFile::encodeName(m_folder >= 0 ? fileName : m_folderPath + fileName),
        m_writtenEnds[page - 1].first.toUtf8(), m_writtenEnds[page - 1].second.toUtf8(), head.toUtf8(), end.toUtf8(),
        m_write);
    if (error == 0) {
        m_writtenEnds[page - 1] = qMakePair(head, end);
        return true;
    }
    if (m_error == 0)
        m_error = error;
    MMLog("[UI] Cannot link the export page %s to the pages after it: %s", qUtf8Printable(m_folderPath + fileName),
          qUtf8Printable(qt_error_string(error)));
    return false;
}

bool QBaseHtmlRecovery::turnFullPage()
{
    // Turns only with an open page, paging on (pageRows above 0) and the page full. Example: with
    // 1000 page rows, the row after the thousandth on page 2 first closes page 2 and opens page 3.
    if (m_page < 0 || m_pages.pageRows() == 0 || m_rowsOnPage < m_pages.pageRows())
        return false;
    // The pages are cut by the rows written: a row past the rows counted opens
    // a page of its own rather than lengthening the last one.
    if (m_pageNumber >= m_pages.count()) {
        MMLog("[UI] The export page %s is full with more rows to come than counted: page %d follows",
              qUtf8Printable(openPagePath()), m_pageNumber + 1);
        m_pages.growTo(m_pageNumber + 1);
    }
    // True only when the next page is open; addItemNode uses that to name the group again.
    return finishPage() && openPage(m_pageNumber + 1);
}

// Example: with 100 page rows, 95 rows written and a group of 12, the span returned is 5. The
// other 7 rows go on to the next page, where addItemNode names the group again with 7 left. A
// rowSpan of 0 or less counts as 1.
int QBaseHtmlRecovery::beginGroupRow(QBaseIOSFileNode* group, int rowSpan)
{
    turnFullPage();
    // A group continues when the same group node still has rows left, or when the run was opened
    // as continuing one; that run flag holds only for its first group.
    m_groupGoesOn = (group == m_group && m_groupRowsLeft > 0) || m_runGroupGoesOn;
    m_runGroupGoesOn = false;
    m_group = group;
    m_groupRowsLeft = qMax(rowSpan, 1);
    // Without paging, the whole group fits.
    const int room = m_pages.pageRows() > 0 ? m_pages.pageRows() - m_rowsOnPage : m_groupRowsLeft;
    return qMin(m_groupRowsLeft, room);
}

// The base writes no group row; subclasses with groups override it.
void QBaseHtmlRecovery::addRootNode(QBaseIOSFileNode*, QBaseIOSFileNode*, int, QString) {}

void QBaseHtmlRecovery::addItemNode(QBaseIOSFileNode* item, QString path)
{
    if (!item)
        return;
    // A group that goes on to this page is named again on its first row here.
    if (turnFullPage() && m_groupRowsLeft > 0) {
        addRootNode(item, m_group, m_groupRowsLeft, path);
        return;
    }
    addItemBegin(item->isDeleted());
    addIOSNode(item, path);
    addItemEnd();
}

bool QBaseHtmlRecovery::deleteRecoveryFile()
{
    // Only the pages this writer made.
    if (m_madePages.isEmpty())
        return false;
    closePage();
    bool removed = true;
    for (const QString& page : qAsConst(m_madePages)) {
        // Each page is tried even after one fails, and the result is false if any removal failed.
        removed = (m_folder >= 0 ? ::unlinkat(m_folder, QFile::encodeName(page).constData(), 0) == 0
                                 : QFile::remove(m_folderPath + page))
            && removed;
    }
    m_madePages.clear();
    return removed;
}

// Writes once at least kWriteChunk units are pending.
bool QBaseHtmlRecovery::writeTextAppend(QString text) { return append(text) && writeFullChunk(); }

void QBaseHtmlRecovery::setWriteFunction(const QExportWrite::Function& write)
{
    // An empty function falls back to the system write.
    m_write = write ? write : QExportWrite::system();
}

// Adds nothing once the page is closed or an error is recorded, and returns false then.
bool QBaseHtmlRecovery::append(const QString& text)
{
    if (m_page < 0 || m_error != 0)
        return false;
    m_pending += text;
    return true;
}

bool QBaseHtmlRecovery::writeFullChunk()
{
    // Below kWriteChunk UTF-16 units the text waits, and the result only reports whether no error
    // is recorded.
    return m_pending.size() < kWriteChunk ? m_error == 0 : writePending();
}

bool QBaseHtmlRecovery::writePending()
{
    if (m_page < 0 || m_error != 0)
        return false;
    const QByteArray bytes = m_pending.toUtf8();
    // writeAll returns an errno value, 0 when every byte went out.
    const int error = QExportWrite::writeAll(m_write, m_page, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (error != 0) {
        failPage(error, "write");
        // A part of the text that reached the file would end the page in a broken row.
        if (::ftruncate(m_page, m_written) != 0)
            MMLog("[UI] Cannot cut the export page %s back to its whole rows", qUtf8Printable(openPagePath()));
        return false;
    }
    // m_written counts the bytes on the page so far, the length a failed write cuts back to.
    m_written += bytes.size();
    // Emptied but kept at its size: the next rows fill it again.
    m_pending.resize(0);
    return true;
}

// Keeps only the first error and drops the pending text, which can no longer be written.
void QBaseHtmlRecovery::failPage(int error, const char* what)
{
    if (m_error == 0)
        m_error = error;
    m_pending.clear();
    MMLog("[UI] Cannot %s the export page %s: %s", what, qUtf8Printable(openPagePath()),
          qUtf8Printable(qt_error_string(error)));
}

// Closes fd whenever it is valid. For an invalid fd the open's errno is read first, so fd must
// come straight from the open call. A close error is reported only when the write succeeded.
int QBaseHtmlRecovery::writeNewFile(int fd, const QByteArray& bytes) const
{
    int error = fd < 0 ? errno : QExportWrite::writeAll(m_write, fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (fd >= 0 && ::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Writes a file under a unique name in the export's files folder. It returns that name, or empty
// on error or when there is no folder. Only a full disk ends the page; any other error just leaves
// this file out.
QString QBaseHtmlRecovery::writeOwnFile(const QString& fileName, const QByteArray& bytes)
{
    if (m_error != 0 || !m_files)
        return QString();
    const QString name = m_files->uniqueName(fileName, true);
    const int fd = m_files->createFile(name);
    const int error = writeNewFile(fd, bytes);
    if (error == 0)
        return name;
    // A created file that could not be filled is removed.
    if (fd >= 0)
        m_files->removeFile(name);
    MMLog("[UI] Cannot write the export file %s: %s", qUtf8Printable(m_files->filePath(name)),
          qUtf8Printable(qt_error_string(error)));
    if (QFileUtil::isNoSpace(error))
        failPage(error, "finish");
    return QString();
}

// Like writeOwnFile but at a given path: private (0600), never over an existing file and never
// through a link.
bool QBaseHtmlRecovery::writePrivateFile(const QString& path, const QByteArray& bytes)
{
    if (m_error != 0)
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    const int error = writeNewFile(fd, bytes);
    if (error == 0)
        return true;
    if (fd >= 0)
        QFile::remove(path);
    MMLog("[UI] Cannot write the export file %s: %s", qUtf8Printable(path), qUtf8Printable(qt_error_string(error)));
    // A full disk ends the page like a failed write of its own.
    if (QFileUtil::isNoSpace(error))
        failPage(error, "finish");
    return false;
}

QString QBaseHtmlRecovery::pageFolder() const
{
    // Empty while no page is open; otherwise the folder of the run's first page, with a trailing
    // slash.
    return m_page >= 0 ? QFileInfo(m_pagePath).path() + QLatin1Char('/') : QString();
}

QString QBaseHtmlRecovery::openPagePath() const { return m_folderPath + m_pages.fileName(m_pageNumber); }

QString QBaseHtmlRecovery::categoryLink(const QString& path) const
{
    // Links to the file name of path inside the category's folder, relative to the page.
    return QHtmlText::relativeLink(m_categoryName, QFileInfo(path).fileName());
}

void QBaseHtmlRecovery::closePage()
{
    if (m_page >= 0)
        ::close(m_page);
    m_page = -1;
}

void QBaseHtmlRecovery::addItemBegin(bool deleted)
{
    // Made once: a page has a row per message.
    static const QString kRowBegin = QStringLiteral("\n<!-- Data Lists begin --> \n<tr style=\"color:%1;\">");
    // QColor::name gives the #rrggbb form the style takes; deleted rows get the second colour.
    static const QString kKept = kRowBegin.arg(QColor(57, 57, 57).name());
    static const QString kDeleted = kRowBegin.arg(QColor(255, 82, 9).name());
    append(deleted ? kDeleted : kKept);
}

void QBaseHtmlRecovery::addItemEnd()
{
    // The row counts for paging and for the current group even when the append below fails.
    ++m_rowsOnPage;
    if (m_groupRowsLeft > 0)
        --m_groupRowsLeft;
    // Only here, at a row's end, does text reach the file: it never holds part of a row.
    if (append(QStringLiteral("\n</tr> \n<!-- Data Lists end -->")))
        writeFullChunk();
}

void QBaseHtmlRecovery::addItem(const QString& text) { addMarkupItem(QHtmlText::escaped(text)); }

void QBaseHtmlRecovery::addMarkupItem(const QString& html)
{
    // Appended piece by piece, not through arg: a page has several cells a row
    // and arg reads its pattern each time.
    if (m_page < 0 || m_error != 0)
        return;
    m_pending += QLatin1String("\n<td>");
    m_pending += html;
    m_pending += QLatin1String("</td>");
}

void QBaseHtmlRecovery::addRooItem(const QString& text, int rowSpan)
{
    // The text is escaped. A cell with a word over 16 characters gets the long class, which lets
    // it break anywhere.
    append(QStringLiteral("\n<td rowspan=\"%1\"%2>%3</td>")
               .arg(rowSpanText(rowSpan), holdsLongWord(text) ? QStringLiteral(" class=\"long\"") : QString(),
                    QHtmlText::escaped(text)));
}

void QBaseHtmlRecovery::addRootImageItem(const QString& title, const QString& link, int rowSpan)
{
    // No picture without a file: a chat without an avatar keeps an empty cell.
    if (link.isEmpty()) {
        addRooItem(QString(), rowSpan);
        return;
    }
    // The same escaped link is both the target and the picture's source.
    append(QStringLiteral("\n<td rowspan=\"%1\"><a href=\"%2\" title=\"%3\" target=\"_blank\">%4</a></td>")
               .arg(rowSpanText(rowSpan), QHtmlText::escaped(link), QHtmlText::escaped(title),
                    pictureMarkup(QHtmlText::escaped(link))));
}

// The browser loads a picture when it comes near the screen, not all of a
// page's thousand before the first screen shows. The box is the style's
// largest: rows keep their height as pictures come in, and a picture shows
// at its own size within it (scale-down), as before.
QString QBaseHtmlRecovery::pictureMarkup(const QString& escapedLink)
{
    return QStringLiteral("<img src=\"%1\" loading=\"lazy\" width=\"100\" height=\"100\"/>").arg(escapedLink);
}

void QBaseHtmlRecovery::addImageItem(const QString& title, const QString& link)
{
    // A thumbnail, when set, is what shows, while the link still leads to the full file.
    const QString shown = m_thumbnail.isEmpty() ? link : m_thumbnail;
    addLinkItem(QStringLiteral("\n<td><a href=\"%1\" title=\"%2\" target=\"_blank\">%3</a></td>"), title, link,
                pictureMarkup(QHtmlText::escaped(shown)));
}

void QBaseHtmlRecovery::addFileItem(const QString& title, const QString& link)
{
    addLinkItem(QStringLiteral("\n<td><a href=\"%1\" target=\"_blank\">%2</a></td>"), title, link);
}

// cell has two places, or three with content. The title falls back to the link's file name, and a
// cell with neither is left out, so the row has one cell fewer.
void QBaseHtmlRecovery::addLinkItem(const QString& cell, QString title, const QString& link, const QString& content)
{
    if (title.isEmpty())
        title = QFileInfo(link).fileName();
    if (title.isEmpty())
        return;
    // In one pass: nothing put in is read again as a place.
    append(content.isEmpty() ? cell.arg(QHtmlText::escaped(link), QHtmlText::escaped(title))
                             : cell.arg(QHtmlText::escaped(link), QHtmlText::escaped(title), content));
}

void QBaseHtmlRecovery::addAttachmentItem(const QString& title, const QString& link, bool picture)
{
    // Example: a title a.jpg with no link gives a.jpg (Not in the backup), or a.jpg (could not be
    // copied) when m_fileNotCopied is set.
    if (link.isEmpty())
        addMarkupItem(missingText(QHtmlText::escaped(title)));
    else if (picture)
        addImageItem(title, link);
    else
        addFileItem(title, link);
}

QString QBaseHtmlRecovery::missingText(const QString& html) const
{
    // The note is escaped too; an empty html gives the note alone.
    const QString missing = QStringLiteral("(%1)").arg(
        QHtmlText::escaped(m_fileNotCopied ? tr("could not be copied") : tr("Not in the backup")));
    return html.isEmpty() ? missing : html + QLatin1Char(' ') + missing;
}

void QBaseHtmlRecovery::addIconItem(const QString& icon, const QString& html)
{
    // The icon gets an empty alt text; html goes in as markup, unescaped.
    const QString picture = icon.isEmpty()
        ? QString()
        : QStringLiteral("<img src=\"%1\" alt=\"\" style=\"margin-right: 10px;\">").arg(QHtmlText::escaped(icon));
    append(QStringLiteral("<td><div style=\"display: flex; flex-wrap: wrap; align-items: center;\">%1<span>%2</span></div></td>")
                        .arg(picture, html));
}

void QBaseHtmlRecovery::addRootFileIndex(int rowSpan)
{
    // Example: with the row number at 4, a new group takes 5 and is placed on the current page,
    // while a group that goes on keeps 4. With more than one page, the cell carries the group's
    // anchor id.
    if (!m_groupGoesOn) {
        ++m_rowNumber;
        m_pages.placeGroup(m_rowNumber, m_pageNumber, m_pages.count() > 1);
    }
    // The first page's list of groups leads to this row.
    if (m_pages.count() > 1)
        append(QStringLiteral("\n<td rowspan=\"%1\" id=\"%2\">%3</td>")
                   .arg(rowSpanText(rowSpan), QExportPages::groupAnchor(m_rowNumber), QString::number(m_rowNumber)));
    else
        addRooItem(QString::number(m_rowNumber), rowSpan);
}

// Increments before writing, so a run's numbering starts at groupsBefore + 1.
void QBaseHtmlRecovery::addFileIndex() { addItem(QString::number(++m_rowNumber)); }
