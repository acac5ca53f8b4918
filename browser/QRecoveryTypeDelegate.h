#pragma once

#include "QBaseRecoveryDelegate.h"

#include <QFont>

// Draws a category row: the shared parts, the category icon in column 1 and
// "title (count)" in column 2.
class QRecoveryTypeDelegate : public QBaseRecoveryDelegate
{
    Q_OBJECT

public:
    using QBaseRecoveryDelegate::QBaseRecoveryDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paintTitle(QPainter* painter, const QRect& rect, const QModelIndex& index) const;
    // "title (count)" of the row; empty without a category row behind the index.
    static QString titleText(const QModelIndex& index);
    static QFont titleFont();
};
