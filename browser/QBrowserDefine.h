#pragma once

#include <QColor>
#include <QMetaType>
#include <Qt>

// Named values shared by the backup browser's models, views and pages.
namespace Wat_Browser {

// Item data roles of the models over the data-chunk tree.
constexpr int kRoleCheckState = Qt::CheckStateRole; // 10: the row's check state
constexpr int kRoleChunk = Qt::UserRole + 3;         // 259: the row's chunk pointer

// How the media pages order their thumbnails; anything else keeps the source order.
enum ViewSortMode {
    SortNone = 0,
    SortBySize = 2,
    SortByName = 3,
};

enum ViewSizeMode {
    SizeMedium = 0,
    SizeLarge = 1,
    SizeSmall = 2,
};

// Recurring colours of the browser pages.
const QColor kTextColor(57, 57, 57);
const QColor kSecondaryTextColor(153, 153, 153);
const QColor kSeparatorColor(220, 220, 220);

} // namespace Wat_Browser

Q_DECLARE_METATYPE(Wat_Browser::ViewSortMode)
Q_DECLARE_METATYPE(Wat_Browser::ViewSizeMode)
