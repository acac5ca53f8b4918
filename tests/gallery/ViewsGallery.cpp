/*
 * Builds one fixed-size page with four item views, each placed on its own white Card under a
 * caption. The first is a check-header table over a plain item model, the second a sort-header
 * table over a chunk-backed model seen through a sort proxy, the third a chat tree whose items
 * point at QTreeNode objects, and the last an icon list. Page-local delegates paint the rows, and
 * both of them draw their check boxes through one shared picture helper. The page owns the tree
 * nodes and the backup chunks, while the models only hold pointers into them, so the page has to
 * keep these objects alive for as long as the views can still paint.
 */
#include "ViewsGallery.h"

#include "GalleryLook.h"
#include "QInitCtrlStyle.h"
#include "QBaseDetailsModel.h"
#include "QSortHeadView.h"
#include "QTKBaseSortModel.h"
#include "QTKCheckBox.h"
#include "QTKListView.h"
#include "QTKScrollBar.h"
#include "QTKTableView.h"
#include "QTKTreeView.h"
#include "QTKWidget.h"
#include "QTreeNode.h"
#include "TKViewRoles.h"

#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

namespace {

using namespace GalleryLook;

const QColor kLine(240, 240, 240);
const QColor kFrame(228, 231, 236);

// The side of every check picture, in logical pixels. The same value is also handed to the tree
// view as its check-box size, so the place where a box is drawn and the place where it is clicked
// stay the same.
constexpr int checkSide = 16;

// The state is clamped to 0..2, which is the order of the Qt::CheckState values: unchecked,
// partially checked, checked. A stray value such as 5 draws the checked picture, and -1 draws the
// unchecked one. The device pixel ratio of 2.0 makes the picture show at half its pixel size.
QPixmap checkPicture(int state)
{
    static const char* const paths[] = {"/image/common/btn_uncheck.png", "/image/common/btn_partially.png",
                                        "/image/common/btn_check.png"};
    QPixmap pixmap(picture(QString::fromLatin1(paths[qBound(0, state, 2)])));
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

// The flat model keeps the hover row for its stripes; on this page the delegate draws them.
class GalleryModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // The row passed in is dropped here, so on this page the hover tint comes only from
    // RowDelegate's own hover row.
    void setHoverRow(int) {}
};

// The backup list in the small: one chunk per row, its texts by column.
class BackupModel : public QBaseDetailsModel
{
public:
    using QBaseDetailsModel::QBaseDetailsModel;

    // The chunk's ID becomes its row index in m_texts, so the first chunk added gets 0, the second
    // gets 1, and so on. data() finds a row's texts through that ID rather than through the row
    // number, so the texts stay with their chunk even when a proxy reorders the rows.
    void addRow(IBaseChunk* chunk, const QStringList& texts)
    {
        chunk->SetID(m_texts.size());
        m_texts.append(texts);
    }

    // Only display requests for valid indexes are answered here; every other role goes to the base
    // model. The index's internal pointer is read as the row's IBaseChunk. QVector::value and
    // QStringList::value return empty values when the ID or the column is out of range, so such a
    // cell shows no text.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return QBaseDetailsModel::data(index, role);
        const auto* chunk = static_cast<const IBaseChunk*>(index.internalPointer());
        return m_texts.value(chunk->GetID()).value(index.column());
    }

private:
    // One list of cell texts per chunk, indexed by the chunk's ID.
    QVector<QStringList> m_texts;
};

// A white card with a hairline frame behind each view.
class Card : public QWidget
{
public:
    Card(QWidget* parent, const QRect& geometry)
        : QWidget(parent)
    {
        // The geometry is fixed once, at construction, and the view inside each card is sized from
        // card->rect().
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(kFrame);
        painter.setBrush(Qt::white);
        // Insetting by half a pixel puts the one-pixel pen on pixel centres, so the frame is drawn
        // sharp and is not clipped at the widget's edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// Stands in for the style delegate on this page: striped rows with the hover
// tint the view reports, the check picture in the first column, a hairline below.
class RowDelegate : public QStyledItemDelegate
{
public:
    // textInset: where the text starts in a cell, in line with the header's title.
    RowDelegate(bool withCheck, int textInset)
        : m_withCheck(withCheck)
        , m_textInset(textInset)
    {
    }

    // The last row the view reported. The initial value of -1 matches no row, so nothing is tinted
    // until the view reports one.
    void setHoverRow(int row) { m_hoverRow = row; }
    bool mouseInCtrlRect() const { return false; }

    // The background is chosen in a fixed order: the selection colour first, then a brush the
    // model supplies for the row, then the hover tint, and white otherwise. This means the
    // selected row keeps kSelected even while the pointer is over it. A one-pixel line is then
    // painted on the cell's bottom edge.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const QRect cell = option.rect;
        // A model with a row look (the sort proxy) gives the stripes and the hover colour.
        const QVariant rowLook = index.data(Qt::BackgroundRole);
        const QColor background = option.state & QStyle::State_Selected ? kSelected
            : rowLook.canConvert<QBrush>()                              ? rowLook.value<QBrush>().color()
            : index.row() == m_hoverRow                                 ? kHover
                                                                        : Qt::white;
        painter->fillRect(cell, background);
        painter->fillRect(QRect(cell.left(), cell.bottom(), cell.width(), 1), kLine);
        // The text area starts m_textInset pixels into the cell and stops 8 pixels before its
        // right edge. In a check column, for a cell at x 0 with a height of 36, the box is drawn
        // at (12, 10, 16, 16), box.right() is 27, and the text starts at 37.
        QRect text = cell.adjusted(m_textInset, 0, -8, 0);
        if (m_withCheck && index.column() == 0) {
            const QRect box(cell.left() + 12, cell.top() + (cell.height() - checkSide) / 2, checkSide, checkSide);
            painter->drawPixmap(box, checkPicture(index.data(Qt::CheckStateRole).toInt()));
            text.setLeft(box.right() + 10);
        }
        painter->setFont(designFont(13));
        painter->setPen(kText);
        // The text is elided to the width of the text area, so a long value ends in an ellipsis
        // instead of running into the next cell.
        const QString shown = painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
        // restore() undoes the earlier save(), so the font and pen set here do not carry over to
        // the next cell.
        painter->restore();
    }

    // Row height is fixed at 36, the same value the table uses as its default section size,
    // whatever the font asks for.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 36);
    }

private:
    bool m_withCheck;
    // The distance from the cell's left edge to the start of the text when the cell has no check
    // box.
    int m_textInset;
    int m_hoverRow = -1;
};

// The row heights are used by the tree delegate's sizeHint. arrowSide and rootCheckLeft are also
// given to the tree view, so its hit areas line up with what the delegate draws.
constexpr int chatRowHeight = 48;
constexpr int messageRowHeight = 34;
constexpr int arrowSide = 10;
constexpr int rootCheckLeft = 34;

// Stands in for the tree delegate: chats with an arrow, a check box, the name
// and how many messages are ticked; messages with their own check box.
class ChatTreeDelegate : public QStyledItemDelegate
{
public:
    // The delegate keeps the view to ask whether a row is expanded and where a child row draws; it
    // does not own the view.
    explicit ChatTreeDelegate(QTKTreeView* view)
        : m_view(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rows that carry no node are left unpainted by this delegate.
        QTreeNode* node = QTKTreeView::dataForIndex(index);
        if (!node)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        // Hover comes from a flag on the node rather than from the style option, so the tint
        // follows whatever sets that flag.
        const bool hovered = node->getBoolValue(QTreeNode::kHoverKey);
        painter->fillRect(row, hovered ? kHover : Qt::white);
        // Rows without a valid parent are chats; every other row is a message.
        if (!index.parent().isValid())
            paintChat(painter, row, index, node);
        else
            paintMessage(painter, row, node);
        painter->restore();
    }

    // The width of 200 is only nominal. The height is 48 for a chat and 34 for a message.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        return QSize(200, index.parent().isValid() ? messageRowHeight : chatRowHeight);
    }

private:
    void paintChat(QPainter* painter, const QRect& row, const QModelIndex& index, QTreeNode* node) const
    {
        painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), kLine);
        // The arrow, centred in a square as wide as the row is high.
        const QPointF centre(row.left() + row.height() / 2.0, row.center().y() + 0.5);
        QPainterPath arrow;
        // An expanded chat draws a chevron that points down (-4,-2 → 0,2 → 4,-2); a collapsed chat
        // draws one that points right.
        if (m_view->isExpanded(index)) {
            arrow.moveTo(centre + QPointF(-4, -2));
            arrow.lineTo(centre + QPointF(0, 2));
            arrow.lineTo(centre + QPointF(4, -2));
        } else {
            arrow.moveTo(centre + QPointF(-2, -4));
            arrow.lineTo(centre + QPointF(2, 0));
            arrow.lineTo(centre + QPointF(-2, 4));
        }
        painter->setPen(QPen(kCaption, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPath(arrow);

        // The box sits rootCheckLeft pixels in, the same offset the view gets for its root check
        // rect, so a click lands on the drawn box.
        const QRect box(row.left() + rootCheckLeft, row.top() + (row.height() - checkSide) / 2, checkSide, checkSide);
        painter->drawPixmap(box, checkPicture(node->GetCheck()));

        // The name is drawn in bold 14 at top+7 and the count line in 12 at top+25. Both lines
        // stop 12 pixels before the right edge.
        const int textLeft = box.right() + 12;
        painter->setPen(kText);
        painter->setFont(designFont(14, true));
        painter->drawText(QRect(textLeft, row.top() + 7, row.width() - textLeft - 12, 18), Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromStdString(node->getItemName()));
        painter->setPen(kCaption);
        painter->setFont(designFont(12));
        painter->drawText(QRect(textLeft, row.top() + 25, row.width() - textLeft - 12, 16), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("%1 of %2 selected").arg(node->getCheckCount()).arg(node->getFileCount()));
    }

    void paintMessage(QPainter* painter, const QRect& row, QTreeNode* node) const
    {
        // The view supplies the area a child row draws in. The box goes 5 pixels into that area,
        // matching the item check rect the tree is given.
        const QRect content = m_view->getChildItemDrawRect(row, 0);
        const QRect box(content.left() + 5, content.top() + (content.height() - checkSide) / 2, checkSide, checkSide);
        painter->drawPixmap(box, checkPicture(node->GetCheck()));
        // The bubble starts 10 pixels past the box. For a content area 340 wide, the box covers
        // left+5 to left+20 and the bubble runs from left+30 with width 340−16−24 = 300.
        const QRect bubble(box.right() + 10, content.top(), content.width() - checkSide - 24, content.height());
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(241, 243, 246));
        painter->drawRoundedRect(bubble, 8, 8);
        painter->setPen(kText);
        painter->setFont(designFont(13));
        // The text is padded by 10 on each side, so it is elided to the bubble's width minus 20.
        painter->drawText(bubble.adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(QString::fromStdString(node->getItemName()), Qt::ElideRight,
                                                            bubble.width() - 20));
    }

    QTKTreeView* m_view;
};

// The page owns every tree node through m_root and every backup chunk through m_backups; the
// models it builds only point at them.
class ViewsPage : public QTKWidget
{
public:
    ViewsPage()
        : QTKWidget(nullptr, DrawFixed)
    {
        setWindowTitle(QStringLiteral("Corvane Parlowe views"));
        setBackgrounColor(kPage);
        // Fixed layout: the two tables are stacked on the left, the icon list sits under them, and
        // the tree takes the right column at full height.
        resize(1020, 790);
        buildCheckTable(QRect(32, 24, 560, 240));
        buildSortTable(QRect(32, 290, 560, 240));
        buildTree(QRect(620, 24, 368, 742));
        buildList(QRect(32, 556, 560, 210));
    }

    ~ViewsPage() override
    {
        // The views hold pointers into the tree: they go first.
        qDeleteAll(findChildren<QAbstractItemView*>(QString(), Qt::FindDirectChildrenOnly));
        // Nodes are freed from the bottom up: each chat's messages first, then the chat itself;
        // the root goes with m_root.
        for (QTreeNode* chat : m_root->getChildrenList()) {
            for (QTreeNode* message : chat->getChildrenList())
                delete message;
            delete chat;
        }
    }

private:
    // A table in a card, styled as the pages style theirs, under the given header.
    QTKTableView* addTable(const QRect& area, QAbstractItemModel* model, QCheckHeaderView* header, RowDelegate* delegate,
                           int sideMargin)
    {
        // The table fills its card less sideMargin on the left and right and 8 pixels at the top
        // and bottom. With the check table's card 560 wide and a margin of 1, the table is 558
        // wide.
        auto* card = new Card(this, area);
        auto* table = new QTKTableView(card);
        QInitCtrlStyle::InitTkTableView(table);
        QInitCtrlStyle::InitHorizontalHeader(header, 40);
        table->setHorizontalHeader(header);
        header->show();
        // Parenting the delegate to the table makes the table delete it.
        delegate->setParent(table);
        table->setItemDelegate(delegate);
        // The same delegate is installed both as Qt's item delegate and as the table's style
        // delegate.
        table->setStyleDelegate(delegate);
        table->setModel(model);
        table->verticalHeader()->setDefaultSectionSize(36);
        table->setGeometry(card->rect().adjusted(sideMargin, 8, -sideMargin, -8));
        return table;
    }

    void buildCheckTable(const QRect& area)
    {
        caption(this, QStringLiteral("Table with check header"), area.topLeft());
        // The model starts with no rows and three columns; the rows are appended below.
        auto* model = new GalleryModel(0, 3, this);
        model->setHorizontalHeaderLabels({QStringLiteral("Chat"), QStringLiteral("Messages"), QStringLiteral("Last message")});
        struct Chat
        {
            const char* name;
            int messages;
            const char* date;
            Qt::CheckState check;
        };
        const Chat chats[] = {{"Mara Lindqvist", 214, "2024-06-02 21:14", Qt::Checked},
                              {"Family", 1088, "2024-06-01 08:03", Qt::Checked},
                              {"Jonas Ebert", 96, "2024-05-28 17:45", Qt::Unchecked},
                              {"\u674e\u660e", 37, "2024-04-30 09:12", Qt::Unchecked}};
        for (const Chat& chat : chats) {
            auto* name = new QStandardItem(QString::fromUtf8(chat.name));
            // The check state is stored only on the first column's item, which is where
            // RowDelegate reads it.
            name->setData(chat.check, Qt::CheckStateRole);
            model->appendRow({name, new QStandardItem(QString::number(chat.messages)),
                              new QStandardItem(QString::fromLatin1(chat.date))});
        }

        auto* header = new QCheckHeaderView(Qt::Horizontal);
        // The area is moved 26 pixels down to leave room for the caption above the card.
        QTKTableView* table = addTable(area.adjusted(0, 26, 0, 0), model, header, new RowDelegate(true, 12), 1);
        table->setSourceModel(model);
        header->setCheckImage(picture(QStringLiteral("/image/common/btn_check.png")),
                              picture(QStringLiteral("/image/common/btn_uncheck.png")),
                              picture(QStringLiteral("/image/common/btn_partially.png")));
        header->setTristate(true);
        header->setCheckPos(12, -1);
        header->setCheckVisable(true);
        table->setColumnWidth(0, 250);
        table->setColumnWidth(1, 130);
        // One row is selected so that the selection colour can be seen.
        table->selectRow(1);
        // Some rows are ticked: the header box shows it.
        header->OnStateChanged(Qt::PartiallyChecked);
        // Clicking the header box writes Checked or Unchecked to the first item of every row; with
        // the four rows here, all four change.
        QObject::connect(header, &QCheckHeaderView::checkChange, model, [model](bool checked) {
            for (int row = 0; row < model->rowCount(); ++row)
                model->item(row)->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        });
    }

    void buildSortTable(const QRect& area)
    {
        caption(this, QStringLiteral("Table with sort header over the flat model and its proxy"), area.topLeft());
        const char* const backups[][3] = {{"iPhone 14 Pro (Mara)", "2.41 GB", "2024-06-02"},
                                          {"iPhone 12 (Jonas)", "864.20 MB", "2024-05-12"},
                                          {"iPhone SE", "1.07 GB", "2024-03-30"},
                                          {"iPhone 13 mini", "3.92 GB", "2024-01-18"}};
        auto* model = new BackupModel(this);
        for (const auto& backup : backups) {
            // m_backups owns the chunks, and m_backupRows collects their raw pointers in the same
            // order, so IDs 0 to 3 match positions 0 to 3 in that vector.
            m_backups.push_back(std::make_unique<IBaseChunk>());
            m_backupRows.push_back(m_backups.back().get());
            model->addRow(m_backups.back().get(), {QString::fromUtf8(backup[0]), QString::fromLatin1(backup[1]),
                                                   QString::fromLatin1(backup[2])});
        }
        model->setHeaderList({QStringLiteral("Backup"), QStringLiteral("Size"), QStringLiteral("Date")});
        // The model gets the address of the member vector, not a copy. All rows are added before
        // this call.
        model->setDatas(&m_backupRows);
        auto* proxy = new QTKBaseSortModel(this);
        proxy->setSourceModel(model);
        QInitCtrlStyle::InitTkSortModel2(proxy);
        QInitCtrlStyle::InitViewModelFont(static_cast<QTKViewModelDrawAttribute*>(proxy));

        auto* header = new QSortHeadView(Qt::Horizontal);
        // The sort header puts its titles 2 pixels into a section; the rows start their texts there too.
        QTKTableView* table = addTable(area.adjusted(0, 26, 0, 0), proxy, header, new RowDelegate(false, 2), 14);
        // The table is told about both the source model and the proxy that sits over it.
        table->setSourceModel(model);
        table->setSortModel(proxy);
        table->setColumnWidth(0, 236);
        table->setColumnWidth(1, 130);
        // The date column is sorted newest first. Year-month-day texts give the same order whether
        // they are compared as text or as dates.
        table->sortByColumn(2, Qt::DescendingOrder);
    }

    void buildTree(const QRect& area)
    {
        caption(this, QStringLiteral("Tree of chats with check boxes"), area.topLeft());
        auto* card = new Card(this, area.adjusted(0, 26, 0, 0));
        // Only the root is held by a smart pointer; the chats and messages below are raw
        // allocations that the destructor frees.
        m_root = std::make_unique<QTreeNode>("root");
        auto* model = new QStandardItemModel(this);
        struct Thread
        {
            const char* name;
            std::vector<const char*> messages;
        };
        const Thread threads[] = {
            {"Mara Lindqvist", {"Are we still on for Saturday?", "Bringing the rope and the chalk", "See you at nine!"}},
            {"Family", {"Photos from grandma's birthday", "Who picks up the cake?", "I can, after work"}},
            {"Jonas Ebert", {"Sent you the invoice", "Thanks, paid today"}},
            {"Climbing club", {"New route on the north wall"}},
            {"\u674e\u660e", {"\u660e\u5929\u89c1", "\u597d\u7684"}},
            {"Landlord", {"The heating is fixed", "Rent for July received"}},
            {"Book circle", {"Next one: The Overstory", "I'll host in August"}},
            {"Noor & Sami", {"Tickets are booked!"}},
        };
        for (const Thread& thread : threads) {
            auto* chat = new QTreeNode(thread.name, 1, m_root.get());
            m_root->addChildren(chat);
            // Each chat item is built from its node, and the message items are appended under it,
            // so the item model has the same shape as the node tree.
            auto* chatItem = item(chat);
            for (const char* text : thread.messages) {
                auto* message = new QTreeNode(text, 1, chat);
                message->setIsFile(true);
                chat->addChildren(message);
                chatItem->appendRow(item(message));
            }
            model->appendRow(chatItem);
        }
        // Initial states: the first chat and all its messages are ticked; in the second chat, one
        // message is ticked and the chat is partially checked.
        m_root->getChildren(0)->setCheckAllItem(true);
        m_root->getChildren(0)->SetCheck(Qt::Checked);
        m_root->getChildren(1)->getChildren(0)->SetCheck(Qt::Checked);
        m_root->getChildren(1)->SetCheck(Qt::PartiallyChecked);

        auto* tree = new QTKTreeView(card);
        tree->setBackgroundColor(Qt::white);
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(false);
        tree->setIndentation(0);
        tree->setExpandsOnDoubleClick(true);
        // The delegate is handed the tree so it can ask the tree whether a row is expanded and
        // where a child row draws.
        tree->setItemDelegate(new ChatTreeDelegate(tree));
        tree->setModel(model);
        // These rectangles match what the delegate draws: the arrow square, the chat box at
        // rootCheckLeft and the message box 5 pixels in.
        tree->setExpandedRect(-1, -1, arrowSide, arrowSide);
        tree->setRootCheckBoxRect(rootCheckLeft, -1, checkSide, checkSide);
        tree->setItemCheckBoxRect(5, -1, checkSide, checkSide);
        tree->setFrameMargins(8, 3, 12, 3);
        tree->setCheckboxOffest(3);
        auto* bar = new QTKScrollBar(Qt::Vertical, tree);
        QInitCtrlStyle::InitTkScrollBar(bar, 10);
        tree->setVerticalScrollBar(bar);
        tree->setGeometry(card->rect().adjusted(1, 8, -1, -8));
        // The first two chats start expanded, so both message rows and check states can be seen.
        tree->expand(model->index(1, 0));
        tree->expand(model->index(0, 0));
        // The page applies what the view asks for, as the real pages do through the model.
        QObject::connect(tree, &QTKTreeView::emitCheckStateChange, tree, [tree](const QModelIndex& index, int state) {
            QTreeNode* node = QTKTreeView::dataForIndex(index);
            if (!node)
                return;
            node->SetCheck(state);
            if (!index.parent().isValid())
                node->setCheckAllItem(state == Qt::Checked);
            else if (QTreeNode* chat = node->getParent())
                chat->SetCheck(chat->getCheckStateForChild());
            tree->viewport()->update();
        });
    }

    static QStandardItem* item(QTreeNode* node)
    {
        auto* result = new QStandardItem(QString::fromStdString(node->getItemName()));
        // The node pointer travels with the item under ChunkPointerRole.
        result->setData(QVariant::fromValue<void*>(node), TK_UI::ChunkPointerRole);
        // The item is made non-editable so that a double-click expands the chat instead of
        // starting an editor.
        result->setEditable(false);
        return result;
    }

    void buildList(const QRect& area)
    {
        caption(this, QStringLiteral("Icon list"), area.topLeft());
        auto* card = new Card(this, area.adjusted(0, 26, 0, 0));
        auto* model = new GalleryModel(this);
        const char* const files[][2] = {{"pdf", "Lease 2024.pdf"},   {"photo", "Beach.heic"},
                                        {"video", "Birthday.mov"},   {"mp3", "Voice note.m4a"},
                                        {"doc", "Minutes.docx"},     {"xlsx", "Budget.xlsx"},
                                        {"location", "Trailhead"},   {"txt", "Shopping list.txt"}};
        for (const auto& file : files) {
            // The type key gives the path, so "pdf" becomes /image/icon/file/pdf.png. A ratio of
            // 2.0 shows the picture at half its pixel size, in the 40 by 40 icon size set below.
            QPixmap icon(picture(QStringLiteral("/image/icon/file/%1.png").arg(QLatin1String(file[0]))));
            icon.setDevicePixelRatio(2.0);
            auto* entry = new QStandardItem(QIcon(icon), QString::fromUtf8(file[1]));
            entry->setEditable(false);
            model->appendRow(entry);
        }
        auto* list = new QTKListView(card);
        list->setModel(model);
        list->setSourceModel(model);
        list->SetToolTip(true);
        list->setIconSize(QSize(40, 40));
        // Each entry takes a 128 by 76 cell. With Static movement and Adjust resize mode, the
        // icons stay in place and are laid out again when the list is resized.
        list->setGridSize(QSize(128, 76));
        list->setMovement(QListView::Static);
        list->setResizeMode(QListView::Adjust);
        list->setWordWrap(true);
        list->setFont(designFont(12));
        QPalette palette = list->palette();
        palette.setColor(QPalette::Text, kText);
        palette.setColor(QPalette::Highlight, kSelected);
        palette.setColor(QPalette::HighlightedText, kText);
        list->setPalette(palette);
        list->setStyleSheet(QStringLiteral("QListView{background:#ffffff;}"));
        list->setGeometry(card->rect().adjusted(8, 8, -8, -8));
        // Setting the current index also selects that entry, so the highlight colour can be seen.
        list->setCurrentIndex(model->index(1, 0));
    }

    std::unique_ptr<QTreeNode> m_root;
    std::vector<std::unique_ptr<IBaseChunk>> m_backups;
    // The pointer vector the backup model reads from; it must stay at the same address for as long
    // as the model uses it.
    std::vector<IBaseChunk*> m_backupRows;
};

} // namespace

// The caller owns the page that is returned.
QWidget* createViewsPage()
{
    return new ViewsPage;
}
