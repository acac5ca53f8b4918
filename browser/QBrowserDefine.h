#pragma once

#include <Qt>

// Named values shared by the backup browser's models, views and pages.
namespace Wat_Browser {

// Item data roles of the models over the data-chunk tree.
constexpr int kRoleCheckState = Qt::CheckStateRole; // 10: the row's check state
constexpr int kRoleChunk = Qt::UserRole + 3;         // 259: the row's chunk pointer

} // namespace Wat_Browser

namespace Wat_Browser {

// The formats an export can be written in.
enum RecoveryFormat {
    RecoveryFormatHtml = 0,
};

} // namespace Wat_Browser
