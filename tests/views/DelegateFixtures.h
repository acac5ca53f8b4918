/*
 * Builds test inputs for item delegates. sendMouse passes a left-button event straight to the
 * delegate of an index, with the cell's visual rect. stripButton paints a four-cell colour strip
 * into a button image. ChunkTableModel and NodeTreeModel answer the display, decoration, enable,
 * deleted and pointer roles. ChunkTableModel owns one chunk per row, and row() edits a record
 * without emitting any change signal, so an edit shows only when a view next paints. NodeTreeModel
 * wraps a tree it never deletes and stores each node pointer in its indexes, so the tree must
 * outlive the model and its views.
 */
#pragma once

// Small models that answer the shared item roles and in-cell buttons of
// plain colours, for driving the delegates through real views.

#include "IBaseChunk.h"
#include "QTKStyleButton.h"
#include "QTreeNode.h"
#include "TKViewRoles.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QBrush>
#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QSize>

#include <memory>
#include <vector>

// A left-button mouse event handed to the view's delegate of the index, as
// the view hands it: with the cell's rect, in the viewport's coordinates.
inline bool sendMouse(QAbstractItemView& view, QEvent::Type type, QPoint point, const QModelIndex& index)
{
    // The same LeftButton state is sent for every event type, moves and releases included.
    QMouseEvent event(type, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QStyleOptionViewItem option;
    // visualRect is in viewport coordinates, the same space the caller's point must be given in.
    option.rect = view.visualRect(index);
    option.state = QStyle::State_Enabled;
    // This returns the delegate's answer. The view's own event handling is bypassed entirely.
    return view.itemDelegate(index)->editorEvent(&event, view.model(), option, index);
}

// The cells of a button's state strip, left to right.
struct StripColors
{
    QColor normal;
    QColor hover;
    QColor pressed;
    QColor disabled;
};

// A button of a 160 x 60 pixel strip of four plain cells: 20 x 30 displayed.
inline QTKStyleButton* stripButton(const StripColors& colors, QPoint pos = QPoint())
{
    // Each cell is 40 x 60, twice the displayed 20 x 30, so cell i spans x = 40*i to 40*i+39. The
    // four fills cover every pixel, so the image needs no fill first.
    QImage strip(160, 60, QImage::Format_ARGB32);
    QPainter painter(&strip);
    const QColor cells[] = {colors.normal, colors.hover, colors.pressed, colors.disabled};
    for (int i = 0; i < 4; ++i)
        painter.fillRect(40 * i, 0, 40, 60, cells[i]);
    painter.end();
    QImage none;
    // The button is returned raw, and the caller owns it (the tests hold it in QScopedPointer or
    // unique_ptr).
    auto* button = new QTKStyleButton;
    button->setButtonImage(strip, none, false);
    button->setPos(pos);
    return button;
}

// One record per row; every column shows the same record.
class ChunkTableModel : public QAbstractTableModel
{
public:
    struct Row
    {
        // Each Row makes its own chunk, so Row can only be moved. When the vector grows it moves
        // the records, but each chunk keeps its address.
        std::unique_ptr<IBaseChunk> chunk = std::make_unique<IBaseChunk>();
        QString text;
        QString decoration;
        bool enabled = true;
        bool deleted = false;
        // A default QSize is invalid, so SizeHintRole gives an empty QVariant until a test sets a
        // size.
        QColor background = Qt::white;
        QSize size;
    };

    explicit ChunkTableModel(int rows, int columns = 1)
        : m_columns(columns)
    {
        for (int i = 0; i < rows; ++i) {
            m_rows.emplace_back();
            // The tests clear these texts when a cell should show only its buttons.
            m_rows.back().text = QStringLiteral("Row %1").arg(i);
        }
    }

    // at() throws std::out_of_range for a bad row. A negative row also throws, because it becomes
    // a huge value after the size_t cast.
    Row& row(int i) { return m_rows.at(static_cast<size_t>(i)); }
    IBaseChunk* chunk(int i) { return row(i).chunk.get(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_columns; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Every column reads the same record, and index.column() is never consulted.
        const Row& r = m_rows.at(static_cast<size_t>(index.row()));
        switch (role) {
        case Qt::DisplayRole:
            return r.text;
        case TK_UI::ColumnEnableRole:
            return r.enabled;
        case Qt::DecorationRole:
            return r.decoration;
        case Qt::BackgroundRole:
            return QBrush(r.background);
        case Qt::ForegroundRole:
            return QBrush(QColor(57, 57, 57));
        case TK_UI::ChunkPointerRole:
            // The chunk pointer travels as a void* inside the QVariant.
            return QVariant::fromValue(static_cast<void*>(r.chunk.get()));
        case TK_UI::DeletedRole:
            return r.deleted;
        case Qt::SizeHintRole:
            return r.size.isValid() ? QVariant(r.size) : QVariant();
        default:
            return QVariant();
        }
    }

private:
    int m_columns;
    std::vector<Row> m_rows;
};

// The children of an invisible root node; a node's column-enable bit is the
// row's enable flag.
class NodeTreeModel : public QAbstractItemModel
{
public:
    explicit NodeTreeModel(QTreeNode* root, int columns = 1)
        : m_root(root)
        , m_columns(columns)
    {
    }

    // Every valid index carries its node. The root never gets an index of its own, so an invalid
    // index stands for the root.
    static QTreeNode* nodeOf(const QModelIndex& index) { return static_cast<QTreeNode*>(index.internalPointer()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        // Row r of a node is its r-th child. A row or column out of range gives an invalid index;
        // for example, row 2 of a node with two children.
        QTreeNode* owner = parent.isValid() ? nodeOf(parent) : m_root;
        if (row < 0 || row >= owner->getChildrenCount() || column < 0 || column >= m_columns)
            return QModelIndex();
        return createIndex(row, column, owner->getChildren(static_cast<unsigned>(row)));
    }

    QModelIndex parent(const QModelIndex& child) const override
    {
        // Children of the root map to the invalid parent. Otherwise the parent's row is its
        // position under its own parent, always in column 0.
        QTreeNode* owner = child.isValid() ? nodeOf(child)->getParent() : nullptr;
        if (!owner || owner == m_root)
            return QModelIndex();
        QTreeNode* grand = owner->getParent();
        return createIndex(grand->indexOf(owner), 0, owner);
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // Only column 0 has children, as Qt tree views expect.
        if (parent.column() > 0)
            return 0;
        return (parent.isValid() ? nodeOf(parent) : m_root)->getChildrenCount();
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return m_columns; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        QTreeNode* node = nodeOf(index);
        switch (role) {
        case TK_UI::ChunkPointerRole:
            // This hands out the QTreeNode itself, whereas ChunkTableModel hands out its chunk.
            return QVariant::fromValue(static_cast<void*>(node));
        case TK_UI::ColumnEnableRole:
            // The enable flag is read per column from the node.
            return node->getColumnEnable(index.column());
        case TK_UI::DeletedRole:
            return node->isDeleted();
        default:
            return QVariant();
        }
    }

private:
    QTreeNode* m_root;
    int m_columns;
};
