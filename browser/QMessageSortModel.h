#pragma once

#include "QChatRowsSearch.h"
#include "QMessageSearchText.h"
#include "QSlicedWalk.h"
#include "QTKBaseSortModel.h"

#include <memory>
#include <unordered_map>
#include <vector>

class QTreeNode;
class QWhatsappMessageNode;

// The proxy of the chat list: shows the chats of the chosen data category
// whose name, or one of whose messages, holds the search text, the starred
// entry first and the chats by falling sort value after it. A search through
// search() finds the chats that hold it a slice of messages at a time, the
// event loop running between, and filters once they are found: a backup of
// millions of messages costs the GUI thread no long pause. A search overtaken
// by the next one is dropped. The chats still their outline are read again
// off the GUI thread once the others are walked (QChatRowsSearch); so are
// those that arrive, while the scan runs, after the walk went by.
class QMessageSortModel : public QTKBaseSortModel
{
    Q_OBJECT

public:
    explicit QMessageSortModel(QObject* parent = nullptr);

    // 0 hides every chat; filters again.
    void setFilterCatagory(quint64 mask);
    quint64 filterCatagory() const;
    void setSourceModel(QAbstractItemModel* source) override;
    // Filters by the expression once the chats holding it are found: in the
    // call for a backup of one slice or less, else after it (emitSearched).
    void search(const QRegExp& expression);
    // False while a search's walk runs, or chats that arrived after it are
    // read: the rows are those of the last search.
    bool isSearched() const;

signals:
    // A search's chats are found and filtered, or those that arrived after it.
    void emitSearched();
    // Chats that arrived after the last search are read for it.
    void emitSearching();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // The search of an expression: whole, trimmed, white space only being none.
    static QMessageSearchText::Words searchOf(const QRegExp& expression);
    static bool anyMessageHolds(const QWhatsappMessageNode& chat, const QMessageSearchText::Words& search);
    static bool messageHolds(const QTreeNode* node, const QMessageSearchText::Words& search);
    QWhatsappMessageNode* chatAt(const QModelIndex& sourceIndex) const;
    void stopSearch();
    // The walk's state let go; the chats that arrived after it stay.
    void endWalk();
    // Walks a slice of the chats' messages; true when the walk is done.
    bool walkSlice();
    // The chats still their outline when the search starts are read at once,
    // beside the walk of the built ones: the walk of a long chat opened no
    // longer holds up the read of the others.
    void readUnbuilt();
    // The walk is done: filters once the chats still their outline are read.
    void onWalked();
    // Reads chats off the GUI thread for words; searched() once done.
    std::unique_ptr<QChatRowsSearch> readChats(std::vector<QChatRowsSearch::Chat> chats,
                                               const QMessageSearchText::Words& words,
                                               void (QMessageSortModel::*searched)());
    void onRowsSearched();
    // Once the walk and the reads are done: the chats that arrived during the
    // walk still their outline are read, else the search filters.
    void readArrivedOrFilter();
    // Filters by the chats the walk found.
    void filterByFound();
    // The chat list's rows are only appended: those the walk has not reached
    // are walked; after it, a chat still its outline waits for searchLate().
    void onChatsArrived(const QModelIndex& parent, int first, int last);
    // Reads the chats that arrived after the search, once it is done.
    void searchLate();
    void onLateSearched();

    quint64 m_category = 0;
    // Whether each chat walked holds m_found's expression; a chat not walked is tested by the filter.
    QRegExp m_foundFor;
    std::unordered_map<const QWhatsappMessageNode*, bool> m_found;
    // The walk under way: its expression and words, what it found so far, and
    // the next chat row, day and message it reads.
    QRegExp m_searching;
    QMessageSearchText::Words m_words;
    std::unordered_map<const QWhatsappMessageNode*, bool> m_finding;
    int m_nextChat = 0;
    size_t m_nextDay = 0;
    size_t m_nextMessage = 0;
    // The chat rows read at the search's start; the chats that arrived during
    // the walk still their outline, then their read, and the chats the reads
    // found, kept apart until the walk is done (it writes m_finding).
    int m_readAtStart = 0;
    std::vector<QChatRowsSearch::Chat> m_unbuilt;
    std::unique_ptr<QChatRowsSearch> m_rowsSearch;
    std::vector<const QTreeNode*> m_rowsFound;
    // The chats still their outline that arrived after the walk, then their read.
    std::vector<QChatRowsSearch::Chat> m_late;
    std::unique_ptr<QChatRowsSearch> m_lateSearch;
    QSlicedWalk m_walk{[this] { return walkSlice(); }, [this] { onWalked(); }, this};
};
