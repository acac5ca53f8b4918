/*
 * Shows a chat app's backup as a preview page: a table of categories on the left, one display view
 * per category on the right, a band under the table with the size and selection counts, and a bar
 * of buttons at the bottom. startScan hands the backup to QScanManager, whose parser passes each
 * parsed tree to ScanFileInfo; trees wait in m_arrivals until the zero-interval m_arrivalTimer
 * drains them in time slices, grouped by category, into the views and into the export's size in
 * m_exportSize. onScanFinish defers finishScan until that queue is empty and every arrived chat is
 * counted. m_rows owns the category chunks that m_model shows through m_sortModel, and
 * m_exportMode switches the check column, labels and decision button. A new scan goes through
 * StartScanSet(true), and the scan is stopped and its queued trees dropped before any view lets go
 * of its trees.
 */
#include "QBackupPreviewWgt.h"

#include "IBaseChunk.h"
#include "MD5.h"
#include "MMLog.h"
#include "QAppNaming.h"
#include "QAppDamageText.h"
#include "QAppVersionText.h"
#include "QBaseIOSFileNode.h"
#include "QBaseMessageWgt.h"
#include "QDataParserObject.h"
#include "QExportedSize.h"
#include "QFileUtil.h"
#include "QInitCtrlStyle.h"
#include "QNoSpaceText.h"
#include "QProcessMemory.h"
#include "QProgressIndicator.h"
#include "QRecoveryCategory.h"
#include "QRecoveryTypeChunk.h"
#include "QRecoveryTypeDelegate.h"
#include "QRecoveryTypeModel.h"
#include "QScanDataEmptyWgt.h"
#include "QScanManager.h"
#include "QTKBaseButton.h"
#include "QTKBaseSortModel.h"
#include "QTKCheckBox.h"
#include "QTKMessageBoxEx.h"
#include "QTKProjectPath.h"
#include "QTKTableView.h"
#include "QTextMessageBox.h"
#include "QTreeRelease.h"
#include "QWaitIndicatorDlgEx.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {

// The table's width when no title needs more; fitCategoryColumn computes its width up from this
// value, so the column never gets narrower than it.
constexpr int kLeftColumnWidth = 225;
// The title's left and right margins in its cell.
constexpr int kTitleMargins = 10;
// Height of the button bar at the bottom; the views and the empty view end above it, and
// paintEvent draws a line along its top.
constexpr int kButtonBarHeight = 64;
// Height of the header above the table that holds the app's check box, icon and name; paintEvent
// draws its lower edge.
constexpr int kPreviewHeaderHeight = 60;
constexpr int kPreviewRowHeight = 52;
// kLineColor draws the page's dividing lines; kEmphasisColor colours the numbers in the size and
// selection labels; kStatusColor greys the scan status and the left-out files notice.
const QColor kLineColor(220, 220, 220);
const QColor kEmphasisColor(39, 130, 225);
const QColor kStatusColor(102, 102, 102);
// Between the scan's status and the decision button, and around the busy indicator.
constexpr int kStatusGap = 16;
// Gap between the busy indicator and the status text to its right.
constexpr int kIndicatorGap = 8;
// %1 takes a colour name and %2 the text; the labels that use it keep their default text format,
// so the markup is drawn as coloured text.
const char* const kLinkTemplate = "<a style='color: %1;'>%2</a>";
// A count refreshed more often is not read, and each refresh lays its labels out.
constexpr int kCountRefreshMs = 250;
// The GUI thread's time for the trees in line before the event loop runs again.
constexpr int kArrivalSliceMs = 20;
// The most trees handed to a view at once: a few milliseconds of the slice.
constexpr size_t kArrivalRun = 1024;

// The categories of each app, in row order.
QList<Wat_Ui::RecoveryType> categoriesOf(int app)
{
    using namespace Wat_Ui;
    // An app not listed gets an empty list, so InitDatas makes no rows and createFileWgt no views
    // for it.
    switch (app) {
    case WhatsApp:
    case WhatsAppBusiness:
        // Nine categories for both WhatsApp apps; the other three apps get six, without contacts,
        // stickers or links.
        return {Recovery_Messages, Recovery_Contacts, Recovery_Photos, Recovery_Videos, Recovery_Audios,
                Recovery_Documents, Recovery_Stickers, Recovery_Links, Recovery_Others};
    case Kik:
    case Line:
    case Viber:
        return {Recovery_Messages, Recovery_Photos, Recovery_Videos, Recovery_Audios, Recovery_Documents,
                Recovery_Others};
    default:
        return {};
    }
}

// The order in which the category views are made.
const Wat_Ui::typeClassify kViewOrder[] = {
    Wat_Ui::Classify_Messages, Wat_Ui::Classify_Contacts, Wat_Ui::Classify_Links,
    Wat_Ui::Classify_Documents, Wat_Ui::Classify_Stickers, Wat_Ui::Classify_Videos,
    Wat_Ui::Classify_Audios, Wat_Ui::Classify_Photos, Wat_Ui::Classify_Others,
};

// For "12" this gives the template filled with kEmphasisColor's "#rrggbb" name and "12".
QString emphasised(const QString& text)
{
    return QString::fromLatin1(kLinkTemplate).arg(kEmphasisColor.name(), text);
}

QRecoveryTypeChunk* typeChunk(IBaseChunk* chunk)
{
    // Unchecked cast: every chunk in m_rows is made as a QRecoveryTypeChunk in InitDatas, which is
    // what lets callers cast any row.
    return static_cast<QRecoveryTypeChunk*>(chunk);
}

} // namespace

// Each widget is a child of the page except m_scanManager, which has no parent and is deleted in
// the destructor, and m_delegate, which belongs to the table view.
QBackupPreviewWgt::QBackupPreviewWgt(QWidget* parent)
    : QBaseOperateWgt(parent)
    , m_checkApp(new QTKCheckBox(this))
    , m_appIcon(new QTKWidget(this, QTKWidget::DrawFixed))
    , m_appName(new QLabel(this))
    , m_sizeLabel(new QLabel(this))
    , m_selectLabel(new QLabel(this))
    , m_btnRestore(new QTKBaseButton(this))
    , m_btnExport(new QTKBaseButton(this))
    , m_tableView(new QTKTableView(this))
    , m_model(new QRecoveryTypeModel(this))
    , m_sortModel(new QTKBaseSortModel(this))
    , m_delegate(new QRecoveryTypeDelegate(m_tableView))
    , m_waitDlg(new QWaitIndicatorDlgEx(this))
    , m_scanIndicator(new QProgressIndicator(this))
    , m_scanStatus(new QLabel(this))
    , m_filesLeftOut(new QLabel(this))
    , m_scanManager(new QScanManager)
    , m_countTimer(new QTimer(this))
    , m_arrivalTimer(new QTimer(this))
    , m_leftColumnWidth(kLeftColumnWidth)
{
    // Single-shot and started only when idle (scheduleFileCount), so a burst of arrivals yields
    // one count refresh at most every 250 ms.
    m_countTimer->setSingleShot(true);
    m_countTimer->setInterval(kCountRefreshMs);
    connect(m_countTimer, &QTimer::timeout, this, &QBackupPreviewWgt::refreshFileCount);
    // A zero-interval single shot runs addArrivals on the event loop's next turn, after the events
    // already waiting, so painting and input go between slices.
    m_arrivalTimer->setSingleShot(true);
    m_arrivalTimer->setInterval(0);
    connect(m_arrivalTimer, &QTimer::timeout, this, &QBackupPreviewWgt::addArrivals);
    const QString background = QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/bg_center.png"));
    setBackgroundImage(background, false);
    // A chat's messages are read when it is opened: the scan keeps each chat's outline.
    m_scanManager->scanFileObject()->setChatsReadLater(true);
    // A direct connection runs ScanFileInfo inside the parser's emit, in the thread that emits it.
    connect(m_scanManager->scanFileObject(), &QDataParserObject::emitParserData, this,
            &QBackupPreviewWgt::ScanFileInfo, Qt::DirectConnection);
    // onScanFinish may hold the finish back until the queued trees and the chats' files are
    // counted.
    connect(m_scanManager, &QScanManager::emitScanFinish, this, &QBackupPreviewWgt::onScanFinish);
    // The decryption's share, then the read of the chats: a heavy user's takes minutes.
    connect(m_scanManager, &QScanManager::emitScanPro, this, &QBackupPreviewWgt::onScanProgress);
    // Both progress signals feed one slot; onScanProgress shows only a changed whole percent.
    connect(m_scanManager, &QScanManager::emitReadPro, this, &QBackupPreviewWgt::onScanProgress);

    QInitCtrlStyle::InitCheckBox(m_checkApp);
    m_checkApp->setChecked(true);
    // Checked but hidden: showRecoveryModel shows the app's check box only in export mode.
    m_checkApp->hide();
    QInitCtrlStyle::InitLabel(m_appName, 14, true);
    for (QLabel* label : {m_sizeLabel, m_selectLabel})
        QInitCtrlStyle::InitLabel(label, 14, false);
    m_selectLabel->hide();
    for (QTKBaseButton* button : {m_btnRestore, m_btnExport}) {
        QInitCtrlStyle::InitDarkButton(button);
        button->resize(200, 44);
        QInitCtrlStyle::InitFont(button, 18, true);
        // The buttons stay off until a scan finishes; StartScanSet(false) turns them on.
        button->setEnabled(false);
    }
    m_btnExport->hide();
    QInitCtrlStyle::InitTKIndicator(m_scanIndicator);
    m_scanIndicator->hide();
    QInitCtrlStyle::InitLabel(m_scanStatus, 13, false);
    QInitCtrlStyle::InitPalette(m_scanStatus, kStatusColor, QPalette::WindowText);
    // Plain text, so translated text with angle brackets is shown as written.
    m_scanStatus->setTextFormat(Qt::PlainText);
    m_scanStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scanStatus->hide();
    QInitCtrlStyle::InitLabel(m_filesLeftOut, 13, false);
    QInitCtrlStyle::InitPalette(m_filesLeftOut, kStatusColor, QPalette::WindowText);
    m_filesLeftOut->setTextFormat(Qt::PlainText);
    m_filesLeftOut->hide();
    // The wait dialog blocks this window only; its cancel button leaves the page through
    // onBtnStopScan.
    m_waitDlg->setWindowModality(Qt::WindowModal);
    m_waitDlg->hide();
    backButton()->show();

    // InitView wires the model before InitDatas fills it; an app type of 0 makes InitDatas return
    // with no rows and no views.
    InitView();
    InitDatas(getAppType());

    connect(m_tableView, &QTKTableView::emitCurrentChanged, this, &QBackupPreviewWgt::onSelectTypeChnage);
    connect(m_delegate, &QTKBaseStyleDelegate::emitCheckStateChange, this, &QBackupPreviewWgt::checkStateChanged);
    // The base class's direct link from Back to emitBack is replaced, so Back can ask before a
    // selection is lost and stops the scan first.
    disconnect(backButton(), &QTKBaseButton::clicked, this, &QBaseOperateWgt::emitBack);
    connect(backButton(), &QTKBaseButton::clicked, this, &QBackupPreviewWgt::onBtnBack);
    connect(m_btnRestore, &QTKBaseButton::clicked, this, &QBackupPreviewWgt::onBtnRestore);
    connect(m_btnExport, &QTKBaseButton::clicked, this, &QBackupPreviewWgt::onBtnExport);
    connect(m_waitDlg, &QWaitIndicatorDlgEx::emitBtnCancel, this, &QBackupPreviewWgt::onBtnStopScan);
    connect(m_checkApp, &QTKCheckBox::clicked, this, &QBackupPreviewWgt::onCheckAppChange);

    // Made after the views, so raising it puts it over them; the page opens showing it.
    m_emptyWgt = new QScanDataEmptyWgt(this);
    m_emptyWgt->setBackgroundImage(background, false);
    m_emptyWgt->show();
    m_emptyWgt->raise();
    // Sets all texts, the category rows' titles among them.
    retranslateUi();
}

QBackupPreviewWgt::~QBackupPreviewWgt()
{
    // The parser may still deliver: stop it before the views go.
    m_scanManager->stopScan();
    // Queued trees are released before the views and rows go, so none are left unowned.
    dropArrivals();
    // The table and its delegate child go before ReleaseDatas frees the rows its model reads.
    delete m_tableView;
    ReleaseDatas();
    delete m_scanManager;
    dropExportSize();
}

// Moves the accumulated sizes into a shared pointer, leaves a fresh empty one in m_exportSize, and
// hands the last reference to QTreeRelease::releaseLater, whose run of the lambda destroys it.
void QBackupPreviewWgt::dropExportSize()
{
    // A heavy user's holds millions of entries: they are freed off the GUI thread.
    auto dropped = std::make_shared<QExportedSize>(std::move(m_exportSize));
    m_exportSize = QExportedSize();
    QTreeRelease::releaseLater([dropped]() mutable { dropped.reset(); });
}

void QBackupPreviewWgt::InitView()
{
    // Chain: m_rows feeds m_model, m_sortModel sorts it and the table shows the proxy; indexes
    // from the table are proxy indexes and go through chunkAtProxyRow.
    m_model->setDatas(&m_rows);
    m_sortModel->setSourceModel(m_model);
    m_tableView->setModel(m_sortModel);
    m_tableView->setItemDelegate(m_delegate);
    QInitCtrlStyle::InitTkTableView(m_tableView);
    QInitCtrlStyle::InitTkSortModel(m_sortModel);
    QInitCtrlStyle::InitTkStyleDelegate(m_delegate, false);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->hide();
    // Both headers are hidden; the rows are a plain list with a fixed height of 52.
    m_tableView->verticalHeader()->setDefaultSectionSize(kPreviewRowHeight);
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->horizontalHeader()->setMinimumSectionSize(0);
    m_delegate->setDrawImageColumn(-1);
    m_delegate->setItemMargins(2, QMargins(5, 4, 5, 0));
    applyCheckColumn();
}

// Export mode puts the check box in column 0 and widens it to 36; restore mode keeps column 0 at
// 10 with no box. Column 1 is always 40.
void QBackupPreviewWgt::applyCheckColumn()
{
    // -1: no column has a box in restore mode.
    const int checkColumn = m_exportMode ? 0 : -1;
    m_model->setCheckInColumn(checkColumn);
    m_delegate->setCheckInColumn(checkColumn);
    // A model reset forgets the widths: set them again after each.
    m_tableView->setColumnWidth(0, m_exportMode ? 36 : 10);
    m_tableView->setColumnWidth(1, 40);
}

// Frees the old rows and views, clearing m_currentWgt before the views are deleted so it never
// points at a freed view, then makes one disabled, unchecked, zero-count row per category and
// collects their flags.
void QBackupPreviewWgt::InitDatas(int app)
{
    if (app == 0)
        return;
    ReleaseDatas();
    m_currentWgt = nullptr;
    releaseFileWgt();

    Wat_Ui::RecoveryTypes types;
    for (Wat_Ui::RecoveryType type : categoriesOf(app)) {
        auto* chunk = new QRecoveryTypeChunk(type);
        chunk->setEnable(false);
        chunk->setCount(0);
        m_rows.push_back(chunk);
        types |= type;
    }
    // Views are made only for the flags gathered here, so the rows and views cover the same
    // categories.
    createFileWgt(types);
    m_model->setDatas(&m_rows);
    applyCheckColumn();
}

// Walks kViewOrder and treats each typeClassify value as the RecoveryType flag of the same value
// when testing the set, so a view exists only for a category the app lists.
void QBackupPreviewWgt::createFileWgt(Wat_Ui::RecoveryTypes types)
{
    for (Wat_Ui::typeClassify type : kViewOrder) {
        if (!types.testFlag(static_cast<Wat_Ui::RecoveryType>(type)))
            continue;
        QBaseDisplayWgt* view = QBaseDisplayWgt::DisplayWgtFactory(type, this);
        // A category the factory cannot build is logged and skipped; getDisplayWgt then returns
        // null for it, and its callers skip that row.
        if (!view) {
            MMLog("[UI] preview has no view for category %d", int(type));
            continue;
        }
        // The page receives what the scan parsed; its views free it.
        view->setOwnsData(true);
        // Right of the table and its one-pixel divider, down to the button bar;
        // resetControlLocation repeats this on every layout.
        view->setGeometry(m_leftColumnWidth + 1, 0, width() - m_leftColumnWidth - 1, height() - kButtonBarHeight);
        view->showExportView(m_exportMode);
        view->hide();
        connect(view, &QBaseDisplayWgt::emitItemCheckState, this, &QBackupPreviewWgt::itemCheckStateChanged);
        if (auto* messages = qobject_cast<QBaseMessageWgt*>(view))
            connect(messages, &QBaseMessageWgt::emitChatBuilt, this, &QBackupPreviewWgt::onChatBuilt);
        m_displayWgts.append(view);
    }
}

// The model is detached before the chunks are deleted so it never reads a freed row, then attached
// again to the now empty list.
void QBackupPreviewWgt::ReleaseDatas()
{
    m_model->setDatas(nullptr);
    for (IBaseChunk* chunk : m_rows)
        delete chunk;
    m_rows.clear();
    m_model->setDatas(&m_rows);
}

// Callers clear m_currentWgt before this, as InitDatas does.
void QBackupPreviewWgt::releaseFileWgt()
{
    qDeleteAll(m_displayWgts);
    m_displayWgts.clear();
}

// Rebuilds rows and views for the current app, resets each new view's data and starts a fresh
// export size.
void QBackupPreviewWgt::InitNode()
{
    InitDatas(getAppType());
    for (QBaseDisplayWgt* view : m_displayWgts)
        view->resetData();
    dropExportSize();
}

// The header's icon and name follow the app type first; the rows and views are then rebuilt and
// the page laid out again.
void QBackupPreviewWgt::updateToChange()
{
    const auto app = static_cast<Wat_Ui::RecoveryAppType>(getAppType());
    m_appIcon->setBackgroundImage(appIconPath(app), true);
    m_appName->setText(appTypeName(app));
    m_appName->adjustSize();
    InitNode();
    resetControlLocation();
}

// Band height 58 stacks the size over the selection count; 38 leaves room for one line, and
// resetControlLocation tells them apart by testing for less than 39.
void QBackupPreviewWgt::showRecoveryModel(bool exportMode)
{
    m_exportMode = exportMode;
    m_selectLabel->setVisible(exportMode);
    m_checkApp->setVisible(exportMode);
    m_btnExport->setVisible(exportMode);
    m_btnRestore->setVisible(!exportMode);
    applyCheckColumn();
    m_bottomBandHeight = exportMode ? 58 : 38;
    setScanStatusText();
    QInitCtrlStyle::InitFont(m_appName, exportMode ? 13 : 14, true);
    m_appName->adjustSize();
    for (QBaseDisplayWgt* view : m_displayWgts)
        view->showExportView(exportMode);
    resetControlLocation();
    update();
}

// The cache folder is the preview cache root, the app's name, then the lower-case hex MD5 of the
// path's UTF-8 bytes; the same backup path always maps to the same folder.
void QBackupPreviewWgt::setBackupFileInfo(QString backupPath, long long size)
{
    m_backupSize = size;
    const QByteArray bytes = backupPath.toUtf8();
    const QString digest = QString::fromStdString(MD5(bytes.toStdString()).hexdigest()).toLower();
    m_cacheFolder = previewCacheRootFolder() + QLatin1Char('/') + appTypeName(getAppType())
        + QLatin1Char('/') + digest;
    QTKProjectPath::formatPath(m_cacheFolder);
    // The cache holds chat media: private from creation.
    QFileUtil::createPrivateDirectory(m_cacheFolder);
}

// true puts the page into its scanning state; false is the end of a scan, reached from finishScan.
void QBackupPreviewWgt::StartScanSet(bool scanning)
{
    if (scanning) {
        // The last scan's trees go below: nothing of that scan may still arrive.
        m_scanManager->stopScan();
        dropArrivals();
        m_currentWgt = nullptr;
        setFileSize(0);
        setFileCount(0, 0);
        m_selectLabel->hide();
        m_checkApp->setCheckState(Qt::Unchecked);
        // A folder that could not be made safely gets no thumbnails, never a write into it.
        const bool cacheMade = !m_cacheFolder.isEmpty() && QFileUtil::createPrivateDirectory(m_cacheFolder);
        for (QBaseDisplayWgt* view : m_displayWgts) {
            QString folder = m_cacheFolder + QLatin1Char('/') + categoryName(view->getType(), true);
            QTKProjectPath::formatPath(folder);
            // A view gets its category's subfolder only when both the backup's folder and the
            // subfolder were made; otherwise an empty path.
            view->setTempPath(cacheMade && QFileUtil::createPrivateDirectory(folder) ? folder : QString());
            view->scanningSet();
            view->hide();
        }
        // Runs after every view has dropped its trees in scanningSet, so their memory is what is
        // handed back.
        QProcessMemory::giveBackFreed();
        dropExportSize();
        // Each row's count and tick are cleared before the model repaints.
        for (IBaseChunk* chunk : m_rows) {
            typeChunk(chunk)->setCount(0);
            chunk->SetCheck(0);
        }
        m_model->refresh();
        // Selects the Messages row and shows its view; the empty view raised below covers it until
        // data arrives.
        showWorkDlg(Wat_Ui::Recovery_Messages);
        // The Messages view waits under the empty view, which covers the whole
        // page, blank, until the first category arrives.
        m_decryptionFailed = false;
        m_readingStopped = false;
        m_emptyWgt->showFailure(QString());
        m_emptyWgt->setWaiting(true);
        showEmptyWgt(true);
        m_filesLeftOut->hide();
        setScanControlsEnabled(false);
        showScanStatus(true);
        resetControlLocation();
        return;
    }
    // End of a scan: each view settles and the files are counted; with no files at all the empty
    // view stays over the page.
    showScanStatus(false);
    int total = 0;
    for (QBaseDisplayWgt* view : m_displayWgts) {
        view->scanFinishedSet();
        total += view->getFileCount();
    }
    m_selectLabel->setVisible(m_exportMode);
    m_emptyWgt->setWaiting(false);
    showEmptyWgt(total == 0);
    setScanControlsEnabled(true);
    resetControlLocation();
}

// Restore, Export, Back and every check box move together between scanning and finished.
void QBackupPreviewWgt::setScanControlsEnabled(bool enabled)
{
    m_btnRestore->setEnabled(enabled);
    m_btnExport->setEnabled(enabled);
    setBackEnable(enabled);
    setItemCheckable(enabled);
}

bool QBackupPreviewWgt::startScan(QString backupPath, QString tempPath, QString password)
{
    const auto app = static_cast<Wat_Ui::RecoveryAppType>(getAppType());
    // -1 means no progress yet: showLoadingText then leaves the percent out.
    m_loadedPercent = -1;
    showLoadingText();
    // On success only the wait dialog opens; the scanning state itself is set by StartScanSet.
    if (m_scanManager->startScan(app, backupPath, tempPath, password, Wat_Ui::Recovery_All, true)) {
        showWaitScanWgt(true);
        return true;
    }
    // Without this the page would stay busy with every button off.
    MMLog("[UI] preview scan did not start");
    showWaitScanWgt(false);
    showScanStatus(false);
    QTextMessageBox box(this);
    box.setShowMessage(tr("The backup could not be opened."), QString(), QTKMessageBox::Warning,
                       QTKMessageBox::StyleOk);
    box.exec();
    return false;
}

// Returns raw pointers: the shared references in held end with this call, so the pointers stay
// valid only while the views keep their trees.
void QBackupPreviewWgt::getSelectDatas(QMap<Wat_Ui::typeClassify, QTreeNode*>& datas)
{
    QPreviewTrees held;
    shareSelectDatas(held);
    for (auto it = held.constBegin(); it != held.constEnd(); ++it)
        datas.insert(it.key(), it.value().get());
}

// Each row's tick is copied onto its view's root before the view's tree is shared, so the tree
// carries the row's state; a row with no view is left out.
void QBackupPreviewWgt::shareSelectDatas(QPreviewTrees& datas)
{
    // The trees go as ticked: a tick of a category still walking ends first;
    // and as they are: no chat's messages arrive under them meanwhile.
    for (QBaseDisplayWgt* view : m_displayWgts) {
        view->finishCheckAll();
        if (auto* messages = qobject_cast<QBaseMessageWgt*>(view))
            messages->stopLoading();
    }
    for (IBaseChunk* chunk : m_rows) {
        const Wat_Ui::typeClassify type = typeChunk(chunk)->classifyType();
        const QBaseDisplayWgt* view = getDisplayWgt(type);
        if (!view)
            continue;
        QTreeNode* root = view->getValidRootNode();
        root->SetCheck(chunk->GetCheck());
        datas.insert(type, view->shareRootNode());
    }
}

// Stops the scan and drops queued trees before the views drop theirs, then shows zero counts at
// once instead of waiting for the timer.
void QBackupPreviewWgt::ReleaseScanData()
{
    m_scanManager->stopScan();
    dropArrivals();
    // A scan's start state: each view drops its rows, workers and trees.
    for (QBaseDisplayWgt* view : m_displayWgts)
        view->scanningSet();
    dropExportSize();
    QProcessMemory::giveBackFreed();
    refreshFileCount();
}

void QBackupPreviewWgt::StopOperate()
{
    // Read before endScan, which hides the status: a visible status means a scan was still
    // running.
    const bool reading = !m_scanStatus->isHidden();
    endScan();
    if (!reading)
        return;
    // A stopped scan sends nothing more: the page says it stopped and is left usable.
    m_readingStopped = true;
    m_emptyWgt->setWaiting(false);
    showFailureText();
    showEmptyWgt(true);
    resetControlLocation();
}

// Searches proxy rows because sorting can order them apart from m_rows; the first row of the type
// is selected and its view shown, and no match changes nothing.
void QBackupPreviewWgt::showWorkDlg(Wat_Ui::RecoveryType type)
{
    for (int row = 0; row < m_sortModel->rowCount(); ++row) {
        QRecoveryTypeChunk* chunk = typeChunk(chunkAtProxyRow(row));
        if (chunk->recoveryType() == type) {
            m_tableView->selectRow(row);
            showWorkDlg(chunk->classifyType());
            return;
        }
    }
}

void QBackupPreviewWgt::showWorkDlg(Wat_Ui::typeClassify type)
{
    showDisplayWgt(getDisplayWgt(type));
}

// A null view hides the current one and leaves none shown.
void QBackupPreviewWgt::showDisplayWgt(QBaseDisplayWgt* view)
{
    if (m_currentWgt)
        m_currentWgt->hide();
    m_currentWgt = view;
    if (view) {
        view->show();
        view->raise();
    }
}

// Linear search over the views; null when no view has the type.
QBaseDisplayWgt* QBackupPreviewWgt::getDisplayWgt(Wat_Ui::typeClassify type) const
{
    for (QBaseDisplayWgt* view : m_displayWgts) {
        if (view->getType() == type)
            return view;
    }
    return nullptr;
}

void QBackupPreviewWgt::setItemCheckable(bool checkable)
{
    m_checkApp->setCheckable(checkable);
    m_checkApp->setEnabled(checkable);
    m_delegate->setCheckboxEnable(checkable);
    m_tableView->viewport()->update();
}

void QBackupPreviewWgt::showEmptyWgt(bool show)
{
    m_emptyWgt->setVisible(show);
    if (show)
        m_emptyWgt->raise();
}

// 42.7 shows as 42 and 130 as 100; a percent equal to the shown one returns early, so the dialog's
// text is set once per whole step.
void QBackupPreviewWgt::onScanProgress(float percent)
{
    const int shown = qBound(0, static_cast<int>(percent), 100);
    if (shown == m_loadedPercent)
        return;
    m_loadedPercent = shown;
    showLoadingText();
}

void QBackupPreviewWgt::showLoadingText()
{
    m_waitDlg->setMessage(m_loadedPercent < 0 ? tr("Loading backup...")
                                              : tr("Loading backup... %1% read").arg(m_loadedPercent));
}

// Opens a hidden dialog and returns; any other call hides it and turns Back on again.
void QBackupPreviewWgt::showWaitScanWgt(bool show)
{
    if (show && m_waitDlg->isHidden()) {
        m_waitDlg->show();
        return;
    }
    m_waitDlg->hide();
    setBackEnable(true);
}

// Only queues the tree and arms the timer if idle; the views are touched later, in addArrivals.
void QBackupPreviewWgt::ScanFileInfo(int type, QTreeNode* node)
{
    m_arrivals.emplace_back(type, node);
    if (!m_arrivalTimer->isActive())
        m_arrivalTimer->start();
}

// Each turn hands over runs until the queue empties, 20 ms pass, or a view spent the turn growing
// a list; whatever is left rearms the timer. Only with the queue empty does the rest of the slice
// count the arrived chats' files, rearming if countArrived is not done.
void QBackupPreviewWgt::addArrivals()
{
    QElapsedTimer slice;
    slice.start();
    while (!m_arrivals.empty() && slice.elapsed() < kArrivalSliceMs && !makeRoomAhead())
        addArrivedRun();
    if (!m_arrivals.empty()) {
        m_arrivalTimer->start();
        return;
    }
    // What is left of the slice teaches the export's size the arrived chats' files.
    if (!m_exportSize.arrivedCounted()) {
        if (!m_exportSize.countArrived(slice, kArrivalSliceMs)) {
            m_arrivalTimer->start();
            return;
        }
        scheduleFileCount();
    }
    // The flag is cleared before finishScan, so a deferred finish runs once.
    if (std::exchange(m_finishWaiting, false))
        finishScan();
}

// True as soon as one view grew a list this turn; addArrivals then ends its loop for that turn.
bool QBackupPreviewWgt::makeRoomAhead()
{
    // A heavy user's files doubled the views' lists in the run in which the
    // table models' maps doubled too: a tenth of a second of first-touched
    // pages. Grown ahead, one list a turn, they leave that run to the models.
    for (QBaseDisplayWgt* view : m_displayWgts) {
        if (view->makeRoomAhead(kArrivalRun))
            return true;
    }
    return false;
}

// Takes up to 1024 trees from the front of the queue per run; the per-category vectors are
// cleared, not erased, so their room is kept from run to run.
void QBackupPreviewWgt::addArrivedRun()
{
    // A table shows the rows it is given in one insert, whose cost grows with
    // the rows it holds, not with the rows added: a heavy user's files one by
    // one cost the GUI thread seconds of a scan. The scan hands the
    // categories' files over interleaved: each view gets its own, in order.
    for (auto& run : m_arrivedRuns)
        run.second.clear();
    for (size_t taken = 0; taken < kArrivalRun && !m_arrivals.empty(); ++taken) {
        m_arrivedRuns[m_arrivals.front().first].push_back(m_arrivals.front().second);
        m_arrivals.pop_front();
    }
    for (const auto& run : m_arrivedRuns) {
        if (!run.second.empty())
            addArrived(run.first, run.second);
    }
}

// Trees for a category without a view are freed here. Otherwise the view takes them and each
// non-null one is added to the export's size along with the view's shared tree; message trees are
// added as chats.
void QBackupPreviewWgt::addArrived(int type, const std::vector<QTreeNode*>& nodes)
{
    const auto category = static_cast<Wat_Ui::typeClassify>(type);
    QBaseDisplayWgt* view = getDisplayWgt(category);
    if (!view) {
        for (QTreeNode* node : nodes)
            QFileUtil::releaseAllItem(node);
    } else {
        view->addDataNodes(nodes);
        const std::shared_ptr<const QTreeNode> tree = view->shareRootNode();
        for (const QTreeNode* node : nodes) {
            if (node && category == Wat_Ui::Classify_Messages)
                m_exportSize.addArrivedChat(*node, tree);
            else if (node)
                m_exportSize.addArrived(*node, tree);
        }
    }
    // Any arrival, even one freed for lack of a view, lifts the empty view and the wait dialog.
    showEmptyWgt(false);
    m_waitDlg->hide();
    setBackEnable(true);
    // The totals grow with the trees while the scan runs.
    scheduleFileCount();
}

// Counts the built chat, then arms the timer so addArrivals can finish counting and run a deferred
// finishScan.
void QBackupPreviewWgt::onChatBuilt(QTreeNode* chat)
{
    m_exportSize.addBuiltChat(*chat);
    if (!m_arrivalTimer->isActive())
        m_arrivalTimer->start();
}

// Stops the drain, cancels a deferred finish and releases each queued tree before emptying the
// queue.
void QBackupPreviewWgt::dropArrivals()
{
    m_arrivalTimer->stop();
    m_finishWaiting = false;
    for (const std::pair<int, QTreeNode*>& arrival : m_arrivals)
        QTreeRelease::release(arrival.second);
    m_arrivals.clear();
    // The export's size still learns the arrived chats: their trees stay shown.
    if (!m_exportSize.arrivedCounted())
        m_arrivalTimer->start();
}

void QBackupPreviewWgt::onScanFinish()
{
    // Two conditions hold the finish back: trees still queued, or arrived chats not yet counted;
    // addArrivals finishes later.
    if (!m_arrivals.empty() || !m_exportSize.arrivedCounted()) {
        m_finishWaiting = true;
        return;
    }
    finishScan();
}

void QBackupPreviewWgt::finishScan()
{
    StartScanSet(false);
    setFileSize(m_backupSize);
    refreshFileCount();
    m_waitDlg->hide();
    setBackEnable(true);
    // The shown view's row is selected again; with no view shown the selection is cleared.
    selectRowOf(m_currentWgt && !m_currentWgt->isHidden() ? m_currentWgt : nullptr);
    // A failed open shows the failure text; otherwise the left-out notice appears only when at
    // least one file could not be read.
    if (m_scanManager->openFailed())
        showDecryptionFailure();
    else
        m_filesLeftOut->setVisible(m_exportSize.unreadableFiles() > 0);
    setFilesLeftOutText();
    if (m_scanManager->backupDamaged())
        emit emitBackupDamaged();
    emit emitScanShown();
}

// Keeps the manager's reasons for the failure text; Restore stays usable only when the app's
// version is unknown, while Export and the check boxes go off.
void QBackupPreviewWgt::showDecryptionFailure()
{
    m_fullFolder = m_scanManager->fullFolder();
    m_appVersionUnknown = m_scanManager->appVersionUnknown();
    m_appDataDamaged = m_scanManager->backupDamaged();
    MMLog("[UI] preview: the backup could not be decrypted or its chat database read%s%s",
          m_fullFolder.isEmpty() ? "" : ": no space in ", qUtf8Printable(m_fullFolder));
    m_decryptionFailed = true;
    m_selectLabel->hide();
    showFailureText();
    showEmptyWgt(true);
    m_btnRestore->setEnabled(m_appVersionUnknown);
    m_btnExport->setEnabled(false);
    setItemCheckable(false);
    setBackEnable(true);
    resetControlLocation();
}

// First match wins: a stopped read, an unknown app version, damaged app data, the generic text
// when no folder is out of space, else the no-space text as rich text.
void QBackupPreviewWgt::showFailureText()
{
    if (m_readingStopped)
        m_emptyWgt->showFailure(tr("Reading the backup was stopped."));
    else if (m_appVersionUnknown)
        m_emptyWgt->showFailure(QAppVersionText::issue(appTypeName(getAppType())));
    else if (m_appDataDamaged)
        m_emptyWgt->showFailure(QAppDamageText::issue(appTypeName(getAppType())));
    else if (m_fullFolder.isEmpty())
        m_emptyWgt->showFailure(decryptionFailureText());
    else
        m_emptyWgt->showFailure(QNoSpaceText::issue(m_fullFolder), Qt::RichText);
}

// Neither an export nor a restore has failed: the backup was only read, on either road.
QString QBackupPreviewWgt::decryptionFailureText()
{
    return tr("The backup could not be opened.") + QLatin1Char('\n')
        + tr("It may be damaged or incomplete. Please choose another backup.");
}

// The indicator's animation runs only while it is visible.
void QBackupPreviewWgt::showScanStatus(bool reading)
{
    m_scanStatus->setVisible(reading);
    m_scanIndicator->setVisible(reading);
    if (reading)
        m_scanIndicator->startAnimation();
    else
        m_scanIndicator->stopAnimation();
}

// Names the current decision button's text, so it is called after the buttons get their texts and
// whenever the mode changes.
void QBackupPreviewWgt::setScanStatusText()
{
    const QTKBaseButton* decision = m_exportMode ? m_btnExport : m_btnRestore;
    m_scanStatus->setText(tr("Still reading the backup...") + QLatin1Char('\n')
                          + tr("\"%1\" becomes available when it is done.").arg(decision->text()));
    m_scanStatus->adjustSize();
}

void QBackupPreviewWgt::setFilesLeftOutText()
{
    m_filesLeftOut->setText(tr("Files that could not be read from the backup: %1. An export leaves them out.")
                                .arg(m_exportSize.unreadableFiles()));
    m_filesLeftOut->adjustSize();
    placeScanStatus();
}

// Example: Back ending at x 119 and a 20-pixel indicator give left 164; Export at x 600 gives
// right 584. A 300-pixel text sits at x 284, right-aligned; a 500-pixel text starts at 164 with
// width 420, losing its end.
void QBackupPreviewWgt::placeScanStatus()
{
    const QTKBaseButton* decision = m_exportMode ? m_btnExport : m_btnRestore;
    const int middle = height() - kButtonBarHeight / 2;
    const int left = backButton()->geometry().right() + 1 + kStatusGap + m_scanIndicator->width() + kIndicatorGap;
    const int right = decision->x() - kStatusGap;
    // A language whose text is longer than the bar's room keeps its start and loses its end.
    m_scanStatus->setGeometry(qMax(left, right - m_scanStatus->sizeHint().width()), middle - m_scanStatus->height() / 2,
                              qMin(m_scanStatus->sizeHint().width(), qMax(0, right - left)), m_scanStatus->height());
    m_scanIndicator->move(m_scanStatus->x() - kIndicatorGap - m_scanIndicator->width(),
                          middle - m_scanIndicator->height() / 2);
    // In the status's place once the scan is done, from the Back button on.
    m_filesLeftOut->setGeometry(left - kIndicatorGap - m_scanIndicator->width(), middle - m_filesLeftOut->height() / 2,
                                qMax(0, right - left + kIndicatorGap + m_scanIndicator->width()),
                                m_filesLeftOut->height());
}

// Clears first, so a view with no row, or none, leaves nothing selected.
void QBackupPreviewWgt::selectRowOf(QBaseDisplayWgt* view)
{
    m_tableView->clearSelection();
    if (!view)
        return;
    for (int row = 0; row < m_sortModel->rowCount(); ++row) {
        if (typeChunk(chunkAtProxyRow(row))->classifyType() == view->getType()) {
            m_tableView->selectRow(row);
            return;
        }
    }
}

void QBackupPreviewWgt::onSelectTypeChnage(QModelIndex index)
{
    // An invalid index or a row beyond m_rows changes nothing.
    IBaseChunk* chunk = index.isValid() ? chunkAtProxyRow(index.row()) : nullptr;
    if (!chunk)
        return;
    showDisplayWgt(getDisplayWgt(typeChunk(chunk)->classifyType()));
}

void QBackupPreviewWgt::onBtnBack()
{
    // Only a choice would be lost: with nothing ticked the page is left at once.
    if (m_exportMode && m_emptyWgt->isHidden() && m_selectCount > 0) {
        QTKMessageBoxEx question(this);
        question.setMessageIcon(QTKMessageBox::Help);
        question.setTitle(QString());
        question.setMessage(tr("Going back will not save the selected content. Are you sure to go back?"));
        question.showOKAndCancelButton();
        question.getButtonOK()->setText(tr("Yes"));
        question.getButtonCancel()->setText(tr("No"));
        if (question.exec() != QMessageBox::Ok)
            return;
    }
    leavePage();
}

void QBackupPreviewWgt::onBtnStopScan()
{
    leavePage();
}

// The scan stops and queued trees are freed before the status, dialog and Back are reset.
void QBackupPreviewWgt::endScan()
{
    m_scanManager->stopScan();
    dropArrivals();
    showScanStatus(false);
    m_waitDlg->hide();
    setBackEnable(true);
}

void QBackupPreviewWgt::leavePage()
{
    endScan();
    emit emitBack();
}

void QBackupPreviewWgt::onBtnRestore()
{
    emit emitBtnRestore();
}

void QBackupPreviewWgt::onBtnExport()
{
    emit emitBtnExport();
}

// The proxy's rows and every view take the app box's state, then the box and counts are worked out
// again from the rows.
void QBackupPreviewWgt::onCheckAppChange(bool checked)
{
    m_checkApp->setChecked(checked);
    m_sortModel->setAllItemCheck(checked);
    for (QBaseDisplayWgt* view : m_displayWgts)
        view->setCheckAllNode(checked);
    itemCheckChange();
}

// The proxy takes the row's new state first; any non-zero state ticks all of that view's files,
// zero clears them.
void QBackupPreviewWgt::checkStateChanged(QModelIndex index, int state)
{
    m_sortModel->itemCheckStateChanged(index, state);
    if (IBaseChunk* chunk = chunkAtProxyRow(index.row())) {
        if (QBaseDisplayWgt* view = getDisplayWgt(typeChunk(chunk)->classifyType()))
            view->setCheckAllNode(state != 0);
    }
    itemCheckChange();
}

// Finds the first proxy row whose type matches the sending view and gives it the view's state; a
// sender that is not a view is ignored.
void QBackupPreviewWgt::itemCheckStateChanged(int state)
{
    auto* view = qobject_cast<QBaseDisplayWgt*>(sender());
    if (!view)
        return;
    for (int row = 0; row < m_sortModel->rowCount(); ++row) {
        if (typeChunk(chunkAtProxyRow(row))->recoveryType() == view->getType()) {
            m_sortModel->itemCheckStateChanged(m_sortModel->index(row, 0), state);
            break;
        }
    }
    itemCheckChange();
}

// 2 counts as fully ticked: all rows at 2 tick the app box, any row above 0 makes it partial; with
// no rows it is unticked.
void QBackupPreviewWgt::itemCheckChange()
{
    bool all = !m_rows.empty();
    bool any = false;
    for (const IBaseChunk* chunk : m_rows) {
        all = all && chunk->GetCheck() == 2;
        any = any || chunk->GetCheck() > 0;
    }
    m_checkApp->setCheckState(all ? Qt::Checked : (any ? Qt::PartiallyChecked : Qt::Unchecked));
    refreshFileCount();
}

void QBackupPreviewWgt::scheduleFileCount()
{
    if (!m_countTimer->isActive())
        m_countTimer->start();
}

// Stops a pending timer, since this refresh serves it. Totals and ticked counts come from the
// views, and each row's count is updated.
void QBackupPreviewWgt::refreshFileCount()
{
    m_countTimer->stop();
    int total = 0;
    int selected = 0;
    for (IBaseChunk* chunk : m_rows) {
        QBaseDisplayWgt* view = getDisplayWgt(typeChunk(chunk)->classifyType());
        if (!view)
            continue;
        const int count = view->getFileCount();
        total += count;
        typeChunk(chunk)->setCount(count);
        selected += view->getFileCheckedCount();
    }
    setFileCount(selected, total);
    if (m_exportMode) {
        // Nothing or everything ticked is known without a walk over the files.
        m_backupSize = selected == 0 ? 0 : (selected == total ? m_exportSize.bytes() : m_exportSize.checkedBytes());
        setFileSize(m_backupSize);
    }
    // Column 2 carries the counts; the column width is fitted after the titles may have grown.
    m_model->refreshColumn(2);
    fitCategoryColumn();
}

// Computes from 225 each time, so the column shrinks back when titles get shorter. Example:
// columns 36 and 40, margins 10, frame 1 each side and a 12-pixel bar give 100; a 150-pixel title
// needs 250, so the column becomes 250.
void QBackupPreviewWgt::fitCategoryColumn()
{
    const QFontMetrics metrics(QRecoveryTypeDelegate::titleFont());
    // What the table gives a row beside its title: the check and icon columns,
    // the title's margins, the frame and room for the scroll bar, whether or
    // not it shows just now (a hidden page lays its table out only when shown).
    const QScrollBar* bar = m_tableView->verticalScrollBar();
    const int besides = m_tableView->columnWidth(0) + m_tableView->columnWidth(1) + kTitleMargins
        + 2 * m_tableView->frameWidth() + qMax(bar->minimumWidth(), bar->sizeHint().width());
    int needed = kLeftColumnWidth;
    for (int row = 0; row < m_sortModel->rowCount(); ++row)
        needed = qMax(needed, besides + metrics.horizontalAdvance(
                                            QRecoveryTypeDelegate::titleText(m_sortModel->index(row, 2))));
    // An unchanged width skips the layout and repaint.
    if (needed == m_leftColumnWidth)
        return;
    m_leftColumnWidth = needed;
    resetControlLocation();
    update();
}

void QBackupPreviewWgt::setFileSize(long long bytes)
{
    // Negative sizes show as 0; for "9.00 MB" the first word "9.00" is coloured and the last word
    // "MB" follows.
    const QString text = QFileUtil::size2String(static_cast<unsigned long long>(qMax(0LL, bytes))).trimmed();
    const QString number = text.section(QLatin1Char(' '), 0, 0);
    const QString unit = text.section(QLatin1Char(' '), -1);
    m_sizeLabel->setText(QStringLiteral("%1 %2 %3").arg(tr("Size:"), emphasised(number), unit));
    m_sizeLabel->adjustSize();
}

void QBackupPreviewWgt::setFileCount(int selected, int total)
{
    m_selectCount = selected;
    m_totalCount = total;
    // For 3 of 50 files: "Select:", the coloured 3, then "/50".
    m_selectLabel->setText(QStringLiteral("%1%2/%3").arg(tr("Select:"), emphasised(QString::number(selected)))
                               .arg(total));
    m_selectLabel->adjustSize();
}

IBaseChunk* QBackupPreviewWgt::chunkAtProxyRow(int row) const
{
    // Column 0 is mapped to find the source row; an invalid mapping or a row past m_rows gives
    // null.
    const QModelIndex source = m_sortModel->mapToSource(m_sortModel->index(row, 0));
    if (!source.isValid() || source.row() >= static_cast<int>(m_rows.size()))
        return nullptr;
    return m_rows[static_cast<size_t>(source.row())];
}

void QBackupPreviewWgt::retranslateUi()
{
    QBaseOperateWgt::retranslateUi();
    m_emptyWgt->retranslateUi();
    m_waitDlg->retranslateUi();
    showLoadingText();
    for (QBaseDisplayWgt* view : m_displayWgts)
        view->retranslateUi();
    // Each row's title is taken again from its category in the new language, then the model
    // repaints.
    for (IBaseChunk* chunk : m_rows)
        chunk->SetTitle(categoryTitle(static_cast<Wat_Ui::typeClassify>(typeChunk(chunk)->recoveryType()))
                            .toStdString());
    m_model->refresh();
    m_btnRestore->setText(tr("Restore to Device"));
    m_btnExport->setText(tr("Export to Computer"));
    QInitCtrlStyle::InitButtonWidth(m_btnRestore, m_btnRestore->text(), 200, 8);
    QInitCtrlStyle::InitButtonWidth(m_btnExport, m_btnExport->text(), 200, 8);
    setScanStatusText();
    setFilesLeftOutText();
    const QString size = QFileUtil::size2String(static_cast<unsigned long long>(qMax(0LL, m_backupSize))).trimmed();
    // Colours the whole size text, unit included, unlike setFileSize, which colours only the
    // number.
    m_sizeLabel->setText(QStringLiteral("%1 %2").arg(tr("Size:"), emphasised(size)));
    m_sizeLabel->adjustSize();
    setFileCount(m_selectCount, m_totalCount);
    // A failure or stopped read shown before the language change is shown again in the new one.
    if (m_decryptionFailed || m_readingStopped)
        showFailureText();
    resetControlLocation();
    fitCategoryColumn();
}

void QBackupPreviewWgt::resetControlLocation()
{
    QBaseOperateWgt::resetControlLocation();
    const int w = width();
    const int h = height();
    const int barMiddle = h - kButtonBarHeight / 2;
    // m_emptyWgt is assigned late in the constructor; the test covers a layout before that.
    if (m_emptyWgt)
        m_emptyWgt->setGeometry(0, 0, w, h - kButtonBarHeight);
    backButton()->move(20, barMiddle - backButton()->height() / 2);
    for (QTKBaseButton* button : {m_btnRestore, m_btnExport})
        button->move(w - 20 - button->width(), barMiddle - button->height() / 2);
    placeScanStatus();

    m_checkApp->adjustSize();
    // The header's controls are centred on y 32; without the app box the icon moves left to x 15.
    m_checkApp->move(15, 32 - m_checkApp->height() / 2);
    const int iconLeft = m_checkApp->isHidden() ? 15 : m_checkApp->geometry().right() + 1 + 10;
    m_appIcon->move(iconLeft, 32 - m_appIcon->height() / 2);
    m_appName->move(m_appIcon->geometry().right() + 1 + 10, 32 - m_appName->height() / 2);

    // The band under the table sits just above the button bar; the table fills from the header's
    // divider to the band.
    const int bandTop = h - kButtonBarHeight - m_bottomBandHeight;
    m_tableView->setGeometry(0, kPreviewHeaderHeight + 1, m_leftColumnWidth, bandTop - 1 - kPreviewHeaderHeight);
    const int bandMiddle = bandTop + m_bottomBandHeight / 2;
    // Restore mode shows only the size; a band under 39 puts the selection count on the size's
    // line, right-aligned at 205; a taller band stacks them at its quarter and three-quarter
    // lines.
    if (m_selectLabel->isHidden()) {
        m_sizeLabel->move(15, bandMiddle - m_sizeLabel->height() / 2);
    } else if (m_bottomBandHeight < 39) {
        m_sizeLabel->move(15, bandMiddle - m_sizeLabel->height() / 2);
        m_selectLabel->move(205 - m_selectLabel->width(), bandMiddle - m_selectLabel->height() / 2);
    } else {
        m_sizeLabel->move(15, bandTop + m_bottomBandHeight / 4 - m_sizeLabel->height() / 2);
        m_selectLabel->move(15, bandTop + m_bottomBandHeight * 3 / 4 - m_selectLabel->height() / 2);
    }
    for (QBaseDisplayWgt* view : m_displayWgts)
        view->setGeometry(m_leftColumnWidth + 1, 0, w - m_leftColumnWidth - 1, h - kButtonBarHeight);
}

void QBackupPreviewWgt::paintEvent(QPaintEvent* event)
{
    QBaseOperateWgt::paintEvent(event);
    QPainter painter(this);
    painter.setPen(kLineColor);
    // Lines along the bar's top, right of the table, under the header and over the band, all in
    // kLineColor.
    const int barTop = height() - kButtonBarHeight;
    painter.drawLine(0, barTop, width(), barTop);
    painter.drawLine(m_leftColumnWidth, 0, m_leftColumnWidth, barTop);
    painter.drawLine(0, kPreviewHeaderHeight, m_leftColumnWidth, kPreviewHeaderHeight);
    const int bandTop = barTop - m_bottomBandHeight;
    painter.drawLine(0, bandTop, m_leftColumnWidth, bandTop);
}
