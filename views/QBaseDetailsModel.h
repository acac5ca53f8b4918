#pragma once

#include "QTKHeaderTitles.h"
#include "QTKViewModelDrawAttribute.h"

#include <QAbstractItemModel>

#include <vector>

class IBaseChunk;

// The flat model behind every table and icon list. The rows are a chunk vector
// that the page owns; the model only borrows it and must be told of every change
// (setDatas, refresh, insertRefeshLastRow). It answers the check, look and chunk
// roles; the display role is the subclasses' business.
class QBaseDetailsModel : public QAbstractItemModel, public QTKViewModelDrawAttribute
{
    Q_OBJECT

public:
    explicit QBaseDetailsModel(QObject* parent = nullptr);
    ~QBaseDetailsModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Null empties the model.
    virtual void setDatas(std::vector<IBaseChunk*>* rows);
    virtual void refreshData(int row, int column);
    // The caller has appended the chunk to the vector.
    virtual void insertRefeshLastRow();
    // The caller has appended count chunks to the vector.
    void insertRefeshLastRows(int count);
    virtual void refeshRow(int row);

    void refresh();
    void setCheckInColumn(int column);
    int checkInColum() const;
    // Signals nothing: set it before the model is shown, or refresh after.
    void setHeaderList(const QStringList& titles);
    void refreshColumn(int column);
    void refreshCheckState();
    void OnItemStateChange();

public slots:
    void OnStateChanged(int state);
    void OnStateChanged(bool checked);

signals:
    // 0 no row checked, 1 some, 2 all (also when there are no rows).
    void itemCheckChange(int state);

protected:
    std::vector<IBaseChunk*>* rows() const;
    // Without announcing it: callers reset around it.
    void replaceRows(std::vector<IBaseChunk*>* rows);
    static IBaseChunk* chunkOf(const QModelIndex& index);

private:
    // Rows the views have been told of: the vector less a row being announced.
    size_t knownRows() const;

    std::vector<IBaseChunk*>* m_rows = nullptr;
    // The caller appends before insertRefeshLastRow(s); until the insert is
    // announced, the new last rows are not shown.
    int m_unannouncedRows = 0;
    QTKHeaderTitles m_headerTitles;
    int m_checkColumn = 0;
};
