#pragma once

#include "QTKDelegateControlHost.h"
#include "QTKTextShadow.h"
#include "QTKViewDrawDelegate.h"

#include <QStyledItemDelegate>

#include <memory>

class QAbstractItemView;
class QTreeNode;

// Paints the rows of the trees: a folder node (root item) is a full-width band
// with a top line, an expand arrow, its name and a count tag; a file node
// (child item) is an inset card with background, image, text band, name,
// check box and in-cell buttons. The view keeps each node's hover flag.
class QTKBaseTreeDelegate : public QStyledItemDelegate,
                            public QTKViewDrawDelegate,
                            public QTKDelegateControlHost,
                            public QTKTextShadowHost
{
    Q_OBJECT

public:
    explicit QTKBaseTreeDelegate(QObject* parent = nullptr);
    ~QTKBaseTreeDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The row's node; null for an invalid index or a value that is no pointer.
    static QTreeNode* dataForIndex(const QModelIndex& index);
    bool isHoverRow(const QModelIndex& index) const;

    // x = -1 means 5, y = -1 means centred; root and file rows have their own box.
    void setRootCheckboxPos(QPoint pos);
    QPoint RootCheckboxPos() const;
    void setItemCheckboxPos(QPoint pos);
    QPoint ItemCheckboxPos() const;
    void setCheckboxImageRootItem(QString unchecked, QString partially, QString checked);
    void setCheckboxImage(QString unchecked, QString partially, QString checked);
    QImage* unCheckedImage(bool root) const;
    QImage* partiallyImage(bool root) const;
    QImage* checkedImage(bool root) const;
    int CheckboxWidth(bool root) const;
    int CheckboxHeight(bool root) const;
    // The box at its stored position (-1 kept) with its size, for the view's own hit test.
    QRect getCheckboxClickRect(bool root) const;

    void setItemHeight(int root, int child);
    void showRootTag(bool show);
    // Pictures of the arrow (stored at twice their size); without them a triangle is drawn.
    void setExpandImage(QString expanded, QString collapsed);
    void setExpandWidth(int width);
    int expandWidth() const;
    // Also takes the view's font for root and file rows; a tree view also
    // tells which root rows are expanded.
    void setTreeView(QAbstractItemView* view);
    QAbstractItemView* getTreeView() const;
    // -1 centres the arrow in a square of the root row's height.
    void setExpandPos(QPoint pos);
    QPoint expandPos() const;
    void setRootBgColor(QColor color);
    void setLineColor(QColor color);
    QColor getLineColor() const;
    void setRootTagColor(QColor color);
    void setRootFont(const QFont& font);
    void setRootTextColor(QColor normal, QColor hover, QColor selected);
    // A radius of -1 makes a pill: half the tag's height.
    void setRootTagSize(QSize size, double radius);
    void setRootDrawTextMargins(int left, int top, int right, int bottom);
    void setItemFont(const QFont& font);
    QFont itemFont() const;
    void setItemTextColor(QColor normal, QColor hover, QColor selected, QColor deleted);
    void setDeleteColor(QColor color);
    void setItemBgColor(QColor normal, QColor hover, QColor selected, QColor disabled);
    void setItemDrawTextMargins(int left, int top, int right, int bottom);
    void setItemDrawTextMargins(QMargins margins);
    QMargins itemTextMargins() const;
    void setItemAlignment(Qt::Alignment alignment);
    Qt::Alignment itemAlignment() const;
    void setItemFrameMargins(int left, int top, int right, int bottom);
    QMargins itemFrameMargins() const;
    void setHideCtrl(bool hide);
    bool isHideCtrl() const;

    virtual bool isRootItem(const QModelIndex& index) const;
    virtual bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index);
    virtual void DrawRootItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawRootItemLine(QPainter* painter, const QRect& band) const;
    virtual void DrawExpandArrow(QPainter* painter, QRect band, bool expanded) const;
    virtual void DrawRootTag(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawChildItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawItemImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawTextShadow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawItemCheckbox(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const;
    virtual void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual QRect getChildItemDrawRect(QRect rect, int column) const;
    // Moves every in-cell button; (0, 0) here.
    virtual QPoint getControlOffset() const;

    bool isHoverItem(const QModelIndex& index) const override;
    QRect itemFrameRect(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect itemBgRect(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QImage getDrawImage(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QRect getImgDrawRect(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QColor currtItemBgColor(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    void emitPaintIndex(QModelIndex index);

private:
    // The root band: from the cell's left over the view's width.
    QRect rootBand(const QRect& cell) const;
    // The rect of each shown button of a file row's card.
    QRect buttonRect(const QStyleOptionViewItem& option, const QModelIndex& index, const QTKStyleButton* button) const;

    struct Private;
    std::unique_ptr<Private> d;
};
