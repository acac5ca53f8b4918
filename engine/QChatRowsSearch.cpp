#include "QChatRowsSearch.h"

#include "MMLog.h"
#include "QBackgroundPriority.h"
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

QChatRowsSearch::QChatRowsSearch(std::vector<Chat> chats, Match match, QObject* parent)
    : QObject(parent)
    , m_chats(std::move(chats))
    , m_match(std::move(match))
{
    m_thread = std::thread([this] { run(); });
}

QChatRowsSearch::~QChatRowsSearch()
{
    m_stopped = true;
    m_thread.join();
}

void QChatRowsSearch::run()
{
    // Each chat is read on one thread, a few chats at once: a heavy user's
    // millions of rows made one after the other took minutes.
    std::vector<char> holds(m_chats.size(), 0);
    std::atomic<std::size_t> next{0};
    const auto search = [&] {
        QBackgroundPriority::lowerThisThread();
        // Named for a profile of the preview.
        pthread_setname_np(pthread_self(), "chat-search");
        QHeldChatRows::Reader reader(m_stopped);
        for (std::size_t chat = next++; chat < m_chats.size() && !m_stopped; chat = next++)
            holds[chat] = holdsMatch(reader, m_chats[chat]);
    };
    std::vector<std::thread> searchers;
    const std::size_t others = std::min(kSearchers, std::max<std::size_t>(m_chats.size(), 1)) - 1;
    for (std::size_t i = 0; i < others; ++i)
        searchers.emplace_back(search);
    search();
    for (std::thread& searcher : searchers)
        searcher.join();
    if (m_stopped)
        return;
    std::vector<const QTreeNode*> found;
    for (std::size_t chat = 0; chat < m_chats.size(); ++chat) {
        if (holds[chat])
            found.push_back(m_chats[chat].node);
    }
    QMetaObject::invokeMethod(
        this,
        [this, found] {
            m_found = found;
            emit emitSearched();
        },
        Qt::QueuedConnection);
}

bool QChatRowsSearch::holdsMatch(QHeldChatRows::Reader& reader, const Chat& chat)
{
    bool matched = false;
    const QHeldChatRows::Read read =
        reader.read(*chat.held, chat.read, [this, &matched](QWhatsappMessageNode* days) {
            for (const QTreeNode* day : days->getChildrenList()) {
                for (const QTreeNode* row : day->getChildrenList()) {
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
    return matched;
}
