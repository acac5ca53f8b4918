/*
 * The base of the category views. A factory picks the subclass from a category bit. Items hang
 * under a shared root built by makeRoot. Totals of all file items (m_whole, added as nodes arrive)
 * and of checked ones (m_checked) answer the count and size queries without a walk. A tick of the
 * whole category runs through m_checkAll, which sets the nodes in slices and calls
 * onCheckAllWalked at its end; user changes go through itemCheckChange, which recounts. The player
 * dialog plays the play list's rows and steps through them.
 */
#include "QBaseDisplayWgt.h"

#include "QAppMessageWgt.h"
#include "QBaseAppFileWgt.h"
#include "QBaseContentWgt.h"
#include "QBaseMediaWgt.h"
#include "QAppNaming.h"
#include "QBaseIOSFileNode.h"
#include "QBasePreviewToolWgt.h"
#include "QPlayerDialog.h"
#include "QStreamManager.h"
#include "QScanDataEmptyWgt.h"
#include "QTKBaseSortModel.h"
#include "QTKListView.h"
#include "QTKProjectPath.h"
#include "QTreeRelease.h"
#include "TKCheckState.h"
#include "TKViewRoles.h"
#include "ravel_codec.h"

namespace {
// One value per case of DisplayWgtFactory, each a single bit: the factory's type is one category
// bit.
constexpr int kMessages = 1;
constexpr int kContacts = 2;
constexpr int kPhotos = 4;
constexpr int kVideos = 8;
constexpr int kAudios = 16;
constexpr int kDocuments = 32;
constexpr int kStickers = 64;
constexpr int kLinks = 128;
constexpr int kOthers = 256;
constexpr int kMessageAttachments = 512;
// Height of the first tool bar; the empty view fills the space below it.
constexpr int kToolBarHeight = 61;
} // namespace

// makeRoot in the initialiser list reads m_type and m_ownsData. Both are declared before m_root,
// so both are already set, and the first root is a borrowing one because m_ownsData starts false.
QBaseDisplayWgt::QBaseDisplayWgt(int type, QWidget* parent)
    : QTKWidget(parent)
    , m_type(type)
    , m_tempPath(QTKProjectPath::getTempSavePath(QString(), QString()))
    , m_root(makeRoot())
    , m_empty(new QScanDataEmptyWgt(this))
    , m_player(std::make_unique<QPlayerDialog>())
{
    setBackgrounColor(Qt::transparent);
    m_empty->hide();
    // The player's Previous and Next buttons step through the play list.
    connect(m_player.get(), &QPlayerDialog::emitBtnPreClicked, this, &QBaseDisplayWgt::OnBtnPreVideo);
    connect(m_player.get(), &QPlayerDialog::emitBtnNextClicked, this, &QBaseDisplayWgt::OnBtnNextVideo);
}

// The root goes with its last holder, and with it the trees the view owns,
// freed off the GUI thread; trees it does not own are only let go.
QBaseDisplayWgt::~QBaseDisplayWgt() = default;

// Both deleters free the root node. The owning one frees the trees below it through QTreeRelease;
// the other detaches the children before deleting the root, leaving them to the caller.
std::shared_ptr<QBaseIOSFileNode> QBaseDisplayWgt::makeRoot() const
{
    auto* root = new QBaseIOSFileNode(categoryName(m_type, true).toStdString(), 1);
    if (m_ownsData)
        return std::shared_ptr<QBaseIOSFileNode>(root, [](QBaseIOSFileNode* node) { QTreeRelease::release(node); });
    return std::shared_ptr<QBaseIOSFileNode>(root, [](QBaseIOSFileNode* node) {
        node->removeAllchildren();
        delete node;
    });
}

// The old root keeps the deleter chosen when it was made, so a change of ownership applies only to
// the trees fed from now on. The walk is stopped first because it points into the old root.
void QBaseDisplayWgt::setOwnsData(bool owns)
{
    m_ownsData = owns;
    m_checkAll.stop();
    m_root = makeRoot();
}

QBaseDisplayWgt* QBaseDisplayWgt::DisplayWgtFactory(int type, QWidget* parent)
{
    // Matched against exact values, so a bit with no case, or a value with several bits set, gives
    // null. Message attachments use the base view itself.
    switch (type) {
    case kMessages:
        return new QAppMessageWgt(type, parent);
    case kMessageAttachments:
        return new QBaseDisplayWgt(type, parent);
    case kContacts:
        return new QAppContactsWgt(type, parent);
    case kDocuments:
        return new QDocumentFileWgt(type, parent);
    case kPhotos:
        return new QAppImageWgt(type, parent);
    case kVideos:
        return new QAppVideoWgt(type, parent);
    case kAudios:
        return new QAppAudioWgt(type, parent);
    case kStickers:
        return new QAppStickerWgt(type, parent);
    case kLinks:
        return new QAppLinkWgt(type, parent);
    case kOthers:
        return new QOtherFileWgt(type, parent);
    default:
        return nullptr;
    }
}

int QBaseDisplayWgt::getType() const { return m_type; }
void QBaseDisplayWgt::setTempPath(const QString& path) { m_tempPath = path; }
QString QBaseDisplayWgt::tempPath() const { return m_tempPath; }

void QBaseDisplayWgt::setPlayListViewAndSortModel(QTKListView* view, QTKBaseSortModel* sortModel)
{
    m_playList = view;
    m_playSortModel = sortModel;
}

void QBaseDisplayWgt::setToolWgt(QBasePreviewToolWgt* first, QBasePreviewToolWgt* second)
{
    if (!first)
        return;
    m_firstTool = first;
    m_secondTool = second;
    connect(first, &QBasePreviewToolWgt::emitSearchTextChange, this, &QBaseDisplayWgt::OnSearchChange);
    connect(first, &QBasePreviewToolWgt::emitSearchClicked, this, &QBaseDisplayWgt::clickSearchCheck);
}

void QBaseDisplayWgt::setCheckAllNode(bool checked)
{
    // Every item takes the state: what is checked is all or nothing, known
    // without a walk, while the nodes are set a slice at a time.
    m_checked = checked ? m_whole : FileTotals();
    // The walk is handed the raw root. resetData and setOwnsData stop it before they replace that
    // root.
    m_checkAll.start(m_root.get(), checked);
    // The views show the target state at once, before the walk ends; onCheckAllWalked corrects
    // them if the user changed items in the meantime.
    setAllItemCheckState(checked ? TK_UI::Checked : TK_UI::Unchecked);
}

void QBaseDisplayWgt::onCheckAllWalked()
{
    // Partly ticked when the user changed items while the tick walked.
    const int state = derivedCheckState(*m_root);
    setAllItemCheckState(state);
    emit emitItemCheckState(state);
}

bool QBaseDisplayWgt::isExportView() const { return m_exportView; }
QBaseIOSFileNode* QBaseDisplayWgt::rootNode() const { return m_root.get(); }
std::shared_ptr<QBaseIOSFileNode> QBaseDisplayWgt::shareRootNode() const { return m_root; }
QPlayerDialog* QBaseDisplayWgt::playerDialog() const { return m_player.get(); }
QBasePreviewToolWgt* QBaseDisplayWgt::firstToolWgt() const { return m_firstTool; }
QBasePreviewToolWgt* QBaseDisplayWgt::secondToolWgt() const { return m_secondTool; }
QScanDataEmptyWgt* QBaseDisplayWgt::emptyWgt() const { return m_empty; }
const QList<unsigned long long>& QBaseDisplayWgt::dataCatagorys() const { return m_categories; }

// Example: a node with 3 files gives Checked with 3 checked, PartlyChecked with 1 and Unchecked
// with 0.
int QBaseDisplayWgt::derivedCheckState(const QTreeNode& node)
{
    if (node.getCheckCount() == node.getFileCount())
        return TK_UI::Checked;
    return node.getCheckCount() > 0 ? TK_UI::PartlyChecked : TK_UI::Unchecked;
}

// Empties the view for a new scan. The checked totals are cleared here because resetData leaves
// them. The empty view then shows until addDataNode hides it.
void QBaseDisplayWgt::scanningSet()
{
    m_checked = FileTotals();
    resetData();
    showEmptyWgt(true);
    for (QBasePreviewToolWgt* tool : {m_firstTool, m_secondTool}) {
        if (tool)
            tool->scanningSet();
    }
}

void QBaseDisplayWgt::scanFinishedSet()
{
    for (QBasePreviewToolWgt* tool : {m_firstTool, m_secondTool}) {
        if (tool)
            tool->scanFinishedSet();
    }
    // The empty view stays only when the scan added no child to the root.
    showEmptyWgt(getFileCount() == 0);
}

void QBaseDisplayWgt::resetData()
{
    // A borrowed root keeps what hangs under it; the old one is freed here otherwise.
    m_checkAll.stop();
    m_root = makeRoot();
    // m_checked is not touched here; scanningSet clears it.
    m_whole = FileTotals();
}

// Counts every direct child of the root, whatever its node class. m_whole counts only the file
// nodes among them.
int QBaseDisplayWgt::getFileCount() { return m_root->getChildrenCount(); }
int QBaseDisplayWgt::getFileCheckedCount() { return m_checked.count; }
long long QBaseDisplayWgt::getFileSize() { return m_whole.size; }
long long QBaseDisplayWgt::getFileCheckedSize() { return m_checked.size; }

// A null node is ignored. Only QBaseIOSFileNode children add to m_whole, so the totals can fall
// below getFileCount when nodes of other classes are fed.
void QBaseDisplayWgt::addDataNode(QTreeNode* node)
{
    if (!node)
        return;
    m_root->addChildren(node);
    if (const auto* file = dynamic_cast<const QBaseIOSFileNode*>(node)) {
        ++m_whole.count;
        m_whole.size += file->getFileSize();
    }
    showEmptyWgt(false);
}

void QBaseDisplayWgt::addDataNodes(const std::vector<QTreeNode*>& nodes)
{
    for (QTreeNode* node : nodes)
        addDataNode(node);
}

bool QBaseDisplayWgt::makeRoomAhead(size_t more)
{
    return m_root->makeChildRoomAhead(more);
}

void QBaseDisplayWgt::retranslateUi()
{
    m_empty->retranslateUi();
    for (QBasePreviewToolWgt* tool : {m_firstTool, m_secondTool}) {
        if (tool)
            tool->retranslateUi();
    }
}

// The tool bar takes the top kToolBarHeight pixels and the empty view the rest. With a size of 800
// by 600, the empty view is 800 by 539 at y 61.
void QBaseDisplayWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    if (m_firstTool)
        m_firstTool->setGeometry(0, 0, width(), kToolBarHeight);
    m_empty->setGeometry(0, kToolBarHeight, width(), height() - kToolBarHeight);
}

void QBaseDisplayWgt::showExportView(bool exportView)
{
    m_exportView = exportView;
    setCheckboxEnable(exportView);
}

void QBaseDisplayWgt::setCheckboxEnable(bool enable)
{
    for (QBasePreviewToolWgt* tool : {m_firstTool, m_secondTool}) {
        if (tool)
            tool->showCheckBox(enable);
    }
}

// Marks each direct file child for export when it is checked or partly checked, so an exporter
// that reads the export flag sees the current checks. It writes to the nodes from a const method
// because the root is held by pointer.
QTreeNode* QBaseDisplayWgt::getValidRootNode() const
{
    for (QTreeNode* child : m_root->getChildrenList()) {
        if (auto* file = dynamic_cast<QBaseIOSFileNode*>(child))
            file->setIsExport(file->GetCheck() != TK_UI::Unchecked);
    }
    return m_root.get();
}

void QBaseDisplayWgt::setDataCatagorys(const QList<unsigned long long>& categories)
{
    if (categories != m_categories)
        m_categories = categories;
}

// Does nothing here; views that show rows override it.
void QBaseDisplayWgt::setAllItemCheckState(int) {}

// Recounts the checked totals by a walk of the root's children, refreshes the search box's check
// state when refresh is set, then announces the root's derived state.
void QBaseDisplayWgt::itemCheckChange(bool refresh)
{
    refreshCheckedSize();
    if (refresh)
        refreshSearchCheckState();
    emit emitItemCheckState(derivedCheckState(*m_root));
}

void QBaseDisplayWgt::OnCheckAllValidItem(bool checked)
{
    // The root sets the checks itself, at once; the totals are then recounted from the children.
    m_root->setCheckAllValidItem(checked);
    itemCheckChange(true);
}

void QBaseDisplayWgt::clickListViewItemCheck(const QModelIndex&, int) {}

// The node comes from the chunk pointer role of the source model, after mapping through the sort
// model. The row becomes current even when its node cannot play, so Previous and Next step on from
// it.
bool QBaseDisplayWgt::PlayIndex(const QModelIndex& index)
{
    if (!m_playList || !m_playSortModel || !index.isValid())
        return false;
    const QModelIndex source = m_playSortModel->mapToSource(index);
    m_playList->setCurrentIndex(index);
    auto* file = dynamic_cast<QBaseIOSFileNode*>(
        static_cast<IBaseChunk*>(source.data(TK_UI::ChunkPointerRole).value<void*>()));
    if (!file || !file->getIsPlayFile())
        return false;
    PlayChunk(file);
    return true;
}

void QBaseDisplayWgt::PlayChunk(IBaseChunk* chunk)
{
    auto* file = dynamic_cast<QBaseIOSFileNode*>(chunk);
    if (!file)
        return;
    // The player takes its own hold on the stream; this one is the view's.
    const std::unique_ptr<devcodec_stream_t, void (*)(devcodec_stream_t*)> stream(
        static_cast<devcodec_stream_t*>(QStreamManager::getPlayStream(file)), &devcodec_stream_release);
    m_player->setPlayFileName(QString::fromStdString(file->getItemName()));
    m_player->setPlayStream(stream.get());
    // Previous and Next play in the window that is already open.
    if (!m_player->isVisible())
        m_player->exec();
}

void QBaseDisplayWgt::OnBtnPreVideo() { playNeighbour(-1); }
void QBaseDisplayWgt::OnBtnNextVideo() { playNeighbour(1); }

// Example: with 5 rows, current row 0 and step -1, the first row tried is (0 - 1 + 5) % 5 = 4.
// Adding rows before the modulo keeps the result non-negative.
void QBaseDisplayWgt::playNeighbour(int step)
{
    if (!m_playList || !m_playSortModel)
        return;
    const int rows = m_playSortModel->rowCount();
    const QModelIndex current = m_playList->currentIndex();
    if (!current.isValid() || rows == 0)
        return;
    // One round at most, so a list without a playable row ends here.
    int row = current.row();
    for (int tried = 0; tried < rows; ++tried) {
        row = (row + step + rows) % rows;
        if (PlayIndex(m_playSortModel->index(row, 0)))
            return;
    }
}

// Acts only with a play list set. The base clickListViewItemCheck does nothing; subclasses apply
// it to the current row.
void QBaseDisplayWgt::OnChangeCheckedState(bool checked)
{
    if (m_playList && m_playSortModel)
        clickListViewItemCheck(m_playList->currentIndex(), checked ? TK_UI::Checked : TK_UI::Unchecked);
}

void QBaseDisplayWgt::OnSearchChange(QString) {}
void QBaseDisplayWgt::clickSearchCheck(bool) {}

// Example: with 10 items, 0 checked gives Unchecked, 10 gives Checked and anything between gives
// PartiallyChecked. Both counts are virtual, so a subclass's own counting is used.
void QBaseDisplayWgt::refreshSearchCheckState()
{
    if (!m_firstTool)
        return;
    const int checked = getFileCheckedCount();
    Qt::CheckState state = Qt::PartiallyChecked;
    if (checked == 0)
        state = Qt::Unchecked;
    else if (checked == getFileCount())
        state = Qt::Checked;
    m_firstTool->setSearchCheckState(state);
}

// Counts the file children whose state, once a running tick ends, is above Unchecked. Partly
// checked ones count, with their whole size. Children of other node classes are skipped.
void QBaseDisplayWgt::refreshCheckedSize()
{
    m_checked = FileTotals();
    for (const QTreeNode* child : m_root->getChildrenList()) {
        const auto* file = dynamic_cast<const QBaseIOSFileNode*>(child);
        if (file && stateOnceTicked(*file) > TK_UI::Unchecked) {
            ++m_checked.count;
            m_checked.size += file->getFileSize();
        }
    }
}

void QBaseDisplayWgt::showEmptyWgt(bool show)
{
    if (show) {
        // raise puts the empty view above the view's other children, which may have been created
        // after it.
        m_empty->raise();
        m_empty->show();
    } else {
        m_empty->hide();
    }
}
