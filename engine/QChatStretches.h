#pragma once

#include "QChatTreeBuilder.h"
#include "QHeldChats.h"
#include "QResultPathFilter.h"

#include <cstdint>
#include <functional>
#include <string>

class QWhatsappMessageNode;

// Reads a held chat's messages again from its database (the library's
// devdata_chat_read_messages) in stretches of at most limit messages, each
// built into the rows the chat's whole tree holds under its days, in the same
// order: a chat of any length costs one stretch at a time. One thread.
class QChatStretches
{
public:
    // stopped is asked between stretches and by the library while it reads.
    QChatStretches(const QHeldChats& held, const QHeldChats::Chat& chat, uint32_t limit,
                   std::function<bool()> stopped);
    // The chat's messages are let go.
    ~QChatStretches();
    QChatStretches(const QChatStretches&) = delete;
    QChatStretches& operator=(const QChatStretches&) = delete;

    // The next stretch's rows under their day nodes, under a node the caller
    // owns; null at the chat's end, after a stop, or when its database could
    // no longer be read (failed()).
    QWhatsappMessageNode* next();
    bool failed() const { return m_failed; }

private:
    // The library asks it while it reads; context is the reader.
    static bool askStopped(void* context);
    // The key of the stretch's last message; false when it has none.
    bool takeLastKey(uint32_t count);

    QResultPathFilter m_paths;
    QChatTreeBuilder m_builder;
    ::Chat* const m_chat;
    const uint32_t m_limit;
    const std::function<bool()> m_stopped;
    // The last message read: the next stretch begins after it.
    double m_afterDate = 0;
    std::string m_afterId;
    bool m_ended = false;
    bool m_failed = false;
};
