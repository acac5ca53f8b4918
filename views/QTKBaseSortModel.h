#pragma once

#include "QTKViewModelDrawAttribute.h"

#include <QSortFilterProxyModel>

class IBaseChunk;

// The proxy between a flat model and its view. Besides Qt's filter it hides
// deleted rows or the rows of a set of filter ids, sorts by text, stripes the
// rows in their visible order and runs the check protocol over visible rows.
class QTKBaseSortModel : public QSortFilterProxyModel, public QTKViewModelDrawAttribute
{
    Q_OBJECT

public:
    enum FilterDeleteMode {
        NoDeleteFilter = 0,
        OnlyDeleted = 1,
        HideDeleted = 2,
    };

    explicit QTKBaseSortModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // One string, not split: a row is hidden when its filter id occurs anywhere in it.
    virtual void setFilterIdSet(const QString& ids);
    virtual QString getFilterIdSet() const;
    void setDeleteFilter(FilterDeleteMode mode);
    FilterDeleteMode deleteFilter() const;
    void setFilterRegExp(const QRegExp& expression);
    void refreshIndex(const QModelIndex& index);
    void refreshCheckState();
    // 0 when no row is visible.
    int getItemChangeState() const;

public slots:
    void setCustomFilterFixedString(const QString& text);
    // Check every visible row; no recount follows.
    virtual void setAllItemCheck(bool checked);
    virtual void setAllItemCheck(int state);
    // The rows' items took a state through their tree already: the view
    // repaints them in one change, without a walk of the rows.
    void rowsCheckChanged();
    virtual void itemCheckStateChanged(const QModelIndex& index, int state);
    // Recounts the visible rows; emits nothing when none is visible.
    virtual void OnItemStateChange();

signals:
    void emitSort(int column, Qt::SortOrder order);
    void itemCheckChange(int state);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // Compares the sort role's values as text, so "10" sorts before "9".
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

    IBaseChunk* chunkAt(const QModelIndex& proxyIndex) const;

private:
    int checkedVisibleRows() const;

    QString m_filterIdSet;
    FilterDeleteMode m_deleteFilter = NoDeleteFilter;
};
