/*
 * Tells, per held chat, whether it holds a matching row, through one library pass over many chats
 * at once. search keys each chat's library handle in m_searched and runs
 * devdata_chats_read_through with onSketch, onMessage and askStopped as callbacks, passing this as
 * context. onSketch counts a partly made message's rows through sift and asks mayMatch; onMessage
 * makes the whole message through visit and asks match. Counts and matches sit in atomic fields of
 * Searched, read back after the pass to give one answer per chat.
 */
#include "QChatRowsPass.h"

#include "MMLog.h"
#include "QChatTreeBuilder.h"
#include "QFileUtil.h"
#include "QWhatsappMessageNode.h"

QChatRowsPass::QChatRowsPass(const QChatRowsSearch::Match& match, const QChatRowsSearch::MayMatch& mayMatch,
                             const std::atomic<bool>& stopped)
    : m_match(match)
    , m_mayMatch(mayMatch)
    , m_stopped(stopped)
    , m_rows(stopped)
{
}

bool QChatRowsPass::reads(const QChatRowsSearch::Chat& chat)
{
    bool through = false;
    // False both when the library call fails and when it reports that the chat is not read this
    // way.
    return devdata_chat_get_reads_through(chat.read.chat, &through) && through;
}

std::vector<char> QChatRowsPass::search(const std::vector<const QChatRowsSearch::Chat*>& chats)
{
    m_searched.clear();
    std::vector<::Chat*> read;
    for (const QChatRowsSearch::Chat* chat : chats) {
        // try_emplace keeps one entry per library chat: two chats sharing a handle are read once,
        // and counted against the first one's Chat.
        const auto searched = m_searched.try_emplace(chat->read.chat);
        if (searched.second) {
            searched.first->second.chat = chat;
            read.push_back(chat->read.chat);
        }
    }
    const bool passed = devdata_chats_read_through(read.data(), static_cast<uint32_t>(read.size()), &onSketch,
                                                   &onMessage, &askStopped, this);
    // A stop returns an empty vector, so no chat is marked by this pass.
    if (m_stopped)
        return {};
    if (!passed)
        MMLog("[UI] The chats searched could not be read again: they stay listed.");
    std::vector<char> holds;
    holds.reserve(chats.size());
    for (const QChatRowsSearch::Chat* chat : chats) {
        const Searched& searched = m_searched.at(chat->read.chat);
        // The database changed under the chat since its scan.
        if (passed && !searched.holds && searched.rows != chat->read.rows)
            MMLog("[UI] A chat searched made %d rows of the %d its outline counted.", searched.rows.load(),
                  chat->read.rows);
        // A chat holds if the pass failed, a row matched, or its count differs from the scan's:
        // 118 rows made of 120 counted keeps it listed.
        holds.push_back(!passed || searched.holds || searched.rows != chat->read.rows);
    }
    return holds;
}

bool QChatRowsPass::onSketch(::Chat* chat, const ::Chat* holding, uint32_t index, void* context)
{
    auto* pass = static_cast<QChatRowsPass*>(context);
    const auto searched = pass->m_searched.find(chat);
    // True only for a message to make whole: not stopped, one of the chats asked, not yet holding,
    // and sift says its texts may match.
    return !pass->m_stopped && searched != pass->m_searched.end() && !searched->second.holds
        && pass->sift(searched->second, holding, index);
}

int QChatRowsPass::onMessage(::Chat* chat, const ::Chat* holding, uint32_t index, void* context)
{
    auto* pass = static_cast<QChatRowsPass*>(context);
    if (pass->m_stopped)
        return DEVDATA_VISIT_END;
    const auto searched = pass->m_searched.find(chat);
    // Found by another part of the pass, or none of those asked.
    if (searched == pass->m_searched.end() || searched->second.holds)
        return DEVDATA_VISIT_PAST_CHAT;
    return pass->visit(searched->second, holding, index);
}

bool QChatRowsPass::askStopped(void* context) { return static_cast<QChatRowsPass*>(context)->m_stopped.load(); }

bool QChatRowsPass::sift(Searched& searched, const ::Chat* holding, uint32_t index)
{
    const QChatTreeBuilder::RowTexts texts = QChatTreeBuilder::rowTextsAt(holding, index);
    // Messages that make no row are neither counted nor asked.
    if (!texts.makesRow)
        return false;
    // Rows the scan did not count are no rows of the chat it counted: none is asked.
    if (++searched.rows > searched.chat->read.rows) {
        // Past the scan's count the chat is marked holding, so search keeps it listed instead of
        // trusting a partial answer.
        searched.holds = true;
        return false;
    }
    return m_mayMatch(texts.text, texts.content);
}

int QChatRowsPass::visit(Searched& searched, const ::Chat* holding, uint32_t index)
{
    const QChatRowsSearch::Chat& chat = *searched.chat;
    // Builds only this message, index to index + 1, into day nodes with their rows, with the
    // reader's builder for the chat's options.
    QWhatsappMessageNode* days =
        m_rows.builderFor(*chat.held, chat.read.options).parserMessages(holding, index, index + 1);
    bool holds = false;
    for (const QTreeNode* day : days->getChildrenList()) {
        // Once one row matched, the || skips asking match of the rest.
        for (const QTreeNode* row : day->getChildrenList())
            holds = holds || m_match(*row);
    }
    if (holds)
        searched.holds = true;
    QFileUtil::releaseAllItem(days);
    // After a match the library is told to pass the chat's remaining messages; otherwise it goes
    // on visiting.
    return searched.holds ? DEVDATA_VISIT_PAST_CHAT : DEVDATA_VISIT_ON;
}
