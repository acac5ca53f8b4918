#pragma once

// How a reader lends the chats of what read() fills while it still reads,
// so that the caller turns each into something smaller as it comes.

#include <cstdint>
#include <functional>
#include <memory>

struct devdata_chat;

namespace ravel {

struct ChatLending
{
    // Each chat once all its messages are read (those after its last stretch
    // when it was lent in stretches).
    std::function<void(devdata_chat&)> chatRead;
    // With inOrder: the reader asks for the messages in their chats' order,
    // so that each chat goes on as its last row is read.
    bool inOrder = false;
    // With inOrder and stretchRead: a chat's messages go on stretchLimit at a
    // time as they are read, each stretch a chat of its own (the chat's
    // fields, those messages), before the chat goes to chatRead; a chat that
    // long is then never held whole.
    std::function<void(devdata_chat& chat, std::unique_ptr<devdata_chat> stretch)> stretchRead;
    std::uint32_t stretchLimit = 0;

    bool lendsStretches() const { return inOrder && stretchRead && stretchLimit > 0; }
};

} // namespace ravel
