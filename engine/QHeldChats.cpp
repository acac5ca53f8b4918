/*
 * Holds, behind one mutex, what a scan keeps for readers on other threads. This covers the open
 * parse results, each handed-over chat node's library chat, the starred node's spooled entries,
 * and each category's file spools. Adding for a node already held overwrites its entry in place.
 */
#include "QHeldChats.h"

#include "QRowSpool.h"

QHeldChats::QHeldChats(const QResultPathFilter& paths)
    : m_paths(paths)
{
}

QHeldChats::~QHeldChats()
{
    // Runs without taking the lock, so no thread may still be adding or reading when this object
    // goes. Each result is released once, because results are only ever appended.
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

void QHeldChats::addSpooled(const QTreeNode* node, const Spooled& spooled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_spooled[node] = spooled;
}

const QHeldChats::Spooled* QHeldChats::spooled(const QTreeNode* node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_spooled.find(node);
    return found == m_spooled.end() ? nullptr : &found->second;
}

void QHeldChats::addFiles(int classify, const std::shared_ptr<QRowSpool>& files)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[classify].push_back(files);
}

std::vector<std::shared_ptr<QRowSpool>> QHeldChats::files(int classify) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_files.find(classify);
    // Returns a copy of the list, so the caller can walk it after the lock is released while
    // others append. An unknown category gives an empty list.
    return found == m_files.end() ? std::vector<std::shared_ptr<QRowSpool>>() : found->second;
}
