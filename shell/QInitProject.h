#pragma once

class QTKMessageBoxOption;
class QWidget;

// Fixes what the product is called and how its message boxes look.
class QInitProject
{
public:
    QInitProject() = delete;

    // Names, window margins and dialog band heights into the product identity;
    // the base font is the widget's, kept as it was without a widget.
    static void InitProject(QWidget* widget);
    // From now on every message box of the process takes the product look.
    static void InitMessageBox();
    static void releseProject();

    // The product look of a message box; a null option is ignored.
    static void MessageBoxOptionCallback(QTKMessageBoxOption* option);
};
