#pragma once

#include "QHeldChats.h"

#include <atomic>
#include <functional>

class QWhatsappMessageNode;

// Reads a held chat's messages again on the calling thread, in stretches, and
// makes each stretch's rows under their day nodes as the chat's tree holds
// them (QChatTreeBuilder::parserMessages: a starred row without its star).
namespace QHeldChatRows {

enum class Read { Whole, Ended, Unreadable, NoRoom };

// Gives each stretch's rows, under a node the callee owns, to take, in the
// chat's order; take saying false or stopped ends the read (Ended). A
// database that can no longer be read is Unreadable; the temporary folder's
// disk found full by SQLite's sort of the chat is NoRoom.
Read read(const QHeldChats& held, const QHeldChats::Chat& chat, const std::atomic<bool>& stopped,
          const std::function<bool(QWhatsappMessageNode* rows)>& take);

} // namespace QHeldChatRows
