#include "QChatRowsSearch.h"

#include "MMLog.h"
#include "QBackgroundPriority.h"
#include "QChatRowsToCome.h"
#include "QFileUtil.h"
#include "QHeldChatRows.h"
#include "QWhatsappMessageNode.h"

#include <pthread.h>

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
    QBackgroundPriority::lowerThisThread();
    // Named for a profile of the preview.
    pthread_setname_np(pthread_self(), "chat-search");
    std::vector<const QTreeNode*> found;
    for (const Chat& chat : m_chats) {
        if (m_stopped)
            return;
        if (holdsMatch(chat))
            found.push_back(chat.node);
    }
    if (m_stopped)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, found] {
            m_found = found;
            emit emitSearched();
        },
        Qt::QueuedConnection);
}

bool QChatRowsSearch::holdsMatch(const Chat& chat)
{
    bool matched = false;
    const QHeldChatRows::Read read =
        QHeldChatRows::read(*chat.held, chat.read, m_stopped, [this, &matched](QWhatsappMessageNode* days) {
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
    if (read == QHeldChatRows::Read::Unreadable || read == QHeldChatRows::Read::NoRoom)
        MMLog("[UI] A chat searched could not be read again: it is taken to hold no match.");
    return matched;
}
