/*
 * Declares the table page that the file and content pages share. The constructor is protected, so
 * only subclasses create it, and they supply the model, the sort model and the source header
 * texts. Overrides of the display-page hooks fill, clear, filter and check the table, and the
 * accessors give subclasses the view, header, models and delegate to tune.
 */
#pragma once

#include "QBaseDisplayWgt.h"

#include <QStringList>

#include <vector>

class IBaseChunk;
class QBaseDetailsModel;
class QRecoveryDelegate;
class QSortHeadView;
class QTKTableView;

// What the file and the content table pages share: a plain tool bar over a
// checkable, sortable and searchable table of the category's nodes.
class QBaseTableDisplayWgt : public QBaseDisplayWgt
{
    Q_OBJECT

public:
    ~QBaseTableDisplayWgt() override;

    void retranslateUi() override;
    void scanningSet() override;
    void scanFinishedSet() override;
    void resetData() override;
    void addDataNode(QTreeNode* node) override;
    bool makeRoomAhead(size_t more) override;
    void addDataNodes(const std::vector<QTreeNode*>& nodes) override;
    void showExportView(bool exportView) override;
    void setAllItemCheckState(int state) override;
    void OnSearchChange(QString text) override;
    void clickSearchCheck(bool checked) override;
    void resetControlLocation() override;

    QTKTableView* tableView() const { return m_view; }
    QSortHeadView* header() const { return m_header; }
    QTKBaseSortModel* sortModel() const { return m_sortModel; }
    QBaseDetailsModel* model() const { return m_model; }
    QRecoveryDelegate* delegate() const { return m_delegate; }

public slots:
    void clickTableViewItemCheck(const QModelIndex& index, int state);
    void clickHeaderCheck(bool checked);

protected:
    // The header texts are source texts, translated whenever they are set.
    QBaseTableDisplayWgt(int type, QBaseDetailsModel* model, QTKBaseSortModel* sortModel, QStringList headers,
                         QWidget* parent);
    void setHeaderTexts(QStringList headers);

private:
    void InitTableView();
    void setCheckboxesEnabled(bool enable);

    // Untranslated header texts, which setHeaderTexts translates again on each call.
    QStringList m_headers;
    // Rows in insertion order, read through a pointer by the model, while the proxy does the
    // sorting.
    std::vector<IBaseChunk*> m_rows;
    QTKTableView* m_view;
    QSortHeadView* m_header;
    QTKBaseSortModel* m_sortModel;
    QBaseDetailsModel* m_model;
    QRecoveryDelegate* m_delegate;
};
