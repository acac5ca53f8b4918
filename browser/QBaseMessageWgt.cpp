/*
 * The Messages page: a chat list on the left (a table over a sort and filter proxy of m_chatModel,
 * which reads the page's m_chatRows) and, on the right, a tree of the chosen chat's days and
 * messages over a filter proxy of m_treeModel. Choosing a chat retires the picture worker, sets
 * the message bar's dates and the delegate's show type, and shows the chat's tree. A chat that is
 * still only an outline with rows to come is first read by a QChatTreeLoad, whose days are moved
 * into it. A tick in the tree goes up to the chat's row and the category, and the search and date
 * boxes are recounted from the nodes. A refresh worker makes the pictures of painted preview cells
 * and reports each one back.
 */
#include "QBaseMessageWgt.h"

#include "MMLog.h"
#include "QBaseIOSFileNode.h"
#include "QCategoryToolWgt.h"
#include "QChatRowsToCome.h"
#include "QChatTreeLoad.h"
#include "QDelegateControl.h"
#include "QInitCtrlStyle.h"
#include "QMessageSortModel.h"
#include "QMessageTableViewDelegate.h"
#include "QMessageToolWgt.h"
#include "QMessageTreeFilterModel.h"
#include "QMessageTreeView.h"
#include "QMessageTreeViewDelegate.h"
#include "QMsgTableView.h"
#include "QProcessMemory.h"
#include "QScanDataEmptyWgt.h"
#include "QTKProjectPath.h"
#include "QTKScrollBar.h"
#include "QTKStyleButton.h"
#include "QTKViewImageRegistry.h"
#include "QTKViewRowData.h"
#include "QTreeRefreshThread.h"
#include "QWhatsappMessageNode.h"
#include "TKCheckState.h"

#include <QHeaderView>
#include <QLabel>

#include <algorithm>
#include <set>
#include <utility>

namespace {
// Width of the chat list; the message view, its load label and the message bar all start at this
// x.
constexpr int kChatListWidth = 346;
// Height of a one-row bar; the message side always uses it, whatever the number of categories.
constexpr int kBarHeight = 61;
// The strip that says a search reads chats again.
constexpr int kSearchStateHeight = 32;
// Used by the left column when there is more than one category, so the category bar gets a second
// row and the chat list starts lower.
constexpr int kTwoRowBarHeight = 107;
// The left strip of the message viewport where the check boxes are drawn; only it is repainted
// after a tick.
constexpr int kCheckStripWidth = 30;
// The chat column that the search filters on and that is refreshed once a search ends.
constexpr int kTextColumn = 2;

// Sized in pixels rather than points; used for the day, message and name fonts of the tree.
QFont viewerFont(int pixels)
{
    QFont font(QStringLiteral("helvetica neue"));
    font.setPixelSize(pixels);
    return font;
}
} // namespace

// The tool bars and the picture registry exist before the views are built, because both Init
// methods connect to them or pass them on.
QBaseMessageWgt::QBaseMessageWgt(int type, QWidget* parent)
    : QBaseDisplayWgt(type, parent)
    , m_messageTool(new QMessageToolWgt(this))
    , m_categoryTool(new QCategoryToolWgt(this))
    , m_images(new QTKViewImageRegistry(this))
{
    setToolWgt(m_categoryTool, m_messageTool);
    // A new date range turns date filtering on through OnSetDateRange.
    connect(m_messageTool, &QMessageToolWgt::emitRangeChange, this, &QBaseMessageWgt::OnSetDateRange);
    connect(m_messageTool, &QMessageToolWgt::emitDateClicked, this, &QBaseMessageWgt::clickDateCheck);
    connect(m_categoryTool, &QCategoryToolWgt::emitCategoryChange, this, &QBaseMessageWgt::OnShowDataCatagory);
    // The chat list first, then the tree. showExportView runs last because it touches both views
    // and both delegates.
    InitTableView();
    InitTreeView();
    showExportView(isExportView());
}

QBaseMessageWgt::~QBaseMessageWgt()
{
    // The worker frees its pictures through the registry and the nodes now,
    // and itself once its threads let go, without the page waiting for them.
    if (m_refresh)
        m_refresh->retire();
    // The views go before the models they show.
    delete m_chatView;
    delete m_messageView;
}

// Builds the chat list: the table shows m_chatProxy, which sorts and filters m_chatModel, which in
// turn reads the rows pushed into m_chatRows.
void QBaseMessageWgt::InitTableView()
{
    m_chatView = new QMsgTableView(this);
    m_chatView->SetToolTip(true);
    // The three labels only give the model its three columns; the header is hidden below.
    m_chatModel.setHeaderList({"1", "2", "3"});
    QInitCtrlStyle::InitViewModelFont(static_cast<QTKViewModelDrawAttribute*>(&m_chatModel));
    // Parented to the view, so the proxy goes when the view is deleted in the destructor.
    m_chatProxy = new QMessageSortModel(m_chatView);
    QInitCtrlStyle::InitTkSortModel(m_chatProxy);
    m_chatProxy->setSourceModel(&m_chatModel);
    // Rows added while a scan runs are sorted and filtered as they arrive.
    m_chatProxy->setDynamicSortFilter(true);
    m_chatProxy->setFilterKeyColumn(kTextColumn);
    m_chatView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_chatView->setModel(m_chatProxy);
    m_chatView->setSortModel(m_chatProxy);
    m_chatView->setSourceModel(&m_chatModel);
    // The model keeps a pointer to the page's vector: addDataNode pushes a chat there, and
    // resetData empties it before refreshing the model.
    m_chatModel.setDatas(&m_chatRows);
    // Column 0 holds the check box (10 wide, or 36 in the export view, as showExportView sets
    // again); column 1 is 40 wide.
    m_chatView->setColumnWidth(0, 10);
    m_chatView->setColumnWidth(1, 40);
    m_chatDelegate = new QMessageTableViewDelegate(m_chatView);
    QInitCtrlStyle::InitTkStyleDelegate(m_chatDelegate, false);
    m_chatView->setItemDelegate(m_chatDelegate);
    m_chatView->setStyleDelegate(m_chatDelegate);
    m_chatView->horizontalHeader()->hide();
    m_chatView->horizontalHeader()->setSortIndicatorShown(false);
    m_chatView->horizontalHeader()->setStretchLastSection(true);
    m_chatView->horizontalHeader()->setDefaultSectionSize(5);
    m_chatView->setSortingEnabled(true);
    // The starred entry is the greatest row, so a falling order starts with it.
    m_chatView->sortByColumn(0, Qt::DescendingOrder);
    // Every chat row is 60 pixels high.
    m_chatView->verticalHeader()->setDefaultSectionSize(60);
    m_chatScroll = new QTKScrollBar(m_chatView);
    QInitCtrlStyle::InitTkScrollBar(m_chatScroll, 2);
    m_chatView->setVerticalScrollBar(m_chatScroll);
    // A new current row opens its chat, and the proxy's search signals drive the searching strip
    // and the follow-up once the search ends.
    connect(m_chatView, &QMsgTableView::emitCurrentChanged, this, &QBaseMessageWgt::TableViewCurrentChanged);
    connect(m_chatProxy, &QMessageSortModel::emitSearched, this, &QBaseMessageWgt::onChatsSearched);
    connect(m_chatProxy, &QMessageSortModel::emitSearching, this, &QBaseMessageWgt::showSearchState);
    connect(m_chatDelegate, &QMessageTableViewDelegate::emitCheckStateChange, this,
            &QBaseMessageWgt::clickTableViewItemCheck);
}

// Builds the message side: the tree over m_messageProxy, its delegate and scroll bar, the load and
// search labels, the play button, and the first picture worker.
void QBaseMessageWgt::InitTreeView()
{
    const QColor viewColor(239, 239, 239);
    const QColor white(255, 255, 255);
    m_messageView = new QMessageTreeView(this);
    // Covers the message view (see resetControlLocation); it stays hidden until showLoadState
    // gives it a text.
    m_loadState = new QLabel(this);
    QInitCtrlStyle::InitLabel(m_loadState, 13, false);
    m_loadState->setAlignment(Qt::AlignCenter);
    m_loadState->setWordWrap(true);
    m_loadState->hide();
    // The strip along the bottom of the chat list; showSearchState shows it while the chat search
    // runs.
    m_searchState = new QLabel(this);
    QInitCtrlStyle::InitLabel(m_searchState, 13, false);
    m_searchState->setAlignment(Qt::AlignCenter);
    m_searchState->setStyleSheet(QStringLiteral("background-color: #f5f5f5; border-top: 1px solid #e0e0e0;"));
    m_searchState->hide();
    m_treeModel.setHeaderList({"1"});
    // Parented to the view, like the chat proxy.
    m_messageProxy = new QMessageTreeFilterModel(m_messageView);
    m_messageProxy->setSourceModel(&m_treeModel);
    // One level of rows, days beside their messages, of which the view
    // measures and paints only those it shows.
    m_messageView->setModel(m_messageProxy);
    // A long chat's filter ends after the call that changed it.
    connect(m_messageProxy, &QMessageTreeFilterModel::emitFiltered, this, &QBaseMessageWgt::onMessagesFiltered);
    m_messageView->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_messageView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_messageView->setStyleSheet(QString("QMessageTreeView { background-color: %1; }").arg(viewColor.name()));
    QInitCtrlStyle::InitFont(m_messageView, 13, false);
    const QFont font = viewerFont(13);

    m_messageDelegate = new QMessageTreeViewDelegate(m_messageView);
    m_messageView->setItemDelegate(m_messageDelegate);
    m_messageDelegate->setTreeView(m_messageView);
    m_messageDelegate->setViewBgColor(viewColor);
    m_messageDelegate->setExpandWidth(0);
    m_messageDelegate->showRootTag(false);
    m_messageDelegate->setLineColor(viewColor);
    m_messageDelegate->setRootTextColor(viewColor, viewColor, viewColor);
    m_messageDelegate->setRootBgColor(white);
    m_messageDelegate->setRootFont(font);
    m_messageDelegate->setItemFont(font);
    m_messageDelegate->setImageDrawType(QTKViewDrawDelegate::DrawCrop);
    m_messageDelegate->setTextShadowRect(QRect(QPoint(2, 95), QPoint(21, 95)));
    m_messageDelegate->setItemAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_messageDelegate->setItemFrameMargins(0, 0, 0, 0);
    m_messageDelegate->setItemBgColor(white, white, white, QColor(0, 0, 0));
    // Level-0 rows are 100 pixels high.
    m_messageDelegate->setItemHeight(0, 100);
    m_messageDelegate->setImageBgColor(QColor(255, 255, 255, 1));
    m_messageDelegate->setImageMargins(0, 5, 0, 5);
    m_messageDelegate->setNameFont(viewerFont(11));
    m_messageDelegate->setDrawNameColor(QColor(153, 153, 153));
    const QString common = QTKProjectPath::getResourcePath() + "/image/common/";
    m_messageDelegate->setCheckboxImage(common + "btn_uncheck.png", common + "btn_partially.png",
                                        common + "btn_check.png");

    // The view takes its click area for the check box from the delegate that draws it, so it has
    // to follow the delegate's setup.
    m_messageView->setMsgCheckedArea(m_messageDelegate->getMsgCheckBoxRect());
    connect(m_messageView, &QMessageTreeView::emitCheckStateChange, this, &QBaseMessageWgt::clickTreeItemCheck);
    m_messageScroll = new QTKScrollBar(m_messageView);
    QInitCtrlStyle::InitTkScrollBar(m_messageScroll, QColor(203, 214, 224), viewColor, 2);
    m_messageView->setVerticalScrollBar(m_messageScroll);
    // The same registry is handed to every refresh worker, so the pictures a worker makes are the
    // ones this delegate paints.
    m_messageDelegate->setImageRegistry(m_images);
    // Needs m_messageDelegate, which gets the button group.
    InitPlayButton();
    // Each painted cell is reported to treePaintIndex, which queues its picture with the worker.
    connect(m_messageDelegate, &QMessageTreeViewDelegate::emitPaintIndex, this, &QBaseMessageWgt::treePaintIndex);
    creatTreeRefreshThread();
}

// The play button and its group are owned by the page, not parented; the delegate draws them in
// the cells, and a click reports the cell's index to PlayIndex.
void QBaseMessageWgt::InitPlayButton()
{
    m_playButton = std::make_unique<QTKStyleButton>();
    m_playButton->setText(QStringLiteral("play"));
    m_playButton->setButtonImage(QTKProjectPath::getResourcePath() + "/image/MainWgt/Recovery/btn_play.png", QString(),
                                 false);
    m_playGroup = std::make_unique<QDelegateControl>(0);
    m_playGroup->addButton(m_playButton.get());
    m_playGroup->setDrawWidth(m_playButton->width());
    m_playGroup->setDrawHeight(m_playButton->height());
    // On every playable cell, not only under the mouse.
    m_playGroup->setHoverShow(false);
    m_messageDelegate->addButtonWidget(m_playGroup.get());
    connect(m_playButton.get(), &QTKStyleButton::emitClickIndex, this, &QBaseMessageWgt::PlayIndex);
}

// A fresh worker every time. Callers retire the previous one first (resetData,
// TableViewCurrentChanged); only the constructor has none to retire.
void QBaseMessageWgt::creatTreeRefreshThread()
{
    m_refresh = new QTreeRefreshThread(this);
    m_refresh->setTempPath(tempPath());
    m_refresh->setImageRegistry(m_images);
    connect(m_refresh, &QTreeRefreshThread::emitFinishChunk, this, &QBaseMessageWgt::RefreshTreeIndex);
}

// Queues a picture only for a file message that can be previewed and has none yet. The index is
// kept as a persistent index under its message so it still points at the row when the picture
// comes back.
void QBaseMessageWgt::treePaintIndex(const QModelIndex& index)
{
    auto* message = dynamic_cast<QMessageNode*>(QTKViewRowData::chunk(index));
    if (!message || !message->GetImage().empty() || !message->getIsCanPreview() || !message->getIsFileMsg())
        return;
    m_paintedRows.insert(message, QPersistentModelIndex(index));
    m_refresh->queueChunks({message});
}

// Each stored index is used once (take). The picture is applied only when the message's day
// belongs to the chat selected now and its row still exists; a change of chat has already cleared
// the map.
void QBaseMessageWgt::RefreshTreeIndex(IBaseChunk* chunk)
{
    const QPersistentModelIndex painted = m_paintedRows.take(chunk);
    const auto* node = dynamic_cast<const QTreeNode*>(chunk);
    const QTreeNode* day = node ? node->getParent() : nullptr;
    QWhatsappMessageNode* chat = currentChat();
    if (!chat || !day || day->getParent() != chat || !painted.isValid())
        return;
    // The proxy refreshes just that cell; for column 0 the whole viewport is also repainted.
    m_messageProxy->refreshIndex(painted);
    if (painted.column() == 0)
        m_messageView->viewport()->update();
}

// Returns false, and does nothing, for a row that is not a playable file; otherwise it selects the
// row first, then plays it.
bool QBaseMessageWgt::PlayIndex(const QModelIndex& index)
{
    auto* file = dynamic_cast<QBaseIOSFileNode*>(QTKViewRowData::chunk(index));
    if (!file || !file->getIsPlayFile())
        return false;
    m_messageView->setCurrentIndex(index);
    PlayChunk(file);
    return true;
}

QMsgTableView* QBaseMessageWgt::chatView() const { return m_chatView; }
QMessageTreeView* QBaseMessageWgt::messageView() const { return m_messageView; }
QMessageToolWgt* QBaseMessageWgt::messageToolWgt() const { return m_messageTool; }
QCategoryToolWgt* QBaseMessageWgt::categoryToolWgt() const { return m_categoryTool; }

// Maps a list index to the chat behind it; an invalid index, or a row whose chunk is not a chat,
// gives null.
QWhatsappMessageNode* QBaseMessageWgt::chatAt(const QModelIndex& proxyIndex) const
{
    const QModelIndex source = m_chatProxy->mapToSource(proxyIndex);
    if (!source.isValid())
        return nullptr;
    return dynamic_cast<QWhatsappMessageNode*>(static_cast<IBaseChunk*>(source.internalPointer()));
}

// Null when no chat is chosen.
QWhatsappMessageNode* QBaseMessageWgt::currentChat() const { return chatAt(m_chatView->currentIndex()); }

// A linear walk over the proxy's rows. It returns an invalid index when chat is null or is
// filtered out of the list.
QModelIndex QBaseMessageWgt::chatRowOf(const QWhatsappMessageNode* chat) const
{
    for (int row = 0; chat && row < m_chatProxy->rowCount(); ++row) {
        const QModelIndex index = m_chatProxy->index(row, 0);
        if (chatAt(index) == chat)
            return index;
    }
    return QModelIndex();
}

void QBaseMessageWgt::repaintCheckStrip()
{
    m_messageView->viewport()->update(QRect(0, 0, kCheckStripWidth, m_messageView->viewport()->height()));
}

// Writes the chosen chat's state, derived from its nodes, to its row in the list.
void QBaseMessageWgt::writeCurrentChatState()
{
    if (const QWhatsappMessageNode* chat = currentChat())
        treeCheckStateChange(derivedCheckState(*chat));
}

// Check states live in column 0 of the chat proxy, whatever column is current.
void QBaseMessageWgt::treeCheckStateChange(int state)
{
    const QModelIndex current = m_chatView->currentIndex();
    if (current.isValid())
        m_chatProxy->itemCheckStateChanged(m_chatProxy->index(current.row(), 0), state);
}

// Empty for a null node.
QString QBaseMessageWgt::getNumberName(QMessageNode* node)
{
    return node ? QString::fromStdString(node->getNumber()) : QString();
}

// Puts the page back into its scanning state: an empty tree, no filters, no category, no date
// filter, and check boxes off until the scan ends.
void QBaseMessageWgt::scanningSet()
{
    m_scanFinished = false;
    QBaseDisplayWgt::scanningSet();
    m_chatView->show();
    m_messageView->show();
    m_chatModel.refresh();
    m_treeModel.setDatas(nullptr);
    m_treeModel.refresh();
    // An empty fixed-string pattern matches every row, which clears the search in both proxies and
    // both delegates.
    const QRegExp none(QString(), Qt::CaseInsensitive, QRegExp::FixedString);
    m_chatProxy->setFilterRegExp(none);
    m_messageProxy->setFilterRegExp(none);
    m_chatDelegate->setFilterRegExp(none);
    m_messageDelegate->setFilterRegExp(none);
    // Category 0 lets addDataNode adopt the category of the first chat that arrives.
    m_chatProxy->setFilterCatagory(0);
    m_messageProxy->setFilterCatagory(0);
    m_chatModel.refreshColumn(kTextColumn);
    repaintCheckStrip();
    m_chatDelegate->setCheckboxEnable(false);
    m_messageView->setCheckboxEnable(false);
    m_messageTool->setIsFilterByDate(false);
    OnSetIsFilterDate(false);
    resetControlLocation();
}

// Turns the check boxes on, offers the categories found, and takes the first date range from the
// starred chat.
void QBaseMessageWgt::scanFinishedSet()
{
    QBaseDisplayWgt::scanFinishedSet();
    m_chatDelegate->setCheckboxEnable(true);
    m_messageView->setCheckboxEnable(true);
    QWhatsappMessageNode* starred = nullptr;
    // The set keeps each category once and in ascending order, so setDataCatagorys shows the
    // smallest first.
    std::set<unsigned long long> categories;
    for (QTreeNode* child : rootNode()->getChildrenList()) {
        auto* chat = dynamic_cast<QWhatsappMessageNode*>(child);
        if (!chat)
            continue;
        if (chat->getIsStarred())
            starred = chat;
        categories.insert(chat->getFilterCategory());
    }
    setDataCatagorys(QList<unsigned long long>(categories.begin(), categories.end()));
    // The starred chat's range goes into the bar, and into the filter only when date filtering is
    // already on.
    if (starred) {
        const qint64 from = starred->getMsgMinDate();
        const qint64 to = starred->getMsgMaxDate();
        m_messageTool->setDateRange(from, to);
        if (m_messageTool->isFilterByDate())
            OnSetDateRange(from, to);
    }
    // Set before showFirstChatIfNone, so chats that still arrive (see addDataNode) also get a
    // first chat chosen.
    m_scanFinished = true;
    showFirstChatIfNone();
    resetControlLocation();
}

// Only when nothing is chosen; row 0 of the falling sort is the starred entry when there is one.
void QBaseMessageWgt::showFirstChatIfNone()
{
    if (!m_chatView->currentIndex().isValid() && m_chatProxy->rowCount() > 0)
        m_chatView->setCurrentIndex(m_chatProxy->index(0, 0));
}

// The worker is retired before the trees go, then a new one is made at once, because
// treePaintIndex uses m_refresh without a null check.
void QBaseMessageWgt::resetData()
{
    // The worker may hold messages of the trees that go below: it lets go of them now.
    if (m_refresh)
        m_refresh->retire();
    m_paintedRows.clear();
    creatTreeRefreshThread();
    // Any read is stopped and the tree emptied before m_chatRows is freed, so neither the model
    // nor a load points into the freed rows.
    stopLoading();
    showLoadState(LoadState::None);
    m_shownChat = nullptr;
    m_treeModel.setDatas(nullptr);
    QProcessMemory::emptyAndFree(m_chatRows);
    m_chatModel.refresh();
    QBaseDisplayWgt::resetData();
}

int QBaseMessageWgt::getFileCount() { return rootNode()->getFileCount(); }
// A non-negative count from checkedOnceTicked is used as it stands; a negative one falls back to
// the root's own check count.
int QBaseMessageWgt::getFileCheckedCount()
{
    const int ticked = checkedOnceTicked();
    return ticked >= 0 ? ticked : rootNode()->getCheckCount();
}

namespace {
// The attachment sizes of the messages under a chat's days that pass; those
// of a chat still its outline, its rows to come's when they pass.
template <class Pass>
long long chatMessageSizes(const QTreeNode& chat, Pass pass)
{
    // Example: under isChecked, a built chat with one day whose messages are 100 and 200 bytes,
    // only the second ticked, gives 200; with the always-true pass it gives 300.
    if (const QChatRowsToCome* come = QChatRowsToCome::of(chat))
        return pass(*come) ? come->getFileSize() : 0;
    long long size = 0;
    for (const QTreeNode* day : chat.getChildrenList()) {
        for (const QTreeNode* message : day->getChildrenList()) {
            const auto* file = dynamic_cast<const QBaseIOSFileNode*>(message);
            if (file && pass(*file))
                size += file->getFileSize();
        }
    }
    return size;
}

// The same over the chats of the root that pass.
template <class Pass>
long long messageSizes(const QTreeNode& root, Pass pass)
{
    // The same pass is applied to each chat and to its messages, so under isChecked an unticked
    // chat adds nothing.
    long long size = 0;
    for (const QTreeNode* chat : root.getChildrenList()) {
        if (pass(*chat))
            size += chatMessageSizes(*chat, pass);
    }
    return size;
}

// Partly ticked counts as ticked, as any state above Unchecked does.
bool isChecked(const QTreeNode& node) { return node.GetCheck() > TK_UI::Unchecked; }
} // namespace

long long QBaseMessageWgt::getFileSize()
{
    return messageSizes(*rootNode(), [](const QTreeNode&) { return true; });
}

long long QBaseMessageWgt::getFileCheckedSize() { return messageSizes(*rootNode(), isChecked); }

// The base class is told even of a null node; only a real one becomes a list row, appended so the
// model inserts it as the last row.
void QBaseMessageWgt::addDataNode(QTreeNode* node)
{
    QBaseDisplayWgt::addDataNode(node);
    if (!node)
        return;
    m_chatRows.push_back(node);
    m_chatModel.insertRefeshLastRow();
    const auto* chat = dynamic_cast<const QBaseIOSFileNode*>(node);
    // Only while the message proxy has no category, which after scanningSet means the first chat
    // that carries one.
    if (chat && m_messageProxy->getFilterCatagory() == 0) {
        m_chatProxy->setFilterCatagory(chat->getFilterCategory());
        m_messageProxy->setFilterCatagory(chat->getFilterCategory());
    }
    // The chats can arrive after the scan's end.
    if (m_scanFinished)
        showFirstChatIfNone();
}

// Example: a 1000×700 page with two categories puts the chat list at (0,107), 346×593, the message
// view at (346,61), 654×639, and the search strip at (0,668), 346×32.
void QBaseMessageWgt::resetControlLocation()
{
    QBaseDisplayWgt::resetControlLocation();
    const int top = dataCatagorys().size() > 1 ? kTwoRowBarHeight : kBarHeight;
    const int w = width();
    const int h = height();
    m_chatView->setGeometry(0, top, kChatListWidth, h - top);
    m_messageView->setGeometry(kChatListWidth, kBarHeight, w - kChatListWidth, h - kBarHeight);
    // The load label covers the message view exactly.
    m_loadState->setGeometry(m_messageView->geometry());
    m_searchState->setGeometry(0, h - kSearchStateHeight, kChatListWidth, kSearchStateHeight);
    // The empty-page widget spans the whole width below the left bar.
    emptyWgt()->setGeometry(0, top, w, h - top);
    m_categoryTool->setGeometry(0, 0, kChatListWidth, top);
    m_messageTool->setGeometry(kChatListWidth, 0, w - kChatListWidth, kBarHeight);
    // A hidden page gets its resize events only when shown, but the bars
    // measure the chat header against their controls as soon as a chat is chosen.
    m_categoryTool->resetControlLocation();
    m_messageTool->resetControlLocation();
}

// In the export view the chat check box gets the wider column 0 and the message check boxes show;
// outside it, column -1 hides the chat boxes.
void QBaseMessageWgt::showExportView(bool exportView)
{
    QBaseDisplayWgt::showExportView(exportView);
    m_chatView->setColumnWidth(0, exportView ? 36 : 10);
    m_chatView->setColumnWidth(1, 40);
    m_chatDelegate->setCheckInColumn(exportView ? 0 : -1);
    m_messageView->setCheckboxEnable(exportView);
    m_messageDelegate->setShowCheckBox(exportView);
    m_messageView->viewport()->update();
}

// Marks what an export writes: a chat when it is ticked or partly ticked, a message only when it
// is a file and ticked. It always returns the root.
QTreeNode* QBaseMessageWgt::getValidRootNode() const
{
    for (QTreeNode* chatNode : rootNode()->getChildrenList()) {
        auto* chat = dynamic_cast<QBaseIOSFileNode*>(chatNode);
        if (!chat)
            continue;
        chat->setIsExport(chat->GetCheck() != TK_UI::Unchecked);
        for (QTreeNode* day : chat->getChildrenList()) {
            for (QTreeNode* message : day->getChildrenList()) {
                if (auto* file = dynamic_cast<QBaseIOSFileNode*>(message))
                    file->setIsExport(file->isFile() && file->GetCheck() != TK_UI::Unchecked);
            }
        }
    }
    return rootNode();
}

// The first category is shown before the combo is filled; the layout is redone because the bar
// height depends on the number of categories.
void QBaseMessageWgt::setDataCatagorys(const QList<unsigned long long>& categories)
{
    QBaseDisplayWgt::setDataCatagorys(categories);
    if (!categories.isEmpty())
        OnShowDataCatagory(categories.first());
    m_categoryTool->InitCatagoryCmb(categories);
    resetControlLocation();
}

// A partial state sets no row; the proxy only rereads its rows' states.
void QBaseMessageWgt::setAllItemCheckState(int state)
{
    // The chats show the state at once, their messages as the tick walks on;
    // a tick that ends partly over what the user changed leaves each chat's own.
    if (state == TK_UI::PartlyChecked)
        m_chatProxy->rowsCheckChanged();
    else
        m_chatProxy->setAllItemCheck(state);
    m_messageView->viewport()->update();
    refreshSearchCheckState();
    // The shown chat's select-all box follows a tick of the whole category.
    refreshDateCheckState();
}

// With refresh set, the search and date boxes are recounted first; the root's derived state is
// always sent.
void QBaseMessageWgt::itemCheckChange(bool refresh)
{
    if (refresh) {
        refreshSearchCheckState();
        refreshDateCheckState();
    }
    emit emitItemCheckState(derivedCheckState(*rootNode()));
}

// Ticks or unticks the tree's current row.
void QBaseMessageWgt::OnChangeCheckedState(bool checked)
{
    clickTreeItemCheck(m_messageView->currentIndex(), checked ? TK_UI::Checked : TK_UI::Unchecked);
}

// A fixed, case-insensitive string: the text is never read as a pattern. The tree and both
// delegates filter at once; the chat list follows when its search ends.
void QBaseMessageWgt::OnSearchChange(QString text)
{
    const QRegExp pattern(text, Qt::CaseInsensitive, QRegExp::FixedString);
    // The shown chat's first match comes into view once its rows are filtered,
    // which a short chat's are in this call.
    m_firstMatchToShow = true;
    m_messageProxy->setFilterRegExp(pattern);
    m_chatDelegate->setFilterRegExp(pattern);
    m_messageDelegate->setFilterRegExp(pattern);
    // The rest follows once the chats that hold the text are found.
    m_chatProxy->search(pattern);
    showSearchState();
}

// Also reached from the proxy's searching signal; raised so it stays above the chat list.
void QBaseMessageWgt::showSearchState()
{
    // A heavy user's chats not opened are read again: the list says why it waits.
    m_searchState->setText(tr("Searching messages..."));
    m_searchState->setVisible(!m_chatProxy->isSearched());
    if (m_searchState->isVisible())
        m_searchState->raise();
}

// Runs when the chat search ends: hides the strip, repaints the text column and the check strip,
// and rechooses a chat or shows the empty page.
void QBaseMessageWgt::onChatsSearched()
{
    showSearchState();
    m_chatModel.refreshColumn(kTextColumn);
    repaintCheckStrip();
    // The shown chat's matches showed long before: the view stays where the
    // user scrolled meanwhile.
    OnFilterChangeSet();
    refreshSearchCheckState();
}

// exchange clears the flag, so only the first filter after a change of search scrolls to the top;
// a later date filter leaves the view where it is.
void QBaseMessageWgt::onMessagesFiltered()
{
    if (std::exchange(m_firstMatchToShow, false))
        m_messageView->scrollToTop();
    refreshDateCheckState();
}

// Only the rows the list shows now, those that pass the search and the category. The built, chosen
// chat is ticked through the message proxy, so only its shown messages; every other chat ticks all
// of its items.
void QBaseMessageWgt::clickSearchCheck(bool checked)
{
    const int state = checked ? TK_UI::Checked : TK_UI::Unchecked;
    const int currentRow = m_chatView->currentIndex().row();
    // The chats' nodes, then one change for the list: a change a row recounts
    // every row, thousands of chats times thousands.
    for (int row = 0; row < m_chatProxy->rowCount(); ++row) {
        QWhatsappMessageNode* chat = chatAt(m_chatProxy->index(row, 0));
        if (!chat)
            continue;
        chat->SetCheck(state);
        if (row == currentRow && isBuilt(*chat)) {
            m_messageProxy->setAllItemCheck(state);
            repaintCheckStrip();
        } else {
            chat->setCheckAllItem(checked);
        }
    }
    m_chatProxy->rowsCheckChanged();
    writeCurrentChatState();
    itemCheckChange(false);
    refreshDateCheckState();
}

// Example: three rows with two ticked and one unticked give a partial box. With no rows, checked
// equals rows at 0 and the box is Checked.
void QBaseMessageWgt::refreshSearchCheckState()
{
    const int rows = m_chatProxy->rowCount();
    int checked = 0;
    bool some = false;
    for (int row = 0; row < rows; ++row) {
        const QWhatsappMessageNode* chat = chatAt(m_chatProxy->index(row, 0));
        const int state = chat ? chat->GetCheck() : TK_UI::Unchecked;
        checked += state == TK_UI::Checked ? 1 : 0;
        some = some || state >= TK_UI::PartlyChecked;
    }
    Qt::CheckState state = Qt::Unchecked;
    if (checked == rows)
        state = Qt::Checked;
    else if (some)
        state = Qt::PartiallyChecked;
    m_categoryTool->setSearchCheckState(state);
}


// Ignores an invalid row, and the row restoreShownChat selects again, so a restore keeps the tree,
// the worker and any read as they were.
void QBaseMessageWgt::TableViewCurrentChanged(const QModelIndex& index)
{
    if (!index.isValid() || (m_restoringShownChat && chatAt(index) == m_shownChat))
        return;
    // The painted rows belong to the old chat's tree, so the worker and its pending indexes go
    // before the tree changes.
    if (m_refresh)
        m_refresh->retire();
    m_refresh = nullptr;
    m_paintedRows.clear();
    QWhatsappMessageNode* chat = chatAt(index);
    if (chat) {
        m_messageTool->setSelectNode(chat);
        m_messageTool->setDateRange(chat->getMsgMinDate(), chat->getMsgMaxDate());
        if (m_messageTool->isFilterByDate()) {
            OnSetIsFilterDate(true);
            OnSetDateRange(chat->getMsgMinDate(), chat->getMsgMaxDate());
        } else {
            OnSetIsFilterDate(false);
        }
        // A starred chat wins over a broadcast one; any other chat is ordinary.
        int showType = QMessageTreeViewDelegate::OrdinaryChat;
        if (chat->getIsStarred())
            showType = QMessageTreeViewDelegate::StarredEntry;
        else if (chat->getIsBroadcast())
            showType = QMessageTreeViewDelegate::BroadcastChat;
        m_messageDelegate->setMessageShowType(showType);
    }
    // Compared before m_shownChat is replaced. Only another chat stops the running read; the same
    // chat goes on with it.
    const bool anotherChat = chat != m_shownChat;
    if (anotherChat)
        stopLoading();
    m_shownChat = chat;
    // loadShownChat reads m_shownChat, so it must come after the assignment. While it reads, the
    // tree is empty until onShownChatLoaded fills it.
    m_treeModel.setDatas(loadShownChat() ? nullptr : chat);
    // Another chat opens at its start (under a search, at its first match); the
    // same chat shown again, as each chat of a running scan arrives, stays where it was read.
    if (anotherChat)
        m_messageView->scrollToTop();
    // The new worker starts with no painted rows, after the map was cleared above.
    creatTreeRefreshThread();
    refreshDateCheckState();
}

// With rows but nothing chosen, the chat shown before comes back if it still passes, or else the
// first row. With no rows the views hide and the empty page shows.
void QBaseMessageWgt::OnFilterChangeSet()
{
    const int rows = m_chatProxy->rowCount();
    if (!m_chatView->currentIndex().isValid() && rows > 0 && !restoreShownChat())
        m_chatView->setCurrentIndex(m_chatProxy->index(0, 0));
    m_chatView->setVisible(rows > 0);
    m_messageView->setVisible(rows > 0);
    showEmptyWgt(rows == 0);
    if (rows == 0)
        m_messageTool->setSelectNode(nullptr);
}

// The flag is set only for this one call, so TableViewCurrentChanged returns early; the
// date-filter choice is saved around setSelectNode and written back.
bool QBaseMessageWgt::restoreShownChat()
{
    // A search that hid every chat gives the shown one back as it was, date range and all.
    const QModelIndex shown = chatRowOf(m_shownChat);
    if (!shown.isValid())
        return false;
    m_restoringShownChat = true;
    m_chatView->setCurrentIndex(shown);
    m_restoringShownChat = false;
    const bool dated = m_messageTool->isFilterByDate();
    m_messageTool->setSelectNode(m_shownChat);
    m_messageTool->setIsFilterByDate(dated);
    return true;
}

// Does nothing with no chosen chat. An outline chat ticks all its rows to come; a built one ticks
// the rows the message proxy shows.
void QBaseMessageWgt::clickDateCheck(bool checked)
{
    if (!m_chatView->currentIndex().isValid())
        return;
    if (m_shownChat && !isBuilt(*m_shownChat))
        m_shownChat->setCheckAllItem(checked);
    else
        m_messageProxy->setAllItemCheck(checked ? TK_UI::Checked : TK_UI::Unchecked);
    repaintCheckStrip();
    writeCurrentChatState();
    itemCheckChange(false);
}

// Example: two shown days with 3 files and 1 ticked, and 2 files and 2 ticked, give 3 of 5 and a
// partial box. No ticks give Unchecked even when there are no files; days outside the date range
// are skipped only while date filtering is on.
void QBaseMessageWgt::refreshDateCheckState()
{
    int total = 0;
    int checked = 0;
    if (m_shownChat && !isBuilt(*m_shownChat)) {
        total = m_shownChat->getFileCount();
        checked = m_shownChat->getCheckCount();
    } else if (m_chatView->currentIndex().isValid()) {
        qint64 from = 0;
        qint64 to = 0;
        m_messageProxy->getFilterDateRange(from, to);
        for (int day = 0; day < m_messageProxy->dayCount(); ++day) {
            const auto* node = dynamic_cast<const QMessageNode*>(
                QBaseTreeViewModel::dataForIndex(m_messageProxy->dayIndex(day)));
            if (!node)
                continue;
            const qint64 value = node->getMsgDateValue();
            if (m_messageProxy->getIsFilterDate() && (value < from || value > to))
                continue;
            total += node->getFileCount();
            checked += node->getCheckCount();
        }
    }
    Qt::CheckState state = Qt::PartiallyChecked;
    if (checked == 0)
        state = Qt::Unchecked;
    else if (checked == total)
        state = Qt::Checked;
    m_messageTool->setDateCheckState(state);
}

// Filtering is switched on before the range is applied, then the date box is recounted over the
// days left.
void QBaseMessageWgt::OnSetDateRange(qint64 from, qint64 to)
{
    OnSetIsFilterDate(true);
    m_messageProxy->setFilterDateRange(from, to);
    refreshDateCheckState();
}

void QBaseMessageWgt::OnSetIsFilterDate(bool on) { m_messageProxy->setIsFilterDate(on); }

// Both proxies take the category, then the chosen chat and the page's visibility are settled for
// the rows that pass.
void QBaseMessageWgt::OnShowDataCatagory(quint64 category)
{
    m_chatProxy->setFilterCatagory(category);
    m_messageProxy->setFilterCatagory(category);
    OnFilterChangeSet();
}

// The proxy applies the state to the index; the strip, the chat's list row and both boxes then
// follow, and the root's state is sent.
void QBaseMessageWgt::clickTreeItemCheck(const QModelIndex& index, int state)
{
    m_messageProxy->itemCheckStateChanged(index, state);
    repaintCheckStrip();
    writeCurrentChatState();
    itemCheckChange(true);
}

// Example: ticking a chat row that is not the shown one ticks all its items first, then its row;
// for the shown, built chat the row comes first, then every message the proxy shows.
void QBaseMessageWgt::clickTableViewItemCheck(const QModelIndex& index, int state)
{
    QWhatsappMessageNode* chat = chatAt(index);
    // A chat still its outline ticks its rows to come, shown or not.
    const bool shown = index.row() == m_chatView->currentIndex().row() && chat && isBuilt(*chat);
    // The messages before the chat's own state: a tick of the category still
    // walking then leaves the chat to the user without setting it first.
    if (!shown && chat)
        chat->setCheckAllItem(state != TK_UI::Unchecked);
    m_chatProxy->itemCheckStateChanged(index, state);
    if (shown) {
        m_messageProxy->setAllItemCheck(state);
        repaintCheckStrip();
    }
    itemCheckChange(true);
}

// A chat counts as built once it has no rows to come.
bool QBaseMessageWgt::isBuilt(const QWhatsappMessageNode& chat) { return QChatRowsToCome::of(chat) == nullptr; }

// Returns true while the shown chat is an outline. A read is made only when none exists, passing
// whether any of its rows to come are ticked; its signals come back to this page.
bool QBaseMessageWgt::loadShownChat()
{
    const QChatRowsToCome* come = m_shownChat ? QChatRowsToCome::of(*m_shownChat) : nullptr;
    if (!come) {
        showLoadState(LoadState::None);
        return false;
    }
    // The same chat shown again (each chat of a running scan shows the
    // current one again) goes on with its read, or keeps saying it failed.
    if (!m_load) {
        m_load = std::make_unique<QChatTreeLoad>(*come, come->getCheckCount() > 0);
        connect(m_load.get(), &QChatTreeLoad::emitLoaded, this, &QBaseMessageWgt::onShownChatLoaded);
        connect(m_load.get(), &QChatTreeLoad::emitFailed, this, &QBaseMessageWgt::onShownChatLoadFailed);
        showLoadState(LoadState::Loading);
    }
    return true;
}

// Released, not reset, so the loader is not destroyed inside the signal it is sending. The days
// move into the shown chat before the tree model shows it.
void QBaseMessageWgt::onShownChatLoaded(QWhatsappMessageNode* days)
{
    // Its signal is being sent: it goes once back in the event loop.
    m_load.release()->deleteLater();
    QChatTreeLoad::moveDays(days, *m_shownChat);
    emit emitChatBuilt(m_shownChat);
    showLoadState(LoadState::None);
    m_treeModel.setDatas(m_shownChat);
    m_messageView->scrollToTop();
    refreshDateCheckState();
}

// No room in the temporary folder gets its own text; every other failure shows as unreadable.
void QBaseMessageWgt::onShownChatLoadFailed(int failure)
{
    MMLog("[UI] The messages of the chat shown could not be read again%s.",
          failure == QChatTreeLoad::NoRoom ? ": no room in the temporary folder" : "");
    showLoadState(failure == QChatTreeLoad::NoRoom ? LoadState::NoRoom : LoadState::Unreadable);
}

// Destroying the read also drops its connections, so no late result reaches the page.
void QBaseMessageWgt::stopLoading()
{
    m_load.reset();
}

// Starts a read only when none exists and the shown chat is still an outline.
void QBaseMessageWgt::showEvent(QShowEvent* event)
{
    QBaseDisplayWgt::showEvent(event);
    // A read let go for an export starts again.
    if (!m_load)
        loadShownChat();
}

// Remembered so retranslateUi can write the same state in the new language; None gives an empty
// text and hides the label.
void QBaseMessageWgt::showLoadState(LoadState state)
{
    m_loadStateShown = state;
    QString text;
    if (state == LoadState::Loading)
        text = tr("Loading messages...");
    else if (state == LoadState::Unreadable)
        text = tr("The messages of this chat could not be read: the backup may have changed.");
    else if (state == LoadState::NoRoom)
        text = tr("The messages of this chat could not be read: the disk of the temporary folder is full.");
    m_loadState->setText(text);
    m_loadState->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        m_loadState->raise();
}

// The load and search texts are set in code, so they are written again after the base class
// retranslates.
void QBaseMessageWgt::retranslateUi()
{
    QBaseDisplayWgt::retranslateUi();
    showLoadState(m_loadStateShown);
    showSearchState();
}
