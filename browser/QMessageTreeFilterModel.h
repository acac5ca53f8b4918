#pragma once

#include "QMessageRowFilter.h"
#include "QSlicedWalk.h"

#include <QAbstractProxyModel>

#include <vector>

class QTreeNode;

// The rows of the message viewer's chat that its filters keep (QMessageRowFilter),
// on the source's two levels: the top-level rows (days, the starred entry's
// wrappers) and the messages under them. What a change of filter or chat keeps
// is found by a walk over the chat's nodes, a slice of rows at a time with the
// event loop running between, and shown in one reset from two vectors: a chat
// of half a million messages costs the GUI thread no long pause, and no mapping
// a row as a sorting proxy keeps. A walk not done when the next change comes is
// dropped; a chat of one slice or less is shown at once. Checks made through
// the model reach only the shown rows, and a row above takes its state from its
// shown children.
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
    // A message has no rows under it: told so, a view that expands every row
    // keeps an expanded state for the days only.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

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
    // Sets the row's node and, unless the state is partly, its shown children;
    // the row above takes the state of its shown children.
    void itemCheckStateChanged(const QModelIndex& index, int state);
    // Every shown row and its shown children.
    void setAllItemCheck(int state);

signals:
    // The rows of the last change are shown.
    void emitFiltered();

private:
    // A row and its flags as the walk found them.
    struct Child
    {
        QTreeNode* node;
        int sourceRow;
        Qt::ItemFlags flags;
    };
    struct Top
    {
        QTreeNode* node;
        int sourceRow;
        Qt::ItemFlags flags;
        // The top's shown children in the children's vector.
        int first;
        int count;
        // Whether every child of the node is a file.
        bool filesOnly;
    };
    struct Rows
    {
        std::vector<Top> tops;
        std::vector<Child> children;
    };

    void onSourceAboutToBeReset();
    void onSourceReset();
    void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles);
    // Drops the walk under way and starts one for the filters as they are now.
    void filterAgain();
    void startWalk();
    // Walks a slice of the chat; true when the walk is done.
    bool walkSlice();
    // Adds the source's top-level row and its children that show.
    void walkTop(const QAbstractItemModel& source, const QModelIndex& index, QTreeNode& node);
    // The rows found become the rows shown; no signal.
    void install();
    // The rows found shown in one reset.
    void showFound();

    const Top* topOf(const QModelIndex& index) const;
    QTreeNode* nodeAt(const QModelIndex& index) const;
    const Child* childAt(const QModelIndex& index) const;
    // The state of the top's shown children.
    int shownChildrenState(const Top& top) const;
    // Sets the top's node and, unless partly, its shown children; no signal.
    void checkTop(const Top& top, int state);
    void emitChecked(const QModelIndex& index);
    void emitChildrenChecked(int topRow);

    QMessageRowFilter m_filter;
    // setIsFilterDate's value, taken by the next change.
    bool m_filterDate = false;
    qint64 m_dateFrom = 0;
    qint64 m_dateTo = 0;
    Rows m_shown;
    // The walk under way: the rows found so far and the source's next top-level row.
    Rows m_found;
    int m_nextTop = 0;
    QSlicedWalk m_walk{[this] { return walkSlice(); }, [this] { showFound(); }, this};
};
