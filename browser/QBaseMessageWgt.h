#pragma once

#include "QBaseDisplayWgt.h"
#include "QBaseTreeViewModel.h"
#include "QMessageTableModel.h"

#include <QHash>
#include <QPersistentModelIndex>

#include <memory>
#include <vector>

class IBaseChunk;
class QCategoryToolWgt;
class QChatTreeLoad;
class QDelegateControl;
class QLabel;
class QMessageNode;
class QMessageSortModel;
class QMessageTableViewDelegate;
class QMessageToolWgt;
class QMessageTreeFilterModel;
class QMessageTreeView;
class QMessageTreeViewDelegate;
class QMsgTableView;
class QTKScrollBar;
class QTKStyleButton;
class QTKViewImageRegistry;
class QTreeRefreshThread;
class QWhatsappMessageNode;

// The Messages view of the backup preview: the chats on the left, the chosen
// chat's messages as bubbles on the right, a search and account bar above the
// chats and a date bar above the messages. It keeps the check states of chats
// and messages in step and reports counts, sizes and the overall state. The
// pictures of the shown chat's attachments are made by a refresh worker as
// their bubbles are painted; videos and sounds play in the view's player. A
// chat that came as its outline (its rows to come, QChatRowsToCome) is read
// when it is shown, the view saying so until its messages arrive; it then
// stays built.
class QBaseMessageWgt : public QBaseDisplayWgt
{
    Q_OBJECT

public:
    QBaseMessageWgt(int type, QWidget* parent = nullptr);
    ~QBaseMessageWgt() override;

    void scanningSet() override;
    void scanFinishedSet() override;
    void resetData() override;
    int getFileCount() override;
    int getFileCheckedCount() override;
    // Walks every message: the page takes its counts and sizes from running
    // totals, so that no arrival or tick walks a chat of half a million.
    long long getFileSize() override;
    long long getFileCheckedSize() override;
    void addDataNode(QTreeNode* node) override;
    void resetControlLocation() override;
    void showExportView(bool exportView) override;
    QTreeNode* getValidRootNode() const override;
    void setDataCatagorys(const QList<unsigned long long>& categories) override;
    void setAllItemCheckState(int state) override;
    void itemCheckChange(bool refresh = true) override;
    void OnChangeCheckedState(bool checked) override;
    void OnSearchChange(QString text) override;
    void clickSearchCheck(bool checked) override;
    void refreshSearchCheckState() override;
    bool PlayIndex(const QModelIndex& index) override;
    void retranslateUi() override;
    // Lets go of the read of the shown chat's messages under way, if any: the
    // trees stay as they are (while an export takes them, say). The chat is
    // read again once it or the page is shown next.
    void stopLoading();

    virtual void TableViewCurrentChanged(const QModelIndex& index);
    virtual void OnFilterChangeSet();
    virtual void clickDateCheck(bool checked);
    virtual void refreshDateCheckState();
    virtual void OnSetDateRange(qint64 from, qint64 to);
    virtual void OnSetIsFilterDate(bool on);
    virtual void OnShowDataCatagory(quint64 category);
    // The text that names a message's sender: its number; empty for null.
    virtual QString getNumberName(QMessageNode* node);

    void clickTreeItemCheck(const QModelIndex& index, int state);
    // The state of the current chat's row in the chat list.
    void treeCheckStateChange(int state);
    void clickTableViewItemCheck(const QModelIndex& index, int state);
    void treePaintIndex(const QModelIndex& index);
    void RefreshTreeIndex(IBaseChunk* chunk);

    QTreeRefreshThread* refreshThread() const { return m_refresh; }
    QTKViewImageRegistry* imageRegistry() const { return m_images; }

signals:
    // A chat that came as its outline has its messages now.
    void emitChatBuilt(QTreeNode* chat);

protected:
    void showEvent(QShowEvent* event) override;
    QMsgTableView* chatView() const;
    QMessageTreeView* messageView() const;
    QMessageToolWgt* messageToolWgt() const;
    QCategoryToolWgt* categoryToolWgt() const;
    // The chat shown on the right, null when none.
    QWhatsappMessageNode* currentChat() const;

private:
    void InitTableView();
    void InitTreeView();
    void InitPlayButton();
    // A search's chats are found: the lists, the shown chat and the search's box follow.
    void onChatsSearched();
    // The shown chat's rows are filtered: a search's first match comes into view.
    void onMessagesFiltered();
    // "Searching messages..." while the chat list waits for a search's chats.
    void showSearchState();
    // A new worker for the shown chat; the old one takes its pictures with it.
    void creatTreeRefreshThread();
    QWhatsappMessageNode* chatAt(const QModelIndex& proxyIndex) const;
    // The chat list's row of a chat; invalid when the filters hide it.
    QModelIndex chatRowOf(const QWhatsappMessageNode* chat) const;
    void showFirstChatIfNone();
    // Points the chat list back at the shown chat without showing it anew; false when it is hidden.
    bool restoreShownChat();
    // The current chat's state, derived from its messages, into the chat list.
    void writeCurrentChatState();
    // Reads the shown chat's messages when it is still its outline; true
    // while they are read.
    bool loadShownChat();
    void onShownChatLoaded(QWhatsappMessageNode* days);
    void onShownChatLoadFailed(int failure);
    // What the view says in place of the shown chat's messages; None shows them.
    enum class LoadState { None, Loading, Unreadable, NoRoom };
    void showLoadState(LoadState state);
    // Whether the chat's messages are in its tree: not while it is its outline.
    static bool isBuilt(const QWhatsappMessageNode& chat);
    // The left strip of the message view, where the message check boxes stand.
    void repaintCheckStrip();

    QMessageToolWgt* m_messageTool;
    QCategoryToolWgt* m_categoryTool;
    QMessageTableModel m_chatModel;
    // The chat rows: the root's children as the flat model takes them.
    std::vector<IBaseChunk*> m_chatRows;
    bool m_scanFinished = false;
    // The chat whose messages the tree holds, and whether the chat list is
    // only being pointed back at it.
    QWhatsappMessageNode* m_shownChat = nullptr;
    bool m_restoringShownChat = false;
    // A search was typed whose first match in the shown chat has not been shown yet.
    bool m_firstMatchToShow = false;
    // The read of the shown chat's messages under way, and what the view says meanwhile.
    std::unique_ptr<QChatTreeLoad> m_load;
    QLabel* m_loadState = nullptr;
    // Over the foot of the chat list while a search reads chats again.
    QLabel* m_searchState = nullptr;
    LoadState m_loadStateShown = LoadState::None;
    QBaseTreeViewModel m_treeModel;
    QMsgTableView* m_chatView = nullptr;
    QMessageSortModel* m_chatProxy = nullptr;
    QMessageTableViewDelegate* m_chatDelegate = nullptr;
    QTKScrollBar* m_chatScroll = nullptr;
    QMessageTreeView* m_messageView = nullptr;
    QMessageTreeFilterModel* m_messageProxy = nullptr;
    QMessageTreeViewDelegate* m_messageDelegate = nullptr;
    QTKScrollBar* m_messageScroll = nullptr;
    QTKViewImageRegistry* m_images;
    QTreeRefreshThread* m_refresh = nullptr;
    // The rows waiting for a picture: a plain index goes stale when the filter changes.
    QHash<IBaseChunk*, QPersistentModelIndex> m_paintedRows;
    // The group only points at the button: it goes first.
    std::unique_ptr<QTKStyleButton> m_playButton;
    std::unique_ptr<QDelegateControl> m_playGroup;
};
