#pragma once

#include "QEngineDefine.h"

// The chat-data library's category of the apps: each app bit maps to its own
// category and several apps give the union of theirs; bits of no app give 0.
unsigned long long chatDataCategoryOf(Wat_Ui::RecoveryAppTypes apps);
