#pragma once

#include "QBaseDetailsModel.h"

// A flat model for very long lists: the view is given the rows in blocks of
// at most 100 as it scrolls (canFetchMore / fetchMore).
class QTkDynamicModel : public QBaseDetailsModel
{
    Q_OBJECT

public:
    static constexpr int kFetchBlock = 100;

    explicit QTkDynamicModel(QObject* parent = nullptr);

    void setDatas(std::vector<IBaseChunk*>* rows) override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Starts loading from the first block again.
    virtual void resetCount();
    void loadAllData();

signals:
    void numberPopulated(int count);

private:
    int m_loadedRows = 0;
};
