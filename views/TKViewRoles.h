#pragma once

#include <Qt>

// Item roles shared by the models, proxies, delegates and pages.
namespace TK_UI {
enum ViewItemRole {
    ColumnEnableRole = Qt::EditRole,
    MarkImageRole = Qt::UserRole,
    TreeExpandedRole = Qt::UserRole + 1,
    TreeCheckRole = Qt::UserRole + 2,
    ChunkPointerRole = Qt::UserRole + 3,
    DeletedRole = Qt::UserRole + 4,
    // A cell whose text is a warning: its colour stays when the row is selected.
    WarningTextRole = Qt::UserRole + 5,
};
}
