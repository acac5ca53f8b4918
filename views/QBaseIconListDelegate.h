#pragma once

#include "QTKCheckboxHost.h"
#include "QTKDelegateControlHost.h"
#include "QTKTextShadow.h"
#include "QTKViewDrawDelegate.h"

#include <QStyledItemDelegate>

#include <memory>

// Paints the items of icon lists (thumbnail grids): background, image with an
// optional mark over it, selection or hover frame, a band under the text, the
// text, in-cell buttons and a check box in a corner. Every painted item is
// announced so that the page can load its content when it becomes visible.
class QBaseIconListDelegate : public QStyledItemDelegate,
                              public QTKViewDrawDelegate,
                              public QTKDelegateControlHost,
                              public QTKCheckboxHost,
                              public QTKTextShadowHost
{
    Q_OBJECT

public:
    explicit QBaseIconListDelegate(QObject* parent = nullptr);
    ~QBaseIconListDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    void setSelectTextColor(QColor color);
    QColor getSelectedBgColor() const;
    QColor getSelectTextColor() const;

    void setHoverRow(int row);
    int hoverRow() const;
    // No buttons drawn and no button events.
    void setHideCtrl(bool hide);
    bool isHideCtrl() const;
    void setFont(const QFont& font);
    QFont getFont() const;
    // Stored as signed 16-bit values.
    void setDrawTextMargins(int left, int top, int right, int bottom);
    void setDrawTextMargins(QMargins margins);
    QMargins drawTextMargins() const;
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment getAlignment() const;
    void setTextElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode textElideMode() const;

    void setIndexPress(const QModelIndex& index);
    QModelIndex getIndexPress() const;

    virtual void DrawTextShadow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawItemText(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawControl(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void DrawCheckbox(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawCheckboxCtrl(QPainter* painter, QRect box, Qt::CheckState state) const;
    virtual bool editorControlEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index);
    // A hook for subclasses, run after the background.
    virtual void DrawItemBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const;
    virtual void drawImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    virtual void drawMarkImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void DrawBackground(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool isHoverItem(const QModelIndex& index) const override;

signals:
    void emitPaintIndex(QModelIndex index);
    // The state asked for: 0 for a checked item, 2 for any other.
    void emitCheckStateChange(QModelIndex index, int state);
    void clickWidgt(QModelIndex index);

private:
    // The name cut to the width in the delegate's elide mode, as cut before where it was.
    QString elidedName(const QString& text, const QFontMetrics& metrics, int width) const;

    struct Private;
    std::unique_ptr<Private> d;
};
