// The product look of the item views and their models. Declared with the other styles in
// QInitCtrlStyle.h; defined here because the controls library cannot see the views.

#include "QInitCtrlStyle.h"

#include "QCheckHeaderView.h"
#include "QTKBaseSortModel.h"
#include "QTKDataTableView.h"
#include "QTKProjectPath.h"
#include "QTKScrollBar.h"
#include "QTKTableView.h"

namespace {

// Family of the font that InitViewModelFont gives the model's text.
const char* const designFamily = "helvetica neue";
const QColor textGrey(57, 57, 57);
const QColor white(255, 255, 255);
// The hover-row colour of the first sort model and the even-row colour of the second.
const QColor hoverTint(237, 244, 255);

constexpr int headerFontSize = 15;
constexpr int modelFontSize = 13;
// Gap between the sort arrow and the right edge of the header section.
constexpr int sortArrowRightWidth = 9;
constexpr int scrollBarWidth = 10;
constexpr int scrollBarStyleWidth = 2;

void initSortModel(void* sortModel, const QColor& evenRows, const QColor& oddRows, const QColor& hoverRow,
                   const QColor& hoverText)
{
    // A null pointer does nothing. Any other pointer is cast unchecked, so it must point to a
    // QTKBaseSortModel.
    if (!sortModel)
        return;
    auto* model = static_cast<QTKBaseSortModel*>(sortModel);
    model->setItemBgColor(evenRows, oddRows);
    model->setHoverBgColor(hoverRow, hoverText);
    model->setItemTextColor(textGrey, textGrey);
    model->setItemDeleteTextColor(textGrey);
    // With dynamic sorting off, rows keep the order from the sort call below and are not re-sorted
    // as data changes. A key column of -1 filters on every column.
    model->setDynamicSortFilter(false);
    model->setFilterKeyColumn(-1);
    model->sort(0, Qt::AscendingOrder);
}

} // namespace

void QInitCtrlStyle::InitTkTableView(void* tableView)
{
    if (!tableView)
        return;
    auto* table = static_cast<QTKTableView*>(tableView);
    table->setStyleSheet(QStringLiteral("QTableView{border:none;background:%1;}").arg(white.name()));
    table->horizontalHeader()->setHidden(true);
    table->setShowGrid(false);
    table->SetToolTip(true);
    table->setWordWrap(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The bar is created as a child of the table, so the table owns it.
    auto* bar = new QTKScrollBar(Qt::Vertical, table);
    bar->setMinimumWidth(scrollBarWidth);
    InitTkScrollBar(bar, scrollBarStyleWidth);
    // Not virtual in Qt: a data table must get the bar through its own set-up to keep reporting its range.
    if (auto* dataTable = qobject_cast<QTKDataTableView*>(table))
        dataTable->setVerticalScrollBar(bar);
    else
        table->setVerticalScrollBar(bar);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void QInitCtrlStyle::InitHorizontalHeader(void* header, int height)
{
    if (!header)
        return;
    auto* view = static_cast<QCheckHeaderView*>(header);
    view->setCheckVisable(false);
    InitFont(view, headerFontSize, true);
    view->setTextColor(textGrey);
    view->setOrderRightWidth(sortArrowRightWidth);
    // The background sets the height from the picture, but the setFixedHeight call below replaces
    // it with the given height.
    view->setBackgroundImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/head_bg.png")));
    view->setOrderFlagsImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/common/order_flag_up.png")));
    view->setSectionsMovable(false);
    view->setSortIndicatorShown(true);
    // mouseMoveEvent later switches clickability per column according to sortEnable.
    view->setSectionsClickable(true);
    view->setFixedHeight(height);
    view->setSectionResizeMode(QHeaderView::Fixed);
    view->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->setHighlightSections(false);
}

void QInitCtrlStyle::InitTkSortModel(void* sortModel)
{
    initSortModel(sortModel, white, white, hoverTint, textGrey);
}

void QInitCtrlStyle::InitTkSortModel2(void* sortModel)
{
    // Rows alternate between the tint and white, and both hover colours are fully transparent.
    initSortModel(sortModel, hoverTint, white, Qt::transparent, Qt::transparent);
}

void QInitCtrlStyle::InitViewModelFont(void* drawAttribute)
{
    if (!drawAttribute)
        return;
    QFont font;
    font.setFamily(QString::fromLatin1(designFamily));
    font.setPixelSize(modelFontSize);
    // The pointer is cast unchecked, so it must point to a QTKViewModelDrawAttribute.
    static_cast<QTKViewModelDrawAttribute*>(drawAttribute)->setTextFont(font);
}
