#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVector>

// How the rows of one category are spread over the export's pages: the first
// page under the category's name, the next ones numbered beside it
// ("Messages_2.html"), each holding at most pageRows rows, so a browser shows
// any of them at once. Gives the pages' names and, for a category of several
// pages, the links between them and the first page's list of the row groups
// (the chats of the Messages page) with where each begins. A category of one
// page gets no links and no list: its page stays as it was.
class QExportPages
{
    Q_DECLARE_TR_FUNCTIONS(QExportPages)
public:
    // Rows that belong together (a chat's messages), in page order.
    struct Group
    {
        QString name;
        int rows = 0;
    };

    // One page without a row limit.
    QExportPages() = default;
    // rows in all; groups, when given, are those rows in order.
    QExportPages(const QString& category, int pageRows, int rows, const QVector<Group>& groups = {});

    int count() const { return m_count; }
    // More rows came than counted: the pages go on to count.
    void growTo(int count) { m_count = qMax(m_count, count); }
    // The pages as written, fewer after a stop: nothing leads past the last
    // one, and a group never written is listed without a link.
    void endAt(int count);
    // Where a group's first row was written, and whether with its anchor: the
    // list leads there, whatever the rows counted before said.
    void placeGroup(int group, int page, bool anchored);
    // At most; 0 for no limit.
    int pageRows() const { return m_pageRows; }
    // "<category>.html" for page 1, "<category>_<page>.html" after it.
    QString fileName(int page) const;
    // The anchor of a group's first row on each page it is on; groups count from 1.
    static QString groupAnchor(int group);

    // Markup between a page's heading and its table: the links to the pages
    // beside it and, on the first page, the groups under groupsTitle.
    QString top(int page, const QString& groupsTitle) const;
    // Markup after a page's table: the same links.
    QString bottom(int page) const;

private:
    QString links(int page) const;
    QString groupList(const QString& title) const;

    QString m_category;
    int m_pageRows = 0;
    int m_count = 1;
    bool m_ended = false;
    QVector<Group> m_groups;
    struct Placed
    {
        int page = 0; // 0 until placed
        bool anchored = false;
    };
    QVector<Placed> m_placed;
};
