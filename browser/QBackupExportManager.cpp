#include "QBackupExportManager.h"

#include "MMLog.h"
#include "QAppNaming.h"
#include "QDataParserObject.h"
#include "QExportFileCopier.h"
#include "QExportPaths.h"
#include "QFileUtil.h"
#include "QHtmlText.h"
#include "QIBaseIOSRecovery.h"
#include "QMessageNode.h"
#include "QScanManager.h"
#include "QTKProjectPath.h"
#include "ravel_chat_data.h"

#include <QFileInfo>
#include <QImageReader>

#include <memory>

namespace {

constexpr int kPoolThreads = 3;
constexpr float kScanShare = 0.2f;
const char kUnnamed[] = "Unknown";

bool isExported(QTreeNode* node)
{
    auto* item = dynamic_cast<QBaseIOSFileNode*>(node);
    return item && item->getIsExport();
}

bool isWrittenMessage(QTreeNode* node) { return node && node->isFile() && isExported(node); }

// The messages of a chat that the Messages page writes, by date node.
template <typename Visit>
void forEachWrittenMessage(QTreeNode* chat, const std::atomic<bool>& stop, Visit visit)
{
    for (int d = 0; d < chat->getChildrenCount() && !stop.load(); ++d) {
        QTreeNode* day = chat->getChildren(d);
        if (!day)
            continue;
        for (int m = 0; m < day->getChildrenCount() && !stop.load(); ++m) {
            QTreeNode* message = day->getChildren(m);
            if (isWrittenMessage(message))
                visit(static_cast<QMessageNode*>(message));
        }
    }
}

} // namespace

// One export's shared state: its folder, its copier and the progress counter.
struct ExportRun
{
    ExportRun(const QString& folder, int total, const std::atomic<bool>& stop)
        : root(folder + QLatin1Char('/'))
        , paths(folder)
        , copier(stop)
        , total(total)
    {
    }

    const QString root;
    const QExportPaths paths;
    const QExportFileCopier copier;
    const int total;
    QMutex mutex;
    int done = 0;
    // In tenths of a percent: a signal per item would wake the interface tens of thousands of times.
    int shown = -1;
    std::atomic<bool> failed{false};
};

// The export of one category on the manager's pool; the pool deletes it.
class ExportTask : public QRunnable
{
public:
    ExportTask(Wat_Ui::typeClassify category, QTreeNode* root, QBackupExportManager* manager, ExportRun* run)
        : m_category(category)
        , m_root(root)
        , m_manager(manager)
        , m_run(run)
    {
    }

    void run() override { m_manager->processExportTask(m_category, m_root, *m_run); }

private:
    const Wat_Ui::typeClassify m_category;
    QTreeNode* const m_root;
    QBackupExportManager* const m_manager;
    ExportRun* const m_run;
};

QBackupExportManager::QBackupExportManager(QObject* parent)
    : QThread(parent)
    , m_scanManager(new QScanManager)
{
    m_pool.setMaxThreadCount(kPoolThreads);
    connect(m_scanManager, &QScanManager::emitScanPro, this, &QBackupExportManager::onScanProgress);
    // Queued like the parsed nodes, so the end of the scan arrives after the last of them.
    connect(m_scanManager, &QScanManager::emitScanFinish, this, &QBackupExportManager::onScanFinish,
            Qt::QueuedConnection);
    connect(m_scanManager->scanFileObject(), &QDataParserObject::emitParserData, this,
            &QBackupExportManager::onScanFile, Qt::QueuedConnection);
}

QBackupExportManager::~QBackupExportManager()
{
    // The export thread may still ask the scan's parser about downloads: it ends first.
    m_scanManager->stopScan();
    m_stop = true;
    wait();
    delete m_scanManager;
    clearData();
}

bool QBackupExportManager::startExport(const QString& backupPath, const QString& exportFolder,
                                       Wat_Ui::RecoveryAppType app, const QString& decryptFolder,
                                       const QString& password, Wat_Ui::RecoveryTypes categories)
{
    stopRunning();
    InitData(categories);
    m_stop = false;
    m_ownsTrees = true;
    m_exportFolder = exportFolder;
    // The scan keeps only the files it finds by absolute path.
    m_scanning = m_scanManager->startScan(app, QFileInfo(backupPath).absoluteFilePath(),
                                          QFileInfo(decryptFolder).absoluteFilePath(), password, categories, false);
    return m_scanning;
}

void QBackupExportManager::InitData(Wat_Ui::RecoveryTypes categories)
{
    for (int bit = Wat_Ui::Recovery_Messages; bit <= Wat_Ui::Recovery_Others; bit <<= 1) {
        if (categories.testFlag(static_cast<Wat_Ui::RecoveryType>(bit)))
            m_trees.insert(static_cast<Wat_Ui::typeClassify>(bit), new QTreeNode(categoryName(bit, true).toStdString()));
    }
}

bool QBackupExportManager::startExport(const CategoryTrees& trees, const QString& exportFolder)
{
    stopRunning();
    m_stop = false;
    m_ownsTrees = false;
    m_exportFolder = exportFolder;
    m_trees = trees;
    start();
    return true;
}

void QBackupExportManager::stopExport()
{
    m_scanManager->stopScan();
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
    }
    // A stopped scan never reports its end: the export ends here.
    if (m_scanning) {
        m_scanning = false;
        QMetaObject::invokeMethod(this, [this] { emit emitExportFinish(false); }, Qt::QueuedConnection);
    }
}

void QBackupExportManager::stopRunning()
{
    m_scanManager->stopScan();
    m_scanning = false;
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
    }
    // The trees are freed below: the last export must be over first.
    wait();
    clearData();
}

void QBackupExportManager::clearData()
{
    if (m_ownsTrees) {
        for (QTreeNode* root : qAsConst(m_trees))
            QFileUtil::releaseAllItem(root);
    }
    m_trees.clear();
}

void QBackupExportManager::onScanProgress(float percent) { emit emitExportProgress(kScanShare * percent); }

void QBackupExportManager::onScanFile(int category, QTreeNode* node)
{
    QTreeNode* root = m_scanning ? m_trees.value(static_cast<Wat_Ui::typeClassify>(category)) : nullptr;
    if (root)
        root->addChildren(node);
    else
        QFileUtil::releaseAllItem(node);
}

void QBackupExportManager::onScanFinish()
{
    if (!m_scanning)
        return;
    m_scanning = false;
    // A backup that could not be decrypted is a failed export, not an empty one.
    if (m_trees.isEmpty() || m_scanManager->decryptionFailed())
        emit emitExportFinish(false);
    else
        start();
}

int QBackupExportManager::getFileCount() const
{
    int count = 0;
    for (QTreeNode* root : m_trees)
        count += root ? root->getChildrenCount() : 0;
    return count;
}

int QBackupExportManager::getExportCount(QTreeNode* root)
{
    int count = 0;
    for (int i = 0; i < root->getChildrenCount(); ++i)
        count += isExported(root->getChildren(i)) ? 1 : 0;
    return count;
}

void QBackupExportManager::run()
{
    if (m_ownsTrees) {
        // Attachments the parser still downloads belong to the export.
        while (!m_stop.load() && !m_scanManager->scanFileObject()->isDownloadFinish())
            QThread::msleep(100);
    }
    QString folder = m_exportFolder;
    QTKProjectPath::formatPath(folder);
    ExportRun run(QFileInfo(folder).absoluteFilePath(), getFileCount(), m_stop);
    MMLog("[UI] export backup start[outPath:%s][allCount:%d]", qUtf8Printable(folder), run.total);
    // Messages first: the category bits are in ascending order.
    for (auto it = m_trees.constBegin(); it != m_trees.constEnd() && !m_stop.load(); ++it) {
        if (it.value())
            m_pool.start(new ExportTask(it.key(), it.value(), this, &run));
    }
    m_pool.waitForDone(-1);
    if (m_stop.load() || run.failed.load()) {
        MMLog("[UI] export backup %s", m_stop.load() ? "stopped" : "failed");
        emit emitExportFinish(false);
        return;
    }
    emit emitExportProgress(100.0f);
    emit emitExportFinish(true);
}

void QBackupExportManager::processExportTask(Wat_Ui::typeClassify category, QTreeNode* root, ExportRun& run)
{
    const int exported = getExportCount(root);
    if (exported == 0)
        return;
    const QString name = categoryName(category, true);
    if (!QFileUtil::createDirectory(run.root + name)) {
        fail(run, QStringLiteral("folder"), run.root + name);
        return;
    }
    std::unique_ptr<QIBaseIOSRecovery> writer(
        QIBaseIOSRecovery::FormatRecoveryFactory(category, exported, Wat_Browser::RecoveryFormatHtml));
    if (!writer)
        return;
    if (!writer->OpenRecovery(run.root))
        fail(run, QStringLiteral("page"), run.root + name + QStringLiteral(".html"));
    if (category == Wat_Ui::Classify_Contacts || category == Wat_Ui::Classify_Links)
        handleContactLinkExport(*writer, root, run);
    else if (category == Wat_Ui::Classify_Messages)
        handleMessageExport(*writer, root, run, name);
    else
        handleFileExport(*writer, root, run, name);
    // Also after a stop, so every page ends with its footer.
    if (!writer->CloseRecovery())
        fail(run, QStringLiteral("page"), run.root + name + QStringLiteral(".html"));
}

void QBackupExportManager::handleContactLinkExport(QIBaseIOSRecovery& writer, QTreeNode* root, ExportRun& run)
{
    for (int i = 0; i < root->getChildrenCount() && !m_stop.load(); ++i) {
        QTreeNode* child = root->getChildren(i);
        if (!isExported(child))
            continue;
        writer.addItemNode(static_cast<QBaseIOSFileNode*>(child), QString());
        stepProgress(run);
    }
}

void QBackupExportManager::handleFileExport(QIBaseIOSRecovery& writer, QTreeNode* root, ExportRun& run,
                                            const QString& name)
{
    for (int i = 0; i < root->getChildrenCount() && !m_stop.load(); ++i) {
        QTreeNode* child = root->getChildren(i);
        if (!isExported(child))
            continue;
        auto* item = static_cast<QBaseIOSFileNode*>(child);
        const QString fileName = QExportPaths::safeName(QString::fromStdString(item->getItemName()), kUnnamed);
        const QString target = recoveryFile(run, name, fileName, item);
        writer.addItemNode(item, target.isEmpty() ? QString() : QHtmlText::relativeLink(name, QFileInfo(target).fileName()));
        stepProgress(run);
    }
}

void QBackupExportManager::handleMessageExport(QIBaseIOSRecovery& writer, QTreeNode* root, ExportRun& run,
                                               const QString& name)
{
    for (int c = 0; c < root->getChildrenCount() && !m_stop.load(); ++c) {
        QTreeNode* chatNode = root->getChildren(c);
        if (!chatNode || chatNode->getChildrenCount() == 0 || !isExported(chatNode))
            continue;
        auto* chat = static_cast<QBaseIOSFileNode*>(chatNode);
        int rowCount = 0;
        forEachWrittenMessage(chatNode, m_stop, [&rowCount](QMessageNode*) { ++rowCount; });
        int rowIndex = 0;
        forEachWrittenMessage(chatNode, m_stop, [&](QMessageNode* message) {
            // Empty unless the attachment was written: the page links no file it lacks.
            // A link message shows its address; the preview picture it may have is not kept.
            QString path;
            if (message->getIsFileMsg() && !message->getSourceFilePath().empty()
                && message->getAttachmentType() != TK_ENGINE::AttachmentLink) {
                const QString fileName = QExportPaths::safeName(QString::fromStdString(message->getFileName()), kUnnamed);
                path = recoveryFile(run, name, fileName, message);
            }
            if (rowIndex == 0) {
                chat->setHeadImageRecoveryPath(recoveryHeadImage(run, name, chat).toStdString());
                writer.addRootNode(message, chat, rowCount, path);
            } else {
                writer.addItemNode(message, path);
            }
            ++rowIndex;
        });
        stepProgress(run);
    }
}

QString QBackupExportManager::recoveryHeadImage(ExportRun& run, const QString& name, QBaseIOSFileNode* chat)
{
    QString source = QString::fromStdString(chat->getHeadImageSource());
    if (source.isEmpty())
        return QString();
    QTKProjectPath::formatPath(source);
    // Backups keep pictures under names a browser cannot tell as pictures (a
    // file id, ".thumb"): an extension from the content lets them open.
    QString fileName = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    if (!QImageReader::supportedImageFormats().contains(QFileInfo(fileName).suffix().toLower().toLatin1()))
        fileName += QExportFileCopier::pictureSuffix(source);
    fileName = QExportPaths::safeName(fileName, kUnnamed);
    const QString target = run.paths.uniqueFilePath(run.root + name + QLatin1Char('/') + fileName);
    if (!run.paths.contains(target)) {
        fail(run, QStringLiteral("avatar outside the export"), target);
        return QString();
    }
    const QExportFileCopier::Result copied = run.copier.copy(source, target);
    if (copied == QExportFileCopier::Failed)
        fail(run, QStringLiteral("avatar"), target);
    return copied == QExportFileCopier::Copied ? QHtmlText::relativeLink(name, QFileInfo(target).fileName()) : QString();
}

QString QBackupExportManager::recoveryFile(ExportRun& run, const QString& name, const QString& fileName,
                                           QBaseIOSFileNode* node)
{
    QString target = run.paths.uniqueFilePath(run.root + name + QLatin1Char('/') + fileName);
    if (!run.paths.contains(target)) {
        fail(run, QStringLiteral("file outside the export"), target);
        return QString();
    }
    const QString source = QString::fromStdString(node->getSourceFilePath());
    const QExportFileCopier::Result copied = node->getFileDataType() == DEVDATA_FILE_IMAGE
        ? run.copier.copyPicture(source, target)
        : run.copier.copy(source, target);
    if (copied == QExportFileCopier::Failed)
        fail(run, QStringLiteral("file"), target);
    return copied == QExportFileCopier::Copied ? target : QString();
}

void QBackupExportManager::stepProgress(ExportRun& run)
{
    QMutexLocker lock(&run.mutex);
    ++run.done;
    const double percent = 20.0 + 80.0 * run.done / qMax(run.total, 1);
    const int tenths = static_cast<int>(percent * 10.0);
    if (tenths == run.shown)
        return;
    run.shown = tenths;
    emit emitExportProgress(static_cast<float>(percent));
}

void QBackupExportManager::fail(ExportRun& run, const QString& what, const QString& path)
{
    MMLog("[UI] export failed: %s %s", qUtf8Printable(what), qUtf8Printable(path));
    run.failed = true;
}
