#pragma once

#include "QEngineDefine.h"
#include "QResultPathFilter.h"
#include "QRunRelay.h"
#include "QTreeNode.h"
#include "ravel_chat_data.h"

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <QObject>
#include <QString>
#include <vector>

class QBaseIOSFileNode;
class QChatTreeWorkers;
class QHeldChats;
class QRowSpool;

// Parses the chat database of one app in a backup through the chat-data library
// and hands every finished chat, the starred messages and every file to the pages
// as nodes. The library parses on its own thread and calls back there; the nodes
// are built on a few threads beside it and cross, in the order of the library's
// chats and files, to this object's thread through a relay, which
// emits them there while their run is current and frees those of a stopped or
// replaced run. Once emitted, a node belongs to the receiver.
class QDataParserObject : public QObject
{
    Q_OBJECT

public:
    explicit QDataParserObject(QObject* parent = nullptr);
    ~QDataParserObject() override;

    // Stops a run, then parses dbPath (a plain backup folder) for the app's
    // categories. In quick mode progress is reported and the per-item pictures
    // and sizes are left out. True when the library accepted the run.
    bool startParser(Wat_Ui::RecoveryAppTypes app, QString dbPath, Wat_Ui::RecoveryTypes requested,
                     bool quickMode);
    // After a stop nothing more of the run is emitted, not even what was queued.
    void stopParser();
    // With later, the next runs hand each chat over without its messages
    // (QChatTreeBuilder::parserSessionOutline) and keep what they read, so that
    // the messages are read again when they are needed: takeHeldChats().
    void setChatsReadLater(bool later) { m_chatsReadLater = later; }
    // With recorded, the next runs whose chats are read later also keep the
    // category pages' files and the starred node's copies as records, not
    // nodes (the export, which writes them a page at a time); without, they
    // come as nodes, as the preview's pages show them.
    void setPagesRecorded(bool recorded) { m_pagesRecorded = recorded; }
    // The chats of the last finished run whose messages are read later, for
    // as long as the caller keeps them; null for a run that built them whole.
    std::shared_ptr<QHeldChats> takeHeldChats();
    bool isStopped();
    bool isDownloadFinish();
    static bool isChatAppCategory(devdata_data_category_t category);
    // Takes one parse result of the library (on its thread) and gives it back.
    void onParserData(parse_result result);
    // Takes a chat whose messages the library has read while it reads on (on
    // its thread): its tree is built beside the reading.
    void onChatRead(devdata_data_category_t category, Chat* chat);
    // Takes a stretch of a chat the library reads in its order (on its
    // thread), a chat read later: it is outlined as the chat's next messages.
    void onChatStretchRead(devdata_data_category_t category, Chat* chat, Chat* stretch);
    // The temporary folder whose disk had no room for the copy of a chat
    // database the last finished run needed; empty otherwise.
    QString fullFolder() const { return m_fullFolder; }
    // The last finished run found an asked app's chat database sound to
    // SQLite but of a version whose chats cannot be read: not damaged.
    bool foundUnknownVersion() const { return m_unknownVersion; }
    // The messages of status updates the last finished run read into no
    // chat: they belong to none, and an export names them as left out.
    quint32 statusMessagesLeftOut() const { return m_statusMessagesLeftOut; }

signals:
    // One Wat_Ui::typeClassify bit and the node; the receiver owns the node.
    // Emitted on the owner's thread, in order with the finish and only for
    // the current run: receivers connect directly, as a queued copy would
    // reach them after the finish or after a new start.
    void emitParserData(int classify, QTreeNode* node);
    void emitParserProgress(int value);
    // How far the read of chats read later is, 0..10000, in either mode: the
    // preview's parse reports no progress, yet its read is most of its wait.
    void emitReadProgress(int value);
    // ok is false when an asked app's chat database could not be read: the
    // backup is damaged, not empty, unless fullFolder() names a full disk or
    // foundUnknownVersion() says so.
    void emitParserFinish(bool ok);

private:
    void stopLibrary();
    // Until the last parse result handed back is freed.
    void waitForRelease();
    class NodeHandOver;
    void sendData(int classify, QTreeNode* node);
    // Hands the nodes over in one queued call, then the progress when it is
    // not negative.
    void sendNodes(std::shared_ptr<NodeHandOver> handOver, int progress);
    // In quick mode, with the chats read later: the read's share as the chats' progress.
    void sendReadProgress();
    void sendProgress(int value);
    void sendFinish(bool ok, const QString& fullFolder, bool unknownVersion, quint32 statusMessages);
    // The builder of the category's chat trees that took its chats as they
    // were read, or a new one.
    std::unique_ptr<QChatTreeWorkers> takeChatTrees(devdata_data_category_t category);
    std::unique_ptr<QChatTreeWorkers> makeChatTrees(devdata_data_category_t category);
    // Whether the run keeps its files and starred copies as records.
    bool recordsPages() const { return m_chatsReadLater && m_pagesRecorded; }
    // Whether the run builds the trees of the category's chats as they are read.
    bool buildsChatsOf(devdata_data_category_t category);
    // With m_mutex held: the builder of the category's chats as they are
    // read; one of another category goes to other, to be freed unlocked.
    QChatTreeWorkers& chatTreesOf(devdata_data_category_t category, std::unique_ptr<QChatTreeWorkers>& other);
    void parserChatData(const ChatData* data, QChatTreeWorkers& chatTrees);
    void parserChats(const ChatData* data, QChatTreeWorkers& chatTrees);
    // The node of each of an app's files, null where it shows nothing; for a
    // run whose chats are read later, its record instead, empty likewise.
    struct BuiltFile
    {
        Wat_Ui::typeClassify classify = Wat_Ui::Classify_Others;
        QBaseIOSFileNode* node = nullptr;
        QByteArray record;
    };
    // The records of a result's files by category, until the export writes them.
    using FileRecords = std::map<int, std::shared_ptr<QRowSpool>>;
    // The files from first up to end.
    std::vector<BuiltFile> buildFiles(const ChatData* data, devdata_data_category_t category,
                                      unsigned long long filterBit, uint32_t first, uint32_t end);
    // Sends files that begin at index first of count, with the progress of
    // quick mode; their records go to records.
    void sendFiles(std::vector<BuiltFile> files, quint64 first, quint64 count, FileRecords& records);

    devdata_parser_t* m_parser = nullptr;
    devdata_data_category_t m_mask = 0;
    Wat_Ui::RecoveryTypes m_requested;
    std::mutex m_mutex;  // guards m_resultCounter, m_chatTrees and m_held
    // Asked by the chat builders on several threads before every message.
    std::atomic<bool> m_stopped{false};
    quint32 m_resultCounter = 0;
    bool m_quickMode = false;
    bool m_chatsReadLater = false;
    // The last share of the read sent as progress, on the library's thread.
    std::atomic<int> m_readProgressSent{-1};
    // The last share of the read told, in either mode.
    std::atomic<int> m_readSent{-1};
    bool m_pagesRecorded = false;
    quint64 m_fileCounter = 0;
    QString m_workFolder;
    QString m_fullFolder;  // set with the finish, on this object's thread
    bool m_unknownVersion = false;  // the same
    quint32 m_statusMessagesLeftOut = 0;  // the same
    // Counted on the library's thread as the run's results come.
    std::atomic<quint32> m_statusMessages{0};
    QResultPathFilter m_paths;
    QRunRelay m_relay;
    // Set before the library starts calling back, read by its callbacks.
    quint64 m_run = 0;
    // The freeing of the last parse result; the library's thread starts it,
    // this object's waits for it once the library is stopped.
    std::future<void> m_release;
    // The trees of the chats read so far of the result being read.
    std::unique_ptr<QChatTreeWorkers> m_chatTrees;
    // Guarded by m_mutex: the run's chats read later, with its parse results.
    std::shared_ptr<QHeldChats> m_held;
};

// Handed to the chat-data library: the parse callback (context is the parser
// object), its log and its question about the kind of a media file.
void dataParserCallback(parse_result result, void* context);
void chatReadCallback(devdata_data_category_t category, Chat* chat, void* context);
void chatStretchReadCallback(devdata_data_category_t category, Chat* chat, Chat* stretch, void* context);
void DataPraserLogCallback(const char* text, void* context);
int fileTypeParseCallback(const char* path);
