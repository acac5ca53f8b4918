#pragma once

#include "QTKHeaderTitles.h"

#include <QAbstractItemModel>

class QTreeNode;

// The model of the tree views over a borrowed node tree: the root is hidden,
// its children are the top-level rows. Checking a row pushes the state down
// its whole subtree and recomputes the row above it from its children.
class QBaseTreeViewModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit QBaseTreeViewModel(QObject* parent = nullptr);
    ~QBaseTreeViewModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    virtual void refreshData(int row, int column, const QModelIndex& parent);
    // Sets every node below the root to checked or unchecked; signals nothing.
    virtual void setAllItemCheck(int state);
    virtual void OnItemStateChange();

    // Null empties the model.
    void setDatas(QTreeNode* root);
    QTreeNode* rootNode() const;
    void refresh();
    // Signals nothing: set it before the model is shown, or refresh after.
    void setHeaderList(const QStringList& titles);
    void setCheckEnable(bool enable);
    bool checkEnable() const;
    int indexOf(QTreeNode* node) const;
    // The node behind an index of this model or of any proxy over it.
    static QTreeNode* dataForIndex(const QModelIndex& index);

public slots:
    void IndexStateChanged(const QModelIndex& index, int state);
    void OnStateChanged(int state);
    void updateAllChildState();

signals:
    // The whole tree's state as the root computes it from its children.
    void itemCheckChange(int state);

private:
    QTreeNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexForNode(QTreeNode* node) const;
    // Every level below the parent changed its check state.
    void announceSubtree(const QModelIndex& parent);

    QTreeNode* m_root = nullptr;
    QTKHeaderTitles m_headerTitles;
    int m_columnCount = 1;
    bool m_checkEnable = true;
};
