/*
 * Lists the backups found on this computer in a sortable table and lets the user preview, export
 * from, open, rename or delete one. A scan object, started by a refresh or an import, reports each
 * backup it finds through queued signals. Each one is merged with the history manager's records: a
 * new path is added and listed, and a known one is updated in place. The records vector is owned
 * by the caller and handed in by setFileDatas. The chosen backup is remembered by its cleaned
 * folder path, so that a model reset can select it again, and a choice made while a scan runs
 * waits for the scan to end. While full disk access is missing, the list polls for it every 500 ms
 * and shows a permission panel in place of the start button.
 */
#include "QBackupFileListWgt.h"

#include "MMLog.h"
#include "QAppNaming.h"
#include "QBackupChunk.h"
#include "QBackupFileSortModel.h"
#include "QBackupHistoryManager.h"
#include "QBackupViewDelegate.h"
#include "QCheckPasswordDlg.h"
#include "QChunkControl.h"
#include "QDelegateControl.h"
#include "QFileModel.h"
#include "QFileUtil.h"
#include "QFullDiskAccessWgt.h"
#include "QGAInfoDelegate.h"
#include "QInitCtrlStyle.h"
#include "QLanguageList.h"
#include "QProjectSetting.h"
#include "QRoundMaskWgt.h"
#include "QScanBackupObject.h"
#include "QSortHeadView.h"
#include "QTKBaseButton.h"
#include "QTKDataTableView.h"
#include "QTKMessageBoxEx.h"
#include "QTKProjectPath.h"
#include "QTKStyleButton.h"
#include "QTKViewRowData.h"
#include "QTextMessageBox.h"
#include "QUiCommonInterface.h"
#include "QWaitIndicatorDlgEx.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScopedValueRollback>
#include <QTimerEvent>

#include <algorithm>

namespace {

const QColor kHeaderTextColor(9, 81, 156);
const QColor kPanelColor(253, 254, 255);
const QColor kBottomLineColor(237, 244, 255);
const QColor kLinkColor(39, 130, 225);
constexpr int kHeaderHeight = 46;
constexpr int kRowHeight = 54;
constexpr int kSideGap = 29;
// The table starts 119 px down and is the height minus 244 px, which leaves room below it for the
// start button placed 45 px above the bottom edge.
constexpr int kTableTop = 119;
constexpr int kTableBottomRoom = 244;
constexpr int kButtonGap = 22;
constexpr int kDiskAccessPollMs = 500;
constexpr int kNameRoom = 30;
constexpr int kNameMinWidth = 20;
// Widths of the first six columns, set again in retranslateUi; the header has seven entries, and
// the seventh, the actions column, stretches as the last section.
const int kColumnWidths[] = {40, 150, 150, 105, 155, 85};
const char* const kBackupPictures = "/image/MainWgt/Backup/";
// The apps whose decrypted copies of a deleted backup are removed, and whose names mark the app
// folder of a dated backup folder.
const int kApps[] = {Wat_Ui::WhatsApp, Wat_Ui::WhatsAppBusiness, Wat_Ui::Kik, Wat_Ui::Line, Wat_Ui::Viber};
// Passed to the system's open command by onBtnRootSetting.
const char* const kDiskAccessSettingsUrl = "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

QString backupPicture(const char* name)
{
    return QTKProjectPath::getResourcePath(QString::fromLatin1(kBackupPictures) + QString::fromLatin1(name));
}

// A folder the list may delete: a real folder (not a link) that holds a backup's manifest.
bool isBackupFolder(const QString& path)
{
    // The path is cleaned first, so a trailing separator does not hide a link.
    const QFileInfo folder(QDir::cleanPath(path));
    if (path.isEmpty() || folder.isSymLink() || !folder.isDir())
        return false;
    // The manifest must be a regular file and not a link, so a link pointing to a manifest
    // elsewhere does not qualify the folder.
    const QFileInfo manifest(QDir(folder.filePath()).filePath(QStringLiteral("Manifest.plist")));
    return manifest.isFile() && !manifest.isSymLink();
}

// The dated folder this program made for a backup of its own, when the
// backup lies right in one: "<backup path>/<app name>/<run time>/<backup>".
// Empty for a backup anywhere else.
QString ownDatedFolder(const QString& backupFolder)
{
    const QProjectSetting* setting = QProjectSetting::current();
    if (!setting || setting->m_backupOutPath.isEmpty())
        return QString();
    // Example: with output path "/B" and backup "/B/<app>/<run>/<id>", dated is "/B/<app>/<run>"
    // and app is "/B/<app>". All three checks below must hold: the app folder's name matches one
    // of kApps, the run name passes isBackupRunFolderName, and the app folder's parent equals
    // "/B".
    const QFileInfo dated(QFileInfo(QDir::cleanPath(backupFolder)).absolutePath());
    const QFileInfo app(dated.absolutePath());
    const bool appFolder = std::any_of(std::begin(kApps), std::end(kApps),
                                       [&app](int bit) { return appTypeName(bit) == app.fileName(); });
    if (!appFolder || !isBackupRunFolderName(dated.fileName())
        || QDir::cleanPath(app.absolutePath()) != QDir::cleanPath(setting->m_backupOutPath))
        return QString();
    return dated.absoluteFilePath();
}

// What a refresh scans: the computer's default backup folder (the empty entry)
// and the dated folders this program backs the app up into, where a transfer
// leaves its backup without a record in the history. Links are not followed.
QStringList refreshFolders(int app)
{
    // The empty entry comes first and stands for the default backup folder.
    QStringList folders{QString()};
    const QProjectSetting* setting = QProjectSetting::current();
    if (!setting || setting->m_backupOutPath.isEmpty())
        return folders;
    const QDir appFolder(QDir(setting->m_backupOutPath).filePath(appTypeName(app)));
    // Only real subfolders, sorted by name; links and dot entries are skipped.
    const QFileInfoList runs
        = appFolder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& run : runs) {
        if (isBackupRunFolderName(run.fileName()))
            folders << run.filePath();
    }
    return folders;
}

// The tool tip of a cell with text: the text, then the folder the backup lies in,
// so that two backups of one phone can be told apart, and whether it is damaged.
// Shown literally, never as markup.
QString backupToolTip(const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // The cell's row data is taken as a QBackupChunk; a row without one gets no tool tip.
    const auto* record = static_cast<const QBackupChunk*>(QTKViewRowData::chunk(index));
    if (text.isEmpty() || !record)
        return QString();
    QStringList lines{text};
    const QString folder = QDir::toNativeSeparators(QString::fromStdString(record->getBackupPath()));
    if (!folder.isEmpty())
        lines << folder;
    if (record->getIsDamaged())
        lines << QBackupFileListWgt::damagedText();
    // The text is HTML-escaped and kept in a pre-wrapped paragraph, so a name holding "<" shows as
    // typed and the lines stay apart.
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(lines.join(QLatin1Char('\n')).toHtmlEscaped());
}

// Every decrypted copy the previews and exports made of the backup.
void removeDecryptedCopies(const QBackupChunk& record)
{
    // Each app's work folder is keyed by the backup's UDID, date and size, so copies of other
    // backups are untouched.
    const QString udid = QString::fromStdString(record.getUDID());
    for (int app : kApps)
        QFileUtil::clearFolder(decryptWorkFolder(app, udid, record.getDateTimeValue(), record.getSizeValue()), true);
}

} // namespace

// The disk-access check defaults to QFileUtil::checkFullDiskAccess; setDiskAccessCheck can replace
// it.
QBackupFileListWgt::QBackupFileListWgt(QWidget* parent)
    : QBaseOperateWgt(parent)
    , m_title(new QLabel(this))
    , m_btnStart(new QTKBaseButton(this))
    , m_btnPermission(new QTKBaseButton(this))
    , m_diskAccessCheck(&QFileUtil::checkFullDiskAccess)
{
    setBackgroundImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/bg_center.png")), false);
    InitTableView();
    InitEmptyWgt();

    QInitCtrlStyle::InitLabel(m_title, 24, true);
    m_title->setWordWrap(true);
    m_title->setAlignment(Qt::AlignCenter);
    for (QTKBaseButton* button : {m_btnStart, m_btnPermission}) {
        QInitCtrlStyle::InitDarkButton(button);
        button->resize(200, 44);
        QInitCtrlStyle::InitFont(button, 18, true);
    }
    m_btnPermission->hide();

    // Import and refresh are children of the table view, and resetControlLocation places them
    // inside its header strip.
    m_btnImport = new QTKBaseButton(m_tableView);
    m_btnImport->setButtonImage(backupPicture("btn_add.png"), false);
    m_btnRefresh = new QTKBaseButton(m_tableView);
    m_btnRefresh->setButtonImage(backupPicture("btn_refresh.png"), false);

    m_diskAccessWgt = new QFullDiskAccessWgt(m_tableView);
    m_diskAccessWgt->setBackgrounColor(kPanelColor);
    m_diskAccessWgt->hide();
    m_diskAccessWgt->raise();

    m_waitDlg = new QWaitIndicatorDlgEx(this);
    m_waitDlg->hide();

    m_mask = new QRoundMaskWgt(this);
    m_mask->raise();
    m_mask->setEnabled(false);

    // The scanner has no parent and is deleted by the destructor. Queued connections make its
    // results arrive later through this widget's event loop, not inside the scanner's emit.
    m_scanner = new QScanBackupObject;
    connect(m_scanner, &QScanBackupObject::emitScanFinish, this, &QBackupFileListWgt::scanFinished,
            Qt::QueuedConnection);
    connect(m_scanner, &QScanBackupObject::emitScanBackupFile, this, &QBackupFileListWgt::scanedBackupFile,
            Qt::QueuedConnection);
    connect(m_waitDlg, &QWaitIndicatorDlgEx::emitBtnCancel, this, &QBackupFileListWgt::stopScanBackupFile);
    connect(m_btnRefresh, &QPushButton::clicked, this, &QBackupFileListWgt::refreshItunesBackfile);
    connect(m_btnImport, &QPushButton::clicked, this, &QBackupFileListWgt::OnBtnAdd);
    connect(m_btnStart, &QPushButton::clicked, this, &QBackupFileListWgt::onBtnStart);
    connect(m_btnPermission, &QPushButton::clicked, this, &QBackupFileListWgt::onBtnRootSetting);
    QGAInfoDelegate* analytics = QGAInfoDelegate::GADelegateObject();
    connect(m_btnRefresh, &QPushButton::clicked, analytics, &QGAInfoDelegate::OnListBtnRefresh);
    connect(m_btnImport, &QPushButton::clicked, analytics, &QGAInfoDelegate::OnListBtnImport);
    connect(m_btnPermission, &QPushButton::clicked, analytics, &QGAInfoDelegate::OnListBtnSetmac);
    connect(m_tableView, &QTKTableView::emitCurrentChanged, this, &QBackupFileListWgt::itemSelectChange);
    // A reset (a refresh, a new language, a removed row) drops the view's selection: the chosen backup is found again.
    connect(m_sortModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_restoringChoice = true; });
    // Once the reset ends, the remembered folder is selected again; while the flag is set,
    // itemSelectChange leaves m_chosenFolder alone.
    connect(m_sortModel, &QAbstractItemModel::modelReset, this, [this] {
        m_restoringChoice = false;
        restoreChoice();
    });
    // The table has no edit triggers, so a name can be edited only through this button.
    connect(m_btnRename, &QTKStyleButton::emitClickIndex, m_tableView,
            [this](QModelIndex index) { m_tableView->edit(index); });
    connect(m_btnView, &QTKStyleButton::emitClickIndex, this, &QBackupFileListWgt::onBtnPreview);
    connect(m_btnOpenFolder, &QTKStyleButton::emitClickIndex, this, &QBackupFileListWgt::OpenFolder);
    connect(m_btnDelete, &QTKStyleButton::emitClickIndex, this, &QBackupFileListWgt::onBtnRemove);
    connect(m_delegate, &QBackupViewDelegate::adjustStyleBtnPos, this, &QBackupFileListWgt::UpdateRenameBtnPos);
    connect(m_emptyText, &QLabel::linkActivated, this, &QBackupFileListWgt::onLinkActivated);
    retranslateUi();
}

QBackupFileListWgt::~QBackupFileListWgt()
{
    // The disk-access timer stops first, so no poll reaches a half-destroyed widget.
    startCheckTimer(false);
    // The view goes first, with its delegate: nothing paints or hovers over the groups after this.
    delete m_tableView;
    // These objects have no parent here, so they are deleted by hand, after the view that uses
    // them.
    delete m_sortModel;
    delete m_nameControls;
    delete m_actionControls;
    delete m_scanner;
    delete m_waitDlg;
    for (QTKStyleButton* button : {m_btnRename, m_btnOpenFolder, m_btnView, m_btnDelete})
        delete button;
}

QTKStyleButton* QBackupFileListWgt::makeRowButton(const char* picture)
{
    // Made without a parent; the destructor deletes it.
    auto* button = new QTKStyleButton;
    button->setButtonImage(backupPicture(picture), QString(), false);
    return button;
}

void QBackupFileListWgt::InitTableView()
{
    // The view shows a sort proxy over the file model. Row pointers are mapped back through the
    // proxy to the source rows, whose internal pointers are the records.
    m_tableView = new QTKDataTableView(this);
    m_header = new QSortHeadView(Qt::Horizontal, m_tableView);
    m_tableView->setHorizontalHeader(m_header);
    m_model = new QFileModel(this);
    m_sortModel = new QBackupFileSortModel;
    m_delegate = new QBackupViewDelegate(m_tableView);
    QInitCtrlStyle::InitTkSortModel(m_sortModel);
    m_sortModel->setSourceModel(m_model);
    m_tableView->setModel(m_sortModel);
    m_tableView->setSortModel(m_sortModel);
    m_tableView->setSourceModel(m_model);
    m_tableView->setItemDelegate(m_delegate);
    m_tableView->setStyleDelegate(m_delegate);

    QInitCtrlStyle::InitTkTableView(m_tableView);
    m_tableView->setToolTipCallBack(&backupToolTip);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);

    m_header->setVisible(true);
    QInitCtrlStyle::InitHorizontalHeader(m_header, kHeaderHeight);
    m_header->setTextColor(kHeaderTextColor);
    m_header->setSortEnable(QFileModel::ColumnIcon, false);
    m_header->setSortEnable(QFileModel::ColumnActions, false);
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_header->setHighlightSections(false);
    m_header->setStretchLastSection(true);
    // The indicator is cleared again after sorting is enabled, so no column header shows as
    // sorted.
    m_tableView->setSortingEnabled(true);
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    // The proxy starts sorted by the icon column, ascending.
    m_sortModel->sort(QFileModel::ColumnIcon, Qt::AscendingOrder);

    QFont font(QStringLiteral("helvetica neue"));
    font.setPixelSize(14);
    m_model->setTextFont(font);
    m_model->setItemSize(QSize(0, kRowHeight));

    QInitCtrlStyle::InitTkStyleDelegate(m_delegate, true);
    m_delegate->setItemMargins(QFileModel::ColumnActions, QMargins(5, 0, 5, 1));
    m_delegate->setViewBgColor(Qt::white);
    m_delegate->setListTop(5);
    m_delegate->setBottomLineColor(kBottomLineColor);

    m_btnRename = makeRowButton("btn_edit.png");
    m_btnOpenFolder = makeRowButton("btn_open.png");
    m_btnView = makeRowButton("btn_preview.png");
    m_btnDelete = makeRowButton("btn_delete.png");
    // Offsets of View, Open Folder and Delete inside the actions cell, 24 px apart.
    const QPoint actionPositions[] = {{-20, -1}, {4, -1}, {28, -1}};
    int place = 0;
    for (QTKStyleButton* button : {m_btnView, m_btnOpenFolder, m_btnDelete}) {
        button->setTableViewPosEnable(true);
        button->setPos(actionPositions[place++]);
    }
    // Rename appears on hover in the name column; the other three appear on hover in the actions
    // column.
    m_nameControls = new QDelegateControl(QFileModel::ColumnName);
    m_nameControls->addButton(m_btnRename);
    m_nameControls->setHoverShow(true);
    m_actionControls = new QDelegateControl(QFileModel::ColumnActions);
    for (QTKStyleButton* button : {m_btnView, m_btnOpenFolder, m_btnDelete})
        m_actionControls->addButton(button);
    m_actionControls->setHoverShow(true);
    m_delegate->addButtonWidget(m_actionControls);
    m_delegate->addButtonWidget(m_nameControls);
}

void QBackupFileListWgt::InitEmptyWgt()
{
    // The panel shown when nothing is listed is a child of the table and covers the rows below the
    // header.
    auto* empty = new QTKWidget(m_tableView);
    empty->setBackgrounColor(kPanelColor);
    auto* picture = new QTKWidget(empty);
    picture->setBackgroundImage(
        QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/Scan/icon_data_empty.png")), false);
    m_emptyText = new QLabel(empty);
    QInitCtrlStyle::InitLabel(m_emptyText, 13, false);
    m_emptyText->setTextFormat(Qt::RichText);
    m_emptyWgt = empty;
    m_emptyPicture = picture;
}

void QBackupFileListWgt::setHistoryManager(QBackupHistoryManager* manager)
{
    m_historyManager = manager;
}

// Keeps the caller's vector pointer; every later insert and removal edits that vector directly.
// Records that are not QBackupChunk get no picture.
void QBackupFileListWgt::setFileDatas(std::vector<IBaseChunk*>* records)
{
    m_records = records;
    m_model->setDatas(records);
    if (records) {
        for (IBaseChunk* record : *records) {
            if (auto* backup = dynamic_cast<QBackupChunk*>(record))
                backup->setImage(backupPicture(backup->getIsProtected() ? "icon_iphone_protected.png"
                                                                        : "icon_iphone.png")
                                     .toStdString());
        }
    }
    m_model->refresh();
}

void QBackupFileListWgt::setTitle(QString title)
{
    m_title->setText(title);
    m_title->adjustSize();
}

void QBackupFileListWgt::setBtnText(QString text)
{
    // The start button is centred by its width in resetControlLocation, so the layout is redone
    // after its width changes.
    QInitCtrlStyle::InitButtonWidth(m_btnStart, text, 200, 8);
    resetControlLocation();
}

void QBackupFileListWgt::setDiskAccessCheck(std::function<bool()> check)
{
    m_diskAccessCheck = std::move(check);
}

void QBackupFileListWgt::retranslateUi()
{
    QBaseOperateWgt::retranslateUi();
    m_btnImport->setToolTip(tr("Import Backup"));
    m_btnRefresh->setToolTip(tr("Refresh"));
    m_btnRename->setToolTip(tr("Rename"));
    m_btnView->setToolTip(tr("View"));
    m_btnDelete->setToolTip(tr("Delete"));
    m_btnOpenFolder->setToolTip(tr("Open Folder"));
    m_waitDlg->setMessage(tr("Scanning backup file..."));
    m_waitDlg->retranslateUi();
    // Languages with long words get a 13 px header font instead of 15 px.
    const bool longWords = QLanguageList::current().longWords;
    QInitCtrlStyle::InitFont(m_header, longWords ? 13 : 15, true);
    m_model->setHeaderList({QString(), tr("Name"), tr("Model"), tr("Version"), tr("Backup Date"), tr("Size"),
                            QString()});
    m_model->refresh();
    // The view learns of the columns with the reset; a reset with the same columns keeps the widths.
    for (int column = 0; column < int(std::size(kColumnWidths)); ++column)
        m_tableView->setColumnWidth(column, kColumnWidths[column]);
    QInitCtrlStyle::InitButtonWidth(m_btnPermission, tr("Permission settings"), 200, 8);
    // The link's target is never read: onLinkActivated emits emitJumpToBackup for any click.
    const QString link = QStringLiteral("<a style='color: %1;' href = %2>%3</a>")
                             .arg(kLinkColor.name(), QStringLiteral("4"), tr("back up"));
    m_emptyText->setText(tr("No backup file detected, please %1 first.").arg(link));
    m_emptyText->adjustSize();
    m_diskAccessWgt->retranslateUi();
    resetControlLocation();
}

void QBackupFileListWgt::resetControlLocation()
{
    QBaseOperateWgt::resetControlLocation();
    // Nothing is placed until the disk-access panel exists, as during construction.
    if (!m_diskAccessWgt)
        return;
    const int w = width();
    const int h = height();
    // Example: at 900 px wide, the title and the table both start at x 29 and are 842 px wide.
    m_title->setGeometry(kSideGap, 40, w - 2 * kSideGap, 70);
    for (QTKBaseButton* button : {m_btnStart, m_btnPermission})
        button->move(w / 2 - button->width() / 2, h - button->height() - 45);
    const QRect table(kSideGap, kTableTop, w - 2 * kSideGap, h - kTableBottomRoom);
    m_tableView->setGeometry(table);
    m_mask->setGeometry(table);
    // The empty and disk-access panels cover the table below its 46 px header, in table
    // coordinates.
    const QRect below(0, kHeaderHeight, table.width(), table.height() - kHeaderHeight);
    m_emptyWgt->setGeometry(below);
    m_diskAccessWgt->setGeometry(below);
    m_emptyPicture->move((below.width() - m_emptyPicture->width()) / 2, 92);
    m_emptyText->move((below.width() - m_emptyText->width()) / 2, 270);
    // Refresh sits 22 px from the table's right edge and import 22 px left of it, both centred
    // vertically in the header.
    m_btnRefresh->move(table.width() - m_btnRefresh->width() - kButtonGap,
                       kHeaderHeight / 2 - m_btnRefresh->height() / 2);
    m_btnImport->move(m_btnRefresh->x() - m_btnImport->width() - kButtonGap,
                      kHeaderHeight / 2 - m_btnImport->height() / 2);
}

void QBackupFileListWgt::firstRefresh()
{
    // A silent scan of the default and dated folders: no wait dialog, and no message if no app
    // data is found.
    scanBackupFile(QString(), false);
}

// An empty folder means a refresh of refreshFolders. interactive shows the wait dialog and allows
// the no-data message. When the scan cannot start, the controls are enabled again and the result
// is false.
bool QBackupFileListWgt::scanBackupFile(QString folder, bool interactive)
{
    if (!m_scanner)
        return false;
    m_notify = interactive;
    if (interactive)
        refreshSet(true);
    const auto app = static_cast<Wat_Ui::RecoveryAppType>(getAppType());
    m_scanning = m_scanner->startScan(folder.isEmpty() ? refreshFolders(app) : QStringList{folder}, app);
    if (m_scanning)
        return true;
    refreshSet(false);
    return false;
}

void QBackupFileListWgt::refreshSet(bool busy)
{
    // While busy, the wait dialog shows and refresh, import and the table are disabled, so nothing
    // is chosen mid-scan except through waitForScan.
    m_waitDlg->setVisible(busy);
    if (busy)
        CenterDlg(*m_waitDlg);
    for (QWidget* control : {static_cast<QWidget*>(m_btnRefresh), static_cast<QWidget*>(m_btnImport),
                             static_cast<QWidget*>(m_tableView)})
        control->setEnabled(!busy);
}

IBaseChunk* QBackupFileListWgt::getSelectChunk() const
{
    return recordAt(m_tableView->currentIndex());
}

QBackupChunk* QBackupFileListWgt::recordAt(const QModelIndex& proxyIndex) const
{
    // An invalid index gives null; otherwise the source row's internal pointer is taken as the
    // record.
    if (!proxyIndex.isValid())
        return nullptr;
    const QModelIndex source = m_sortModel->mapToSource(proxyIndex);
    return static_cast<QBackupChunk*>(source.internalPointer());
}

void QBackupFileListWgt::refreshItunesBackfile()
{
    // A refresh leaves the current choice as it is; only an import selects what it finds.
    m_selectNew = false;
    scanBackupFile(QString(), true);
}

void QBackupFileListWgt::OnBtnAdd()
{
    QProjectSetting* settings = QProjectSetting::current();
    const QString start = settings ? settings->m_defaultOpenPath : QString();
    QString folder = QFileDialog::getExistingDirectory(
        this, QString(), start,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks | QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty())
        return;
    QTKProjectPath::formatPath(folder);
    if (settings)
        settings->m_defaultOpenPath = folder;
    m_selectNew = true;
    scanBackupFile(folder, true);
}

void QBackupFileListWgt::listRecord(QBackupChunk* record)
{
    record->setImage(backupPicture(record->getIsProtected() ? "icon_iphone_protected.png" : "icon_iphone.png")
                         .toStdString());
}

void QBackupFileListWgt::scanedBackupFile(IBaseChunk* scanned)
{
    // The scanned record belongs to this slot until it is listed or given to the history manager;
    // any other path deletes it.
    auto* found = static_cast<QBackupChunk*>(scanned);
    if (!found || !m_records) {
        delete found;
        return;
    }
    if (!m_historyManager) {
        // Without a history manager nothing is merged; selectChunk(nullptr) does nothing.
        delete found;
        selectChunk(nullptr);
        return;
    }
    QBackupChunk* listed = m_historyManager->getChunk(QString::fromStdString(found->getBackupPath()));
    if (!listed) {
        m_historyManager->addChunk(found);
        listed = found;
    } else {
        // A known path takes the new scan's values on the listed record, and the new copy is
        // deleted.
        m_historyManager->updateChunk(listed, *found);
        delete found;
        if (getIsAdded(listed)) {
            // Its row is told of the change; only an import moves the choice to what it found.
            m_model->refeshRow(int(std::find(m_records->begin(), m_records->end(), listed) - m_records->begin()));
            keepOrder();
            if (m_selectNew)
                selectChunk(listed);
            return;
        }
    }
    // Reached for a new record, or for one the history knew that the list did not hold yet.
    m_records->push_back(listed);
    listRecord(listed);
    // Stamped with the current time in ms, as its insert time.
    listed->setInsertTime(QDateTime::currentDateTime().toMSecsSinceEpoch());
    m_model->insertRefeshLastRow();
    keepOrder();
    if (!m_records->empty() && m_selectNew)
        selectChunk(listed);
    refreshChunkBtn(listed);
    showEmptyByRecords();
    MMLog("[UI] scan backup file %d:[uuid:%s][IOSVersion :%s]", int(m_records->size()), listed->getUDID().c_str(),
          listed->getIOSVersion().c_str());
}

void QBackupFileListWgt::scanFinished(bool ok)
{
    // A cancelled scan (false) does not drop records whose folder is gone and shows no message.
    m_scanning = false;
    refreshSet(false);
    if (ok)
        dropVanishedRecords();
    chooseFirstUnlessChosen();
    // A refresh that finds nothing new says so only when nothing is listed either.
    const bool listEmpty = !m_records || m_records->empty();
    if (ok && m_scanner->isNoAppData() && (m_selectNew || listEmpty))
        showNoDataMsg();
    takeWaitingChoice();
    emit emitRecordsListed();
}

// Called when another list has listed records into the shared vector: this list refreshes its
// model and choice only while visible.
void QBackupFileListWgt::onSharedRecordsListed()
{
    // A hidden list takes them when it is shown.
    if (!isVisible())
        return;
    m_model->refresh();
    keepOrder();
    chooseFirstUnlessChosen();
    showEmptyByRecords();
}

bool QBackupFileListWgt::waitForScan(QBackupChunk* record, bool preview)
{
    // A choice already waiting keeps the result true and the new one is dropped. With no scan
    // running, or no record, nothing waits and the result is false.
    if (!m_scanning || !m_waitingChoice.isNull() || !record)
        return !m_waitingChoice.isNull();
    MMLog("[UI] a backup chosen while the scan runs waits for its end");
    // The controls are disabled until scanFinished, which acts on the choice through
    // takeWaitingChoice.
    m_waitingChoice = {record, preview};
    refreshSet(true);
    return true;
}

void QBackupFileListWgt::takeWaitingChoice()
{
    // Cleared before chooseRecord runs, so its waitForScan finds nothing waiting and goes on. The
    // pointer is only compared with the list, never read, until it is found listed.
    const WaitingChoice choice = m_waitingChoice;
    m_waitingChoice = {};
    // A scan adds records and changes them, never removes one: still listed unless deleted since.
    if (choice.isNull() || !getIsAdded(choice.record))
        return;
    selectChunk(choice.record);
    chooseRecord(choice.record, choice.preview);
}

void QBackupFileListWgt::chooseRecord(QBackupChunk* record, bool preview)
{
    // While a scan runs, the choice is held and acted on when the scan ends.
    if (waitForScan(record, preview))
        return;
    QString password;
    if (!openRecord(*record, password))
        return;
    // The protected flag and the password entered go with the signal; the password is empty for a
    // backup that is not protected.
    if (preview)
        emit emitBtnScan(record->getIsProtected(), password);
    else
        emit emitBtnStart(record->getIsProtected(), password);
}

void QBackupFileListWgt::showNoDataMsg()
{
    // Only interactive scans show the message.
    if (!m_notify)
        return;
    QTextMessageBox box(this);
    box.setShowMessage(tr("No %1 data detected!").arg(appTypeName(getAppType())), QString(), QTKMessageBox::Warning,
                       QTKMessageBox::StyleOk);
    box.exec();
}

void QBackupFileListWgt::stopScanBackupFile()
{
    if (!m_scanner)
        return;
    // Cancel stops the choice that waited for the scan too.
    m_waitingChoice = {};
    m_scanner->stopScan();
    // Finished as cancelled: the list is left as it is and the held choice is gone.
    scanFinished(false);
}

void QBackupFileListWgt::addBackupChunk(IBaseChunk* record)
{
    // Records not made by this list's scan are listed here; a non-backup record, or no list, is
    // ignored.
    auto* backup = dynamic_cast<QBackupChunk*>(record);
    if (!backup || !m_records)
        return;
    // The backup the user chose stays chosen, as through a refresh.
    if (getIsAdded(backup)) {
        m_model->insertRefeshLastRow();
        chooseFirstUnlessChosen();
        return;
    }
    listRecord(backup);
    refreshChunkBtn(backup);
    m_records->push_back(backup);
    m_model->insertRefeshLastRow();
    keepOrder();
    chooseFirstUnlessChosen();
    if (!m_records->empty())
        showEmptyWgt(false);
}

void QBackupFileListWgt::chooseBackupFolder(const QString& folder)
{
    // The folder is cleaned so it matches the cleaned paths rowOfFolder compares.
    const QModelIndex row = rowOfFolder(QDir::cleanPath(folder));
    if (row.isValid())
        m_tableView->setCurrentIndex(row);
}

void QBackupFileListWgt::listBackupFolder(const QString& folder)
{
    m_selectNew = false;
    // Scans just that folder silently and keeps the current choice.
    scanBackupFile(folder, false);
}

// The proxy sorts only when asked: a row that arrives goes to its place at once.
void QBackupFileListWgt::keepOrder()
{
    m_sortModel->sort(m_sortModel->sortColumn(), m_sortModel->sortOrder());
}

QModelIndex QBackupFileListWgt::rowOfFolder(const QString& folder) const
{
    // A linear search over the proxy rows, in view order; an empty folder never matches.
    if (folder.isEmpty())
        return QModelIndex();
    for (int row = 0; row < m_sortModel->rowCount(); ++row) {
        const QModelIndex index = m_sortModel->index(row, 0);
        const QBackupChunk* record = recordAt(index);
        if (record && QDir::cleanPath(QString::fromStdString(record->getBackupPath())) == folder)
            return index;
    }
    return QModelIndex();
}

void QBackupFileListWgt::restoreChoice()
{
    const QModelIndex chosen = rowOfFolder(m_chosenFolder);
    {
        // Held true even outside a reset, so selecting or clearing here does not overwrite
        // m_chosenFolder.
        const QScopedValueRollback<bool> restoring(m_restoringChoice, true);
        if (chosen.isValid()) {
            m_tableView->selectRow(chosen.row());
        } else {
            m_tableView->selectionModel()->clear();
        }
    }
    // Start is enabled only when the remembered backup is still listed.
    m_btnStart->setEnabled(chosen.isValid());
}

void QBackupFileListWgt::chooseFirstUnlessChosen()
{
    // The first row stands chosen until the user chooses; a chosen backup that
    // went leaves nothing chosen, so that nothing else is restored in its place.
    if (m_chosenFolder.isEmpty() && !getSelectChunk()) {
        const QModelIndex first = m_sortModel->index(0, 0);
        if (first.isValid())
            m_tableView->setCurrentIndex(first);
    }
    m_btnStart->setEnabled(getSelectChunk() != nullptr);
}

void QBackupFileListWgt::dropVanishedRecords()
{
    if (!m_records)
        return;
    // A copy is walked, because checkChunk erases and deletes records from m_records.
    const std::vector<IBaseChunk*> listed = *m_records;
    for (IBaseChunk* record : listed) {
        // Compared before checkChunk can delete the record, so a waiting choice is not left
        // pointing at a freed record.
        const bool waited = record == m_waitingChoice.record;
        if (!checkChunk(record) && waited)
            m_waitingChoice = {};
    }
}

void QBackupFileListWgt::selectChunk(IBaseChunk* record)
{
    if (!record)
        return;
    for (int row = 0; row < m_sortModel->rowCount(); ++row) {
        const QModelIndex index = m_sortModel->index(row, 0);
        // Matched by record pointer through the proxy, so the row found is the one shown.
        if (index.isValid() && m_sortModel->mapToSource(index).internalPointer() == record) {
            m_tableView->selectRow(row);
            m_sortModel->refreshIndex(index);
            return;
        }
    }
}

void QBackupFileListWgt::refreshChunkBtn(IBaseChunk* record)
{
    if (!record)
        return;
    QChunkControl* controls = record->getChunkControl();
    // The four row buttons are registered with each record's own controls and shown on hover only.
    for (QTKStyleButton* button : {m_btnRename, m_btnOpenFolder, m_btnView, m_btnDelete}) {
        controls->addControl(button, ControlButton);
        ControlAttribute* attribute = controls->getControlAttribute(button);
        attribute->hidden = false;
        attribute->hoverOnly = true;
        attribute->enabled = true;
    }
}

bool QBackupFileListWgt::getIsAdded(IBaseChunk* record) const
{
    // Compares pointers only, so it can be asked about a record that was deleted.
    return m_records && std::find(m_records->begin(), m_records->end(), record) != m_records->end();
}

bool QBackupFileListWgt::checkChunk(IBaseChunk* record)
{
    auto* backup = dynamic_cast<QBackupChunk*>(record);
    if (!backup)
        return false;
    // When the folder still exists the record stays; otherwise it is removed from the list and
    // history and deleted, and the caller must not use the pointer after false.
    if (QDir(QString::fromStdString(backup->getBackupPath())).exists())
        return true;
    removeChunk(backup);
    delete backup;
    return false;
}

void QBackupFileListWgt::removeChunk(IBaseChunk* record)
{
    // Removes the record from the list and the history and refreshes; the caller deletes it.
    if (!record || !m_records)
        return;
    const auto found = std::find(m_records->begin(), m_records->end(), record);
    if (found != m_records->end())
        m_records->erase(found);
    if (m_historyManager)
        m_historyManager->removeChunk(static_cast<QBackupChunk*>(record));
    m_model->refresh();
    showEmptyByRecords();
}

void QBackupFileListWgt::showEmptyByRecords()
{
    showEmptyWgt(!m_records || m_records->empty());
}

void QBackupFileListWgt::showEmptyWgt(bool show)
{
    m_emptyWgt->setVisible(show);
    m_btnStart->setEnabled(!show && getSelectChunk());
}

bool QBackupFileListWgt::openRecord(const QBackupChunk& record, QString& password)
{
    // The password is cleared first, so it is empty on every path but an accepted dialog.
    password.clear();
    if (record.getIsDamaged()) {
        showBackupDamaged();
        return false;
    }
    if (!record.getIsProtected())
        return true;
    QCheckPasswordDlg dialog(QString::fromStdString(record.getBackupPath()), false, this);
    CenterDlg(dialog);
    dialog.setDeviceName(QString::fromStdString(record.getName()));
    const int answer = dialog.exec();
    // The dialog reports a damaged backup with its own answer; that and a cancel both return
    // false.
    if (answer == QCheckPasswordDlg::BackupDamaged)
        showBackupDamaged();
    if (answer != QDialog::Accepted)
        return false;
    password = dialog.password();
    return true;
}

void QBackupFileListWgt::markChatDataDamaged(const QString& folder)
{
    // The record is found through the history by folder, then its row is redrawn if it is listed.
    QBackupChunk* record = m_historyManager ? m_historyManager->getChunk(folder) : nullptr;
    if (!record || !m_records)
        return;
    MMLog("[UI] the chat data of a listed backup was found damaged");
    m_historyManager->markChatDataDamaged(record);
    const auto listed = std::find(m_records->begin(), m_records->end(), record);
    if (listed != m_records->end())
        m_model->refeshRow(int(listed - m_records->begin()));
}

QString QBackupFileListWgt::damagedText()
{
    return tr("The backup is damaged and cannot be opened.");
}

void QBackupFileListWgt::showBackupDamaged()
{
    QTextMessageBox box(this);
    box.setShowMessage(damagedText(), QString(), QTKMessageBox::Warning, QTKMessageBox::StyleOk);
    box.exec();
}

void QBackupFileListWgt::onBtnPreview(QModelIndex index)
{
    QGAInfoDelegate::GADelegateObject()->OnListBtnView();
    QBackupChunk* record = recordAt(index);
    if (!checkChunk(record))
        return;
    m_tableView->setCurrentIndex(index);
    chooseRecord(record, true);
}

void QBackupFileListWgt::onBtnStart()
{
    QBackupChunk* record = recordAt(m_tableView->currentIndex());
    if (record)
        chooseRecord(record, false);
}

void QBackupFileListWgt::OpenFolder(QModelIndex index)
{
    QGAInfoDelegate::GADelegateObject()->OnListBtnFolder();
    QBackupChunk* record = recordAt(index);
    if (checkChunk(record))
        QUiCommonInterface::showFileInFolder(QString::fromStdString(record->getBackupPath()).toStdString());
}

void QBackupFileListWgt::onBtnRemove(QModelIndex index)
{
    QGAInfoDelegate::GADelegateObject()->OnListBtnDelete();
    if (!m_records)
        return;
    QBackupChunk* record = recordAt(index);
    if (!record)
        return;
    QTKMessageBoxEx question(this);
    question.setMessageIcon(QTKMessageBox::Help);
    question.setMessage(tr("Are you sure you want to delete the backup file from your computer?"));
    question.setTitle(QString());
    question.showOKAndCancelButton();
    question.getButtonOK()->setText(tr("Delete"));
    question.getButtonCancel()->setText(tr("Cancel"));
    question.setMessageLayout(QTKMessageBox::LayoutIconAbove | QTKMessageBox::LayoutButtonsCentred);
    if (question.exec() != QMessageBox::Ok)
        return;
    // The question speaks of the backup on the computer: its folder goes, then the record.
    const QString folder = QString::fromStdString(record->getBackupPath());
    // Gone means it does not exist and is not a dangling link either; a dangling link at the path
    // still counts as present, and then as not a backup folder, so the delete is refused.
    const bool folderGone = !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
    // A present path is deleted only if it holds a backup manifest; otherwise, or when clearing
    // fails, the record stays listed and a warning shows.
    if (!folderGone && (!isBackupFolder(folder) || !QFileUtil::clearFolder(folder, true))) {
        MMLog("[UI] backup folder not deleted");
        QTextMessageBox failure(this);
        failure.setShowMessage(tr("The backup folder could not be deleted."), QString(), QTKMessageBox::Warning,
                               QTKMessageBox::StyleOk);
        failure.exec();
        return;
    }
    removeDecryptedCopies(*record);
    // The run's dated folder goes too when the backup was all it held; rmdir
    // removes only an empty folder and never follows a link.
    const QString dated = ownDatedFolder(folder);
    if (!dated.isEmpty())
        QDir().rmdir(dated);
    // The record leaves the list and history before it is freed.
    removeChunk(record);
    delete record;
}

void QBackupFileListWgt::itemSelectChange(QModelIndex index)
{
    const QBackupChunk* record = recordAt(index);
    // A selection made by a reset or a restore does not change the remembered folder.
    if (!m_restoringChoice && record)
        m_chosenFolder = QDir::cleanPath(QString::fromStdString(record->getBackupPath()));
    m_btnStart->setEnabled(record != nullptr);
}

void QBackupFileListWgt::UpdateRenameBtnPos(QModelIndex index)
{
    const QBackupChunk* record = recordAt(index);
    if (!record)
        return;
    // Example: a 150 px name column leaves room for up to 120 px of text (150 - 30), clamped to at
    // least 20. An 80 px name puts the button at 80 - 75 + 18 = 23, an offset from the cell's
    // centre.
    const int column = m_tableView->columnWidth(QFileModel::ColumnName);
    const QFontMetrics metrics(index.data(Qt::FontRole).value<QFont>());
    int text = metrics.horizontalAdvance(QString::fromStdString(record->getName()));
    text = std::max(std::min(text, column - kNameRoom), kNameMinWidth);
    m_btnRename->setTableViewPosEnable(true);
    // A column narrower than 50 px has no room for the text, so the button is centred instead.
    if (column - kNameRoom < kNameMinWidth)
        m_btnRename->setPos(QPoint(column / 2 - 12, 0));
    else
        m_btnRename->setPos(QPoint(text - column / 2 + 18, 0));
}

void QBackupFileListWgt::onLinkActivated(QString link)
{
    Q_UNUSED(link);
    emit emitJumpToBackup();
}

void QBackupFileListWgt::onBtnRootSetting()
{
    QProcess::startDetached(QStringLiteral("open"), {QString::fromLatin1(kDiskAccessSettingsUrl)});
}

void QBackupFileListWgt::updateToChange()
{
    m_diskAccessWgt->setAppName(appTypeName(getAppType()));
}

void QBackupFileListWgt::showRootSetting(bool show)
{
    m_btnPermission->setVisible(show);
    m_diskAccessWgt->setVisible(show);
    m_btnStart->setVisible(!show);
}

void QBackupFileListWgt::startCheckTimer(bool start)
{
    if (start) {
        // Starting again while running keeps the one timer; a zero id means none is running.
        if (m_timerId == 0)
            m_timerId = startTimer(kDiskAccessPollMs, Qt::CoarseTimer);
        return;
    }
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = 0;
}

void QBackupFileListWgt::showEvent(QShowEvent* event)
{
    QBaseOperateWgt::showEvent(event);
    // The row buttons are attached again to every record, because records may have been added
    // while the list was hidden.
    m_model->refresh();
    if (m_records) {
        for (IBaseChunk* record : *m_records)
            refreshChunkBtn(record);
    }
    chooseFirstUnlessChosen();
    showEmptyByRecords();
    // Without full disk access, the permission panel and button replace the start button until a
    // poll succeeds.
    if (!m_diskAccessCheck()) {
        startCheckTimer(true);
        showRootSetting(true);
    }
}

void QBackupFileListWgt::timerEvent(QTimerEvent* event)
{
    // Other timers go to the base class.
    if (event->timerId() != m_timerId) {
        QBaseOperateWgt::timerEvent(event);
        return;
    }
    if (!m_diskAccessCheck())
        return;
    // Access was granted: polling stops and the start button returns.
    startCheckTimer(false);
    showRootSetting(false);
}

void QBackupFileListWgt::hideEvent(QHideEvent* event)
{
    QBaseOperateWgt::hideEvent(event);
    // A choice that waited for the scan is not acted on behind another page.
    m_waitingChoice = {};
    // Polling stops while hidden; showEvent checks access again on the next show.
    startCheckTimer(false);
    showRootSetting(false);
}
