#pragma once

#include "QEngineDefine.h"
#include "QExportFileCopier.h"
#include "QExportFolder.h"
#include "QExportPages.h"
#include "QExportWrite.h"
#include "QRecordedFiles.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <memory>
#include <vector>

class ExportTask;
class QExportFileBatch;
class QExportThumbnails;
class QHeldChats;
class QBaseIOSFileNode;
class QIBaseIOSRecovery;
class QMadeFolders;
class QScanManager;
class QTreeNode;
struct ExportRun;
struct MessageRun;

// Writes parsed backup data as an HTML export: one page per category (its rows
// past kPageRows on numbered pages beside it) with a folder of its files beside it, in an export folder the caller made. The data
// comes from a scan of a backup on disk that the manager runs itself, or as the
// category trees of the preview (left as they were). Its own scan keeps each
// chat without its messages, which are read again a page's rows at a time as
// they are written: a chat of any length costs a stretch, and its Messages
// pages are written in runs of whole pages at once. Categories are written in parallel on the
// manager's own pool of 3 threads, their files copied on the shared pool and
// their pictures' thumbnails made on a pool of their own while the pages are
// written. A file that several categories export is written once, and named
// again by a link where the file system allows. The export ends with emitExportFinish: true
// only when everything was written; a stop, a file that could not be copied or
// a page that could not be written gives false, and failure() says why. A full
// disk, a failed page write or a backup that is gone ends the export at once.
class QBackupExportManager : public QThread
{
    Q_OBJECT
public:
    using CategoryTrees = QMap<Wat_Ui::typeClassify, QTreeNode*>;

    // Rows of a category page: a browser shows a page of this many message
    // rows at once (bench_export --browser), where a long-used phone's one
    // page of all its messages took minutes.
    static constexpr int kPageRows = 1000;

    // Why an export failed; a later one of greater weight replaces an earlier one.
    enum Failure {
        NoFailure,
        FilesNotCopied, // files the backup holds could not be read or written
        WriteFailed, // a page or folder of the export could not be written
        BackupMissing, // the backup's folder is gone
        BackupDamaged, // the backup could not be opened (decrypted or read)
        AppDataDamaged, // the app's data in it is damaged: its chat database, or files the decryption left out
        AppVersionUnknown, // the app's chat data is sound but of a version that cannot be read
        NoSpace, // the disk of the export, or of the decrypted copy its scan reads, is full
    };

    explicit QBackupExportManager(QObject* parent = nullptr);
    ~QBackupExportManager() override;

    // Scans (and with a password first decrypts) the backup, then exports the
    // chosen categories in full. False when the scan cannot start.
    bool startExport(const QString& backupPath, const QString& exportFolder, Wat_Ui::RecoveryAppType app,
                     const QString& decryptFolder, const QString& password, Wat_Ui::RecoveryTypes categories);
    // Exports the marked items of the trees at once; the caller keeps the trees
    // and leaves them alone until the export has finished. backupFolder, when
    // given, is the backup the trees were read from: the export fails when it is gone.
    bool startExport(const CategoryTrees& trees, const QString& exportFolder,
                     const QString& backupFolder = QString());
    // The same into the export folder made and held by exportFolder: everything
    // is made inside it by its handle. An export that fails (not a stop, and not
    // files that alone could not be copied, which the pages name) takes back
    // every file and folder it made, the folders exportFolder made too.
    bool startExport(const QString& backupPath, const std::shared_ptr<QMadeFolders>& exportFolder,
                     Wat_Ui::RecoveryAppType app, const QString& decryptFolder, const QString& password,
                     Wat_Ui::RecoveryTypes categories);
    bool startExport(const CategoryTrees& trees, const std::shared_ptr<QMadeFolders>& exportFolder,
                     const QString& backupFolder = QString());
    // Ends the export at the next item; it then finishes with false.
    void stopExport();
    bool isStopped() const { return m_stop.load(); }
    // Why the last export failed; NoFailure after a success or a stop.
    Failure failure() const { return static_cast<Failure>(m_failure.load()); }
    // After a success: how many files the pages name that the backup does not
    // hold whole (missing, cut short, not a regular file), each left out once
    // however many pages name it.
    int filesLeftOut() const { return m_filesLeftOut.load(); }
    // With NoSpace: the folder whose disk was full, the export's own or the
    // scan's decrypted copy; empty otherwise.
    QString fullFolder() const;
    // The messages of status updates (WhatsApp's) the last export from a
    // backup on disk left out: they belong to no chat. 0 when it exported no messages.
    quint32 statusMessagesLeftOut() const;
    // How the files and pages of the next exports are written; the system's write when empty.
    void setWriteFunction(const QExportWrite::Function& write) { m_write = write; }
    // How the folders of the next exports are made private; fchmod when empty.
    void setModeFunction(const QExportFolder::ModeFunction& setMode) { m_setMode = setMode; }
    // Rows a category page holds at most; the rest go on numbered pages beside it.
    void setPageRows(int rows) { m_pageRows = rows; }

signals:
    // 0 to 100: the scan fills the first 20.
    void emitExportProgress(float percent);
    void emitExportFinish(bool ok);

protected:
    void run() override;

private slots:
    void onScanProgress(float percent);
    void onScanFile(int category, QTreeNode* node);
    void onScanFinish();

private:
    friend class ExportTask;

    // An empty root per chosen category, for the scan's items.
    void InitData(Wat_Ui::RecoveryTypes categories);
    void stopRunning();
    void clearData();
    // The rows the pages write: the messages of chats, the marked files and records of the others.
    int getExportRows(const QVector<QExportPages::Group>& chats) const;
    // The files of the category that the export's own scan kept as records.
    QRecordedFiles recordedFiles(Wat_Ui::typeClassify category) const;
    static int getExportCount(QTreeNode* root);

    void processExportTask(Wat_Ui::typeClassify category, QTreeNode* root, ExportRun& run);
    // The rows are root's, then those of recorded.
    void handleContactLinkExport(QIBaseIOSRecovery& writer, QTreeNode* root, QRecordedFiles& recorded,
                                 ExportRun& run);
    // The files of a stretch of rows are copied together before the rows are
    // written: a taken name gets "(n)", a HEIC picture becomes JPEG.
    // Pictures copied to folder get their thumbnails in thumbnails.
    void handleFileExport(QIBaseIOSRecovery& writer, QTreeNode* root, QRecordedFiles& recorded, ExportRun& run,
                          QExportFolder& folder, QExportThumbnails& thumbnails);
    // The Messages pages of part, a run of them or all.
    void handleMessageExport(QIBaseIOSRecovery& writer, QTreeNode* root, ExportRun& run, QExportFolder& folder,
                             QExportThumbnails& thumbnails, const MessageRun& part);
    // The Messages pages in runs, each written on a thread of its own; a
    // failure or a stop in one ends them all.
    void writeMessageRuns(QTreeNode* root, ExportRun& run, QExportFolder& folder, QExportThumbnails& thumbnails,
                          int exported, const std::vector<MessageRun>& runs);
    // Per chat written, whether its rows can be read only from its first
    // (true) or from any row (false); empty when a chat can be read neither
    // way, as a chat tree.
    std::vector<bool> chatsReadWhole(QTreeNode* root) const;
    // The writer of the category's pages, its paging set; null for a category without pages.
    std::unique_ptr<QIBaseIOSRecovery> pageWriter(Wat_Ui::typeClassify category, int exported, const ExportRun& run,
                                                  QExportFolder& folder) const;
    // The chat's avatar set for its rows; copied once for a chat two runs write.
    void setHeadImage(ExportRun& run, QExportFolder& folder, QBaseIOSFileNode* chat, bool shared);
    // The chat's avatar copied into the Messages folder; its link, or empty.
    QString recoveryHeadImage(ExportRun& run, QExportFolder& folder, QBaseIOSFileNode* chat);
    // The name a file of the batch was written under, or empty. A file that
    // could not be written fails the export; a full disk, or a backup gone, ends it.
    QString writtenName(ExportRun& run, const QExportFolder& folder, const QExportFileBatch& batch, int file);
    void stepProgress(ExportRun& run);
    // Whether the export ends here: stopped, or halted by a failure.
    bool isEnding(const ExportRun& run) const;
    // Fails the export for rows its own scan kept as records (files, starred
    // entries) that could not be read back: the temporary folder's disk was
    // full, or their file could not be read.
    void failRecords(ExportRun& run, int error);
    // Fails the export; a failure other than FilesNotCopied halts it.
    void fail(ExportRun& run, Failure failure, const QString& what, const QString& path);
    // Ends an export that never ran: logged, and the folders made for it taken back.
    void failUnstarted(Failure failure, const QString& what, const QString& path);
    // Takes back what the run made: its files and pages, then its folders.
    void takeBack(ExportRun& run);
    // A row's file that the backup does not hold whole, by its name.
    void noteLeftOut(ExportRun& run, const std::string& name);
    // The name the file of a row was written under, or empty (a row without
    // one: -1); the page names a file that was not written for every row.
    QString rowFile(ExportRun& run, QExportFolder& folder, const QExportFileBatch& batch, int file,
                    QIBaseIOSRecovery& writer);
    // Holds the folder at path, which callers made: nothing of it counts as made by the export.
    static std::shared_ptr<QMadeFolders> holdFolder(const QString& path);
    // Fails the export when the writer's page could not be written; whether it was.
    bool checkPage(ExportRun& run, const QIBaseIOSRecovery& writer);

    std::atomic<bool> m_stop{false};
    bool m_ownsTrees = false;
    bool m_exportsMessages = false;  // the last export from disk asked for messages
    bool m_scanning = false;
    QMutex m_mutex;
    QScanManager* m_scanManager;
    CategoryTrees m_trees;
    // The chats of the export's own scan, read again as they are written;
    // held from the scan's end to the export's.
    std::shared_ptr<QHeldChats> m_held;
    std::shared_ptr<QMadeFolders> m_target;
    QString m_backupFolder;
    QExportWrite::Function m_write;
    QExportFolder::ModeFunction m_setMode;
    int m_pageRows = kPageRows;
    std::atomic<int> m_failure{NoFailure};
    std::atomic<int> m_filesLeftOut{0};
    // A chat read again found no room in the temporary folder for its sort.
    std::atomic<bool> m_readFoundNoRoom{false};
    QThreadPool m_pool;
    // One thread a core: the thumbnails' decodes take every turn the copies leave.
    QThreadPool m_thumbnailPool;
};
