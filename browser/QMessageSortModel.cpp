/*
 * Filters and orders the message viewer's chat list. A plain filter expression is checked row by
 * row against the chat's name and messages. search instead runs a sliced walk that records, for
 * each chat, whether its name or a message holds the search. Chats whose rows are still to come
 * are read by QChatRowsSearch objects: those present at the start are read at once, and those met
 * later in the walk are read after it. When everything is done, filterByFound stores the answers
 * in m_found for the searched expression and filters again. Chats inserted afterwards are read as
 * late searches that add to m_found.
 */
#include "QMessageSortModel.h"

#include "QBrowserDefine.h"
#include "QChatRowsToCome.h"
#include "QMessageSearchText.h"
#include "QWhatsappMessageNode.h"

namespace {
// The messages a slice of the search reads: a few milliseconds of the GUI thread.
constexpr size_t kMessagesPerSlice = 1 << 13;
} // namespace

QMessageSortModel::QMessageSortModel(QObject* parent)
    : QTKBaseSortModel(parent)
{
}

// Setting the same expression again makes the proxy filter again with the new mask. The cached
// answers stay, because the mask is checked before them.
void QMessageSortModel::setFilterCatagory(quint64 mask)
{
    m_category = mask;
    setFilterRegExp(filterRegExp());
}

quint64 QMessageSortModel::filterCatagory() const { return m_category; }

// The source row's chunk pointer travels as a void* under kRoleChunk. The result is null for an
// invalid index or a chunk of another kind.
QWhatsappMessageNode* QMessageSortModel::chatAt(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid())
        return nullptr;
    auto* chunk = static_cast<IBaseChunk*>(sourceIndex.data(Wat_Browser::kRoleChunk).value<void*>());
    return dynamic_cast<QWhatsappMessageNode*>(chunk);
}

// The checks run in this order: the category mask, then an empty expression goes to the base
// filter, then a blank pattern accepts the row, then a cached answer for the searched expression,
// and last a read of the chat's name and its days' messages.
bool QMessageSortModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QWhatsappMessageNode* chat = chatAt(sourceModel()->index(sourceRow, 0, sourceParent));
    if (!chat)
        return QTKBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
    if ((chat->getFilterCategory() & m_category) == 0)
        return false;
    const QRegExp expression = filterRegExp();
    if (expression.isEmpty())
        return QTKBaseSortModel::filterAcceptsRow(sourceRow, sourceParent);
    const QMessageSearchText::Words search = searchOf(expression);
    if (search.isEmpty())
        return true;
    // A chat with no cached answer, such as one inserted later whose rows were all built, falls
    // through to the read on the spot.
    if (expression == m_foundFor) {
        const auto found = m_found.find(chat);
        if (found != m_found.end())
            return found->second;
    }
    return search.inUtf8(chat->getMessageName()) || anyMessageHolds(*chat, search);
}

// The trimmed pattern stays one word: "  red car " searches for "red car", not for red or car.
QMessageSearchText::Words QMessageSortModel::searchOf(const QRegExp& expression)
{
    // White space only is no search, as in the message tree.
    const QString pattern = expression.pattern().trimmed();
    return pattern.isEmpty() ? QMessageSearchText::Words()
                             : QMessageSearchText::Words({pattern}, expression.caseSensitivity());
}

// A running search is stopped first, since its chat pointers and row counts belong to the old
// source.
void QMessageSortModel::setSourceModel(QAbstractItemModel* source)
{
    stopSearch();
    if (sourceModel()) {
        disconnect(sourceModel(), &QAbstractItemModel::modelAboutToBeReset, this, nullptr);
        disconnect(sourceModel(), &QAbstractItemModel::rowsInserted, this, &QMessageSortModel::onChatsArrived);
    }
    QTKBaseSortModel::setSourceModel(source);
    if (source)
        connect(source, &QAbstractItemModel::rowsInserted, this, &QMessageSortModel::onChatsArrived);
    // The chats walked may go with the reset.
    if (source)
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
            stopSearch();
            m_found.clear();
            m_foundFor = QRegExp();
        });
}

// Until filterByFound runs, the filter keeps the previous m_found and m_foundFor.
void QMessageSortModel::search(const QRegExp& expression)
{
    stopSearch();
    m_searching = expression;
    m_words = searchOf(expression);
    // The walk's first slice runs at once: it must know which chats the read takes.
    readUnbuilt();
    m_walk.start();
}

// m_readAtStart records how many rows were present when the search began, so walkSlice queues only
// chats beyond that count. A blank search sets it to 0 and reads nothing.
void QMessageSortModel::readUnbuilt()
{
    m_readAtStart = sourceModel() && !m_words.isEmpty() ? sourceModel()->rowCount() : 0;
    std::vector<QChatRowsSearch::Chat> unbuilt;
    for (int row = 0; row < m_readAtStart; ++row) {
        const QWhatsappMessageNode* chat = chatAt(sourceModel()->index(row, 0));
        const QChatRowsToCome* come = chat ? QChatRowsToCome::of(*chat) : nullptr;
        // One found by its name the walk tells by itself.
        if (come && !m_words.inUtf8(chat->getMessageName()))
            unbuilt.push_back(QChatRowsSearch::chatOf(chat, *come));
    }
    if (!unbuilt.empty())
        m_rowsSearch = readChats(std::move(unbuilt), m_words, &QMessageSortModel::onRowsSearched);
}

// True when no walk, no read of the walked chats and no late read is pending.
bool QMessageSortModel::isSearched() const { return !m_walk.isActive() && !m_rowsSearch && !m_lateSearch; }

// Unlike endWalk, this also drops the late chats and their read. Neither touches m_found or
// m_foundFor.
void QMessageSortModel::stopSearch()
{
    endWalk();
    m_late.clear();
    m_lateSearch.reset();
}

void QMessageSortModel::endWalk()
{
    m_walk.stop();
    m_rowsSearch.reset();
    m_unbuilt.clear();
    m_rowsFound.clear();
    m_readAtStart = 0;
    m_finding.clear();
    m_nextChat = 0;
    m_nextDay = 0;
    m_nextMessage = 0;
}

void QMessageSortModel::onWalked() { readArrivedOrFilter(); }

// Chats queued by the walk are read first. Only when none remain are the reads' finds merged as
// true into m_finding and the answers installed.
void QMessageSortModel::readArrivedOrFilter()
{
    // A read under way comes back here once done.
    if (m_rowsSearch)
        return;
    if (!m_unbuilt.empty()) {
        m_rowsSearch = readChats(std::exchange(m_unbuilt, {}), m_words, &QMessageSortModel::onRowsSearched);
        return;
    }
    for (const QTreeNode* chat : std::exchange(m_rowsFound, {}))
        m_finding[static_cast<const QWhatsappMessageNode*>(chat)] = true;
    filterByFound();
}

// The lambdas copy words, so the read keeps its own search whatever becomes of m_words. searched
// is the slot connected to the read's emitSearched.
std::unique_ptr<QChatRowsSearch> QMessageSortModel::readChats(std::vector<QChatRowsSearch::Chat> chats,
                                                              const QMessageSearchText::Words& words,
                                                              void (QMessageSortModel::*searched)())
{
    const bool dated = words.mayBeInDateTime();
    auto search = std::make_unique<QChatRowsSearch>(
        std::move(chats), [words](const QTreeNode& row) { return messageHolds(&row, words); },
        [words, dated](std::string_view text, std::string_view content) {
            // A row shows one of the texts and its date: a date may hold a word only of digits and marks.
            return dated || words.inUtf8(text) || words.inUtf8(content);
        });
    connect(search.get(), &QChatRowsSearch::emitSearched, this, searched);
    return search;
}

// The finds are kept apart and merged as true only once every read is done. If the walk is no
// longer active, the next step runs from here.
void QMessageSortModel::onRowsSearched()
{
    const std::vector<const QTreeNode*>& found = m_rowsSearch->found();
    m_rowsFound.insert(m_rowsFound.end(), found.begin(), found.end());
    // Its signal is being sent: it goes once back in the event loop.
    m_rowsSearch.release()->deleteLater();
    if (!m_walk.isActive())
        readArrivedOrFilter();
}

// The swap leaves the old answers in m_finding, and endWalk then clears them. setFilterRegExp with
// the searched expression filters every row again from the cache, and late chats queued meanwhile
// are read next.
void QMessageSortModel::filterByFound()
{
    m_found.swap(m_finding);
    m_foundFor = m_searching;
    endWalk();
    setFilterRegExp(m_foundFor);
    emit emitSearched();
    searchLate();
}

// Only top-level inserts outside a walk are handled here, because a walk reads the row count again
// at each slice. The words come from the running start read if there is one, otherwise from the
// installed search.
void QMessageSortModel::onChatsArrived(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid() || m_walk.isActive())
        return;
    const QMessageSearchText::Words words = m_rowsSearch ? m_words : searchOf(m_foundFor);
    if (words.isEmpty())
        return;
    for (int row = first; row <= last; ++row) {
        const QWhatsappMessageNode* chat = chatAt(sourceModel()->index(row, 0));
        const QChatRowsToCome* come = chat ? QChatRowsToCome::of(*chat) : nullptr;
        // A built chat, or one found by its name, the filter tells by itself.
        if (come && !words.inUtf8(chat->getMessageName()))
            m_late.push_back(QChatRowsSearch::chatOf(chat, *come));
    }
    searchLate();
}

// One read covers every queued late chat, and it starts only when nothing else runs. Each finished
// late read calls this again, so chats queued meanwhile follow.
void QMessageSortModel::searchLate()
{
    if (m_late.empty() || !isSearched())
        return;
    m_lateSearch = readChats(std::exchange(m_late, {}), searchOf(m_foundFor), &QMessageSortModel::onLateSearched);
    emit emitSearching();
}

// A late read only adds true answers, and invalidateFilter applies the filter again without
// changing the expression.
void QMessageSortModel::onLateSearched()
{
    for (const QTreeNode* chat : m_lateSearch->found())
        m_found[static_cast<const QWhatsappMessageNode*>(chat)] = true;
    m_lateSearch.release()->deleteLater();
    invalidateFilter();
    emit emitSearched();
    searchLate();
}

// The cursor fields keep the walk's place between slices. An early return skips the outer loop's
// step, so the next slice resumes in the same chat. Example: with chats of 5000 and 6000 messages
// and no match, the first slice stops at the second chat's message index 3192. Returns true once
// every current row is walked.
bool QMessageSortModel::walkSlice()
{
    const int chats = sourceModel() && !m_words.isEmpty() ? sourceModel()->rowCount() : 0;
    size_t read = 0;
    for (; m_nextChat < chats && read < kMessagesPerSlice; ++m_nextChat, m_nextDay = 0, m_nextMessage = 0) {
        const QWhatsappMessageNode* chat = chatAt(sourceModel()->index(m_nextChat, 0));
        if (!chat)
            continue;
        // operator[] creates an entry, false at first, for each chat walked.
        bool& holds = m_finding[chat];
        // The name test and the queueing run only on entering a chat, not on resuming one.
        if (m_nextDay == 0 && m_nextMessage == 0) {
            holds = m_words.inUtf8(chat->getMessageName());
            const QChatRowsToCome* come = QChatRowsToCome::of(*chat);
            // Those there at the start are read already.
            if (!holds && come && m_nextChat >= m_readAtStart)
                m_unbuilt.push_back(QChatRowsSearch::chatOf(chat, *come));
        }
        const std::vector<QTreeNode*>& days = chat->getChildrenList();
        for (; !holds && m_nextDay < days.size(); ++m_nextDay, m_nextMessage = 0) {
            const std::vector<QTreeNode*>& messages = days[m_nextDay]->getChildrenList();
            for (; !holds && m_nextMessage < messages.size(); ++m_nextMessage, ++read) {
                holds = messageHolds(messages[m_nextMessage], m_words);
                // The rest of a long chat waits for the next slice.
                if (read >= kMessagesPerSlice && !holds)
                    return false;
            }
        }
    }
    return m_nextChat >= chats;
}

bool QMessageSortModel::anyMessageHolds(const QWhatsappMessageNode& chat, const QMessageSearchText::Words& search)
{
    for (const QTreeNode* day : chat.getChildrenList()) {
        for (const QTreeNode* child : day->getChildrenList()) {
            if (messageHolds(child, search))
                return true;
        }
    }
    return false;
}

// Only the message text and its date and time count here; the sender's number is not read.
bool QMessageSortModel::messageHolds(const QTreeNode* node, const QMessageSearchText::Words& search)
{
    const auto* message = dynamic_cast<const QMessageNode*>(node);
    return message && (search.inUtf8(message->getMessage()) || search.inDateTime(*message));
}

bool QMessageSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QWhatsappMessageNode* leftChat = chatAt(left);
    const QWhatsappMessageNode* rightChat = chatAt(right);
    if (!leftChat || !rightChat)
        return QTKBaseSortModel::lessThan(left, right);
    // The starred entry is the greatest, so the descending list starts with it.
    if (leftChat->getIsStarred())
        return false;
    if (rightChat->getIsStarred())
        return true;
    // A lower sort value sorts first in ascending order. Two starred chats each compare as not
    // less than the other, so they rank as equal.
    return rightChat->getSortValue() > leftChat->getSortValue();
}
