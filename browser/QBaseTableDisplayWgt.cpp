/*
 * Builds a table page whose rows are the node pointers kept in m_rows. The detail model reads that
 * vector through a pointer, a sort and filter proxy sits over the model, and the table view shows
 * the proxy through the recovery delegate and a checkable sort header. Nodes arrive through
 * addDataNodes, which appends them and tells the model how many rows were added at the end. Row
 * checks and the header's check-all box go into the sort model and the nodes, while search text
 * filters the proxy and switches the empty view.
 */
#include "QBaseTableDisplayWgt.h"

#include "QBaseDetailsModel.h"
#include "QBasePreviewToolWgt.h"
#include "QInitCtrlStyle.h"
#include "QListRoom.h"
#include "QProcessMemory.h"
#include "QRecoveryDelegate.h"
#include "QSortHeadView.h"
#include "QTKBaseSortModel.h"
#include "QTKCheckBox.h"
#include "QTKProjectPath.h"
#include "QTKTableView.h"
#include "QTreeNode.h"
#include "QScanDataEmptyWgt.h"
#include "TKCheckState.h"
#include "TKViewRoles.h"

#include <QCoreApplication>
#include <QHeaderView>

namespace {
constexpr int kTableToolBarHeight = 61;
constexpr int kTableRowHeight = 46;
constexpr int kTableHeaderHeight = 42;
// Width of column 0 when it draws no checkbox, and when the export view draws one there.
constexpr int kHiddenCheckWidth = 10;
constexpr int kShownCheckWidth = 36;
// Given to the delegate so it draws its check in no column.
constexpr int kNoCheckColumn = -1;
} // namespace

QBaseTableDisplayWgt::QBaseTableDisplayWgt(int type, QBaseDetailsModel* model, QTKBaseSortModel* sortModel,
                                           QStringList headers, QWidget* parent)
    : QBaseDisplayWgt(type, parent)
    , m_headers(std::move(headers))
    , m_view(new QTKTableView(this))
    , m_header(new QSortHeadView(Qt::Horizontal, this))
    , m_sortModel(sortModel)
    , m_model(model)
    , m_delegate(new QRecoveryDelegate(m_view))
{
    // Both models come in from outside, and parenting them ties their lifetime to this page.
    m_model->setParent(this);
    m_sortModel->setParent(this);
    setToolWgt(new QBasePreviewToolWgt(this), nullptr);
    InitTableView();
    connect(m_delegate, &QRecoveryDelegate::emitCheckStateChange, this,
            &QBaseTableDisplayWgt::clickTableViewItemCheck);
    connect(m_header, &QCheckHeaderView::checkChange, this, &QBaseTableDisplayWgt::clickHeaderCheck);
    // Raised so the empty placeholder is stacked above the table view created in the initializer
    // list, not hidden behind it.
    emptyWgt()->raise();
}

// Children are deleted only after m_rows is destroyed, so the model is detached from the vector
// first.
QBaseTableDisplayWgt::~QBaseTableDisplayWgt() { m_model->setDatas(nullptr); }

void QBaseTableDisplayWgt::InitTableView()
{
    m_view->setHorizontalHeader(m_header);
    // The model keeps the address of m_rows, so m_rows must outlive the model's use of it (see the
    // destructor).
    m_model->setDatas(&m_rows);
    setHeaderTexts(m_headers);
    m_sortModel->setSourceModel(m_model);
    m_view->setModel(m_sortModel);
    m_view->setSortModel(m_sortModel);
    m_view->setSourceModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setStyleDelegate(m_delegate);
    m_view->setHorizontalHeader(m_header);

    QInitCtrlStyle::InitTkTableView(m_view);
    m_view->setAlternatingRowColors(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(kTableRowHeight);
    // The narrow check column and the links page's hidden icon column go below Qt's minimum.
    m_header->setMinimumSectionSize(0);
    m_view->setColumnWidth(0, kHiddenCheckWidth);
    m_view->setColumnWidth(1, 40);
    m_view->setColumnWidth(2, 350);
    m_view->setColumnWidth(3, 180);
    m_header->setStretchLastSection(true);
    m_header->setVisible(true);

    QInitCtrlStyle::InitHorizontalHeader(m_header, kTableHeaderHeight);
    m_header->setBackgroundImage(QTKProjectPath::getResourcePath() + QStringLiteral("/image/MainWgt/head_bg2.png"));
    // Columns 0 and 1 cannot be sorted by a header click.
    m_header->setSortEnable(0, false);
    m_header->setSortEnable(1, false);
    m_header->setHighlightSections(false);
    m_view->setSortingEnabled(true);
    // Column -1 clears the indicator, so the table starts in source order until a sortable header
    // is clicked.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);

    QFont font = m_model->textFont();
    font.setFamily(QStringLiteral("helvetica neue"));
    font.setPixelSize(14);
    m_model->setTextFont(font);
    m_model->setItemSize(QSize(0, kTableRowHeight));

    QInitCtrlStyle::InitTkSortModel2(m_sortModel);
    m_sortModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Key column -1 makes the proxy filter match text in any column.
    m_sortModel->setFilterKeyColumn(-1);
    QInitCtrlStyle::InitTkStyleDelegate(m_delegate, false);
    m_delegate->setSelectedBackgroundColor(Qt::transparent);
    // No check column until showExportView turns one on.
    m_delegate->setCheckInColumn(kNoCheckColumn);
}

void QBaseTableDisplayWgt::setHeaderTexts(QStringList headers)
{
    // The untranslated texts are kept, and only the local copy is translated, so retranslateUi can
    // translate again from the source texts.
    m_headers = headers;
    for (QString& text : headers)
        text = QCoreApplication::translate("QBaseTableDisplayWgt", text.toUtf8().constData());
    m_model->setHeaderList(headers);
    m_header->viewport()->update();
}

void QBaseTableDisplayWgt::retranslateUi()
{
    QBaseDisplayWgt::retranslateUi();
    setHeaderTexts(m_headers);
}

void QBaseTableDisplayWgt::setCheckboxesEnabled(bool enable)
{
    m_delegate->setCheckboxEnable(enable);
    m_header->setCheckboxEnable(enable);
}

void QBaseTableDisplayWgt::scanningSet()
{
    QBaseDisplayWgt::scanningSet();
    m_model->refresh();
    m_sortModel->setCustomFilterFixedString(QString());
    // Rows can't be ticked while a scan is filling the table, and scanFinishedSet turns the boxes
    // back on.
    setCheckboxesEnabled(false);
}

void QBaseTableDisplayWgt::scanFinishedSet()
{
    QBaseDisplayWgt::scanFinishedSet();
    setCheckboxesEnabled(true);
}

void QBaseTableDisplayWgt::resetData()
{
    // The rows are emptied before the model refresh, so the model reads an empty vector.
    QProcessMemory::emptyAndFree(m_rows);
    m_model->refresh();
    QBaseDisplayWgt::resetData();
}

bool QBaseTableDisplayWgt::makeRoomAhead(size_t more)
{
    // Because || stops at the first true, m_rows gets room only when the base call returns false.
    return QBaseDisplayWgt::makeRoomAhead(more) || QListRoom::makeRoomAhead(m_rows, more);
}

void QBaseTableDisplayWgt::addDataNode(QTreeNode* node)
{
    addDataNodes({node});
}

void QBaseTableDisplayWgt::addDataNodes(const std::vector<QTreeNode*>& nodes)
{
    // The sorted view remaps every row it holds on each insert, however many
    // rows come: a heavy user's rows one at a time took ten seconds of a scan.
    const size_t known = m_rows.size();
    for (QTreeNode* node : nodes) {
        // Null nodes are skipped, and they are not counted in the insert.
        if (!node)
            continue;
        QBaseDisplayWgt::addDataNode(node);
        m_rows.push_back(node);
    }
    // Only the rows appended by this call are reported; for example, 100 known rows plus three
    // nodes with one null gives 102 rows and an insert of 2. The count is 0 if every node was
    // null.
    m_model->insertRefeshLastRows(static_cast<int>(m_rows.size() - known));
}

void QBaseTableDisplayWgt::showExportView(bool exportView)
{
    QBaseDisplayWgt::showExportView(exportView);
    // The export view widens column 0 to 36 px and has the delegate draw the checks there.
    // Otherwise the column goes back to 10 px with no checks.
    m_view->setColumnWidth(0, exportView ? kShownCheckWidth : kHiddenCheckWidth);
    m_delegate->setCheckInColumn(exportView ? 0 : kNoCheckColumn);
    m_view->viewport()->update();
}

void QBaseTableDisplayWgt::clickTableViewItemCheck(const QModelIndex& index, int state)
{
    m_sortModel->itemCheckStateChanged(index, state);
    // The delegate hands over a proxy index, so it is mapped to the source before the chunk
    // pointer is read. A null pointer is skipped.
    if (IBaseChunk* chunk = static_cast<IBaseChunk*>(
            m_model->data(m_sortModel->mapToSource(index), TK_UI::ChunkPointerRole).value<void*>()))
        chunk->SetCheck(state);
    itemCheckChange(true);
}

void QBaseTableDisplayWgt::setAllItemCheckState(int state)
{
    m_sortModel->rowsCheckChanged();
    // The int state is cast straight to Qt::CheckState for the header's check-all box.
    m_header->setCheckState(static_cast<Qt::CheckState>(state));
    refreshSearchCheckState();
}

void QBaseTableDisplayWgt::clickSearchCheck(bool checked)
{
    m_sortModel->setAllItemCheck(checked ? TK_UI::Checked : TK_UI::Unchecked);
    itemCheckChange(false);
}

void QBaseTableDisplayWgt::clickHeaderCheck(bool checked)
{
    m_sortModel->setAllItemCheck(checked);
    itemCheckChange(true);
}

void QBaseTableDisplayWgt::OnSearchChange(QString text)
{
    m_sortModel->setCustomFilterFixedString(text);
    // The empty view shows when the filter leaves no rows.
    showEmptyWgt(m_sortModel->rowCount() == 0);
    refreshCheckedSize();
    refreshSearchCheckState();
}

void QBaseTableDisplayWgt::resetControlLocation()
{
    QBaseDisplayWgt::resetControlLocation();
    // The table fills the page below the 61 px tool bar; for a 600 px page it is 539 px tall,
    // starting at y 61.
    m_view->setGeometry(0, kTableToolBarHeight, width(), height() - kTableToolBarHeight);
}
