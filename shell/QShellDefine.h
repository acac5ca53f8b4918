#pragma once

#include "QEngineDefine.h"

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

// The set of apps a build serves.
enum TransferProjectType {
    Project_WhatsApp = 0, // WhatsApp and WhatsApp Business
    Project_Line = 1,     // LINE only, without a home page
    Project_AllApps = 2,  // all five apps: what the program uses
};

} // namespace Wat_Ui

Q_DECLARE_METATYPE(Wat_Ui::SelectedFunctionType)
Q_DECLARE_METATYPE(Wat_Ui::RecoveryAppType)
