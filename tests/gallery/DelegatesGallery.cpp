/*
 * Builds the delegates page: a table, an icon grid and a tree, each painted by one of the
 * library's item delegates over a small model defined here. The constructor adds six generated
 * scenes to an image registry once. The text each scene returns is what the models hand out as a
 * thumbnail, so all three delegates resolve pictures through that one registry. Every row, item or
 * node carries an IBaseChunk or QTreeNode that the models return under ChunkPointerRole, and the
 * page sets check states and controls on those objects while building. The page owns the buttons
 * through unique_ptr and shares them with the delegates through QDelegateControl groups. For that
 * reason the destructor deletes the views first and the tree nodes after them.
 */
#include "DelegatesGallery.h"

#include "GalleryLook.h"
#include "IBaseChunk.h"
#include "QBaseIconListDelegate.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QInitCtrlStyle.h"
#include "QTKBaseTreeDelegate.h"
#include "QTKControlStyleDelegate.h"
#include "QTKStyleButton.h"
#include "QTKViewImageRegistry.h"
#include "QTKWidget.h"
#include "QTreeNode.h"
#include "TKViewRoles.h"

#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>
#include <QTreeView>

#include <memory>
#include <vector>

namespace {

using namespace GalleryLook;

const QColor kWhite(255, 255, 255);
// One line colour serves both the table's bottom lines and the tree delegate's lines.
const QColor kLine(232, 234, 238);

// A photograph-like scene, drawn at twice its displayed size.
QImage scene(QColor skyTop, QColor skyBottom, QColor sun, QColor hills, QColor front, int seed)
{
    const int side = 240;
    QImage image(side, side, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, side);
    sky.setColorAt(0, skyTop);
    sky.setColorAt(1, skyBottom);
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    // Because % binds tighter than +, seed 2 puts the sun at (60 + 74, 70 + 26) = (134, 96).
    painter.drawEllipse(QPointF(60 + seed * 37 % 120, 70 + seed * 13 % 40), 26, 26);
    QPainterPath far;
    far.moveTo(0, 150);
    // With seed 2 the far ridge's control point lies at y 114 and its right end at y 142. The near
    // ridge is the same in every scene.
    far.cubicTo(60, 100 + seed * 7 % 30, 130, 170, side, 120 + seed * 11 % 30);
    far.lineTo(side, side);
    far.lineTo(0, side);
    painter.setBrush(hills);
    painter.drawPath(far);
    QPainterPath near;
    near.moveTo(0, 200);
    near.cubicTo(80, 160, 160, 230, side, 185);
    near.lineTo(side, side);
    near.lineTo(0, side);
    painter.setBrush(front);
    painter.drawPath(near);
    return image;
}

// Six scenes, one for each of the six icon-list items that index them directly. The table and the
// tree reuse the same scenes by index.
std::vector<QImage> sampleScenes()
{
    return {
        scene(QColor(120, 180, 240), QColor(250, 214, 165), QColor(255, 236, 179), QColor(94, 140, 110),
              QColor(52, 96, 74), 1),
        scene(QColor(38, 52, 110), QColor(238, 120, 96), QColor(255, 200, 120), QColor(90, 70, 120),
              QColor(40, 36, 70), 2),
        scene(QColor(160, 210, 235), QColor(225, 240, 246), QColor(255, 255, 255), QColor(140, 170, 200),
              QColor(70, 110, 150), 3),
        scene(QColor(250, 190, 120), QColor(255, 236, 200), QColor(255, 250, 230), QColor(196, 120, 80),
              QColor(130, 70, 50), 4),
        scene(QColor(70, 150, 200), QColor(170, 220, 230), QColor(255, 245, 210), QColor(60, 150, 140),
              QColor(30, 100, 100), 5),
        scene(QColor(20, 24, 48), QColor(60, 70, 120), QColor(230, 230, 250), QColor(40, 44, 80),
              QColor(20, 22, 40), 6),
    };
}

// The button has no parent. Its owner is the unique_ptr member that this call initialises.
QTKStyleButton* cellButton(const char* path, const QString& tip)
{
    auto* button = new QTKStyleButton;
    button->setButtonImage(picture(path), QString(), false);
    button->setToolTip(tip);
    return button;
}

// Chats of a backup: name with check box, picture, details and buttons.
class ChatTableModel : public QAbstractTableModel
{
public:
    // Each row owns its chunk on the heap. When rows grows, only the unique_ptr moves, so the
    // address returned under ChunkPointerRole stays the same for the life of the row.
    struct Row
    {
        std::unique_ptr<IBaseChunk> chunk = std::make_unique<IBaseChunk>();
        QString name;
        QString details;
        QString thumbnail;
        bool enabled = true;
    };

    std::vector<Row> rows;
    // The row painted in the hover colour; -1 means no row.
    int hoverRow = -1;

    int rowCount(const QModelIndex& = QModelIndex()) const override { return static_cast<int>(rows.size()); }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 4; }

    // Column 0 shows the name, column 2 the details and column 1 the thumbnail as its decoration.
    // Column 3 has no text; it is the column where the delegate's buttons are hovered below. The
    // details column and disabled rows use the caption colour.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // at() throws on a row out of range instead of reading past the end of the vector.
        const Row& row = rows.at(static_cast<size_t>(index.row()));
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? row.name : index.column() == 2 ? row.details : QString();
        case Qt::DecorationRole:
            return index.column() == 1 ? row.thumbnail : QString();
        case Qt::FontRole:
            return designFont(index.column() == 0 ? 14 : 13);
        case Qt::ForegroundRole:
            return QBrush(index.column() == 2 || !row.enabled ? kCaption : kText);
        case Qt::BackgroundRole:
            return QBrush(index.row() == hoverRow ? kHover : kWhite);
        case TK_UI::ColumnEnableRole:
            return row.enabled;
        case TK_UI::ChunkPointerRole:
            return QVariant::fromValue(static_cast<void*>(row.chunk.get()));
        // Always reports not deleted, even for the disabled row.
        case TK_UI::DeletedRole:
            return false;
        default:
            return QVariant();
        }
    }
};

// Thumbnails of a backup's photos and videos.
class MediaListModel : public QAbstractListModel
{
public:
    struct Item
    {
        std::unique_ptr<IBaseChunk> chunk = std::make_unique<IBaseChunk>();
        QString name;
        QString thumbnail;
    };

    std::vector<Item> items;

    int rowCount(const QModelIndex& = QModelIndex()) const override { return static_cast<int>(items.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const Item& item = items.at(static_cast<size_t>(index.row()));
        switch (role) {
        case Qt::DisplayRole:
            return item.name;
        case Qt::DecorationRole:
            return item.thumbnail;
        case Qt::SizeHintRole:
            // Cells are a fixed 120 by 120. The text band set later, 42 high starting at y 78,
            // therefore reaches exactly to the bottom of the cell.
            return QSize(120, 120);
        case Qt::BackgroundRole:
            return QBrush(kWhite);
        case Qt::ForegroundRole:
            // White text, so that names stay readable on the dark band drawn under them.
            return QBrush(kWhite);
        case TK_UI::ColumnEnableRole:
            return true;
        case TK_UI::ChunkPointerRole:
            return QVariant::fromValue(static_cast<void*>(item.chunk.get()));
        default:
            return QVariant();
        }
    }
};

// Categories and their files as the tree of a backup shows them.
class FileTreeModel : public QAbstractItemModel
{
public:
    // The model does not own the root. The page's root member is declared earlier, so it outlives
    // the model.
    explicit FileTreeModel(QTreeNode* root) : m_root(root) {}

    static QTreeNode* nodeOf(const QModelIndex& index) { return static_cast<QTreeNode*>(index.internalPointer()); }

    // There is only column 0. Row numbers count valid children only, and each index carries its
    // QTreeNode as its internal pointer, so nodeOf gets the node back without a lookup.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        QTreeNode* owner = parent.isValid() ? nodeOf(parent) : m_root;
        if (row < 0 || row >= owner->getValidChildrenCount() || column != 0)
            return QModelIndex();
        return createIndex(row, column, owner->getValidChildren(static_cast<unsigned>(row)));
    }

    // Children of the root get an invalid parent index. For a deeper node, the parent's row is
    // found among the root's valid children, which holds here because the tree built below is two
    // levels deep.
    QModelIndex parent(const QModelIndex& child) const override
    {
        QTreeNode* owner = child.isValid() ? nodeOf(child)->getParent() : nullptr;
        if (!owner || owner == m_root)
            return QModelIndex();
        return createIndex(m_root->indexOfValid(owner), 0, owner);
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return (parent.isValid() ? nodeOf(parent) : m_root)->getValidChildrenCount();
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }

    // Serves only the node pointer and the node's column-0 enable flag. All other roles return an
    // empty QVariant.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == TK_UI::ChunkPointerRole)
            return QVariant::fromValue(static_cast<void*>(nodeOf(index)));
        if (role == TK_UI::ColumnEnableRole)
            return nodeOf(index)->getColumnEnable(0);
        return QVariant();
    }

private:
    QTreeNode* m_root;
};

// A file card with its picture as a square at the left, after the check box.
class FileCardDelegate : public QTKBaseTreeDelegate
{
public:
    using QTKBaseTreeDelegate::QTKBaseTreeDelegate;

    // The square is the card's height minus 12, placed 40 pixels in from the left and 6 down. For
    // example, a card 60 high gives a 48-pixel square at (left + 40, top + 6).
    QRect getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect card = itemBgRect(option, index);
        const int side = card.height() - 12;
        return QRect(card.left() + 40, card.top() + 6, side, side);
    }
};

class DelegatesPage : public QTKWidget
{
public:
    // m_registry is declared first and built in the initialiser list, so it exists before any
    // scenes are added. m_scenes then holds the registry texts in scene order, and all three build
    // steps index into it.
    DelegatesPage()
        : QTKWidget(nullptr, DrawFixed)
        , m_registry(new QTKViewImageRegistry(this))
        , m_root("backup")
    {
        setWindowTitle(QStringLiteral("Corvane Parlowe item delegates"));
        setBackgrounColor(kPage);
        resize(1010, 700);
        for (const QImage& image : sampleScenes())
            m_scenes.append(QTKViewImageRegistry::sourceText(m_registry->addImage(image)));

        caption(this, QStringLiteral("Table: check boxes, thumbnails, in-cell buttons and count tags"), QPoint(24, 18));
        buildTable(QRect(24, 44, 580, 290));
        caption(this, QStringLiteral("Thumbnail grid: check boxes, text band, play button, selection frame"),
                QPoint(24, 356));
        buildIconList(QRect(24, 382, 580, 294));
        caption(this, QStringLiteral("Tree: category bands with count tags, file cards"), QPoint(630, 18));
        buildTree(QRect(630, 44, 356, 632));
    }

    ~DelegatesPage() override
    {
        // The views go before the nodes and buttons they paint.
        qDeleteAll(findChildren<QAbstractItemView*>(QString(), Qt::FindDirectChildrenOnly));
        // The nodes are deleted after the views that paint them. The root is a member and is not
        // in m_nodes, so it is not deleted here.
        for (QTreeNode* node : m_nodes)
            delete node;
    }

private:
    void buildTable(const QRect& geometry)
    {
        // check is passed to SetCheck as it stands. unread becomes the chat button's count tag,
        // and a value of zero hides that button for the row.
        struct Chat
        {
            const char* name;
            const char* details;
            int check;
            int unread;
            bool enabled;
        };
        const Chat chats[] = {
            {"Anna Weber", "1,204 messages · 86 MB", 2, 7, true},
            {"张伟", "532 messages · 23 MB", 1, 128, true},
            {"Familie Schneider", "3,018 messages · 410 MB", 0, 0, true},
            {"Lucas Martin", "Deleted chat · 2 MB", 2, 0, false},
            {"Sofia García", "76 messages · 4 MB", 0, 3, true},
        };
        for (const Chat& chat : chats) {
            m_tableModel.rows.emplace_back();
            ChatTableModel::Row& row = m_tableModel.rows.back();
            row.name = QString::fromUtf8(chat.name);
            row.details = QString::fromUtf8(chat.details);
            // Scenes cycle by row number, so row 0 gets scene 0. With five chats and six scenes,
            // no scene repeats.
            row.thumbnail = m_scenes.at(static_cast<int>(m_tableModel.rows.size() - 1) % m_scenes.size());
            row.enabled = chat.enabled;
            row.chunk->SetCheck(chat.check);
            QChunkControl* controls = row.chunk->getChunkControl();
            // Every row adds the same four shared buttons to its own chunk control. That lets each
            // row keep its own tag and hidden flag for the chat button.
            for (QTKStyleButton* button : {m_chat.get(), m_open.get(), m_export.get(), m_delete.get()})
                controls->addControl(button, ControlButton);
            controls->getControlAttribute(m_chat.get())->digitalTag = chat.unread;
            controls->getControlAttribute(m_chat.get())->hidden = chat.unread == 0;
        }
        // Row 1 is shown as hovered, both in the model's background colour and, below, through the
        // delegate.
        m_tableModel.hoverRow = 1;

        m_buttons.setDrawSpacing(4);
        m_buttons.setDrawAlignment(Qt::AlignRight);
        m_buttons.setHoverShow(false);
        for (QTKStyleButton* button : {m_chat.get(), m_open.get(), m_export.get(), m_delete.get()}) {
            button->setTagPixelSize(10);
            // Clear of the table's right edge.
            button->setTableViewPosEnable(true);
            // Each button is shifted 12 pixels left. The hover point computed below uses the same
            // 12.
            button->setPos(QPoint(-12, 0));
            m_buttons.addButton(button);
        }

        auto* delegate = new QTKControlStyleDelegate(this);
        QInitCtrlStyle::InitTkStyleDelegate(delegate, false);
        delegate->setCheckInColumn(0);
        delegate->setDrawImageColumn(1);
        delegate->setImageDrawType(QTKViewDrawDelegate::DrawCrop);
        delegate->setImageMargins(4, 8, 4, 8);
        QTKDrawViewRoundedInfo rounded;
        rounded.imageRadius = 6;
        delegate->setDrawRoundedInfo(rounded);
        delegate->setImageRegistry(m_registry);
        delegate->setDrawBottomLine(true);
        delegate->setBottomLineColor(kLine);
        // The delegate is given the group by address. m_buttons is a member, so the group lives as
        // long as the page.
        delegate->addButtonWidget(&m_buttons);
        delegate->setHoverRow(1);

        auto* view = new QTableView(this);
        view->setItemDelegate(delegate);
        view->setModel(&m_tableModel);
        view->setGeometry(geometry);
        view->setFrameShape(QFrame::NoFrame);
        view->setShowGrid(false);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setFocusPolicy(Qt::NoFocus);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(58);
        view->setColumnWidth(0, 190);
        view->setColumnWidth(1, 58);
        view->setColumnWidth(2, 190);
        view->horizontalHeader()->setStretchLastSection(true);
        view->setStyleSheet(QStringLiteral("QTableView{border:none;background:white;}"));
        // Row 2 is selected while row 1 is hovered, so both states appear in one picture.
        view->selectRow(2);

        // The mouse rests on the export button of the hovered row.
        const QModelIndex buttons = m_tableModel.index(1, 3);
        QStyleOptionViewItem option;
        option.rect = view->visualRect(buttons);
        option.state = QStyle::State_Enabled;
        // From the cell's top-right corner, the point moves left past the 12-pixel offset, the
        // rightmost delete button (taken as 28 wide), the 4-pixel spacing and half of the export
        // button: −(12 + 28 + 4 + 14) + 1 = −57. Vertically it lands at the cell's middle, 29 in a
        // 58-pixel row.
        const QPoint onExport = option.rect.topRight() + QPoint(-(12 + 28 + 4 + 28 / 2) + 1, option.rect.height() / 2);
        QMouseEvent move(QEvent::MouseMove, onExport, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // The synthetic move goes straight to editorEvent, so the delegate sees the mouse over
        // that button without any real cursor.
        delegate->editorEvent(&move, &m_tableModel, option, buttons);
    }

    void buildIconList(const QRect& geometry)
    {
        const char* names[] = {"IMG_2041.jpg", "海边日落.jpg", "VID_0312.mp4", "Winter.heic", "Party.mov", "Night.jpg"};
        for (int i = 0; i < 6; ++i) {
            m_listModel.items.emplace_back();
            MediaListModel::Item& item = m_listModel.items.back();
            item.name = QString::fromUtf8(names[i]);
            item.thumbnail = m_scenes.at(i);
            // i % 3 == 1 leaves items 1 and 4 unchecked and every other item checked.
            item.chunk->SetCheck(i % 3 == 1 ? 0 : 2);
            // The play control shows only on .mp4 and .mov names, which here are items 2 and 4.
            item.chunk->setControlShow(item.name.endsWith(QLatin1String(".mp4"))
                                       || item.name.endsWith(QLatin1String(".mov")));
        }

        m_play->setPos(QPoint(44, 36));
        m_playGroup.addButton(m_play.get());
        m_playGroup.setHoverShow(false);

        auto* delegate = new QBaseIconListDelegate(this);
        delegate->setImageRegistry(m_registry);
        delegate->setViewBgColor(kWhite);
        delegate->setImageDrawType(QTKViewDrawDelegate::DrawCrop);
        QTKDrawViewRoundedInfo rounded;
        rounded.radius = 8;
        rounded.cornerColor = kWhite;
        rounded.imageRadius = 8;
        delegate->setDrawRoundedInfo(rounded);
        delegate->setFrameWidth(2);
        delegate->setFrameColor(kAccent);
        delegate->setHoverFrameWidth(2);
        delegate->setHoverFrameColor(QColor(160, 196, 240));
        // The band covers the bottom 42 pixels of the 120-pixel cell. The gradient runs from
        // transparent to black at alpha 150.
        delegate->setTextShadowRect(QRect(0, 78, 120, 42));
        delegate->setShadowGradualColor(QColor(0, 0, 0, 0), QColor(0, 0, 0, 150), true);
        delegate->setFont(designFont(12));
        delegate->setDrawTextMargins(8, 0, 8, 8);
        delegate->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        delegate->setTextElideMode(Qt::ElideMiddle);
        delegate->setCheckboxImage(picture("/image/common/btn_uncheck.png"), picture("/image/common/btn_partially.png"),
                                   picture("/image/common/btn_check.png"));
        delegate->setCheckboxPos(QPoint(8, 8));
        delegate->addButtonWidget(&m_playGroup);
        // Item 3 is hovered while item 0 is selected below, so the hover frame and the selection
        // frame show their different colours side by side.
        delegate->setHoverRow(3);

        auto* view = new QListView(this);
        view->setViewMode(QListView::IconMode);
        view->setFlow(QListView::LeftToRight);
        view->setWrapping(true);
        view->setResizeMode(QListView::Adjust);
        view->setMovement(QListView::Static);
        view->setSpacing(9);
        view->setFrameShape(QFrame::NoFrame);
        view->setFocusPolicy(Qt::NoFocus);
        view->setStyleSheet(QStringLiteral("QListView{border:none;background:white;}"));
        view->setItemDelegate(delegate);
        view->setModel(&m_listModel);
        view->setGeometry(geometry);
        view->selectionModel()->select(m_listModel.index(0, 0), QItemSelectionModel::Select);
    }

    // Each node is recorded in m_nodes so the destructor can delete it. The parent is passed to
    // the node's constructor and is also told of the child through addChildren.
    QTreeNode* addNode(QTreeNode* parent, const QString& name, bool isFile)
    {
        auto* node = new QTreeNode(name.toStdString(), 1, parent);
        node->setIsFile(isFile);
        parent->addChildren(node);
        m_nodes.push_back(node);
        return node;
    }

    void buildTree(const QRect& geometry)
    {
        QTreeNode* photos = addNode(&m_root, QStringLiteral("Photos"), false);
        QTreeNode* first = addNode(photos, QStringLiteral("IMG_2041.jpg"), true);
        first->setImage(picture("/image/icon/file/photo.png").toStdString());
        QTreeNode* sunset = addNode(photos, QStringLiteral("海边日落.jpg"), true);
        sunset->setImage(m_scenes.at(1).toStdString());
        sunset->setBoolValue(QTreeNode::kHoverKey, true);
        QTreeNode* winter = addNode(photos, QStringLiteral("Winter.heic"), true);
        winter->setImage(m_scenes.at(2).toStdString());
        // Winter is disabled, so the model serves false for it under ColumnEnableRole.
        winter->setColumnEnable(0, false);
        first->SetCheck(2);
        sunset->SetCheck(2);
        QTreeNode* videos = addNode(&m_root, QStringLiteral("Videos"), false);
        for (const char* name : {"VID_0312.mp4", "Party.mov", "Clip.mp4"})
            addNode(videos, QString::fromLatin1(name), true);
        QTreeNode* documents = addNode(&m_root, QStringLiteral("Documents"), false);
        QTreeNode* report = addNode(documents, QStringLiteral("Quarterly report.pdf"), true);
        report->setImage(picture("/image/icon/file/pdf.png").toStdString());
        // Voice messages gets no children, so its category band shows empty.
        addNode(&m_root, QStringLiteral("Voice messages"), false);

        m_fileButtons.addButton(m_treeExport.get());
        m_fileButtons.addButton(m_treeDelete.get());
        m_fileButtons.setHoverShow(false);

        auto* view = new QTreeView(this);
        auto* delegate = new FileCardDelegate(this);
        m_treeModel.reset(new FileTreeModel(&m_root));
        view->setGeometry(geometry);
        view->setRootIsDecorated(false);
        view->setHeaderHidden(true);
        view->setFrameShape(QFrame::NoFrame);
        view->setFocusPolicy(Qt::NoFocus);
        view->setIndentation(20);
        view->setStyleSheet(QStringLiteral("QTreeView{border:none;background:rgb(247,248,250);}"
                                           "QTreeView::branch{background:rgb(247,248,250);}"));
        QInitCtrlStyle::InitFont(view, 13, false);
        delegate->setTreeView(view);
        delegate->setRootFont(designFont(14, true));
        delegate->setItemFont(designFont(13));
        delegate->setViewBgColor(kPage);
        delegate->setItemHeight(40, 68);
        delegate->setRootBgColor(kPage);
        delegate->setLineColor(kLine);
        delegate->setRootTagColor(kAccent);
        delegate->setRootTagSize(QSize(30, 18), -1.0);
        delegate->setRootTextColor(kText, kText, kAccent);
        delegate->setRootDrawTextMargins(56, 0, 60, 0);
        delegate->setExpandPos(QPoint(12, -1));
        delegate->setRootCheckboxPos(QPoint(30, -1));
        delegate->setCheckboxImageRootItem(picture("/image/common/btn_uncheck.png"),
                                           picture("/image/common/btn_partially.png"),
                                           picture("/image/common/btn_check.png"));
        delegate->setCheckboxImage(picture("/image/common/btn_uncheck.png"), picture("/image/common/btn_partially.png"),
                                   picture("/image/common/btn_check.png"));
        delegate->setItemCheckboxPos(QPoint(14, -1));
        delegate->setItemBgColor(kWhite, kHover, kSelected, QColor(250, 250, 251));
        delegate->setItemTextColor(kText, kText, kText, kCaption);
        delegate->setItemFrameMargins(10, 4, 10, 4);
        QTKDrawViewRoundedInfo rounded;
        rounded.radius = 8;
        rounded.cornerColor = kPage;
        rounded.imageRadius = 6;
        rounded.imageCornerByImage = false;
        delegate->setDrawRoundedInfo(rounded);
        delegate->setImageBgColor(QColor(236, 239, 244));
        delegate->setImageDrawType(QTKViewDrawDelegate::DrawCrop);
        delegate->setImageRegistry(m_registry);
        delegate->setItemDrawTextMargins(104, 0, 80, 0);
        delegate->setItemAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The buttons sit near the card's right end. For the 356-wide view, cardWidth is 336,
        // which puts export at x 266 and delete at x 296.
        const int cardWidth = geometry.width() - 20;
        m_treeExport->setPos(QPoint(cardWidth - 70, 16));
        m_treeDelete->setPos(QPoint(cardWidth - 40, 16));
        delegate->addButtonWidget(&m_fileButtons);
        view->setItemDelegate(delegate);
        view->setModel(m_treeModel.data());
        // Root rows 0 and 2 are Photos and Documents. Videos stays collapsed.
        view->expand(m_treeModel->index(0, 0));
        view->expand(m_treeModel->index(2, 0));
        // The Photos state is derived from its children once they are set: two checked photos and
        // the unchecked Winter.
        photos->SetCheck(photos->getCheckStateForChild());
        documents->SetCheck(0);
        videos->SetCheck(0);
    }

    // Created with the page as its parent, so the page's destruction also removes it.
    QTKViewImageRegistry* m_registry;
    QStringList m_scenes;
    ChatTableModel m_tableModel;
    std::unique_ptr<QTKStyleButton> m_chat{cellButton("/image/common/cell_chat.png", QStringLiteral("Open chat"))};
    std::unique_ptr<QTKStyleButton> m_open{cellButton("/image/common/cell_open.png", QStringLiteral("Preview"))};
    std::unique_ptr<QTKStyleButton> m_export{cellButton("/image/common/cell_export.png", QStringLiteral("Export"))};
    std::unique_ptr<QTKStyleButton> m_delete{cellButton("/image/common/cell_delete.png", QStringLiteral("Delete"))};
    QDelegateControl m_buttons{3};
    MediaListModel m_listModel;
    std::unique_ptr<QTKStyleButton> m_play{cellButton("/image/common/cell_play.png", QStringLiteral("Play"))};
    QDelegateControl m_playGroup{0};
    // The root is declared before m_treeModel. The model is therefore destroyed first and never
    // holds a pointer to a root that is already gone.
    QTreeNode m_root;
    std::vector<QTreeNode*> m_nodes;
    QScopedPointer<FileTreeModel> m_treeModel;
    std::unique_ptr<QTKStyleButton> m_treeExport{cellButton("/image/common/cell_export.png", QStringLiteral("Export"))};
    std::unique_ptr<QTKStyleButton> m_treeDelete{cellButton("/image/common/cell_delete.png", QStringLiteral("Delete"))};
    QDelegateControl m_fileButtons{0};
};

} // namespace

QWidget* createDelegatesPage()
{
    return new DelegatesPage;
}
