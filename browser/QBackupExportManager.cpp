#include "QBackupExportManager.h"

#include "MMLog.h"
#include "QAppNaming.h"
#include "QBackgroundPriority.h"
#include "QChatAppCategory.h"
#include "QChatReadAhead.h"
#include "QChatRowsToCome.h"
#include "QDataParserObject.h"
#include "QExportFileBatch.h"
#include "QExportFileCopier.h"
#include "QExportFolder.h"
#include "QExportThumbnails.h"
#include "QExportPaths.h"
#include "QExportSharedFiles.h"
#include "QFileUtil.h"
#include "QHeldChats.h"
#include "QHtmlText.h"
#include "QIBaseIOSRecovery.h"
#include "QMadeFolders.h"
#include "QMessageNode.h"
#include "QRecordText.h"
#include "QRecordedFiles.h"
#include "QRowSpool.h"
#include "QScanManager.h"
#include "QStarredCopy.h"
#include "QTKProjectPath.h"
#include "ravel_chat_data.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

// One export's shared state: its folder, its copier, the progress counter and
// what it made.
struct ExportRun
{
    ExportRun(const QString& folder, int fd, QVector<QExportPages::Group> chats, int total,
              const std::atomic<bool>& stop, const QExportWrite::Function& write, QThreadPool& thumbnailPool,
              bool shareFiles)
        : folder(QDir::cleanPath(folder))
        , root(this->folder + QLatin1Char('/'))
        , fd(fd)
        , copier(stop, write)
        , chats(std::move(chats))
        , total(total)
        , thumbnailPool(thumbnailPool)
        , shared(shareFiles ? &sharedFiles : nullptr)
    {
    }

    // Without, and with, a trailing "/".
    const QString folder;
    const QString root;
    // The export folder, held open for the whole run; -1 when it could not be.
    const int fd;
    const QExportFileCopier copier;
    // The chats the Messages page writes, with their rows.
    const QVector<QExportPages::Group> chats;
    // Rows of every page: the bar moves a step a message or file written.
    const int total;
    // The pictures' thumbnails are made there, beside the copies.
    QThreadPool& thumbnailPool;
    // The files written, for those that several categories export; null
    // when one category alone exports files.
    QExportSharedFiles sharedFiles;
    QExportSharedFiles* const shared;
    QMutex mutex;
    int done = 0;
    // What the run made, for a failed run to take back.
    std::vector<std::unique_ptr<QExportFolder>> folders;
    std::vector<std::unique_ptr<QExportThumbnails>> thumbnails;
    QStringList pages;
    // The names of the files rows name that the backup does not hold whole
    // (missing, cut short, not a regular file): the export goes on without them.
    QSet<QString> leftOut;
    // In tenths of a percent: a signal per row would wake the interface millions of times.
    int shown = -1;
    // The chats whose avatar a run of the Messages pages copied, of those that
    // two runs write: copied once, under avatarsMutex.
    std::mutex avatarsMutex;
    QSet<const QBaseIOSFileNode*> avatarsCopied;
};

// A run of whole Messages pages, from page on: its chats, by their place
// among the chats written, and the rows of the first and last it writes.
struct MessageRun
{
    int page = 1;
    int firstChat = 0;
    int lastChat = std::numeric_limits<int>::max();
    QChatReadAhead::Bounds bounds;
    // The runs written at once, which share the stretches that may wait.
    int runs = 1;
    // The run's first chat began on a page before.
    bool goesOn() const { return bounds.from > 0; }
};

namespace {

constexpr int kPoolThreads = 3;
// Files of a category page copied together while the rows before them are written.
constexpr std::size_t kStretchFiles = 256;
// Stretches named and copying ahead of the one being written: enough to keep
// the pool busy, few enough that their names take little memory.
constexpr std::size_t kStretchesAhead = 8;
constexpr float kScanShare = 0.2f;
// Runs of the Messages pages written at once, each on a thread with its own
// writer and its own read of the chats: one writer of every page was the
// export's longest stage after the scan.
constexpr int kMostMessageRuns = 4;
// Rows a run writes at least: fewer are written sooner than threads start.
constexpr int kLeastRunRows = 5000;
const char kUnnamed[] = "Unknown";

bool isExported(QTreeNode* node)
{
    auto* item = dynamic_cast<QBaseIOSFileNode*>(node);
    return item && item->getIsExport();
}

bool isWrittenMessage(QTreeNode* node) { return node && node->isFile() && isExported(node); }

// The chat of an export's own scan, or of the preview's still its outline,
// whose messages are read as they are written; null for a chat tree (a chat
// the preview built is written from its tree, ticks and all).
const QHeldChats::Chat* heldChat(const QHeldChats* held, const QTreeNode* chat)
{
    if (const QChatRowsToCome* come = chat ? QChatRowsToCome::of(*chat) : nullptr)
        return &come->chat();
    return held ? held->find(chat) : nullptr;
}

// The held chats of the export's own scan, else those the preview's chats
// still their outline come from (one scan's), for the paths of the rows read
// again; null for none.
std::shared_ptr<const QHeldChats> heldChatsOf(const std::shared_ptr<QHeldChats>& own, const QTreeNode* root)
{
    if (own)
        return own;
    for (const QTreeNode* chat : root->getChildrenList()) {
        if (const QChatRowsToCome* come = QChatRowsToCome::of(*chat))
            return come->held();
    }
    return nullptr;
}

// The starred node of an export's own scan, whose entries wait as records
// until its page; null otherwise.
const QHeldChats::Spooled* spooledChat(const QHeldChats* held, const QTreeNode* chat)
{
    return held ? held->spooled(chat) : nullptr;
}

// The rows an export's own scan counted for the chat; -1 for a chat tree.
int heldRows(const QHeldChats* held, const QTreeNode* chat)
{
    if (const QHeldChats::Chat* read = heldChat(held, chat))
        return read->rows;
    const QHeldChats::Spooled* spooled = spooledChat(held, chat);
    return spooled ? spooled->rows : -1;
}

// A chat the Messages page may write: one with messages, marked for the export.
bool isWrittenChat(QTreeNode* chat, const QHeldChats* held)
{
    if (!chat || !isExported(chat))
        return false;
    const int rows = heldRows(held, chat);
    return rows >= 0 ? rows > 0 : chat->getChildrenCount() > 0;
}

bool isPicture(QBaseIOSFileNode* node) { return node->getFileDataType() == DEVDATA_FILE_IMAGE; }

QString sourceOf(QBaseIOSFileNode* node) { return QString::fromStdString(node->getSourceFilePath()); }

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

// The chats the Messages page writes, in page order, with their rows: the
// first page lists them.
QVector<QExportPages::Group> chatGroups(QTreeNode* root, const QHeldChats* held, const std::atomic<bool>& stop)
{
    QVector<QExportPages::Group> groups;
    for (int i = 0; i < root->getChildrenCount() && !stop.load(); ++i) {
        QTreeNode* chat = root->getChildren(i);
        if (!isWrittenChat(chat, held))
            continue;
        QExportPages::Group group;
        group.rows = heldRows(held, chat);
        if (group.rows < 0) {
            group.rows = 0;
            forEachWrittenMessage(chat, stop, [&group](QMessageNode*) { ++group.rows; });
        }
        if (group.rows == 0)
            continue;
        const auto* named = dynamic_cast<QMessageNode*>(chat);
        group.name = named ? QRecordText::shown(named->getMessageName()) : QString();
        if (group.name.isEmpty() && named)
            group.name = QString::fromStdString(named->getNumber());
        if (group.name.isEmpty())
            group.name = QBackupExportManager::tr("Unknown");
        groups << group;
    }
    return groups;
}

// The messages of a written chat, freed; its day nodes stay, so the chat
// still finds them by name.
void releaseMessages(QTreeNode* chat)
{
    for (int d = 0; d < chat->getChildrenCount(); ++d) {
        QTreeNode* day = chat->getChildren(d);
        if (!day)
            continue;
        const std::vector<QTreeNode*> messages = day->getChildrenList();
        day->removeAllchildren();
        for (QTreeNode* message : messages)
            QFileUtil::releaseAllItem(message);
    }
}

int rowsOf(const QVector<QExportPages::Group>& groups)
{
    int rows = 0;
    for (const QExportPages::Group& group : groups)
        rows += group.rows;
    return rows;
}

// The Messages pages of chats cut in runs of whole pages, each a like share
// of them; one run, the whole, unless every chat can be read (whole tells,
// per chat, whether only from its first row) and there are rows enough. A
// run may begin and end inside a chat that can be read from any row; a chat
// read whole lies in one run.
std::vector<MessageRun> messageRuns(const QVector<QExportPages::Group>& chats, const std::vector<bool>& whole,
                                    int pageRows)
{
    const int rows = rowsOf(chats);
    const int pages = pageRows > 0 ? (rows + pageRows - 1) / pageRows : 1;
    const int wanted = qBound(1, qMin(rows / kLeastRunRows, pages), kMostMessageRuns);
    std::vector<MessageRun> runs(1);
    if (wanted == 1 || whole.size() != static_cast<std::size_t>(chats.size()))
        return runs;
    // The chat that holds the row, and the row it begins at.
    const auto chatAt = [&chats](int row, int& chatStart) {
        int chat = 0;
        for (chatStart = 0; chatStart + chats[chat].rows <= row; ++chat)
            chatStart += chats[chat].rows;
        return chat;
    };
    for (int i = 1; i < wanted; ++i) {
        int page = 1 + static_cast<int>(static_cast<qint64>(pages) * i / wanted);
        int chatStart = 0;
        int chat = chatAt((page - 1) * pageRows, chatStart);
        // A chat read whole begins the run on the page where it begins.
        if ((page - 1) * pageRows > chatStart && whole[static_cast<std::size_t>(chat)]) {
            page = chatStart / pageRows + 1;
            chat = chatAt((page - 1) * pageRows, chatStart);
        }
        const int start = (page - 1) * pageRows;
        if (page <= runs.back().page || (start > chatStart && whole[static_cast<std::size_t>(chat)]))
            continue;
        MessageRun& before = runs.back();
        before.lastChat = start > chatStart ? chat : chat - 1;
        before.bounds.to = start > chatStart ? start - chatStart : -1;
        MessageRun run;
        run.page = page;
        run.firstChat = chat;
        run.bounds.from = start - chatStart;
        runs.push_back(run);
    }
    for (MessageRun& run : runs)
        run.runs = static_cast<int>(runs.size());
    return runs;
}

// Rows of a page (a chat's messages, or a stretch of a category's files) with
// the files they link.
struct RowStretch
{
    RowStretch(ExportRun& run, QExportFolder& folder, QExportThumbnails* thumbnails)
        : files(run.copier, folder, thumbnails, &run.thumbnailPool, run.shared)
    {
    }
    RowStretch(const RowStretch&) = delete;
    RowStretch& operator=(const RowStretch&) = delete;
    ~RowStretch()
    {
        if (readAhead)
            readAhead->giveBack(read);
        else
            QFileUtil::releaseAllItem(read);
    }

    QBaseIOSFileNode* chat = nullptr;
    // A chat's rows begin or end in this stretch (or its run of pages); rows
    // is all its rows from there; shared: another run writes some of them.
    bool chatBegins = true;
    bool chatEnds = true;
    int chatRows = 0;
    bool chatShared = false;
    // The rows read for this stretch alone, freed with it, by the read-ahead
    // they came from when they did.
    QTreeNode* read = nullptr;
    QChatReadAhead* readAhead = nullptr;
    std::vector<QBaseIOSFileNode*> rows;
    // Per row, its file's number in files; -1 for a row without a file.
    std::vector<int> fileOfRow;
    QExportFileBatch files;
};

// Writes the stretches nextStretch makes (null at the end), in order, with
// write; the files of the next few are copied meanwhile, fewer when so many
// writers share them.
template <typename Next, typename Write>
void writeStretches(Next nextStretch, Write write, int sharedBy = 1)
{
    const std::size_t most = std::max<std::size_t>(kStretchesAhead / static_cast<std::size_t>(qMax(sharedBy, 1)), 2);
    std::deque<std::unique_ptr<RowStretch>> ahead;
    for (;;) {
        while (ahead.size() < most) {
            std::unique_ptr<RowStretch> stretch = nextStretch();
            if (!stretch)
                break;
            stretch->files.start();
            ahead.push_back(std::move(stretch));
        }
        if (ahead.empty())
            return;
        const std::unique_ptr<RowStretch> current = std::move(ahead.front());
        ahead.pop_front();
        current->files.wait();
        write(*current);
    }
}

} // namespace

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

    void run() override
    {
        QBackgroundPriority::lowerThisThread();
        // Named for a profile of the export; the pool's threads serve its categories only.
        pthread_setname_np(pthread_self(), "export-pages");
        m_manager->processExportTask(m_category, m_root, *m_run);
    }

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
    // The export reads each chat's messages again as it writes them, and
    // writes the other pages from records a page at a time.
    m_scanManager->scanFileObject()->setChatsReadLater(true);
    m_scanManager->scanFileObject()->setPagesRecorded(true);
    connect(m_scanManager, &QScanManager::emitScanPro, this, &QBackupExportManager::onScanProgress);
    connect(m_scanManager, &QScanManager::emitScanFinish, this, &QBackupExportManager::onScanFinish);
    connect(m_scanManager->scanFileObject(), &QDataParserObject::emitParserData, this,
            &QBackupExportManager::onScanFile, Qt::DirectConnection);
}

QBackupExportManager::~QBackupExportManager()
{
    // The export thread may still ask the scan's parser about downloads: it ends first.
    m_scanManager->stopScan();
    m_stop = true;
    wait();
    // The held chats' results go before the parser that read them.
    clearData();
    delete m_scanManager;
}

std::shared_ptr<QMadeFolders> QBackupExportManager::holdFolder(const QString& path)
{
    auto folder = std::make_shared<QMadeFolders>();
    folder->makePath(path);
    return folder;
}

bool QBackupExportManager::startExport(const QString& backupPath, const QString& exportFolder,
                                       Wat_Ui::RecoveryAppType app, const QString& decryptFolder,
                                       const QString& password, Wat_Ui::RecoveryTypes categories)
{
    return startExport(backupPath, holdFolder(exportFolder), app, decryptFolder, password, categories);
}

bool QBackupExportManager::startExport(const QString& backupPath, const std::shared_ptr<QMadeFolders>& exportFolder,
                                       Wat_Ui::RecoveryAppType app, const QString& decryptFolder,
                                       const QString& password, Wat_Ui::RecoveryTypes categories)
{
    stopRunning();
    InitData(categories);
    m_stop = false;
    m_ownsTrees = true;
    m_exportsMessages = categories.testFlag(Wat_Ui::Recovery_Messages);
    m_target = exportFolder;
    m_backupFolder = QFileInfo(backupPath).absoluteFilePath();
    if (!QFileInfo(m_backupFolder).isDir()) {
        failUnstarted(BackupMissing, QStringLiteral("backup"), backupPath);
        return false;
    }
    // The scan keeps only the files it finds by absolute path.
    m_scanning = m_scanManager->startScan(app, QFileInfo(backupPath).absoluteFilePath(),
                                          QFileInfo(decryptFolder).absoluteFilePath(), password, categories, false);
    if (!m_scanning && !m_scanManager->fullFolder().isEmpty())
        failUnstarted(NoSpace, QStringLiteral("decrypt folder"), m_scanManager->fullFolder());
    else if (!m_scanning)
        failUnstarted(QFileInfo(m_backupFolder).isDir() ? BackupDamaged : BackupMissing, QStringLiteral("backup"),
                      backupPath);
    return m_scanning;
}

QString QBackupExportManager::fullFolder() const
{
    if (failure() != NoSpace)
        return QString();
    // The temporary folder where a chat read again was sorted, else the
    // scan's decrypted copy, else the export's own folder.
    if (m_readFoundNoRoom.load())
        return chatDataCopyFolder();
    const QString copy = m_ownsTrees ? m_scanManager->fullFolder() : QString();
    return !copy.isEmpty() ? copy : m_target ? m_target->path() : QString();
}

quint32 QBackupExportManager::statusMessagesLeftOut() const
{
    // Only the export's own scan reads the backup whole; the preview's
    // marks choose among the chats it shows.
    return m_ownsTrees && m_exportsMessages ? m_scanManager->statusMessagesLeftOut() : 0;
}

void QBackupExportManager::failUnstarted(Failure failure, const QString& what, const QString& path)
{
    m_failure = failure;
    MMLog("[UI] export failed: %s %s", qUtf8Printable(what), qUtf8Printable(path));
    if (m_target)
        m_target->removeMade();
}

void QBackupExportManager::InitData(Wat_Ui::RecoveryTypes categories)
{
    for (int bit = Wat_Ui::Recovery_Messages; bit <= Wat_Ui::Recovery_Others; bit <<= 1) {
        if (categories.testFlag(static_cast<Wat_Ui::RecoveryType>(bit)))
            m_trees.insert(static_cast<Wat_Ui::typeClassify>(bit), new QTreeNode(categoryName(bit, true).toStdString()));
    }
}

bool QBackupExportManager::startExport(const CategoryTrees& trees, const QString& exportFolder,
                                       const QString& backupFolder)
{
    return startExport(trees, holdFolder(exportFolder), backupFolder);
}

bool QBackupExportManager::startExport(const CategoryTrees& trees, const std::shared_ptr<QMadeFolders>& exportFolder,
                                       const QString& backupFolder)
{
    stopRunning();
    m_stop = false;
    m_ownsTrees = false;
    m_target = exportFolder;
    m_backupFolder = backupFolder.isEmpty() ? QString() : QFileInfo(backupFolder).absoluteFilePath();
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
    // A stopped scan never reports its end: the export ends here, and takes
    // back the folder made for it.
    if (m_scanning) {
        m_scanning = false;
        if (m_target)
            m_target->removeMade();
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
    m_failure = NoFailure;
    m_readFoundNoRoom = false;
    m_filesLeftOut = 0;
}

void QBackupExportManager::clearData()
{
    m_held.reset();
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
    // A backup that could not be decrypted or whose chats do not open is a failed export, not an empty one.
    if (m_scanManager->openFailed()) {
        const QString full = m_scanManager->fullFolder();
        Failure failure = full.isEmpty() ? BackupDamaged : NoSpace;
        if (full.isEmpty() && m_scanManager->appVersionUnknown())
            failure = AppVersionUnknown;
        else if (full.isEmpty() && m_scanManager->backupDamaged())
            failure = AppDataDamaged;
        failUnstarted(failure, QStringLiteral("backup not opened"), full.isEmpty() ? m_backupFolder : full);
        emit emitExportFinish(false);
    } else if (m_trees.isEmpty()) {
        emit emitExportFinish(false);
    } else {
        m_held = m_scanManager->scanFileObject()->takeHeldChats();
        start();
    }
}

int QBackupExportManager::getExportRows(const QVector<QExportPages::Group>& chats) const
{
    int count = 0;
    for (auto it = m_trees.constBegin(); it != m_trees.constEnd(); ++it) {
        if (it.key() == Wat_Ui::Classify_Messages)
            count += rowsOf(chats);
        else if (it.value())
            count += getExportCount(it.value()) + recordedFiles(it.key()).count();
    }
    return count;
}

QRecordedFiles QBackupExportManager::recordedFiles(Wat_Ui::typeClassify category) const
{
    return QRecordedFiles(m_held ? m_held->files(category) : std::vector<std::shared_ptr<QRowSpool>>());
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
    QBackgroundPriority::lowerThisThread();
    if (m_ownsTrees) {
        // Attachments the parser still downloads belong to the export.
        while (!m_stop.load() && !m_scanManager->scanFileObject()->isDownloadFinish())
            QThread::msleep(100);
    }
    const QString folder = m_target ? m_target->path() : QString();
    const int held = m_target && !m_target->takenBack() ? m_target->folder() : -1;
    QTreeNode* const messages = m_trees.value(Wat_Ui::Classify_Messages);
    QVector<QExportPages::Group> chats;
    if (messages)
        chats = chatGroups(messages, m_held.get(), m_stop);
    const int rows = getExportRows(chats);
    ExportRun run(folder, held, std::move(chats), rows, m_stop, m_write, m_thumbnailPool, m_trees.size() > 1);
    MMLog("[UI] export backup start[outPath:%s][allCount:%d]", qUtf8Printable(folder), run.total);
    if (held < 0) {
        const int error = m_target && m_target->error() != 0 ? m_target->error() : ENOENT;
        fail(run, QFileUtil::isNoSpace(error) ? NoSpace : WriteFailed, QStringLiteral("folder"),
             folder + QStringLiteral(": ") + qt_error_string(error));
    }
    // Its files would all read as missing: that is no export.
    if (!m_backupFolder.isEmpty() && !QFileInfo(m_backupFolder).isDir())
        fail(run, BackupMissing, QStringLiteral("backup"), m_backupFolder);
    // Messages first: the category bits are in ascending order.
    for (auto it = m_trees.constBegin(); it != m_trees.constEnd() && !isEnding(run); ++it) {
        if (it.value())
            m_pool.start(new ExportTask(it.key(), it.value(), this, &run));
    }
    m_pool.waitForDone(-1);
    // What the scan held for the pages is no longer needed, whatever the end.
    m_held.reset();
    // A copy that found the disk full halted the others at once, before any row asked for its file.
    if (run.copier.foundNoSpace())
        fail(run, NoSpace, QStringLiteral("disk full"), run.folder);
    if (m_stop.load())
        m_failure = NoFailure;
    // Files that alone could not be copied leave pages that name them; a stop,
    // like any other failure, leaves nothing of the run: pages cut short would
    // pass for the whole export.
    if (m_stop.load() || failure() > FilesNotCopied)
        takeBack(run);
    if (m_stop.load() || failure() != NoFailure) {
        MMLog("[UI] export backup %s", m_stop.load() ? "stopped" : "failed");
        emit emitExportFinish(false);
        return;
    }
    m_filesLeftOut = run.leftOut.size();
    emit emitExportProgress(100.0f);
    emit emitExportFinish(true);
}

void QBackupExportManager::processExportTask(Wat_Ui::typeClassify category, QTreeNode* root, ExportRun& run)
{
    // The files the export's own scan kept as records, not nodes.
    QRecordedFiles recorded = recordedFiles(category);
    const int exported = getExportCount(root) + recorded.count();
    if (exported == 0 || isEnding(run))
        return;
    const QString name = categoryName(category, true);
    QExportFolder* made = new QExportFolder(run.fd, run.folder, name, m_setMode);
    auto* thumbnails = new QExportThumbnails(run.copier, run.fd, run.folder, name, m_setMode);
    {
        QMutexLocker lock(&run.mutex);
        run.folders.emplace_back(made);
        run.thumbnails.emplace_back(thumbnails);
    }
    QExportFolder& folder = *made;
    if (!folder.isOpen()) {
        fail(run, QFileUtil::isNoSpace(folder.error()) ? NoSpace : WriteFailed, QStringLiteral("folder"),
             run.root + name + QStringLiteral(": ") + qt_error_string(folder.error()));
        return;
    }
    if (category == Wat_Ui::Classify_Messages) {
        const std::vector<MessageRun> runs = messageRuns(run.chats, chatsReadWhole(root), m_pageRows);
        if (runs.size() > 1) {
            writeMessageRuns(root, run, folder, *thumbnails, exported, runs);
            return;
        }
    }
    const std::unique_ptr<QIBaseIOSRecovery> writer = pageWriter(category, exported, run, folder);
    if (!writer)
        return;
    writer->OpenRecovery(run.root);
    if (checkPage(run, *writer)) {
        if (category == Wat_Ui::Classify_Contacts || category == Wat_Ui::Classify_Links)
            handleContactLinkExport(*writer, root, recorded, run);
        else if (category == Wat_Ui::Classify_Messages)
            handleMessageExport(*writer, root, run, folder, *thumbnails, MessageRun());
        else
            handleFileExport(*writer, root, recorded, run, folder, *thumbnails);
        // Also after a stop, whose pages are then taken back: the page is
        // closed either way. A failed page is never finished.
        if (!writer->CloseRecovery())
            checkPage(run, *writer);
    }
    QMutexLocker lock(&run.mutex);
    run.pages << writer->madePages();
}

std::unique_ptr<QIBaseIOSRecovery> QBackupExportManager::pageWriter(Wat_Ui::typeClassify category, int exported,
                                                                  const ExportRun& run, QExportFolder& folder) const
{
    std::unique_ptr<QIBaseIOSRecovery> writer(
        QIBaseIOSRecovery::FormatRecoveryFactory(category, exported, Wat_Browser::RecoveryFormatHtml));
    if (!writer)
        return nullptr;
    writer->setWriteFunction(m_write);
    writer->setFolder(run.fd, &folder);
    if (category == Wat_Ui::Classify_Messages)
        writer->setPaging(m_pageRows, rowsOf(run.chats), run.chats);
    else
        writer->setPaging(m_pageRows, exported, {});
    return writer;
}

std::vector<bool> QBackupExportManager::chatsReadWhole(QTreeNode* root) const
{
    const QHeldChats* held = m_held.get();
    std::vector<bool> whole;
    for (int i = 0; i < root->getChildrenCount(); ++i) {
        QTreeNode* chat = root->getChildren(i);
        if (!isWrittenChat(chat, held))
            continue;
        const QHeldChats::Chat* read = held ? held->find(chat) : nullptr;
        if (read && read->records)
            whole.push_back(false);
        else if (spooledChat(held, chat))
            whole.push_back(true);
        else
            return {};
    }
    return whole;
}

void QBackupExportManager::writeMessageRuns(QTreeNode* root, ExportRun& run, QExportFolder& folder,
                                            QExportThumbnails& thumbnails, int exported,
                                            const std::vector<MessageRun>& runs)
{
    MMLog("[UI] export writes the Messages pages in %d runs", static_cast<int>(runs.size()));
    std::vector<std::unique_ptr<QIBaseIOSRecovery>> writers;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        writers.push_back(pageWriter(Wat_Ui::Classify_Messages, exported, run, folder));
        if (!writers.back())
            return;
        writers.back()->sharePageFiles(*writers.front());
    }
    const auto write = [&](std::size_t i) {
        QIBaseIOSRecovery& writer = *writers[i];
        const MessageRun& part = runs[i];
        if (!writer.OpenRun(run.root, part.page, part.firstChat + (part.goesOn() ? 1 : 0), part.goesOn())
            || !checkPage(run, writer))
            return;
        handleMessageExport(writer, root, run, folder, thumbnails, part);
        if (!writer.CloseRun())
            checkPage(run, writer);
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < runs.size(); ++i) {
        threads.emplace_back([&write, i] {
            QBackgroundPriority::lowerThisThread();
            pthread_setname_np(pthread_self(), "export-pages");
            write(i);
        });
    }
    write(0);
    for (std::thread& thread : threads)
        thread.join();
    QMutexLocker lock(&run.mutex);
    for (const std::unique_ptr<QIBaseIOSRecovery>& writer : writers)
        run.pages << writer->madePages();
}

bool QBackupExportManager::checkPage(ExportRun& run, const QIBaseIOSRecovery& writer)
{
    const int error = writer.writeError();
    if (error == 0)
        return true;
    // The writer has logged which page.
    fail(run, QFileUtil::isNoSpace(error) ? NoSpace : WriteFailed, QStringLiteral("page"), qt_error_string(error));
    return false;
}

void QBackupExportManager::handleContactLinkExport(QIBaseIOSRecovery& writer, QTreeNode* root,
                                                   QRecordedFiles& recorded, ExportRun& run)
{
    const auto writeRows = [&](QTreeNode* rows) {
        for (int i = 0; i < rows->getChildrenCount() && !isEnding(run); ++i) {
            QTreeNode* child = rows->getChildren(i);
            if (!isExported(child))
                continue;
            writer.addItemNode(static_cast<QBaseIOSFileNode*>(child), QString());
            if (!checkPage(run, writer))
                return;
            stepProgress(run);
        }
    };
    writeRows(root);
    while (!isEnding(run)) {
        const std::unique_ptr<QTreeNode, void (*)(QTreeNode*)> rows(recorded.next(kStretchFiles),
                                                                     &QFileUtil::releaseAllItem);
        if (!rows)
            break;
        writeRows(rows.get());
    }
    if (recorded.failed() && !isEnding(run))
        failRecords(run, recorded.error());
}

void QBackupExportManager::handleFileExport(QIBaseIOSRecovery& writer, QTreeNode* root, QRecordedFiles& recorded,
                                            ExportRun& run, QExportFolder& folder, QExportThumbnails& thumbnails)
{
    const auto addRow = [&](RowStretch& stretch, QTreeNode* child) {
        if (!isExported(child))
            return;
        auto* item = static_cast<QBaseIOSFileNode*>(child);
        stretch.rows.push_back(item);
        stretch.fileOfRow.push_back(stretch.files.add(
            sourceOf(item), QExportPaths::safeName(QString::fromStdString(item->getItemName()), kUnnamed),
            isPicture(item)));
    };
    int next = 0;
    const auto nextStretch = [&]() -> std::unique_ptr<RowStretch> {
        auto stretch = std::make_unique<RowStretch>(run, folder, &thumbnails);
        for (; next < root->getChildrenCount() && stretch->rows.size() < kStretchFiles && !isEnding(run); ++next)
            addRow(*stretch, root->getChildren(next));
        while (stretch->rows.empty() && !isEnding(run)) {
            QTreeNode* rows = recorded.next(kStretchFiles);
            if (!rows)
                break;
            QFileUtil::releaseAllItem(stretch->read);
            stretch->read = rows;
            for (int i = 0; i < rows->getChildrenCount(); ++i)
                addRow(*stretch, rows->getChildren(i));
        }
        if (recorded.failed() && !isEnding(run))
            failRecords(run, recorded.error());
        return stretch->rows.empty() ? nullptr : std::move(stretch);
    };
    writeStretches(nextStretch, [&](RowStretch& stretch) {
        for (std::size_t k = 0; k < stretch.rows.size() && !isEnding(run); ++k) {
            const QString written = rowFile(run, folder, stretch.files, stretch.fileOfRow[k], writer);
            if (isEnding(run))
                return;
            if (written.isEmpty())
                noteLeftOut(run, stretch.rows[k]->getItemName());
            writer.addItemNode(stretch.rows[k],
                               written.isEmpty() ? QString() : QHtmlText::relativeLink(folder.name(), written));
            if (!checkPage(run, writer))
                return;
            stepProgress(run);
        }
    });
}

void QBackupExportManager::handleMessageExport(QIBaseIOSRecovery& writer, QTreeNode* root, ExportRun& run,
                                               QExportFolder& folder, QExportThumbnails& thumbnails,
                                               const MessageRun& part)
{
    const QHeldChats* held = m_held.get();
    const auto makeStretch = [&](QBaseIOSFileNode* chat, QTreeNode* days) {
        auto stretch = std::make_unique<RowStretch>(run, folder, &thumbnails);
        stretch->chat = chat;
        forEachWrittenMessage(days, m_stop, [&](QMessageNode* message) {
            stretch->rows.push_back(message);
            // Only written attachments are linked: the page links no file it lacks.
            // A link message shows its address; the preview picture it may have is not kept.
            const bool hasFile = message->namesFile() && !message->getSourceFilePath().empty();
            stretch->fileOfRow.push_back(
                hasFile ? stretch->files.add(
                              sourceOf(message),
                              QExportPaths::safeName(QString::fromStdString(message->getFileName()), kUnnamed),
                              isPicture(message))
                        : -1);
        });
        return stretch;
    };
    // The chats of the run, by their place among the chats written.
    const auto inRun = [&part](int chat) { return chat >= part.firstChat && chat <= part.lastChat; };
    // A chat of the export's own scan is read a page's rows at a time, ahead of its writing.
    std::vector<const QHeldChats::Chat*> heldOrder;
    for (int i = 0, written = 0; i < root->getChildrenCount(); ++i) {
        QTreeNode* chatNode = root->getChildren(i);
        if (!isWrittenChat(chatNode, held))
            continue;
        if (inRun(written++) && heldChat(held, chatNode))
            heldOrder.push_back(heldChat(held, chatNode));
    }
    const uint32_t stretchRows = static_cast<uint32_t>(m_pageRows > 0 ? m_pageRows : kPageRows);
    const std::shared_ptr<const QHeldChats> readFrom = heldChatsOf(m_held, root);
    std::unique_ptr<QChatReadAhead> ahead =
        heldOrder.empty() ? nullptr
                          : std::make_unique<QChatReadAhead>(*readFrom, std::move(heldOrder), stretchRows,
                                                             [this, &run] { return isEnding(run); }, part.bounds,
                                                             static_cast<uint32_t>(part.runs));
    std::size_t heldRead = 0;
    bool reading = false;
    QBaseIOSFileNode* readChat = nullptr;
    // The starred node's entries being read, else null for a chat read again.
    QRowSpool* entries = nullptr;
    int rowsRead = 0;
    // The chat's rows this run writes, and those from its first here to its end.
    int rowsCounted = 0;
    int rowsLeft = 0;
    // The chat's rows are written by this run and another.
    bool shared = false;
    const auto nextRead = [&]() -> std::unique_ptr<RowStretch> {
        while (!isEnding(run)) {
            QTreeNode* rows = entries ? QStarredCopy::readEntries(*entries, static_cast<int>(stretchRows))
                                      : ahead->next(heldRead);
            if (!rows)
                break;
            std::unique_ptr<RowStretch> stretch = makeStretch(readChat, rows);
            stretch->read = rows;
            stretch->readAhead = entries ? nullptr : ahead.get();
            if (stretch->rows.empty())
                continue;
            stretch->chatBegins = rowsRead == 0;
            stretch->chatShared = shared;
            rowsRead += static_cast<int>(stretch->rows.size());
            stretch->chatEnds = rowsRead >= rowsLeft;
            stretch->chatRows = rowsLeft;
            // Rows the scan did not count: the database changed since.
            if (rowsRead > rowsCounted)
                break;
            return stretch;
        }
        if (entries) {
            if (!isEnding(run) && rowsRead != rowsCounted)
                failRecords(run, entries->error());
            entries = nullptr;
            reading = false;
            return nullptr;
        }
        // A database that can no longer be read, or reads otherwise than the
        // scan read it, is damaged: none of the chat's pages would be right.
        // A sort that found no room in the temporary folder says nothing of it.
        if (!isEnding(run)) {
            const QChatReadAhead::Failure readFailure = ahead->failure(heldRead);
            if (readFailure == QChatReadAhead::Failure::NoRoom) {
                m_readFoundNoRoom = true;
                fail(run, NoSpace, QStringLiteral("temporary folder"), chatDataCopyFolder());
            } else if (readFailure == QChatReadAhead::Failure::RecordsLost) {
                failRecords(run, ahead->recordsError(heldRead));
            } else if (readFailure == QChatReadAhead::Failure::Unreadable || rowsRead != rowsCounted) {
                fail(run, AppDataDamaged, QStringLiteral("chat database"),
                     QString::fromStdString(static_cast<QMessageNode*>(readChat)->getMessageName()));
            }
        }
        reading = false;
        ++heldRead;
        return nullptr;
    };
    int next = 0;
    int written = -1;
    const auto nextChat = [&]() -> std::unique_ptr<RowStretch> {
        while (!isEnding(run)) {
            if (reading) {
                if (std::unique_ptr<RowStretch> stretch = nextRead())
                    return stretch;
                continue;
            }
            if (next >= root->getChildrenCount() || written >= part.lastChat)
                break;
            QTreeNode* chatNode = root->getChildren(next++);
            if (!isWrittenChat(chatNode, held) || !inRun(++written))
                continue;
            auto* chat = static_cast<QBaseIOSFileNode*>(chatNode);
            const QHeldChats::Spooled* spooled = spooledChat(held, chatNode);
            if (spooled || heldChat(held, chatNode)) {
                reading = true;
                readChat = chat;
                entries = spooled ? spooled->entries.get() : nullptr;
                rowsRead = 0;
                const int rows = heldRows(held, chatNode);
                const int from = written == part.firstChat ? part.bounds.from : 0;
                const int to = written == part.lastChat && part.bounds.to >= 0 ? part.bounds.to : rows;
                rowsCounted = to - from;
                rowsLeft = rows - from;
                shared = from > 0 || to < rows;
                continue;
            }
            std::unique_ptr<RowStretch> stretch = makeStretch(chat, chatNode);
            stretch->chatRows = static_cast<int>(stretch->rows.size());
            if (!stretch->rows.empty())
                return stretch;
        }
        return nullptr;
    };
    writeStretches(nextChat, [&](RowStretch& stretch) {
        if (stretch.chatBegins)
            setHeadImage(run, folder, stretch.chat, stretch.chatShared);
        for (std::size_t k = 0; k < stretch.rows.size() && !isEnding(run); ++k) {
            const QString written = rowFile(run, folder, stretch.files, stretch.fileOfRow[k], writer);
            if (isEnding(run))
                return;
            if (written.isEmpty() && static_cast<QMessageNode*>(stretch.rows[k])->namesFile())
                noteLeftOut(run, stretch.rows[k]->getFileName());
            const QString path = written.isEmpty() ? QString() : folder.filePath(written);
            if (k == 0 && stretch.chatBegins)
                writer.addRootNode(stretch.rows[k], stretch.chat, stretch.chatRows, path);
            else
                writer.addItemNode(stretch.rows[k], path);
            if (!checkPage(run, writer))
                return;
            stepProgress(run);
        }
        if (!stretch.chatEnds)
            return;
        // The trees of the export's own scan serve nothing else: a chat's
        // messages go once written, not after every chat's pages and files.
        if (m_ownsTrees)
            releaseMessages(stretch.chat);
    }, part.runs);
}

void QBackupExportManager::setHeadImage(ExportRun& run, QExportFolder& folder, QBaseIOSFileNode* chat, bool shared)
{
    // Held through the copy: the other run's rows wait for the avatar's link.
    std::unique_lock<std::mutex> lock(run.avatarsMutex, std::defer_lock);
    if (shared) {
        lock.lock();
        if (run.avatarsCopied.contains(chat))
            return;
        run.avatarsCopied.insert(chat);
    }
    chat->setHeadImageRecoveryPath(recoveryHeadImage(run, folder, chat).toStdString());
}

void QBackupExportManager::failRecords(ExportRun& run, int error)
{
    // The records wait in the temporary folder, where the chats read again are sorted.
    if (QFileUtil::isNoSpace(error)) {
        m_readFoundNoRoom = true;
        fail(run, NoSpace, QStringLiteral("temporary folder"), chatDataCopyFolder());
    } else {
        fail(run, WriteFailed, QStringLiteral("temporary file"),
             chatDataCopyFolder() + QStringLiteral(": ") + qt_error_string(error != 0 ? error : EIO));
    }
}

QString QBackupExportManager::recoveryHeadImage(ExportRun& run, QExportFolder& folder, QBaseIOSFileNode* chat)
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
    QExportFileBatch avatar(run.copier, folder);
    const int file = avatar.add(source, QExportPaths::safeName(fileName, kUnnamed), false);
    avatar.start();
    avatar.wait();
    const QString written = writtenName(run, folder, avatar, file);
    return written.isEmpty() ? QString() : QHtmlText::relativeLink(folder.name(), written);
}

QString QBackupExportManager::rowFile(ExportRun& run, QExportFolder& folder, const QExportFileBatch& batch, int file,
                                      QIBaseIOSRecovery& writer)
{
    // Set for every row: a row without a file must not read as the one before it.
    writer.setFileNotCopied(file >= 0 && batch.result(file) == QExportFileCopier::Failed);
    writer.setThumbnail(file >= 0 ? batch.thumbnailLink(file) : QString());
    return file < 0 ? QString() : writtenName(run, folder, batch, file);
}

QString QBackupExportManager::writtenName(ExportRun& run, const QExportFolder& folder, const QExportFileBatch& batch,
                                          int file)
{
    const QExportFileCopier::Result result = batch.result(file);
    switch (result) {
    case QExportFileCopier::Copied:
        return batch.writtenName(file);
    case QExportFileCopier::Failed:
        fail(run, FilesNotCopied, QStringLiteral("file"), folder.filePath(batch.plannedName(file)));
        break;
    case QExportFileCopier::NoSpace:
        fail(run, NoSpace, QStringLiteral("file"), folder.filePath(batch.plannedName(file)));
        break;
    case QExportFileCopier::NotHeld:
        // A backup gone since it was read holds none of its files.
        if (!m_backupFolder.isEmpty() && !QFileInfo(m_backupFolder).isDir())
            fail(run, BackupMissing, QStringLiteral("backup"), m_backupFolder);
        break;
    default:
        break;
    }
    return QString();
}

bool QBackupExportManager::isEnding(const ExportRun& run) const { return m_stop.load() || run.copier.isHalted(); }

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

void QBackupExportManager::fail(ExportRun& run, Failure failure, const QString& what, const QString& path)
{
    int known = m_failure.load();
    bool weightier = false;
    while (known < failure && !(weightier = m_failure.compare_exchange_weak(known, failure))) {
    }
    // Every file that could not be copied, and the failure that halts the
    // export: those after it follow from it.
    if (failure == FilesNotCopied || weightier)
        MMLog("[UI] export failed: %s %s", qUtf8Printable(what), qUtf8Printable(path));
    if (failure != FilesNotCopied)
        run.copier.halt();
}

void QBackupExportManager::noteLeftOut(ExportRun& run, const std::string& name)
{
    QMutexLocker lock(&run.mutex);
    run.leftOut.insert(QString::fromStdString(name));
}

void QBackupExportManager::takeBack(ExportRun& run)
{
    for (const std::unique_ptr<QExportThumbnails>& thumbnails : run.thumbnails)
        thumbnails->takeBack();
    for (const std::unique_ptr<QExportFolder>& folder : run.folders)
        folder->takeBack();
    for (const QString& page : qAsConst(run.pages))
        ::unlinkat(run.fd, QFile::encodeName(page).constData(), 0);
    run.folders.clear();
    run.thumbnails.clear();
    run.pages.clear();
    if (m_target)
        m_target->removeMade();
    MMLog("[UI] export taken back: %s", qUtf8Printable(run.folder));
}
