/*
 * Splits a category's rows into numbered HTML pages and builds each page's navigation markup. The
 * constructor counts pages from the rows, while growTo, placeGroup and endAt correct that count
 * and the group positions as writing goes on. top and bottom are read after that, so the group
 * list shows where groups really landed.
 */
#include "QExportPages.h"

#include "QHtmlText.h"

#include <QStringList>

// A limit of 0 gives one page; 250 rows at 100 per page give (250 + 99) / 100 = 3 pages; exactly
// 100 rows stay on one page because rows must exceed the limit.
QExportPages::QExportPages(const QString& category, int pageRows, int rows, const QVector<Group>& groups)
    : m_category(category)
    , m_pageRows(qMax(pageRows, 0))
    , m_count(m_pageRows > 0 && rows > m_pageRows ? (rows + m_pageRows - 1) / m_pageRows : 1)
    , m_groups(groups)
{
}

void QExportPages::placeGroup(int group, int page, bool anchored)
{
    if (group < 1 || group > m_groups.size())
        return;
    // Resizing keeps the groups placed earlier, and unplaced slots keep page 0, which means "not
    // written".
    m_placed.resize(m_groups.size());
    m_placed[group - 1] = Placed{page, anchored};
}

void QExportPages::endAt(int count)
{
    m_count = qMax(count, 1);
    m_ended = true;
}

QString QExportPages::fileName(int page) const
{
    // For example "Messages.html" for page 1 and "Messages_3.html" for page 3.
    return page <= 1 ? m_category + QStringLiteral(".html") : QStringLiteral("%1_%2.html").arg(m_category).arg(page);
}

QString QExportPages::groupAnchor(int group) { return QStringLiteral("group-%1").arg(group); }

QString QExportPages::top(int page, const QString& groupsTitle) const
{
    if (m_count <= 1)
        return QString();
    QString markup = links(page);
    if (page == 1 && !m_groups.isEmpty())
        markup += groupList(groupsTitle);
    return markup;
}

QString QExportPages::bottom(int page) const { return m_count <= 1 ? QString() : links(page); }

QString QExportPages::links(int page) const
{
    // A link that has no page to lead to stays as grey text, so the bar keeps its place.
    const auto link = [this](int target, const QString& text) {
        // Page 1 of 3 shows "Previous page" as grey text, and page 3 does the same with "Next
        // page".
        if (target < 1 || target > m_count)
            return QStringLiteral("<span style=\"color: #aaa;\">%1</span>").arg(QHtmlText::escaped(text));
        return QStringLiteral("<a href=\"%1\">%2</a>").arg(QHtmlText::escaped(fileName(target)), QHtmlText::escaped(text));
    };
    return QStringLiteral("\n        <p style=\"display: flex; gap: 24px; margin: 12px 0;\">%1<span>%2</span>%3</p>")
        .arg(link(page - 1, tr("Previous page")), QHtmlText::escaped(tr("Page %1 of %2").arg(page).arg(m_count)),
             link(page + 1, tr("Next page")));
}

QString QExportPages::groupList(const QString& title) const
{
    QString list = QStringLiteral("\n        <h3>%1</h3>\n        <ol style=\"columns: 18em; margin: 0 0 16px;\">")
                       .arg(QHtmlText::escaped(title));
    int start = 0;
    for (int group = 0; group < m_groups.size(); ++group) {
        // counted is the number of rows in all earlier groups, with negative counts taken as 0.
        const int counted = start;
        start += qMax(m_groups[group].rows, 0);
        const QString name = QHtmlText::escaped(m_groups[group].name);
        const bool written = group < m_placed.size() && m_placed[group].page > 0;
        if (m_ended && !written) {
            list += QStringLiteral("\n<li><span style=\"color: #aaa;\">%1</span></li>").arg(name);
            continue;
        }
        // An unplaced group falls back to the page its first row would reach by counting: with 100
        // rows per page and earlier groups of 150 rows, counted 150 gives page 2.
        const Placed placed = written ? m_placed[group] : Placed{counted / m_pageRows + 1, true};
        const int page = placed.page;
        const QString target = placed.anchored ? fileName(page) + QLatin1Char('#') + groupAnchor(group + 1) : fileName(page);
        list += QStringLiteral("\n<li><a href=\"%1\">%2</a> <span style=\"color: #888;\">%3</span></li>")
                    .arg(QHtmlText::escaped(target), name, QHtmlText::escaped(tr("Page %1").arg(page)));
    }
    return list + QStringLiteral("\n        </ol>");
}
