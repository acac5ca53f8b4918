#pragma once

// Constants shared by the controls of the widget kit.
namespace TK_UI {

// The kinds of control that the style registry keeps styles for.
enum TKControlStyleType {
    TKStyleNone = 0,
    TKStyleLabel = 1,
    TKStyleButton = 2,
    TKStyleBusyIndicator = 7,
    TKStyleLineEdit = 12,
    TKStyleWidget = 22,
    TKStyleDialog = 23,
};

} // namespace TK_UI
