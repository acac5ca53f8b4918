#pragma once

#include "QEngineDefine.h"

#include <QString>

// The chat-data library's category of the apps: each app bit maps to its own
// category and several apps give the union of theirs; bits of no app give 0.
unsigned long long chatDataCategoryOf(Wat_Ui::RecoveryAppTypes apps);

// Where the chat-data library copies a chat database with its log to read or
// check it (also in a restore's check), as the library names it.
QString chatDataCopyFolder();
