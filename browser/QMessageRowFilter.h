#pragma once

#include "QMessageSearchText.h"

#include <QRegExp>

class QMessageNode;
class QTreeNode;

// What the message viewer's filters keep of a chat: a message shows when it
// belongs to the chosen data category, matches one of the search words (or its
// day's text does) and lies in the date range. A row with messages under it (a
// day) shows exactly when one of them does.
class QMessageRowFilter
{
public:
    // The search's words and case are read from the expression once, not once a row.
    void setSearch(const QRegExp& expression);
    QRegExp search() const;
    // Inclusive bounds in ms since 1970.
    void setDates(bool on, qint64 from, qint64 to);
    // Rows whose node shares no bit with the mask are hidden.
    void setCategory(quint64 mask);
    quint64 category() const;

    // The message node of a row that can show at all: null for a row of another
    // kind or another category.
    const QMessageNode* candidate(const QTreeNode& node) const;
    bool found(const QMessageNode& node) const;
    // Whether the node shows under a row whose own text matches (parentFound) or not.
    bool shows(const QTreeNode& node, bool parentFound) const;
    // Whether a file row shows on its own (a row without a parent that matches).
    bool fileShows(const QMessageNode& node, bool parentFound) const;

private:
    bool inDates(const QMessageNode& node) const;

    QRegExp m_expression;
    QMessageSearchText::Words m_search;
    bool m_filterDate = false;
    qint64 m_dateFrom = 0;
    qint64 m_dateTo = 0;
    quint64 m_category = ~quint64(0);
};
