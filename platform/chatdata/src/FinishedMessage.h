#pragma once

// A message a reader made of a row, on its way to the thread that keeps it
// in its chat.

#include "ChatModel.h"
#include "MessageOrder.h"

#include <string>

namespace ravel {

struct FinishedMessage
{
    devdata_chat* chat = nullptr;  // null for a row that makes no message
    MadeMessage message;
    std::string sender;
    std::string avatar;
    std::string contactNumber;
    MessageOrder order;  // for rows read in their table's order
};

} // namespace ravel
