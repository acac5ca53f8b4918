/*
 * A QObject that searches chats' rows on a thread of its own as soon as it is made, and reports
 * the nodes of chats holding a match through emitSearched. run splits the chats into those
 * QChatRowsPass reads in one pass and the rest, which a few threads read one chat at a time
 * through QHeldChatRows readers. A chat that could not be read is counted as holding a match. The
 * result reaches the object's thread by a queued call that sets m_found before the signal.
 */
#include "QChatRowsSearch.h"

#include "MMLog.h"
#include "QBackgroundPriority.h"
#include "QChatRowsPass.h"
#include "QChatRowsToCome.h"
#include "QFileUtil.h"
#include "QHeldChatRows.h"
#include "QWhatsappMessageNode.h"

#include <algorithm>

#include <pthread.h>

namespace {

// Chats read at once, each on a reader of its own (QHeldChatRows opens them).
constexpr std::size_t kSearchers = 3;

} // namespace

QChatRowsSearch::Chat QChatRowsSearch::chatOf(const QTreeNode* node, const QChatRowsToCome& come)
{
    return Chat{node, come.held(), come.chat()};
}

QChatRowsSearch::QChatRowsSearch(std::vector<Chat> chats, Match match, MayMatch mayMatch, QObject* parent)
    : QObject(parent)
    , m_chats(std::move(chats))
    , m_match(std::move(match))
    , m_mayMatch(std::move(mayMatch))
{
    // Started in the body, once every member is set: the thread reads m_chats and the match
    // functions without a lock.
    m_thread = std::thread([this] { run(); });
}

QChatRowsSearch::~QChatRowsSearch()
{
    // The flag makes the searching threads and library callbacks end early; join waits for them
    // before the members they use are destroyed.
    m_stopped = true;
    m_thread.join();
}

void QChatRowsSearch::run()
{
    QBackgroundPriority::lowerThisThread();
    // Named for a profile of the preview.
    pthread_setname_np(pthread_self(), "chat-search");
    const std::vector<char> holds = searchThrough();
    // A stopped search emits nothing.
    if (m_stopped)
        return;
    std::vector<const QTreeNode*> found;
    for (std::size_t chat = 0; chat < m_chats.size(); ++chat) {
        if (holds[chat])
            found.push_back(m_chats[chat].node);
    }
    // found is copied into the lambda, which runs on this object's thread, so m_found is set there
    // just before emitSearched.
    QMetaObject::invokeMethod(
        this,
        [this, found] {
            m_found = found;
            emit emitSearched();
        },
        Qt::QueuedConnection);
}

std::vector<char> QChatRowsSearch::searchThrough()
{
    std::vector<char> holds(m_chats.size(), 0);
    std::vector<const Chat*> through;
    std::vector<std::size_t> throughAt;
    std::vector<std::size_t> others;
    // throughAt keeps each pass chat's index in m_chats, as the pass answers in the order of
    // through.
    for (std::size_t chat = 0; chat < m_chats.size(); ++chat) {
        if (QChatRowsPass::reads(m_chats[chat])) {
            through.push_back(&m_chats[chat]);
            throughAt.push_back(chat);
        } else {
            others.push_back(chat);
        }
    }
    if (!through.empty()) {
        const std::vector<char> passed = QChatRowsPass(m_match, m_mayMatch, m_stopped).search(through);
        // After a stop passed is empty and those chats stay at 0.
        for (std::size_t i = 0; i < passed.size(); ++i)
            holds[throughAt[i]] = passed[i];
    }
    searchOneByOne(others, holds);
    return holds;
}

void QChatRowsSearch::searchOneByOne(const std::vector<std::size_t>& chats, std::vector<char>& holds)
{
    // Each chat is read on one thread, a few chats at once: a heavy user's
    // millions of rows made one after the other took minutes.
    std::atomic<std::size_t> next{0};
    const auto search = [&] {
        QBackgroundPriority::lowerThisThread();
        pthread_setname_np(pthread_self(), "chat-search");
        QHeldChatRows::Reader reader(m_stopped);
        // next hands out indices atomically, so each chat is taken by one thread, which writes
        // only its own element of holds.
        for (std::size_t at = next++; at < chats.size() && !m_stopped; at = next++)
            holds[chats[at]] = holdsMatch(reader, m_chats[chats[at]]);
    };
    std::vector<std::thread> searchers;
    // Threads besides the calling one: five chats start two more, one chat none, and no chats none
    // too, as the count is floored at 1.
    const std::size_t others = std::min(kSearchers, std::max<std::size_t>(chats.size(), 1)) - 1;
    for (std::size_t i = 0; i < others; ++i)
        searchers.emplace_back(search);
    search();
    for (std::thread& searcher : searchers)
        searcher.join();
}

bool QChatRowsSearch::holdsMatch(QHeldChatRows::Reader& reader, const Chat& chat)
{
    bool matched = false;
    const QHeldChatRows::Read read =
        reader.read(*chat.held, chat.read, [this, &matched](QWhatsappMessageNode* days) {
            for (const QTreeNode* day : days->getChildrenList()) {
                for (const QTreeNode* row : day->getChildrenList()) {
                    // break leaves only the inner loop; the outer one walks the remaining days
                    // without asking match.
                    if (matched || m_stopped)
                        break;
                    matched = m_match(*row);
                }
            }
            QFileUtil::releaseAllItem(days);
            // The rest of a chat that matched need not be read.
            return !matched;
        });
    // Its rows are not known: it stays listed, and says why once opened.
    if (read == QHeldChatRows::Read::Unreadable || read == QHeldChatRows::Read::NoRoom) {
        MMLog("[UI] A chat searched could not be read again: it stays listed.");
        return true;
    }
    // Other outcomes of the read, such as a stop, give whatever matched so far.
    return matched;
}
