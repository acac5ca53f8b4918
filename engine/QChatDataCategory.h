#pragma once

#include "QEngineDefine.h"
#include "ravel_chat_data.h"

// The chat-data library category of a set of chat apps: each app bit maps to its
// own category and several bits give the OR of theirs; 0 for none of the five apps.
devdata_data_category_t chatDataCategoryOf(Wat_Ui::RecoveryAppTypes apps);
