/*
 * Holds a message tree filter's settings and decides which rows show. setSearch splits the pattern
 * into words once. shows hides a row of another kind or category. A file row shows when it or its
 * parent matches and it lies in the date range. Any other row shows only if one of its children
 * shows, and it passes its own match down.
 */
#include "QMessageRowFilter.h"

#include "QMessageNode.h"

#include <QRegularExpression>

void QMessageRowFilter::setSearch(const QRegExp& expression)
{
    // Example: "  foo   bar " becomes " foo bar ", which splits into foo and bar. A pattern of
    // spaces only leaves no word, so every row counts as found.
    static const QRegularExpression kSpaces(QStringLiteral("[\\s]+"));
    m_expression = expression;
    // White space only is no search, as in the chat list.
    m_search = QMessageSearchText::Words(
        expression.pattern().replace(kSpaces, QStringLiteral(" ")).split(QLatin1Char(' '), Qt::SkipEmptyParts),
        expression.caseSensitivity());
}

QRegExp QMessageRowFilter::search() const { return m_expression; }

void QMessageRowFilter::setDates(bool on, qint64 from, qint64 to)
{
    m_filterDate = on;
    m_dateFrom = from;
    m_dateTo = to;
}

void QMessageRowFilter::setCategory(quint64 mask) { m_category = mask; }

quint64 QMessageRowFilter::category() const { return m_category; }

const QMessageNode* QMessageRowFilter::candidate(const QTreeNode& node) const
{
    const auto* message = dynamic_cast<const QMessageNode*>(&node);
    // The default mask of all ones keeps every category; a mask of zero hides every message row.
    return message && (message->getFilterCategory() & m_category) != 0 ? message : nullptr;
}

bool QMessageRowFilter::found(const QMessageNode& node) const
{
    // The words are alternatives: one is enough.
    return m_search.isEmpty() || m_search.inMessage(node);
}

bool QMessageRowFilter::inDates(const QMessageNode& node) const
{
    if (!m_filterDate)
        return true;
    const qint64 value = node.getMsgDateValue();
    return m_dateFrom <= value && value <= m_dateTo;
}

bool QMessageRowFilter::fileShows(const QMessageNode& node, bool parentFound) const
{
    return (parentFound || found(node)) && inDates(node);
}

bool QMessageRowFilter::shows(const QTreeNode& node, bool parentFound) const
{
    const QMessageNode* message = candidate(node);
    if (!message)
        return false;
    if (message->isFile())
        return fileShows(*message, parentFound);
    // A day shows only over a message that shows: never as an empty date label.
    const bool dayFound = found(*message);
    // Children that are null are skipped, and the first child that shows ends the loop. The child
    // gets the day's own match, not the match of the day's parent.
    for (const QTreeNode* child : message->getChildrenList()) {
        if (child && shows(*child, dayFound))
            return true;
    }
    return false;
}
