#pragma once

#include "QBaseIconListDelegate.h"

// Paints a drop-down menu's entries: the text between the margins, a tick in
// the left margin for the chosen entry, and the entry's icon after the text.
class QMenuListDelegate : public QBaseIconListDelegate
{
    Q_OBJECT

public:
    using QBaseIconListDelegate::QBaseIconListDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawImage(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
