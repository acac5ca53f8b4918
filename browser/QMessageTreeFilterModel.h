#pragma once

#include "QMessageRowFilter.h"
#include "QSlicedWalk.h"

#include <QAbstractProxyModel>

#include <utility>
#include <vector>

class QTreeNode;

// The rows of the message viewer's chat that its filters keep (QMessageRowFilter),
// in one level: each shown day (or starred entry's wrapper) followed by its
// shown messages, none with rows under it, mapped to the source's two levels.
// A view lays one level out in one pass, where a tree grows its row array a
// day at a time and needs every day expanded. What a change of filter or chat
// keeps is found by a walk over the chat's nodes, a slice of rows at a time
// with the event loop running between, and shown in one reset from two
// vectors: a chat of half a million messages costs the GUI thread no long
// pause, and no mapping a row as a sorting proxy keeps. A walk not done when
// the next change comes is dropped; a chat of one slice or less is shown at
// once. Checks made through the model reach only the shown rows, and a day
// row takes its state from its shown messages.
class QMessageTreeFilterModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    explicit QMessageTreeFilterModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    // No row has rows under it: told so, a view keeps no expanded state a row.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

    // The day rows (or the starred entry's wrappers) in their order; the rows
    // after each, up to the next, are its shown messages.
    int dayCount() const;
    QModelIndex dayIndex(int day) const;
    bool isDayRow(const QModelIndex& index) const;

    // Each change filters again; the date range takes setIsFilterDate's value
    // with the next change.
    void setFilterRegExp(const QRegExp& expression);
    QRegExp filterRegExp() const;
    void setIsFilterDate(bool on);
    bool getIsFilterDate() const;
    void setFilterDateRange(const qint64& from, const qint64& to);
    void getFilterDateRange(qint64& from, qint64& to) const;
    void setFilterCatagory(quint64 mask);
    quint64 getFilterCatagory() const;
    // False while a walk for the last change runs: the rows are the last ones found.
    bool isFiltered() const;

    void refreshIndex(const QModelIndex& index);
    // Sets the row's node and, for a day row unless the state is partly, its
    // shown messages; a message's day row takes the state of its shown messages.
    void itemCheckStateChanged(const QModelIndex& index, int state);
    // Every shown row.
    void setAllItemCheck(int state);

signals:
    // The rows of the last change are shown.
    void emitFiltered();

private:
    // A shown row and its flags as the walk found them; sourceRow is the row
    // under the source's root (a day) or under the row's day (a message).
    struct Row
    {
        QTreeNode* node;
        int sourceRow;
        Qt::ItemFlags flags;
    };
    struct Day
    {
        // The day's row; its shown messages are the count rows after it.
        int row;
        int count;
        // Whether every message of the node is a file.
        bool filesOnly;
    };
    struct Rows
    {
        std::vector<Row> rows;
        std::vector<Day> days;
    };

    void onSourceAboutToBeReset();
    void onSourceReset();
    void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    // Drops the walk under way and starts one for the filters as they are now.
    void filterAgain();
    void startWalk();
    // Walks a slice of the chat; true when the walk is done.
    bool walkSlice();
    // Adds the source's top-level row and its messages that show.
    void walkDay(const QAbstractItemModel& source, const QModelIndex& index, QTreeNode& node);
    // The rows found become the rows shown; no signal.
    void install();
    // The rows found shown in one reset.
    void showFound();

    // The shown row of an index of this model; null when it is none.
    const Row* rowOf(const QModelIndex& index) const;
    // The day whose rows hold a shown row.
    const Day& dayOf(int row) const;
    // The first and last shown rows of the source's rows from first to last
    // under the source parent; last is below first when none shows.
    std::pair<int, int> shownRange(const QModelIndex& sourceParent, int first, int last) const;
    // The state of the day's shown messages.
    int shownMessagesState(const Day& day) const;
    // Sets the day's node and, unless partly, its shown messages; no signal.
    void checkDay(const Day& day, int state);
    void emitChecked(int first, int last);

    QMessageRowFilter m_filter;
    // setIsFilterDate's value, taken by the next change.
    bool m_filterDate = false;
    qint64 m_dateFrom = 0;
    qint64 m_dateTo = 0;
    Rows m_shown;
    // The walk under way: the rows found so far and the source's next top-level row.
    Rows m_found;
    int m_nextDay = 0;
    QSlicedWalk m_walk{[this] { return walkSlice(); }, [this] { showFound(); }, this};
};
