#pragma once

#include <QMetaType>

// Named values of the application shell.
namespace Wat_Ui {

// The function chosen in the function bar.
enum SelectedFunctionType {
    Function_Transfer = 0,
    Function_Restore = 1,
    Function_Backup = 2,
    Function_Export = 3,
};

} // namespace Wat_Ui

Q_DECLARE_METATYPE(Wat_Ui::SelectedFunctionType)
