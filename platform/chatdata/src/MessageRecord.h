#pragma once

// A kept message as bytes, and the same message made again of them: a caller
// that writes a chat's messages aside as it reads them (an export writing its
// pages after the scan) reads them back in place of reading the database again.

#include "ChatModel.h"

#include <cstddef>

namespace ravel {

class MessageRecord
{
public:
    // The bytes of message; size gets how many, and they go to bytes only
    // when capacity holds them.
    static void write(const devdata_chat_message& message, char* bytes, std::size_t capacity, std::size_t& size);
    // Keeps in stretch the message bytes hold, its names shared by names;
    // false, the stretch left as it was, for bytes that are no message's.
    static bool read(const char* bytes, std::size_t size, devdata_chat& stretch, devdata_chat_data& names);
};

} // namespace ravel
