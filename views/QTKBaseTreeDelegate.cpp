/*
 * Paints and hit-tests the rows of a tree whose model hands each index a QTreeNode. Nodes that are
 * not files become full-width bands with a top line, expand arrow, child-count tag and name. File
 * nodes become inset cards with background, image, text shadow, name, check box, buttons and
 * frame. paint lets QStyledItemDelegate draw first, then runs the Draw* steps in a fixed order, so
 * later layers sit on earlier ones. Setters fill one Private struct; setTreeView supplies the band
 * width, the expanded state and the fonts, and editorEvent hit-tests the buttons with the same
 * rects the drawing uses.
 */
#include "QTKBaseTreeDelegate.h"

#include "QBaseImageDraw.h"
#include "QDelegateControl.h"
#include "QTKDelegateCheckbox.h"
#include "QTKStyleButton.h"
#include "QTKViewRowData.h"
#include "QTreeNode.h"

#include <QPainter>
#include <QPointer>
#include <QTreeView>

namespace {

// A coordinate equal to this is computed rather than used as stored. DrawExpandArrow centres on
// any axis holding it, and both check boxes start with it on both axes.
constexpr int kAutoPos = -1;
// A file row's card in the first column starts this far left of its cell, under the indentation.
constexpr int kFirstColumnInset = 20;
// Gap in pixels between the tag's right edge and the band's right edge, where the band's width is
// the viewport's width.
constexpr int kTagRightMargin = 21;
constexpr int kTagPixelSize = 12;
// Width of the strip at the viewport's left edge that editorControlEvent repaints after a button
// event in column 0 asks for a repaint.
constexpr int kArrowStripWidth = 30;
// sizeHint returns these widths unchanged; row heights come from setItemHeight.
constexpr int kRootSizeHintWidth = 100;
constexpr int kChildSizeHintWidth = 200;

// Treats the picture as stored at twice its logical size and draws it in a rect of half its pixel
// size at `at`. For example, a 20x20 image covers 10x10; odd sizes round down.
void drawAtLogicalSize(QPainter* painter, QPoint at, QImage& image)
{
    const QSize logical = image.size() / 2;
    QBaseImageDraw::drawImage(*painter, QRect(at, logical), QRect(QPoint(0, 0), logical), image);
}

} // namespace

// Holds every look setting. The defaults below apply until the matching setter is called.
struct QTKBaseTreeDelegate::Private
{
    // Root rows and file rows each have their own box, picked by checkbox(root).
    QTKDelegateCheckbox rootCheckbox{QPoint(kAutoPos, kAutoPos)};
    QTKDelegateCheckbox itemCheckbox{QPoint(kAutoPos, kAutoPos)};
    QTKDelegateCheckbox& checkbox(bool root) { return root ? rootCheckbox : itemCheckbox; }
    // Also the side of the square in which DrawExpandArrow centres the arrow.
    int rootHeight = 30;
    int childHeight = 100;
    bool showRootTag = true;
    QColor arrowColor = QColor(145, 145, 145, 255);
    // Only whether expandedImage is set decides between pictures and a drawn triangle.
    // collapsedImage is checked separately when drawn.
    std::unique_ptr<QImage> expandedImage;
    std::unique_ptr<QImage> collapsedImage;
    // Side of the drawn triangle. It is also used for centring the arrow even when pictures are
    // set.
    int expandWidth = 10;
    // QPointer becomes null when the view is destroyed, so every use here checks it first.
    QPointer<QAbstractItemView> view;
    QPoint expandPos = QPoint(kAutoPos, kAutoPos);
    QColor rootBackground = QColor(240, 240, 240, 255);
    QColor line = QColor(210, 210, 210, 255);
    QColor tag = QColor(174, 174, 174, 255);
    QColor tagText = QColor(255, 255, 255, 255);
    QFont rootFont;
    QColor rootText = QColor(0, 0, 0, 255);
    QColor rootTextHover = QColor(0, 0, 0, 255);
    QColor rootTextSelected = QColor(0, 0, 0, 255);
    QSize tagSize = QSize(30, 20);
    // -1 makes DrawRootTag use half the tag's height, giving a pill.
    double tagRadius = -1.0;
    QMargins rootTextMargins = QMargins(25, 1, 1, 1);
    QFont itemFont;
    QColor itemText = QColor(0, 0, 0, 255);
    QColor itemTextHover = QColor(0, 0, 0, 255);
    QColor itemTextSelected = QColor(0, 0, 255, 255);
    QColor itemTextDeleted = QColor(0, 0, 0, 255);
    QColor itemBackground = QColor(255, 255, 255, 255);
    QColor itemBackgroundHover = QColor(0, 162, 234, 255);
    QColor itemBackgroundSelected = QColor(0, 162, 234, 255);
    // A default-constructed QColor is invalid until setItemBgColor provides one.
    QColor itemBackgroundDisabled;
    QMargins itemTextMargins = QMargins(1, 1, 1, 1);
    Qt::Alignment itemAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
    QMargins itemFrameMargins = QMargins(5, 5, 5, 5);
    // When true, drawControl draws no buttons and editorControlEvent handles none.
    bool hideControls = false;
};

QTKBaseTreeDelegate::QTKBaseTreeDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , d(std::make_unique<Private>())
{
    setImageBgShow(true);
    setViewBgColor(QColor(240, 240, 240, 255));
}

QTKBaseTreeDelegate::~QTKBaseTreeDelegate() = default;

// Every other method treats a null node as a row this delegate does not draw itself.
QTreeNode* QTKBaseTreeDelegate::dataForIndex(const QModelIndex& index) { return QTKViewRowData::node(index); }

// Hover comes from the node's kHoverKey flag rather than from the option's state, so it follows
// whoever sets that flag.
bool QTKBaseTreeDelegate::isHoverRow(const QModelIndex& index) const
{
    const QTreeNode* node = dataForIndex(index);
    return node && node->getBoolValue(QTreeNode::kHoverKey);
}

void QTKBaseTreeDelegate::setRootCheckboxPos(QPoint pos) { d->rootCheckbox.setPos(pos); }
QPoint QTKBaseTreeDelegate::RootCheckboxPos() const { return d->rootCheckbox.pos(); }
void QTKBaseTreeDelegate::setItemCheckboxPos(QPoint pos) { d->itemCheckbox.setPos(pos); }
QPoint QTKBaseTreeDelegate::ItemCheckboxPos() const { return d->itemCheckbox.pos(); }

void QTKBaseTreeDelegate::setCheckboxImageRootItem(QString unchecked, QString partially, QString checked)
{
    d->rootCheckbox.setImages(unchecked, partially, checked);
}

void QTKBaseTreeDelegate::setCheckboxImage(QString unchecked, QString partially, QString checked)
{
    d->itemCheckbox.setImages(unchecked, partially, checked);
}

QImage* QTKBaseTreeDelegate::unCheckedImage(bool root) const
{
    return d->checkbox(root).unCheckedImage();
}

QImage* QTKBaseTreeDelegate::partiallyImage(bool root) const
{
    return d->checkbox(root).partiallyImage();
}

QImage* QTKBaseTreeDelegate::checkedImage(bool root) const
{
    return d->checkbox(root).checkedImage();
}

int QTKBaseTreeDelegate::CheckboxWidth(bool root) const { return d->checkbox(root).width(); }
int QTKBaseTreeDelegate::CheckboxHeight(bool root) const { return d->checkbox(root).height(); }

// Unlike DrawItemCheckbox, which places the box through boxRect within a cell, this rect has no
// cell offset.
QRect QTKBaseTreeDelegate::getCheckboxClickRect(bool root) const
{
    const QTKDelegateCheckbox& box = d->checkbox(root);
    return QRect(box.pos(), QSize(box.width(), box.height()));
}

void QTKBaseTreeDelegate::setItemHeight(int root, int child)
{
    d->rootHeight = root;
    d->childHeight = child;
}

void QTKBaseTreeDelegate::showRootTag(bool show) { d->showRootTag = show; }

// Loading the expanded picture switches DrawExpandArrow to pictures and changes what expandWidth
// returns.
void QTKBaseTreeDelegate::setExpandImage(QString expanded, QString collapsed)
{
    d->expandedImage = QTKDelegateCheckbox::loadPicture(expanded);
    d->collapsedImage = QTKDelegateCheckbox::loadPicture(collapsed);
}

void QTKBaseTreeDelegate::setExpandWidth(int width) { d->expandWidth = width; }

// With a picture this is half its pixel width: a 24-pixel-wide picture gives 12.
int QTKBaseTreeDelegate::expandWidth() const
{
    return d->expandedImage ? d->expandedImage->width() / 2 : d->expandWidth;
}

// The fonts are copied only at this call. Calling setRootFont or setItemFont before it loses their
// font; calling them afterwards keeps it.
void QTKBaseTreeDelegate::setTreeView(QAbstractItemView* view)
{
    d->view = view;
    if (view) {
        d->rootFont = view->font();
        d->itemFont = view->font();
    }
}

QAbstractItemView* QTKBaseTreeDelegate::getTreeView() const { return d->view; }
void QTKBaseTreeDelegate::setExpandPos(QPoint pos) { d->expandPos = pos; }
QPoint QTKBaseTreeDelegate::expandPos() const { return d->expandPos; }
void QTKBaseTreeDelegate::setRootBgColor(QColor color) { d->rootBackground = color; }
void QTKBaseTreeDelegate::setLineColor(QColor color) { d->line = color; }
QColor QTKBaseTreeDelegate::getLineColor() const { return d->line; }
void QTKBaseTreeDelegate::setRootTagColor(QColor color) { d->tag = color; }
void QTKBaseTreeDelegate::setRootFont(const QFont& font) { d->rootFont = font; }

void QTKBaseTreeDelegate::setRootTextColor(QColor normal, QColor hover, QColor selected)
{
    d->rootText = normal;
    d->rootTextHover = hover;
    d->rootTextSelected = selected;
}

void QTKBaseTreeDelegate::setRootTagSize(QSize size, double radius)
{
    d->tagSize = size;
    d->tagRadius = radius;
}

void QTKBaseTreeDelegate::setRootDrawTextMargins(int left, int top, int right, int bottom)
{
    d->rootTextMargins = truncatedMargins(left, top, right, bottom);
}

void QTKBaseTreeDelegate::setItemFont(const QFont& font) { d->itemFont = font; }
QFont QTKBaseTreeDelegate::itemFont() const { return d->itemFont; }

void QTKBaseTreeDelegate::setItemTextColor(QColor normal, QColor hover, QColor selected, QColor deleted)
{
    d->itemText = normal;
    d->itemTextHover = hover;
    d->itemTextSelected = selected;
    d->itemTextDeleted = deleted;
    // The selected colour also goes to the base-class setter, so base drawing uses the same value.
    setSelectedTextColor(selected);
}

void QTKBaseTreeDelegate::setDeleteColor(QColor color) { d->itemTextDeleted = color; }

void QTKBaseTreeDelegate::setItemBgColor(QColor normal, QColor hover, QColor selected, QColor disabled)
{
    d->itemBackground = normal;
    d->itemBackgroundHover = hover;
    d->itemBackgroundSelected = selected;
    d->itemBackgroundDisabled = disabled;
    // The selected colour also goes to the base-class setter, as in setItemTextColor.
    setSelectedBackgroundColor(selected);
}

void QTKBaseTreeDelegate::setItemDrawTextMargins(int left, int top, int right, int bottom)
{
    d->itemTextMargins = truncatedMargins(left, top, right, bottom);
}

void QTKBaseTreeDelegate::setItemDrawTextMargins(QMargins margins)
{
    setItemDrawTextMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
}

QMargins QTKBaseTreeDelegate::itemTextMargins() const { return d->itemTextMargins; }
void QTKBaseTreeDelegate::setItemAlignment(Qt::Alignment alignment) { d->itemAlignment = alignment; }
Qt::Alignment QTKBaseTreeDelegate::itemAlignment() const { return d->itemAlignment; }
void QTKBaseTreeDelegate::setItemFrameMargins(int left, int top, int right, int bottom)
{
    d->itemFrameMargins = QMargins(left, top, right, bottom);
}

QMargins QTKBaseTreeDelegate::itemFrameMargins() const { return d->itemFrameMargins; }
void QTKBaseTreeDelegate::setHideCtrl(bool hide) { d->hideControls = hide; }
bool QTKBaseTreeDelegate::isHideCtrl() const { return d->hideControls; }

// Any node that is not a file counts as root, at any depth. An index without a node is not root.
bool QTKBaseTreeDelegate::isRootItem(const QModelIndex& index) const
{
    const QTreeNode* node = dataForIndex(index);
    return node && !node->isFile();
}

// The focus flag is cleared so the base style paints no focus rectangle. The base paint runs even
// for invalid indexes. After that, the background comes first and the file-row frame comes last,
// over everything else.
void QTKBaseTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyleOptionViewItem look(option);
    look.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, look, index);
    if (!index.isValid())
        return;
    // paint is const, so the signal needs a non-const this. It fires for every valid index,
    // including rows without a node.
    emit const_cast<QTKBaseTreeDelegate*>(this)->emitPaintIndex(index);
    if (!dataForIndex(index))
        return;

    // The Draw* steps each test the row kind again themselves, so an override of isRootItem keeps
    // them consistent.
    const bool root = isRootItem(index);
    if (root)
        DrawRootItem(painter, option, index);
    else
        DrawChildItem(painter, option, index);
    DrawItemImage(painter, option, index);
    DrawTextShadow(painter, option, index);
    DrawItemText(painter, option, index);
    DrawItemCheckbox(painter, option, index);
    drawControl(painter, option, index);
    if (!root)
        DrawItemFrame(painter, option, index);
}

// Rows without a node keep the base size. All others get a fixed width and the height set by
// setItemHeight.
QSize QTKBaseTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!dataForIndex(index))
        return QStyledItemDelegate::sizeHint(option, index);
    return isRootItem(index) ? QSize(kRootSizeHintWidth, d->rootHeight)
                             : QSize(kChildSizeHintWidth, d->childHeight);
}

// Runs from the cell's left edge for the viewport's full width, so it spans the other columns. For
// example, cell left 40 and viewport 600 give x from 40 to 639, with the part past the viewport
// clipped. Without a view, the cell's own width is used.
QRect QTKBaseTreeDelegate::rootBand(const QRect& cell) const
{
    const int width = d->view ? d->view->viewport()->width() : cell.width();
    return QRect(cell.left(), cell.top(), width, cell.height());
}

// The view colour is painted first so that a translucent rootBackground blends over it rather than
// over the base paint. The arrow shows expanded only when the view is a QTreeView that reports the
// index expanded.
void QTKBaseTreeDelegate::DrawRootItem(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    if (!isRootItem(index))
        return;
    const QRect band = rootBand(option.rect);
    painter->save();
    painter->fillRect(band, getViewBgColor());
    painter->fillRect(band, d->rootBackground);
    DrawRootItemLine(painter, band);
    const auto* tree = qobject_cast<const QTreeView*>(d->view.data());
    DrawExpandArrow(painter, band, tree && tree->isExpanded(index));
    if (d->showRootTag)
        DrawRootTag(painter, option, index);
    painter->restore();
}

void QTKBaseTreeDelegate::DrawRootItemLine(QPainter* painter, const QRect& band) const
{
    painter->save();
    painter->setPen(d->line);
    painter->drawLine(band.topLeft(), band.topRight());
    painter->restore();
}

// Centring uses the stored expandWidth, not expandWidth(). With rootHeight 30 and expandWidth 10,
// the offset is (30-10)/2 = 10 on each auto axis. The expanded triangle points down and the
// collapsed one points right.
void QTKBaseTreeDelegate::DrawExpandArrow(QPainter* painter, QRect band, bool expanded) const
{
    const int centred = (d->rootHeight - d->expandWidth) / 2;
    const int x = band.left() + (d->expandPos.x() == kAutoPos ? centred : d->expandPos.x());
    const int y = band.top() + (d->expandPos.y() == kAutoPos ? centred : d->expandPos.y());
    if (d->expandedImage) {
        // With pictures set but no collapsed picture, a collapsed row shows no arrow.
        QImage* arrow = expanded ? d->expandedImage.get() : d->collapsedImage.get();
        if (arrow)
            drawAtLogicalSize(painter, QPoint(x, y), *arrow);
        return;
    }

    const double w = d->expandWidth;
    QPolygonF triangle;
    if (expanded)
        triangle << QPointF(x, y) << QPointF(x + w / 2, y + w) << QPointF(x + w, y);
    else
        triangle << QPointF(x, y) << QPointF(x + w, y + w / 2) << QPointF(x, y + w);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(d->arrowColor);
    painter->drawPolygon(triangle);
    painter->restore();
}

// Rows with no children at all get no tag. The tag's x is band.left + band.width - 21 - tag width:
// a 600-wide band at 0 with a 30-wide tag gives 549. The tag is centred vertically in the cell:
// height 30 and tag height 20 give top + 5.
void QTKBaseTreeDelegate::DrawRootTag(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const QTreeNode* node = dataForIndex(index);
    if (!node || node->isFile() || node->getChildrenCount() < 1)
        return;
    const QRect band = rootBand(option.rect);
    const QRect tag(band.left() + band.width() - kTagRightMargin - d->tagSize.width(),
                    option.rect.top() + (option.rect.height() - d->tagSize.height()) / 2, d->tagSize.width(),
                    d->tagSize.height());
    const double radius = d->tagRadius == -1.0 ? d->tagSize.height() / 2.0 : d->tagRadius;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(d->tag, 1.0));
    painter->setBrush(d->tag);
    painter->drawPath(QBaseImageDraw::GetRoundedRectanglePath(QRectF(tag), radius));
    // Only the children the filter keeps are counted.
    QFont font = d->rootFont;
    // Keeps the root font's other attributes but forces this family and a 12-pixel size.
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(kTagPixelSize);
    painter->setFont(font);
    painter->setPen(d->tagText);
    painter->drawText(tag, Qt::AlignCenter, QString::number(node->getValidChildrenCount()));
    painter->restore();
}

// The file card: column 0 is first widened left by kFirstColumnInset, then the frame margins are
// removed. For example, cell (40,0,200,100) with margins of 5 becomes (20,0,220,100) and then
// (25,5,210,90).
QRect QTKBaseTreeDelegate::getChildItemDrawRect(QRect rect, int column) const
{
    if (column == 0)
        rect.setLeft(rect.left() - kFirstColumnInset);
    return rect.marginsRemoved(d->itemFrameMargins);
}

// Fills the widened cell without the frame margins, so the margin gap around the card shows the
// view colour. The card itself is then drawn by QTKViewDrawDelegate's shared background step.
void QTKBaseTreeDelegate::DrawChildItem(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (isRootItem(index))
        return;
    QRect cell = option.rect;
    if (index.column() == 0)
        cell.setLeft(cell.left() - kFirstColumnInset);
    painter->save();
    painter->fillRect(cell, getViewBgColor());
    QTKViewDrawDelegate::DrawBackground(painter, option, index);
    painter->restore();
}

QRect QTKBaseTreeDelegate::itemBgRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return getChildItemDrawRect(option.rect, index.column());
}

// The frame and image rects both start from the card rect and remove further margins taken from
// the base getters.
QRect QTKBaseTreeDelegate::itemFrameRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return itemBgRect(option, index).marginsRemoved(getFrameMargins());
}

QRect QTKBaseTreeDelegate::getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return itemBgRect(option, index).marginsRemoved(ImageMargins());
}

// Order of precedence: disabled, then selected, then hover, then normal. Roots and rows without a
// node get transparent, so the shared background adds nothing over their band.
QColor QTKBaseTreeDelegate::currtItemBgColor(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!dataForIndex(index) || isRootItem(index))
        return QColor(Qt::transparent);
    if (!option.state.testFlag(QStyle::State_Enabled))
        return d->itemBackgroundDisabled;
    if (option.state.testFlag(QStyle::State_Selected))
        return d->itemBackgroundSelected;
    if (isHoverRow(index))
        return d->itemBackgroundHover;
    return d->itemBackground;
}

// Only file rows count as hovered for the shared drawing code.
bool QTKBaseTreeDelegate::isHoverItem(const QModelIndex& index) const
{
    const QTreeNode* node = dataForIndex(index);
    return node && node->isFile() && isHoverRow(index);
}

// The node's image path is used first, and its thumbnail path only when that path is empty.
QImage QTKBaseTreeDelegate::getDrawImage(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QTreeNode* node = dataForIndex(index);
    if (!node)
        return QImage();
    // Paths come from backups in any language: UTF-8 throughout.
    QString source = QString::fromStdString(node->GetImage());
    if (source.isEmpty())
        source = QString::fromStdString(node->getThumbnailImage());
    return imageFromSource(source, imageRegistry(), option.widget);
}

void QTKBaseTreeDelegate::DrawItemImage(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (isRootItem(index))
        return;
    QImage image = getDrawImage(option, index);
    drawIndexImage(painter, option, index, image);
}

void QTKBaseTreeDelegate::DrawTextShadow(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    // The shadow is anchored at the card's top-left, the same origin that the buttons use.
    if (!isRootItem(index))
        textShadow().draw(painter, getChildItemDrawRect(option.rect, index.column()).topLeft());
}

// Rows without a name draw nothing. The text is elided at the right to the text rect's width.
void QTKBaseTreeDelegate::DrawItemText(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const QTreeNode* node = dataForIndex(index);
    if (!node)
        return;
    // Chat and contact names are UTF-8 in every language the program serves.
    const QString name = QString::fromStdString(node->getItemName());
    if (name.isEmpty())
        return;

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = isHoverRow(index);
    QRect textRect;
    Qt::Alignment alignment;
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    if (node->isFile()) {
        // A deleted or disabled file row takes the deleted colour, which overrides selection and
        // hover.
        const bool dimmed = QTKViewRowData::isDeleted(index) || !option.state.testFlag(QStyle::State_Enabled);
        painter->setFont(d->itemFont);
        painter->setPen(dimmed ? d->itemTextDeleted
                               : selected ? d->itemTextSelected : hovered ? d->itemTextHover : d->itemText);
        textRect = getChildItemDrawRect(option.rect, index.column()).marginsRemoved(d->itemTextMargins);
        alignment = d->itemAlignment;
    } else {
        const QRect band = rootBand(option.rect);
        const QMargins& m = d->rootTextMargins;
        painter->setFont(d->rootFont);
        painter->setPen(selected ? d->rootTextSelected : hovered ? d->rootTextHover : d->rootText);
        // The right edge is band.left + width - 1 - right margin. For example, a band at 0, 600
        // wide, with margins (25,1,1,1) gives x from 25 to 598, one pixel inside the band top and
        // bottom.
        textRect = QRect(QPoint(band.left() + m.left(), band.top() + m.top()),
                         QPoint(band.left() + band.width() - 1 - m.right(), band.bottom() - m.bottom()));
        alignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
    painter->drawText(textRect, alignment,
                      painter->fontMetrics().elidedText(name, Qt::ElideRight, textRect.width()));
    painter->restore();
}

void QTKBaseTreeDelegate::DrawItemCheckbox(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    const QTreeNode* node = dataForIndex(index);
    if (!node)
        return;
    const bool root = !node->isFile();
    const QTKDelegateCheckbox& box = d->checkbox(root);
    // A root's box is placed in its own cell, not in the full band. A file's box is placed within
    // the card.
    const QRect base = root ? option.rect : getChildItemDrawRect(option.rect, index.column());
    painter->save();
    box.draw(painter, box.boxRect(base), node->GetCheck());
    painter->restore();
}

QPoint QTKBaseTreeDelegate::getControlOffset() const { return QPoint(0, 0); }

// Card top-left plus getControlOffset plus the button's own position. Drawing and hit-testing both
// use this rect, so clicks land where buttons appear.
QRect QTKBaseTreeDelegate::buttonRect(const QStyleOptionViewItem& option, const QModelIndex& index,
                                      const QTKStyleButton* button) const
{
    const QPoint origin = getChildItemDrawRect(option.rect, index.column()).topLeft();
    return QRect(origin + getControlOffset() + button->getPos(), button->size());
}

void QTKBaseTreeDelegate::drawControl(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // Nothing is drawn when controls are hidden, for roots, for rows whose node hides controls,
    // without a group, when the group draws itself, or for a hover-only group on a row that is not
    // hovered.
    const QTreeNode* node = d->hideControls ? nullptr : dataForIndex(index);
    if (!node || !node->isFile() || !node->getControlShow())
        return;
    // A tree has one set of buttons, whatever the column.
    const QDelegateControl* group = firstControlGroup();
    if (!group || group->customDraw() || (group->hoverShow() && !isHoverRow(index)))
        return;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // A button is drawn enabled only when both its column and the row are enabled.
    const bool enabled = QTKViewRowData::columnEnabled(index) && option.state.testFlag(QStyle::State_Enabled);
    for (QWidget* widget : group->getDrawWidgetList()) {
        auto* button = qobject_cast<QTKStyleButton*>(widget);
        if (button && button->isShow())
            paintButton(painter, button, buttonRect(option, index, button), selected, enabled);
    }
}

bool QTKBaseTreeDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    return editorControlEvent(event, model, option, index);
}

bool QTKBaseTreeDelegate::editorControlEvent(QEvent* event, QAbstractItemModel* model,
                                             const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Rows without a node go to the base handling. Root rows return true, so the base handling
    // never sees their events.
    QTreeNode* node = dataForIndex(index);
    if (!node)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The view handles the band itself (expanding, its check box).
    if (!node->isFile())
        return true;
    const QDelegateControl* group = node->getControlShow() && !d->hideControls ? firstControlGroup() : nullptr;
    QPoint point;
    // Events without a group, or events mousePoint yields no point for, clear the in-control flag
    // and stay unhandled.
    if (!group || !mousePoint(event, point)) {
        setMouseInCtrlRect(false);
        return false;
    }
    setMousePoint(point);

    bool repaint = false;
    bool inControl = false;
    const bool enabled = QTKViewRowData::columnEnabled(index) && option.state.testFlag(QStyle::State_Enabled);
    for (QWidget* widget : group->getDrawWidgetList()) {
        auto* button = qobject_cast<QTKStyleButton*>(widget);
        // Each button that followButton reports as under the point counts. A release clicks it
        // only when the column and row are enabled.
        if (!button || !followButton(event->type(), button, buttonRect(option, index, button), point, repaint))
            continue;
        inControl = true;
        if (event->type() == QEvent::MouseButtonRelease && enabled)
            button->clickWidgt(index);
    }
    setMouseInCtrlRect(inControl);
    // Only a requested repaint makes the event count as handled.
    if (!repaint)
        return false;
    if (index.column() == 0 && d->view)
        d->view->viewport()->update(QRect(0, 0, kArrowStripWidth, d->view->viewport()->height()));
    return true;
}
