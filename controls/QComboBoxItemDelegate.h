#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QRect>
#include <QStyledItemDelegate>

class QComboBox;

// Draws the rows of the combo box's popup: a background inset by the item
// margins (rounded when a radius is set), an optional icon and the elided
// text; the current row and the row under the mouse in their own colours.
class QComboBoxItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit QComboBoxItemDelegate(QComboBox* combo, QObject* parent = nullptr);

    void setItemHeight(int height);
    int itemHeight() const;
    void setItemBgColor(const QColor& color);
    void setItemTextColor(const QColor& color);
    void setItemHoverColor(const QColor& color);
    void setItemHoverTextColor(const QColor& color);
    // With it on, the combo box's current row shows the selected colours and
    // the row under the mouse the hover colours.
    void setShowItemSelectColor(bool on);
    void setSelectedBackgroundColor(const QColor& color);
    QColor getSelectedBgColor() const;
    void setSelectTextColor(const QColor& color);
    QColor getSelectTextColor() const;
    void setViewBgColor(const QColor& color);

    // Top -1 centres the icon in the row.
    void setIconLocation(const QRect& location);
    QRect getIconLocation() const;
    void setTextDrawFollowIcon(bool follow);
    void setItemMargins(int left, int top, int right, int bottom);
    QMargins getItemMargins() const;
    void setDrawTextMargins(int left, int top, int right, int bottom);
    QMargins drawTextMargins() const;
    void setAlignment(Qt::Alignment alignment);
    void setFont(const QFont& font);
    QFont getFont() const;
    // Rounded row backgrounds of this radius, with color outside the rounding.
    void setItemRadius(int radius, const QColor& color);
    void setRoundedColor(const QColor& color);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static bool isSeparator(const QModelIndex& index);

public slots:
    void changeIndex(int index);

private:
    QRect itemBgRect(const QStyleOptionViewItem& option) const;
    // The selected colour for the current row (when shown), the hover colour
    // for the row under the mouse, the plain colour for the others.
    QColor forRow(const QStyleOptionViewItem& option, const QModelIndex& index, const QColor& selected,
                  const QColor& hover, const QColor& plain) const;
    QImage drawImage(const QModelIndex& index) const;
    QRect getImgDrawRect(const QRect& background) const;

    QComboBox* m_combo;
    int m_itemHeight = 25;
    QColor m_itemBgColor;
    QColor m_itemHoverColor;
    QColor m_itemHoverTextColor;
    QColor m_itemTextColor;
    QColor m_selectedBgColor;
    QColor m_selectTextColor;
    QColor m_viewBgColor = Qt::white;
    bool m_showItemSelectColor = false;
    int m_currentIndex = 0;
    QRect m_iconLocation = QRect(QPoint(5, -1), QPoint(24, 18));
    bool m_textDrawFollowIcon = true;
    QMargins m_itemMargins;
    QMargins m_textMargins;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QFont m_font;
    int m_radius = 0;
    QColor m_roundedColor = Qt::transparent;
};
