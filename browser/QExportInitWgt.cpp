/*
 * The export start page: it offers a check box per export category of the current app, the output
 * path and the backup's size and time, and starts an export through QBackupExportManager. A backup
 * reaches it by one of two routes: from disk (setBackupFile, with password and category flags) or
 * from a preview (setBackupDatas, whose trees carry per-item marks). startExport makes the export
 * folder through QExportPaths, keeps the route, the chosen types and the preview trees in the
 * m_last members, and runExport starts the manager from those alone, so OnBtnRetry can repeat the
 * same export. onNotStarted and onExportFinish end each attempt by emitting success, failure or
 * back-to-start, with the failure and full folder recorded for the page shown next.
 */
#include "QExportInitWgt.h"

#include "QAppNaming.h"
#include "QBaseImageDraw.h"
#include "QCancelWait.h"
#include "QExportPaths.h"
#include "QFileUtil.h"
#include "QIconCheckBox.h"
#include "QLanguageList.h"
#include "QMadeFolders.h"
#include "MMLog.h"
#include "QInitCtrlStyle.h"
#include "QMessageNode.h"
#include "QProjectSetting.h"
#include "QRecoveryCategory.h"
#include "QSecretText.h"
#include "QTKBaseButton.h"
#include "QTKCheckBox.h"
#include "QTKLineEdit.h"
#include "QTKProjectPath.h"
#include "QWaitIndicatorDlg.h"

#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cerrno>

namespace {

// The categories offered per app; each value is used both as a typeClassify (title, icon) and as a
// RecoveryType flag OR-ed by getExportTypes.
const QList<int> kChatAppCategories = {1, 2, 4, 8, 16, 32, 64, 128, 256};
const QList<int> kOtherAppCategories = {1, 4, 8, 16, 32, 256};
// Only the height is fixed: fitText keeps this width as its least, so a longer title widens the
// box.
const QSize kBoxSize(132, 30);
// Layout in pixels: kColumnX is the left edge of labels, field and button; kBoxX is where each row
// of boxes starts; kGap separates boxes and rows.
constexpr int kColumnX = 462;
constexpr int kBoxX = 482;
constexpr int kGap = 19;
constexpr int kPanelWidth = 482;
constexpr int kPanelRadius = 12;
constexpr int kEmptyPanelHeight = 206;
// %1 is the bold caption and %2 its value, as filled in by showBackupInfo.
const char kInfoTemplate[] = "<html><head/><body><p><span style=\" font-weight:600;\">%1</span> %2</p></body></html>";

// Any other app gets no categories, so InitCheckList makes no boxes and refreshStartButton leaves
// Export disabled.
QList<int> exportCategoriesOf(int app)
{
    if (app == Wat_Ui::WhatsApp || app == Wat_Ui::WhatsAppBusiness)
        return kChatAppCategories;
    if (app == Wat_Ui::Kik || app == Wat_Ui::Line || app == Wat_Ui::Viber)
        return kOtherAppCategories;
    return {};
}

// When the current language has shortTexts, the time label goes beside the size label and the
// title gap is 0.
bool wideLanguage() { return QLanguageList::current().shortTexts; }

// One size for every box: 13 where the language has long titles, else 14.
int titleFontSize() { return QLanguageList::current().longTitles ? 13 : 14; }

// The title in the page's one font size for every box: a title longer than
// the box widens the box, never shrinks its font.
void setTitle(QIconCheckBox* box, const QString& title, int pixelSize)
{
    box->setFontSize(pixelSize);
    box->resetControlLocation();
    box->fitText(title, kBoxSize.width());
}

// A pointer, so onExportPathChange writes the picked folder back into the project setting; null
// when there is no setting, and the field then shows nothing.
QString* exportOutPath()
{
    QProjectSetting* setting = QProjectSetting::current();
    return setting ? &setting->m_exportOutPath : nullptr;
}

// Writes a category's choice into its tree: every top-level item gets exported; under Messages,
// each message below each day child is marked only when it is a file. Nodes that are not
// QBaseIOSFileNode are skipped.
void setMarks(QTreeNode* root, int category, bool exported)
{
    for (int c = 0; c < root->getChildrenCount(); ++c) {
        auto* item = dynamic_cast<QBaseIOSFileNode*>(root->getChildren(c));
        if (!item)
            continue;
        item->setIsExport(exported);
        if (category != Wat_Ui::Classify_Messages)
            continue;
        for (int d = 0; d < item->getChildrenCount(); ++d) {
            QTreeNode* day = item->getChildren(d);
            for (int m = 0; day && m < day->getChildrenCount(); ++m) {
                if (auto* message = dynamic_cast<QBaseIOSFileNode*>(day->getChildren(m)))
                    message->setIsExport(exported && message->isFile());
            }
        }
    }
}

} // namespace

// Boxes are made later, by updateToChange; retranslateUi at the end lays out and titles the page
// once m_manager exists.
QExportInitWgt::QExportInitWgt(QWidget* parent)
    : QBaseTransferWgt(parent)
    , m_btnStart(new QTKBaseButton(this))
    , m_btnFolder(new QTKBaseButton(this))
    , m_pathField(new QTKLineEdit(this))
    , m_checkAll(new QTKCheckBox(this))
    , m_pathLabel(new QLabel(this))
    , m_sizeLabel(new QLabel(this))
    , m_timeLabel(new QLabel(this))
    , m_manager(new QBackupExportManager(this))
{
    connect(m_manager, &QBackupExportManager::emitExportFinish, this, &QExportInitWgt::onExportFinish);
    connect(m_manager, &QBackupExportManager::emitExportProgress, this, &QExportInitWgt::emitProgressChange);
    backButton()->show();
    setMainImage(QTKProjectPath::getResourcePath("/image/MainWgt/Export/export_start.png"));
    titleLabel()->setFixedWidth(kPanelWidth);
    titleLabel()->setWordWrap(true);
    QInitCtrlStyle::InitLabel(m_pathLabel, 16, true);
    QInitCtrlStyle::InitLabel(m_sizeLabel, 15, false);
    QInitCtrlStyle::InitLabel(m_timeLabel, 15, false);
    QInitCtrlStyle::InitLineEdit(m_pathField);
    QInitCtrlStyle::InitFont(m_pathField, 15, false);
    QInitCtrlStyle::InitPalette(m_pathField, QColor(153, 153, 153), QPalette::Text);
    m_pathField->setTextMargins(8, 0, 42, 0);
    m_pathField->setFocusPolicy(Qt::NoFocus);
    m_pathField->setReadOnly(true);
    QInitCtrlStyle::InitDarkButton(m_btnStart);
    m_btnStart->setFixedSize(170, 44);
    QInitCtrlStyle::InitFont(m_btnStart, 18, true);
    m_btnFolder->setButtonImage(QTKProjectPath::getResourcePath("/image/common/btn_selFolder.png"), true);
    m_btnFolder->setFocusPolicy(Qt::NoFocus);
    QInitCtrlStyle::InitCheckBox(m_checkAll);
    m_checkAll->setBgFillMode(false);
    m_checkAll->setTristate(true);
    connect(m_btnStart, &QTKBaseButton::clicked, this, &QExportInitWgt::startExport);
    connect(m_btnFolder, &QTKBaseButton::clicked, this, &QExportInitWgt::onExportPathChange);
    connect(m_checkAll, &QTKCheckBox::clicked, this, &QExportInitWgt::onCheckAllData);
    refreshExportPath();
    retranslateUi();
}

// The manager, though a child of this widget, is deleted here before the boxes; the password is
// wiped before its memory is freed.
QExportInitWgt::~QExportInitWgt()
{
    delete m_manager;
    clearCheckList();
    QSecretText::wipe(m_password);
}

// The old password is wiped before the new one replaces it, and the preview's trees are dropped
// since this route reads the backup itself.
void QExportInitWgt::setBackupFile(const QString& name, const QString& backupPath, const QString& password)
{
    m_route = FromDisk;
    m_previewTrees.clear();
    // A new backup starts with every category chosen; the preview's choice, if any, follows.
    setAllChecked(true);
    m_backupName = name;
    m_backupPath = backupPath;
    QSecretText::wipe(m_password);
    m_password = password;
}

// Layout is redone because the new texts change the labels' sizes.
void QExportInitWgt::setBackupFileInfo(const QString& udid, unsigned long time, unsigned long long size)
{
    m_udid = udid;
    m_backupTime = time;
    m_backupSize = size;
    showBackupInfo();
    resetControlLocation();
}

void QExportInitWgt::showBackupInfo()
{
    m_sizeLabel->setText(QString::fromLatin1(kInfoTemplate).arg(tr("Backup Size:"), QFileUtil::size2String(m_backupSize)));
    m_timeLabel->setText(QString::fromLatin1(kInfoTemplate)
                             .arg(tr("Backup Time:"), QDateTime::fromSecsSinceEpoch(static_cast<qint64>(m_backupTime))
                                                          .toString(QStringLiteral("yyyy-MM-dd hh:mm"))));
    m_sizeLabel->adjustSize();
    m_timeLabel->adjustSize();
}

// The boxes then follow how much of each tree is checked.
void QExportInitWgt::setBackupDatas(const QPreviewTrees& trees)
{
    m_route = FromPreview;
    m_previewTrees = trees;
    refreshCheckboxByPreview();
}

// The no-op deleter leaves ownership with the caller: these trees must outlive m_previewTrees and
// m_lastPreview.
void QExportInitWgt::setBackupDatas(const QBackupExportManager::CategoryTrees& trees)
{
    QPreviewTrees held;
    for (auto it = trees.constBegin(); it != trees.constEnd(); ++it)
        held.insert(it.key(), std::shared_ptr<QTreeNode>(it.value(), [](QTreeNode*) {}));
    setBackupDatas(held);
}

// During a run the trees in m_lastPreview stay until onExportFinish clears them; otherwise they
// are dropped at once.
void QExportInitWgt::releasePreviewData()
{
    m_previewTrees.clear();
    if (m_running)
        m_releaseAfterRun = true;
    else
        m_lastPreview.clear();
}

// The manager is told to stop on every call. Once m_userStopped is set, onExportFinish and
// onNotStarted emit only emitBackToStart or emitShowSuccess, so the waiting dialog closes however
// the run ends.
void QExportInitWgt::StopOperate(bool userStop)
{
    const bool wasRunning = m_running;
    m_userStopped = userStop;
    m_manager->stopExport();
    // The user is told of the stop until the export has ended, so that the
    // start page shown next starts a new export, never one still writing.
    if (userStop && wasRunning) {
        QCancelWait::run(this, QStringLiteral("exportCancelDlg"), [this](QDialog* busy, QTimer*) {
            connect(this, &QExportInitWgt::emitBackToStart, busy, &QDialog::accept);
            connect(this, &QExportInitWgt::emitShowSuccess, busy, &QDialog::accept);
        });
    }
}

// A partly checked box counts as chosen; with nothing chosen the result is empty and startExport
// does nothing.
Wat_Ui::RecoveryTypes QExportInitWgt::getExportTypes() const
{
    Wat_Ui::RecoveryTypes types;
    for (QIconCheckBox* box : m_boxes) {
        if (box->checkState() != Qt::Unchecked)
            types |= static_cast<Wat_Ui::RecoveryType>(box->getUserVariant().toInt());
    }
    return types;
}

// The title gap is set before the base retranslation, and every box title is fitted again because
// its length changes with the language.
void QExportInitWgt::retranslateUi()
{
    setMainTitleTopGap(wideLanguage() ? 0 : -20);
    QBaseTransferWgt::retranslateUi();
    m_pathLabel->setText(tr("Export Path:"));
    m_pathLabel->adjustSize();
    m_btnFolder->setToolTip(tr("Select output path"));
    updateTitles();
    showBackupInfo();
    for (QIconCheckBox* box : qAsConst(m_boxes))
        setTitle(box, categoryTitle(static_cast<Wat_Ui::typeClassify>(box->getUserVariant().toInt())), titleFontSize());
    m_btnStart->setText(tr("Export"));
    resetControlLocation();
    update();
}

void QExportInitWgt::updateToChange()
{
    InitCheckList();
    updateTitles();
    resetControlLocation();
}

void QExportInitWgt::updateTitles()
{
    const QString app = appTypeName(getAppType());
    setMainTitle(tr("Export %1 data to computer").arg(app));
    m_checkAll->setText(tr("All %1 data").arg(app));
    m_checkAll->adjustSize();
}

// Categories without a title get no box; every box starts checked, as does the all box.
void QExportInitWgt::InitCheckList()
{
    clearCheckList();
    for (int category : exportCategoriesOf(getAppType())) {
        const QString title = categoryTitle(static_cast<Wat_Ui::typeClassify>(category));
        if (title.isEmpty())
            continue;
        auto* box = new QIconCheckBox(this);
        box->resize(kBoxSize);
        setTitle(box, title, titleFontSize());
        box->setIcon(categoryIconPath(static_cast<Wat_Ui::typeClassify>(category)));
        box->setChecked(true);
        box->setUserVariant(category);
        box->show();
        m_boxes.append(box);
        m_boxByCategory.insert(category, box);
        connect(box, &QIconCheckBox::emitClicked, this, &QExportInitWgt::onCheckedChange);
    }
    m_checkAll->setCheckState(Qt::Checked);
    refreshStartButton();
}

void QExportInitWgt::clearCheckList()
{
    qDeleteAll(m_boxes);
    m_boxes.clear();
    m_boxByCategory.clear();
}

void QExportInitWgt::setAllChecked(bool checked)
{
    m_checkAll->setChecked(checked);
    for (QIconCheckBox* box : qAsConst(m_boxes))
        box->setChecked(checked);
    m_checkAll->update();
    refreshStartButton();
}

void QExportInitWgt::onCheckAllData(bool checked) { setAllChecked(checked); }

// The sending box takes the emitted state before the all box is worked out again from every box.
void QExportInitWgt::onCheckedChange(bool checked)
{
    if (auto* box = qobject_cast<QIconCheckBox*>(sender()))
        box->setChecked(checked);
    refreshCheckAllData();
}

// With 6 boxes, 4 checked and 1 partly: checked 4, touched 5, so PartiallyChecked. With no boxes,
// 0 equals the size and the all box shows Checked.
void QExportInitWgt::refreshCheckAllData()
{
    int checked = 0;
    int touched = 0;
    for (QIconCheckBox* box : qAsConst(m_boxes)) {
        checked += box->checkState() == Qt::Checked ? 1 : 0;
        touched += box->checkState() != Qt::Unchecked ? 1 : 0;
    }
    m_checkAll->setCheckState(checked == m_boxes.size() ? Qt::Checked
                              : touched > 0             ? Qt::PartiallyChecked
                                                        : Qt::Unchecked);
    refreshStartButton();
}

void QExportInitWgt::refreshStartButton()
{
    // With nothing chosen an export could only fail, after leaving an empty folder behind.
    const bool anyChosen = std::any_of(m_boxes.cbegin(), m_boxes.cend(),
                                       [](const QIconCheckBox* box) { return box->checkState() != Qt::Unchecked; });
    m_btnStart->setEnabled(anyChosen);
}

// Messages are counted by files, other categories by top-level items. With 10 items and 3 checked
// the box is partly checked. An empty tree follows the root's own check, and a category without a
// box is skipped.
void QExportInitWgt::refreshCheckboxByPreview()
{
    for (auto it = m_previewTrees.constBegin(); it != m_previewTrees.constEnd(); ++it) {
        QIconCheckBox* box = m_boxByCategory.value(it.key());
        QTreeNode* root = it.value().get();
        if (!box || !root)
            continue;
        const int count = it.key() == Wat_Ui::Classify_Messages ? root->getFileCount() : root->getChildrenCount();
        const int checked = root->getCheckCount();
        if (count < 1)
            box->setCheckState(root->GetCheck() >= 1 ? Qt::Checked : Qt::Unchecked);
        else
            box->setCheckState(checked == 0 ? Qt::Unchecked : checked == count ? Qt::Checked : Qt::PartiallyChecked);
    }
    refreshCheckAllData();
}

// Though const, it writes into the trees: a checked category marks every item, an unchecked one
// clears them, a partly checked one is left as the preview marked it. Only the trees not unchecked
// are returned.
QPreviewTrees QExportInitWgt::refreshPreviewData() const
{
    QPreviewTrees out;
    for (auto it = m_previewTrees.constBegin(); it != m_previewTrees.constEnd(); ++it) {
        const QIconCheckBox* box = m_boxByCategory.value(it.key());
        const Qt::CheckState state = box ? box->checkState() : Qt::Unchecked;
        if (state != Qt::Unchecked)
            out.insert(it.key(), it.value());
        // A partly checked category keeps the marks set in the preview.
        if (it.value() && state != Qt::PartiallyChecked)
            setMarks(it.value().get(), it.key(), state == Qt::Checked);
    }
    return out;
}

// The dialog opens at the nearest folder of the stored path that still exists; a cancel or a
// missing setting changes nothing.
void QExportInitWgt::onExportPathChange()
{
    QString* stored = exportOutPath();
    QString picked = QFileDialog::getExistingDirectory(
        this, tr("Save to"), QFileUtil::nearestExistingFolder(stored ? *stored : QString()), QFileDialog::ShowDirsOnly);
    if (picked.isEmpty() || !stored)
        return;
    QTKProjectPath::formatPath(picked);
    *stored = picked;
    refreshExportPath();
}

void QExportInitWgt::refreshExportPath()
{
    const QString* stored = exportOutPath();
    QInitCtrlStyle::setLineEditPathText(m_pathField, stored ? *stored : QString());
}

// The failure is reset before the folder is made so that a failure found there stays. m_running is
// set even when the folder fails, and onNotStarted clears it. The m_last members are filled before
// runExport, which reads only them.
void QExportInitWgt::startExport()
{
    // Nothing chosen, nothing to export: no folder is made for it.
    if (!getExportTypes())
        return;
    setFailure(QBackupExportManager::NoFailure);
    const bool made = makeExportFolder();
    m_running = true;
    m_userStopped = false;
    // Kept for a retry: from a backup on disk the boxes are all checked again once the page is hidden.
    m_lastRoute = m_route;
    m_lastTypes = getExportTypes();
    m_lastPreview = m_route == FromPreview ? refreshPreviewData() : QPreviewTrees();
    if (!made || !runExport()) {
        onNotStarted();
        return;
    }
    emit emitShowProgress();
}

// error starts as ENOENT for when there is no setting to make the folder in. A full disk records
// the root as the full folder; any other failure is WriteFailed.
bool QExportInitWgt::makeExportFolder()
{
    const QString* root = exportOutPath();
    int error = ENOENT;
    m_target = root ? QExportPaths::makeExportFolder(*root, m_backupName, getAppType(), error) : nullptr;
    m_exportFolder = m_target ? m_target->path() : QString();
    if (!m_target && QFileUtil::isNoSpace(error))
        setFailure(QBackupExportManager::NoSpace, *root);
    else if (!m_target)
        setFailure(QBackupExportManager::WriteFailed);
    return m_target != nullptr;
}

void QExportInitWgt::setFailure(QBackupExportManager::Failure failure, const QString& fullFolder)
{
    m_failure = failure;
    m_fullFolder = fullFolder;
}

// Starts from m_lastTypes, m_lastRoute and m_lastPreview, never from the boxes, which hideEvent
// may have reset since.
void QExportInitWgt::OnBtnRetry()
{
    // Nothing was chosen: nothing to repeat and no folder made for it; it fails again.
    if (!m_lastTypes) {
        onNotStarted();
        return;
    }
    setFailure(QBackupExportManager::NoFailure);
    m_running = true;
    m_userStopped = false;
    // The same export again, by the route and with the choice the user made:
    // into the folder held, emptied through its handle, or into a new one when
    // the failed export took its own back (or never had one).
    bool ready = false;
    if (!m_target || m_target->takenBack()) {
        ready = makeExportFolder();
    } else if (m_target->clearContents()) {
        ready = true;
    } else {
        setFailure(QBackupExportManager::WriteFailed);
        MMLog("[UI] export failed: the folder %s could not be emptied", qUtf8Printable(m_exportFolder));
    }
    if (!ready || !runExport()) {
        onNotStarted();
        return;
    }
    emit emitShowProgress();
}

// For a preview the raw pointers come from m_lastPreview, which holds them until onExportFinish;
// from disk the manager gets the decryption work folder derived from udid, time and size, the
// password and the chosen flags.
bool QExportInitWgt::runExport()
{
    if (m_lastRoute == FromPreview) {
        // The page holds the trees for as long as the manager works on them.
        QBackupExportManager::CategoryTrees trees;
        for (auto it = m_lastPreview.constBegin(); it != m_lastPreview.constEnd(); ++it)
            trees.insert(it.key(), it.value().get());
        return m_manager->startExport(trees, m_target, m_backupPath);
    }
    const auto app = static_cast<Wat_Ui::RecoveryAppType>(getAppType());
    return m_manager->startExport(m_backupPath, m_target, app,
                                  decryptWorkFolder(app, m_udid, static_cast<qint64>(m_backupTime),
                                                    static_cast<qint64>(m_backupSize)),
                                  m_password, m_lastTypes);
}

// A failure already recorded, as by makeExportFolder, wins over the manager's.
void QExportInitWgt::onNotStarted()
{
    m_running = false;
    // An export that never ran leaves no folder of its own behind: the manager
    // takes back the folder it was given.
    if (m_failure == QBackupExportManager::NoFailure)
        setFailure(m_manager->failure(), m_manager->fullFolder());
    if (m_userStopped)
        emit emitBackToStart();
    else
        emit emitShowFail();
}

// The failure and full folder are always taken from the manager, so they are reset after a success
// too.
void QExportInitWgt::onExportFinish(bool ok)
{
    m_running = false;
    // NoFailure after a success.
    setFailure(m_manager->failure(), m_manager->fullFolder());
    // Nothing asks for the trees again after a success, nor once the preview is closed.
    if (ok || m_releaseAfterRun)
        m_lastPreview.clear();
    m_releaseAfterRun = false;
    if (ok) {
        m_previewTrees.clear();
        emit emitShowSuccess();
    } else if (m_userStopped) {
        emit emitBackToStart();
    } else {
        emit emitShowFail();
    }
}

// The stored path is shown afresh each time the page appears.
void QExportInitWgt::showEvent(QShowEvent* event)
{
    QBaseTransferWgt::showEvent(event);
    refreshExportPath();
}

void QExportInitWgt::hideEvent(QHideEvent* event)
{
    QBaseTransferWgt::hideEvent(event);
    // From a backup on disk the page reopens with every category chosen. The
    // preview's choice stays as the user left it: ticking every box here would
    // mark every item of the trees for export on the next start.
    if (m_route == FromDisk)
        setAllChecked(true);
}

// Nothing is placed until m_manager is set. Boxes fill rows of three from kBoxX: after i = 2, x
// returns to kBoxX and rowY moves one box height plus kGap down. Without boxes, the info labels
// sit 249 below the field.
void QExportInitWgt::resetControlLocation()
{
    QBaseTransferWgt::resetControlLocation();
    if (!m_manager)
        return;
    mainImage()->move(30, 150);
    int y = getMainTitleTopGap() + 111;
    if (titleLabel()->isVisibleTo(this)) {
        titleLabel()->move(kColumnX, y);
        y = titleLabel()->geometry().bottom() + 1 + 14;
    }
    m_pathLabel->move(kColumnX, y + 34);
    const QRect label = m_pathLabel->geometry();
    const int fieldLeft = label.right() + 1 + 14;
    // The field's right edge stays at label.x() + 455: a label at 462 that is 100 wide gives
    // fieldLeft 576 and width 342, ending at 917.
    m_pathField->setGeometry(fieldLeft, label.center().y() - 18, label.x() + 455 - fieldLeft + 1, 36);
    // The field's width follows the label's: shorten the path for the room it has now.
    refreshExportPath();
    const QRect field = m_pathField->geometry();
    m_btnFolder->move(field.right() + 1 - m_btnFolder->width() - 3,
                      field.top() + (field.height() - m_btnFolder->height()) / 2);
    m_btnFolder->raise();
    m_checkAll->move(kBoxX, field.bottom() + 1 + 43);
    int rowY = m_checkAll->geometry().bottom() + 1 + kGap;
    int x = kBoxX;
    int nextRow = m_boxes.isEmpty() ? field.bottom() + 1 + 249 : rowY;
    for (int i = 0; i < m_boxes.size(); ++i) {
        m_boxes[i]->move(x, rowY);
        x = m_boxes[i]->geometry().right() + 1 + kGap;
        nextRow = m_boxes[i]->geometry().bottom() + 1 + kGap;
        if (i % 3 == 2) {
            x = kBoxX;
            rowY = nextRow;
        }
    }
    m_sizeLabel->move(kColumnX, nextRow + 20);
    if (wideLanguage())
        m_timeLabel->move(m_sizeLabel->geometry().right() + 1 + 35, m_sizeLabel->y());
    else
        m_timeLabel->move(kColumnX, m_sizeLabel->geometry().bottom() + 1 + kGap);
    m_btnStart->move(kColumnX, m_timeLabel->geometry().bottom() + 1 + 29);
}

// A rounded panel behind the all box and the category boxes, from 20 above the all box to kGap
// below the last box, or kEmptyPanelHeight tall without boxes; the transparent pen leaves it with
// no outline.
void QExportInitWgt::paintEvent(QPaintEvent* event)
{
    QBaseTransferWgt::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 0, 0));
    const int top = m_checkAll->y() - 20;
    const int bottom = m_boxes.isEmpty() ? top + kEmptyPanelHeight : m_boxes.last()->geometry().bottom() + 1 + kGap;
    painter.fillPath(QBaseImageDraw::GetRoundedRectanglePath(QRectF(kColumnX, top, kPanelWidth, bottom - top), kPanelRadius),
                     QColor(248, 248, 248));
}
