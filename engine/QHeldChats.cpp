#include "QHeldChats.h"

QHeldChats::QHeldChats(const QResultPathFilter& paths)
    : m_paths(paths)
{
}

QHeldChats::~QHeldChats()
{
    for (const parse_result& result : m_results)
        devdata_parser_release_parse_result(result);
}

void QHeldChats::addResult(parse_result result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results.push_back(result);
}

void QHeldChats::addChat(const QTreeNode* node, const Chat& chat)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_chats[node] = chat;
}

const QHeldChats::Chat* QHeldChats::find(const QTreeNode* node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_chats.find(node);
    return found == m_chats.end() ? nullptr : &found->second;
}
