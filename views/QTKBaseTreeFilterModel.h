#pragma once

#include <QSortFilterProxyModel>

#include <functional>

class QTreeNode;

// The proxy of a searchable tree. A top-level row stays visible when it or one
// of its children matches, and the children of a matching row stay with it.
// Checks made through it reach only the visible rows, and parents are
// recomputed from their visible children.
class QTKBaseTreeFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit QTKBaseTreeFilterModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Filters every row again in one reset: a view expands its rows anew.
    void setFilterRegExp(const QRegExp& expression);
    void refreshIndex(const QModelIndex& index);
    // The state of the visible children of parent (of the visible top-level
    // rows for the invalid index); 0 when none is visible.
    int getCheckStateForChildModel(const QModelIndex& parent) const;
    int getItemChangeState() const;
    // The whole unfiltered tree's state, from the root's file counts.
    int checkAllItemState() const;
    // Recomputes every visible top-level row from its visible children.
    void refreshAllCheckState();
    void OnItemStateChange();
    void updateAllChildState();

public slots:
    void itemCheckStateChanged(const QModelIndex& index, int state);
    // Every visible top-level row and its visible children; no signal.
    virtual void setAllItemCheck(int state);
    void OnStateChanged(int state);

signals:
    void rootItemCheckChange(int state);
    void checkStateChange();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

    QTreeNode* nodeAt(const QModelIndex& proxyIndex) const;
    // Makes a change of what filterAcceptsRow accepts and filters every row
    // again in one reset of the model.
    void refilter(const std::function<void()>& change);

private:
    // Sets the row's node and, unless the state is partly, the nodes of its
    // visible children; no signal. True when the children took the state.
    bool checkRowAndChildren(const QModelIndex& index, int state);
    void emitChildrenChanged(const QModelIndex& index);
    void checkVisibleTopLevelRows(int state);
};
