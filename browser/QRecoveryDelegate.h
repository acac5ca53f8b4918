#pragma once

#include "QBaseRecoveryDelegate.h"

// The row delegate of the file and content tables: the row's thumbnail, or the
// default head for a contact without one, in the icon column.
class QRecoveryDelegate : public QBaseRecoveryDelegate
{
    Q_OBJECT

public:
    static constexpr int kIconColumn = 1;

    using QBaseRecoveryDelegate::QBaseRecoveryDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The picture the icon column shows for a row's chunk; empty for none.
    static QString iconPath(const QModelIndex& index);
};
