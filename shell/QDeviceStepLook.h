#pragma once

#include <QColor>

// Colours shared by the step widgets, their panels and the device prompts.
namespace QDeviceStepLook {
const QColor kStepText(57, 57, 57);
const QColor kStepBackground(248, 248, 248);
const QColor kAccent(39, 130, 225);
const QColor kWarning(255, 82, 9);
const QColor kSeparator(238, 238, 238);
} // namespace QDeviceStepLook
