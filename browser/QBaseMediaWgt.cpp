/*
 * Shows scanned media as a grid of square pictures with their names, a tool bar above it for cell
 * size and sort order, and check boxes only in the export view. Data goes from m_rows through
 * m_model and the sort/filter model m_sortModel to the list view, whose delegate paints each cell.
 * Pictures come from a refresh worker: rows are queued to it as they are added or painted, and
 * each finished node is repainted through RefreshTreeIndex. Each scan gets a new worker and resets
 * the sizes, the sort, the filter and the count of added rows.
 */
#include "QBaseMediaWgt.h"

#include "QAppFileSortModel.h"
#include "QAppMediaModel.h"
#include "QBaseIOSFileNode.h"
#include "QInitCtrlStyle.h"
#include "QListRoom.h"
#include "QMediaToolWgt.h"
#include "QPlayIconListDelegate.h"
#include "QProcessMemory.h"
#include "QScanDataEmptyWgt.h"
#include "QTKListView.h"
#include "QTKProjectPath.h"
#include "QTKScrollBar.h"
#include "QTKViewImageRegistry.h"
#include "QTreeRefreshThread.h"
#include "TKViewRoles.h"

#include <QPainter>

namespace {
// The list view starts this far down, below the tool bar, and paintEvent fills the strip between
// them.
constexpr int kMediaToolBarHeight = 61;
// The view, the cells, the picture backgrounds and the scroll bar track all use this colour, so
// they read as one surface.
const QColor kPageColor(239, 239, 239);
// The room a name keeps from the cell's sides and foot: a name cut to fit
// sits in the middle, clear of the rounded corners on either side.
constexpr int kNameInset = 6;

// One cell size: side of the square cell, gap added to the grid, name font size, height of the
// shaded name band at the cell's foot, check box position from the cell's top left, and whether
// names are drawn.
struct SizeMode
{
    int side;
    int spacing;
    int textPixels; // 0 keeps the font
    int textStrip;
    QPoint checkbox;
    bool drawText;
};

// Medium, for example, gives a 118 px cell on a 124 px grid with a 28 px name band and the check
// box 21 px in from the right edge; Small has no band and no names, and unknown modes fall to
// Medium.
SizeMode sizeMode(Wat_Browser::ViewSizeMode mode)
{
    switch (mode) {
    case Wat_Browser::SizeLarge:
        return {240, 8, 28, 56, {240 - 21, 5}, true};
    case Wat_Browser::SizeSmall:
        return {60, 6, 0, 0, {60 - 18, 2}, false};
    case Wat_Browser::SizeMedium:
    default:
        return {118, 6, 14, 28, {118 - 21, 5}, true};
    }
}

// The full path of a picture in the resources' image/common folder.
QString commonPicture(const char* name)
{
    return QTKProjectPath::getResourcePath() + QStringLiteral("/image/common/") + QLatin1String(name);
}
} // namespace

// The models, the delegate and the scroll bar are children of the view; the empty-state widget is
// raised so the new view does not cover it.
QBaseMediaWgt::QBaseMediaWgt(int type, QWidget* parent)
    : QBaseDisplayWgt(type, parent)
    , m_images(new QTKViewImageRegistry(this))
    , m_view(new QTKListView(this))
    , m_sortModel(new QAppFileSortModel(m_view))
    , m_model(new QAppMediaModel(m_view))
    , m_delegate(new QPlayIconListDelegate(m_view))
    , m_scrollBar(new QTKScrollBar(Qt::Vertical, m_view))
    , m_tool(new QMediaToolWgt(this))
{
    InitListView();
    setToolWgt(m_tool, nullptr);
    connect(m_tool, &QMediaToolWgt::emitSizeModelChange, this, &QBaseMediaWgt::onSizeModelChange);
    connect(m_tool, &QMediaToolWgt::emitSortModelChange, this, &QBaseMediaWgt::onSortModelChange);
    emptyWgt()->raise();
}

QBaseMediaWgt::~QBaseMediaWgt()
{
    // The worker frees its pictures through the registry and the rows now,
    // and itself once its threads let go, without the page waiting for them.
    m_refresh->retire();
    // Detached before m_rows goes away, so the model no longer points at it.
    m_model->setDatas(nullptr);
}

// The view is given both models so it can map its sorted rows back to m_model's rows, which m_rows
// backs.
void QBaseMediaWgt::InitListView()
{
    m_sortModel->setSourceModel(m_model);
    m_view->setModel(m_sortModel);
    m_view->setSourceModel(m_model);
    m_view->setSortModel(m_sortModel);
    m_view->setItemDelegate(m_delegate);
    m_view->setStyleDelegate(m_delegate);
    m_view->setStyleSheet(QStringLiteral("QListView{border:none;background:%1;padding-left: 4px;padding-top: 8px;}")
                              .arg(kPageColor.name()));
    m_model->setDatas(&m_rows);

    m_view->setViewMode(QListView::IconMode);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_model->setHoverBgColor(Qt::transparent, Qt::transparent);
    m_model->setItemBgColor(kPageColor, kPageColor);
    m_model->setItemTextColor(Qt::white, Qt::white);
    m_model->setItemDeleteTextColor(Qt::white);
    QInitCtrlStyle::InitFont(m_view, 14, false);
    m_view->setLayoutMode(QListView::SinglePass);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setMovement(QListView::Static);
    m_view->setMouseTracking(true);

    m_delegate->setTextElideMode(Qt::ElideMiddle);
    // The name under a picture may be cut in the middle: the whole name is the tool tip.
    m_view->SetToolTip(true);
    m_delegate->setFont(m_view->font());
    m_delegate->setImageRegistry(m_images);
    setCheckboxImages(false);
    QInitCtrlStyle::InitTkScrollBar(m_scrollBar, QColor(203, 214, 224), kPageColor, 10);
    m_scrollBar->setFixedWidth(10);
    m_view->setVerticalScrollBar(m_scrollBar);

    connect(m_delegate, &QPlayIconListDelegate::emitCheckStateChange, this, &QBaseMediaWgt::clickListViewItemCheck);
    connect(m_delegate, &QPlayIconListDelegate::emitPaintIndex, this, &QBaseMediaWgt::listPaintIndex);
    m_delegate->setImageDrawType(QTKViewDrawDelegate::DrawCrop);
    m_delegate->setImageBgColor(kPageColor);
    m_delegate->setAlignment(Qt::Alignment(133));
    m_delegate->setSelectTextColor(Qt::white);
    m_delegate->setShadowGradualColor(QColor(0, 0, 0, 125), QColor(0, 0, 0, 125), true);
    m_delegate->addPlayCtrl();
    setPlayListViewAndSortModel(m_view, m_sortModel);
    connect(m_delegate, &QPlayIconListDelegate::emitPlayIndex, this, &QBaseMediaWgt::PlayIndex);
    // Sets the first cell sizes; the worker is made last, once the image registry is set on the
    // delegate.
    onSizeModelChange(Wat_Browser::SizeMedium);
    creatTreeRefreshThread();
}

// Empty paths hide the check boxes; the viewport is repainted so the change shows at once.
void QBaseMediaWgt::setCheckboxImages(bool shown)
{
    if (shown)
        m_delegate->setCheckboxImage(commonPicture("btn_uncheck.png"), commonPicture("btn_partially.png"),
                                     commonPicture("btn_check.png"));
    else
        m_delegate->setCheckboxImage(QString(), QString(), QString());
    m_view->viewport()->update();
}

// Its temp path and image registry come from this page; each finished node comes back through
// RefreshTreeIndex.
void QBaseMediaWgt::creatTreeRefreshThread()
{
    m_refresh = new QTreeRefreshThread(this);
    m_refresh->setTempPath(tempPath());
    m_refresh->setImageRegistry(m_images);
    connect(m_refresh, &QTreeRefreshThread::emitFinishChunk, this, &QBaseMediaWgt::RefreshTreeIndex);
}

// Large, for example: 28 px names, 240 px cells on a 248 px grid, the band and the name area from
// y 184 to 239, with the name kept 6 px from the sides and the foot. doItemsLayout lays the cells
// out again on the new grid.
void QBaseMediaWgt::onSizeModelChange(Wat_Browser::ViewSizeMode mode)
{
    const SizeMode size = sizeMode(mode);
    const int side = size.side;
    QFont font = m_view->font();
    if (size.textPixels > 0)
        font.setPixelSize(size.textPixels);
    m_delegate->setFont(font);
    m_model->setItemSize(QSize(side, side));
    m_view->setGridSize(QSize(side + size.spacing, side + size.spacing));
    m_delegate->setFrameWidth(0);
    m_delegate->setCheckboxPos(size.checkbox);
    m_delegate->setDrawText(size.drawText);
    m_delegate->setTextShadowRect(QRect(QPoint(0, side - size.textStrip), QPoint(side - 1, side - 1)));
    m_delegate->setImageMargins(0, 0, 0, 0);
    m_delegate->setDrawTextMargins(kNameInset, side - size.textStrip, kNameInset, kNameInset);
    m_delegate->setItemSize(QSize(side, side));
    m_delegate->refreshPlayBtnPos();
    m_delegate->refreshMaskImage();
    m_view->doItemsLayout();
}

void QBaseMediaWgt::onSortModelChange(Wat_Browser::ViewSortMode mode, bool descending)
{
    m_sortModel->sortMode(mode, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void QBaseMediaWgt::scanningSet()
{
    // The previous scan's worker is retired and a new one takes this scan's rows.
    m_refresh->retire();
    creatTreeRefreshThread();
    QBaseDisplayWgt::scanningSet();
    m_delegate->setCheckboxEnable(false);
    m_delegate->setHideCtrl(true);
    m_model->refresh();
    onSortModelChange(Wat_Browser::SortByName, true);
    onSizeModelChange(Wat_Browser::SizeMedium);
    // clickSearchCheck loads every row into the model again before checking all.
    m_allLoaded = false;
    // Each scan shows its own first rows at once.
    m_addedCount = 0;
    m_sortModel->setFilterRegExp(QRegExp(QString(), Qt::CaseInsensitive, QRegExp::FixedString));
}

void QBaseMediaWgt::scanFinishedSet()
{
    // Check boxes and play controls stay off while a scan runs and come back here.
    QBaseDisplayWgt::scanFinishedSet();
    m_allLoaded = false;
    m_delegate->setCheckboxEnable(true);
    m_delegate->setHideCtrl(false);
}

void QBaseMediaWgt::resetData()
{
    // The rows are freed before the model's count is reset and it refreshes, so the view sees an
    // empty list.
    QProcessMemory::emptyAndFree(m_rows);
    m_model->resetCount();
    m_model->refresh();
    QBaseDisplayWgt::resetData();
}

bool QBaseMediaWgt::makeRoomAhead(size_t more)
{
    // QListRoom is asked for room in m_rows only when the base returns false.
    return QBaseDisplayWgt::makeRoomAhead(more) || QListRoom::makeRoomAhead(m_rows, more);
}

void QBaseMediaWgt::addDataNode(QTreeNode* node)
{
    if (!node)
        return;
    QBaseDisplayWgt::addDataNode(node);
    // Rows reach the view only by fetching: at once for the first ones, later as it scrolls.
    m_rows.push_back(node);
    // Only the first kMadeAtOnce rows of a scan get their row number and go to the worker at once;
    // of these the first kShownAtOnce also make the model load its data. Later rows wait until
    // their cell is painted.
    if (m_addedCount < kMadeAtOnce) {
        node->setIntValue(QCommonRefreshThread::kIndexRowKey, static_cast<int>(m_rows.size()) - 1);
        m_refresh->queueChunks({node});
        if (m_addedCount < kShownAtOnce)
            m_model->loadAllData();
    }
    ++m_addedCount;
}

// Called when the delegate paints a cell.
void QBaseMediaWgt::listPaintIndex(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    auto* file = dynamic_cast<QBaseIOSFileNode*>(
        static_cast<IBaseChunk*>(index.data(TK_UI::ChunkPointerRole).value<void*>()));
    // Only previewable files without a picture yet are queued; the index lets RefreshTreeIndex
    // find the cell again.
    if (!file || !file->GetImage().empty() || !file->isFile() || !file->getIsCanPreview())
        return;
    file->setModelIndex(index);
    m_refresh->queueChunks({file});
}

void QBaseMediaWgt::RefreshTreeIndex(IBaseChunk* chunk)
{
    auto* file = dynamic_cast<QBaseIOSFileNode*>(chunk);
    // Only nodes directly under the root are rows of this view.
    if (!file || file->getParent() != rootNode())
        return;
    // The index was stored when the cell was painted; the rows may have been
    // filtered or sorted since, so only its row number is trusted, and only
    // while that row still shows this node.
    const QModelIndex painted = file->getModelIndex();
    // An index from any other model, such as the source model, is not used.
    if (!painted.isValid() || painted.model() != m_sortModel)
        return;
    const QModelIndex index = m_sortModel->index(painted.row(), painted.column());
    if (index.isValid() && index.data(TK_UI::ChunkPointerRole).value<void*>() == static_cast<IBaseChunk*>(file))
        m_sortModel->refreshIndex(index);
}

void QBaseMediaWgt::clickListViewItemCheck(const QModelIndex& index, int state)
{
    if (!index.isValid())
        return;
    m_sortModel->itemCheckStateChanged(index, state);
    itemCheckChange(true);
}

// The state is not used: the sort model counts the checked rows again.
void QBaseMediaWgt::setAllItemCheckState(int)
{
    m_sortModel->rowsCheckChanged();
    refreshSearchCheckState();
}

void QBaseMediaWgt::clickSearchCheck(bool checked)
{
    // Done once per scan, so check-all also reaches rows the view has not fetched yet.
    if (!m_allLoaded) {
        m_model->loadAllData();
        m_allLoaded = true;
    }
    m_sortModel->setAllItemCheck(checked);
    itemCheckChange(false);
}

void QBaseMediaWgt::OnSearchChange(QString text)
{
    m_sortModel->setFilterKeyColumn(QAppMediaModel::ColumnName);
    // Fixed string, case-insensitive: any regex characters typed match themselves. The checked
    // size and the search check box follow the new set of shown rows.
    m_sortModel->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    refreshCheckedSize();
    refreshSearchCheckState();
}

void QBaseMediaWgt::showExportView(bool exportView)
{
    QBaseDisplayWgt::showExportView(exportView);
    // Check boxes show only in the export view.
    setCheckboxImages(exportView);
}

void QBaseMediaWgt::resetControlLocation()
{
    QBaseDisplayWgt::resetControlLocation();
    // The view fills the page below the tool bar.
    m_view->setGeometry(0, kMediaToolBarHeight, width(), height() - kMediaToolBarHeight);
}

void QBaseMediaWgt::paintEvent(QPaintEvent* event)
{
    QBaseDisplayWgt::paintEvent(event);
    QPainter painter(this);
    // Paints from just below the tool bar to the bottom right in the page colour, after the base
    // paints.
    painter.fillRect(QRect(QPoint(0, m_tool->geometry().bottom() + 1), rect().bottomRight()), kPageColor);
}
