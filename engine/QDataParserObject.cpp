/*
 * Drives the device-data library's parse of one app database and turns its results into node trees
 * for the GUI thread. startParser sets the library up and starts it; library threads then call
 * back. onChatRead and onChatStretchRead pass chats to a QChatTreeWorkers made for their category,
 * and onParserData builds each result's files on two threads beside its chats. A result with no
 * category ends the run. Every node, progress and finish is posted through m_relay tagged with
 * m_run. m_mutex guards the workers and the held chats, which stopLibrary takes and frees.
 */
#include "QDataParserObject.h"

#include "MD5.h"
#include "MMLog.h"
#include "QAppFileNodeBuilder.h"
#include "QAppNaming.h"
#include "QBaseIOSFileNode.h"
#include "QChatAppCategory.h"
#include "QChatRowsToCome.h"
#include "QChatTreeWorkers.h"
#include "QHeldChats.h"
#include "QRecordText.h"
#include "QRowSpool.h"
#include "QFileUtil.h"
#include "QTKProjectPath.h"
#include "QWhatsappMessageNode.h"
#include "ravel_codec.h"

#include <algorithm>
#include <future>
#include <memory>
#include <utility>

namespace {

const char kStarredPicture[] = "/image/MainWgt/Recovery/head_Starred.png";

QString preparedFolder(QString path)
{
    QTKProjectPath::formatPath(path);
    QFileUtil::createPrivateDirectory(path);
    return path;
}

// Files are built on this many threads beside the chats.
constexpr uint32_t kFileParts = 2;
// The files of an export built into records before they are spooled.
constexpr uint32_t kRecordsAtOnce = 16384;
// The messages of a chat read later that the library lends at a time: a chat
// of half a million messages held whole was most of an export's peak.
constexpr uint32_t kLentStretch = 10000;

// Maps index of count onto the chats' span of the progress scale: index 5 of 10 gives half of
// kParserChatProgressSpan. The product is taken in 64 bits.
int scaled(quint64 index, quint64 count)
{
    return static_cast<int>(index * TK_ENGINE::kParserChatProgressSpan / count);
}

// The Starred Messages root that parserChats fills with each chat's starred copies; its name,
// contact name and message name are all the same title.
QWhatsappMessageNode* createStarredRootNode(devdata_data_category_t category, unsigned long long filterBit)
{
    const std::string title = QRecordText::kStarredMessages;
    auto* node = new QWhatsappMessageNode(title);
    node->setIsStarred(true);
    node->setContactName(title);
    node->setMessageName(title);
    node->setHeadImageThumbnail((QTKProjectPath::getResourcePath() + QLatin1String(kStarredPicture)).toStdString());
    node->setDataCategory(category);
    node->setFilterCategory(filterBit);
    return node;
}

} // namespace

QDataParserObject::QDataParserObject(QObject* parent)
    : QObject(parent)
    , m_parser(devdata_parser_new(1))
    , m_relay(this)
{
    qRegisterMetaType<QTreeNode*>("QTreeNode*");
    // The log and file-type callbacks take no context; only the chat-read callback is given this
    // object.
    devdata_set_log_callback(&DataPraserLogCallback, nullptr);
    devdata_set_file_type_parse_callback(&fileTypeParseCallback, nullptr);
    devdata_parser_set_chat_read_callback(m_parser, &chatReadCallback, this);
}

QDataParserObject::~QDataParserObject()
{
    stopLibrary();
    if (m_parser)
        devdata_parser_release(m_parser);
}

void QDataParserObject::stopLibrary()
{
    // Set first, so callbacks, file builders and chat workers that ask isStopped give up.
    m_stopped = true;
    // Ended first: nothing more a callback sends is delivered.
    m_relay.endRun();
    // Returns once no callback of the library runs any more.
    devdata_parser_stop_parse_data(m_parser);
    devdata_parser_stop_download_thread(m_parser);
    waitForRelease();
    // Taken under the lock and destroyed at the end of the function, after the lock is released:
    // destroying the workers waits for their threads.
    std::unique_ptr<QChatTreeWorkers> chatTrees;
    std::shared_ptr<QHeldChats> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        chatTrees = std::move(m_chatTrees);
        held = std::move(m_held);
    }
}

std::shared_ptr<QHeldChats> QDataParserObject::takeHeldChats()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Leaves m_held empty, so a second call returns null until startParser makes a new one.
    return std::move(m_held);
}

void QDataParserObject::waitForRelease()
{
    // A default-constructed future is not valid, so before the first release this returns at once.
    if (m_release.valid())
        m_release.wait();
}

// Node trees on their way to the receivers, in the order they are sent; those
// not handed over when the call is dropped or the run ends are freed with it.
class QDataParserObject::NodeHandOver
{
public:
    struct Node
    {
        int classify;
        QTreeNode* tree;
    };

    NodeHandOver() = default;
    NodeHandOver(const NodeHandOver&) = delete;
    NodeHandOver& operator=(const NodeHandOver&) = delete;
    // Frees every tree still held: sendNodes nulls each tree it emits, so only those not handed
    // over are freed here.
    ~NodeHandOver()
    {
        for (const Node& node : m_nodes)
            QFileUtil::releaseAllItem(node.tree);
    }

    void add(int classify, QTreeNode* tree) { m_nodes.push_back({classify, tree}); }
    std::vector<Node>& nodes() { return m_nodes; }

private:
    std::vector<Node> m_nodes;
};

void QDataParserObject::sendData(int classify, QTreeNode* node)
{
    auto handOver = std::make_shared<NodeHandOver>();
    handOver->add(classify, node);
    sendNodes(std::move(handOver), -1);
}

void QDataParserObject::sendNodes(std::shared_ptr<NodeHandOver> handOver, int progress)
{
    // The run is captured now and checked before each node. A run stopped or restarted after
    // posting emits nothing more, and its remaining trees are freed with the hand-over.
    const quint64 run = m_run;
    m_relay.post(run, [this, run, handOver, progress] {
        for (NodeHandOver::Node& node : handOver->nodes()) {
            if (!m_relay.isCurrent(run))
                return;
            // The receiver owns the tree from here; the hand-over keeps null.
            emit emitParserData(node.classify, std::exchange(node.tree, nullptr));
        }
        // A progress of -1 means no progress goes with these nodes.
        if (progress >= 0 && m_relay.isCurrent(run))
            emit emitParserProgress(progress);
    });
}

void QDataParserObject::sendProgress(int value)
{
    m_relay.post(m_run, [this, value] { emit emitParserProgress(value); });
}

void QDataParserObject::sendFinish(bool ok, const QString& fullFolder, bool unknownVersion, quint32 statusMessages)
{
    // The fields are set on the receiving thread just before the signal, so a slot for
    // emitParserFinish can read them.
    m_relay.post(m_run, [this, ok, fullFolder, unknownVersion, statusMessages] {
        m_fullFolder = fullFolder;
        m_unknownVersion = unknownVersion;
        m_statusMessagesLeftOut = statusMessages;
        emit emitParserFinish(ok);
    });
}

bool QDataParserObject::startParser(Wat_Ui::RecoveryAppTypes app, QString dbPath, Wat_Ui::RecoveryTypes requested,
                                    bool quickMode)
{
    // Any run under way is stopped, and its workers and held chats are freed, before the new run's
    // state is set.
    stopLibrary();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopped = false;
        m_resultCounter = 0;
    }
    // The new run number tags every post of this run.
    m_run = m_relay.beginRun();
    m_fullFolder.clear();
    m_unknownVersion = false;
    m_statusMessages = 0;
    m_statusMessagesLeftOut = 0;
    m_quickMode = quickMode;
    // Set to -1 so that even a first read of 0 counts as higher and is sent.
    m_readProgressSent = -1;
    m_readSent = -1;
    m_requested = requested;
    m_mask = chatDataCategoryOf(app);

    // Each database path gets its own cache folder: the app's name plus the MD5 of the path.
    const QString digest = QString::fromStdString(MD5(dbPath.toUtf8().toStdString()).hexdigest());
    m_workFolder = preparedFolder(previewCacheRootFolder() + QLatin1Char('/')
                                  + appTypeName(static_cast<int>(app)) + QLatin1Char('/') + digest);
    const QString downloads = preparedFolder(QTKProjectPath::getAppDataPath() + QStringLiteral("/download/"));
    const QByteArray downloadsText = downloads.toUtf8();
    MMLog("[UI] StartParser resource directory path: %s", downloadsText.constData());
    if (!devdata_parser_set_resource_directory_path(m_parser, downloadsText.constData())) {
        MMLog("[UI] StartParser Failed:set download directory %s.", downloadsText.constData());
        return false;
    }
    const QByteArray dbPathText = dbPath.toUtf8();
    MMLog("[UI] Start Parser------------------------------------------------------");
    MMLog("[UI] StartParser Param: dbPath[%s], category[%llu], async[%d]", dbPathText.constData(),
          static_cast<unsigned long long>(m_mask), 1);
    MMLog("[UI] StartParser TempDir:%s", m_workFolder.toUtf8().constData());
    // No category for the app, nothing requested or no path: nothing is started.
    if (!m_mask || !requested || dbPath.isEmpty()) {
        MMLog("[UI] StartParser Failed:param is empty.");
        return false;
    }
    m_paths.setFolders({dbPath, downloads});
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Chats are held for reading again only when they are read later. Otherwise m_held is null
        // and results are freed as they come.
        m_held = m_chatsReadLater ? std::make_shared<QHeldChats>(m_paths) : nullptr;
    }
    // A scan whose chats are read later turns each chat into its outline as it
    // comes: asked in their order, the chats come one by one and few wait whole.
    devdata_parser_set_chats_in_their_order(m_parser, m_chatsReadLater);
    devdata_parser_set_chat_stretch_read_callback(m_parser, m_chatsReadLater ? kLentStretch : 0, &chatStretchReadCallback,
                                                  this);
    if (!devdata_parser_start_parse_data(m_parser, dbPathText.constData(), m_mask, 1, &dataParserCallback, this)) {
        MMLog("[UI] Start parser data is failed.");
        return false;
    }
    return true;
}

void QDataParserObject::stopParser()
{
    stopLibrary();
}

bool QDataParserObject::isStopped()
{
    return m_stopped;
}

bool QDataParserObject::isDownloadFinish()
{
    uint32_t pending = 0;
    // True only when the library answers and nothing waits to download; a failed query counts as
    // not finished.
    return devdata_parser_get_count_will_download(m_parser, &pending) && pending == 0;
}

bool QDataParserObject::isChatAppCategory(devdata_data_category_t category)
{
    return (category & TK_ENGINE::kChatAppCategoryMask) != 0;
}

void QDataParserObject::onParserData(parse_result result)
{
    // A result that arrives after a stop is freed unread.
    if (isStopped()) {
        devdata_parser_release_parse_result(result);
        return;
    }
    // A result with no category ends the run. The library's unreadable, disk-full and
    // unknown-version reports decide whether the run read whole.
    if (result.category == DEVDATA_CATEGORY_NONE) {
        devdata_parser_release_parse_result(result);
        devdata_data_category_t unreadable = 0;
        devdata_parser_get_unreadable_categories(m_parser, &unreadable);
        if (unreadable & m_mask)
            MMLog("[UI] The chat database of category %llu could not be read.",
                  static_cast<unsigned long long>(unreadable & m_mask));
        bool diskFull = false;
        devdata_parser_get_found_disk_full(m_parser, &diskFull);
        const QString fullFolder = diskFull ? chatDataCopyFolder() : QString();
        if (diskFull)
            MMLog("[UI] A chat database could not be copied: the disk of %s is full.", qUtf8Printable(fullFolder));
        devdata_data_category_t unknownVersion = 0;
        devdata_parser_get_unknown_version_categories(m_parser, &unknownVersion);
        if (unknownVersion & m_mask)
            MMLog("[UI] The chat database of category %llu is of a version that cannot be read.",
                  static_cast<unsigned long long>(unknownVersion & m_mask));
        // The read is whole only if no category in m_mask was unreadable or of an unknown version
        // and no copy ran out of disk. An unknown version in a category outside m_mask does not
        // count.
        const bool read = (unreadable & m_mask) == 0 && (unknownVersion & m_mask) == 0 && !diskFull;
        // Chats of an app whose result never came.
        takeChatTrees(DEVDATA_CATEGORY_NONE);
        sendFinish(read, fullFolder, (unknownVersion & m_mask) != 0, m_statusMessages.load());
        MMLog("[UI] Data parsing completed");
        return;
    }
    // Categories outside the mask are freed and logged, not built.
    if (!(result.category & m_mask)) {
        devdata_parser_release_parse_result(result);
        MMLog("[UI] The data type is not resolved");
        return;
    }
    MMLog("[UI] The parsed data type is A %llu.", static_cast<unsigned long long>(result.category));
    if (isChatAppCategory(result.category)) {
        std::uint32_t statusMessages = 0;
        if (devdata_chat_data_get_status_message_count(result.data, &statusMessages))
            m_statusMessages += statusMessages;
        // takeChatTrees gives the workers that chats of this category were already added to, if
        // any, or new ones.
        parserChatData(result.data, *takeChatTrees(result.category));
    }
    std::shared_ptr<QHeldChats> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = m_held;
    }
    // Its chats are read again as they are exported; its files are nodes by now.
    if (held && isChatAppCategory(result.category)) {
        // With held chats, the result is kept for reading again. Its files are freed first, since
        // their nodes are built by now.
        devdata_chat_data_release_files(result.data);
        held->addResult(result);
        return;
    }
    // Freeing hundreds of thousands of messages takes a while: it goes on
    // beside the rest of the run.
    waitForRelease();
    // The lambda holds its own copy of result, so it outlives this call; a release still running
    // is waited for first.
    m_release = std::async(std::launch::async, [result] { devdata_parser_release_parse_result(result); });
}

void QDataParserObject::onChatRead(devdata_data_category_t category, Chat* chat)
{
    // Read progress is sent for every chat, whether built or not.
    sendReadProgress();
    if (!buildsChatsOf(category)) {
        devdata_chat_release_messages(chat);
        return;
    }
    // Declared before the lock, so workers replaced for another category are destroyed after the
    // lock is released, waiting for their threads outside it.
    std::unique_ptr<QChatTreeWorkers> other;
    std::lock_guard<std::mutex> lock(m_mutex);
    // When outlining, add can hold this library thread until the worker threads have built enough
    // messages.
    chatTreesOf(category, other).add(chat);
}

void QDataParserObject::sendReadProgress()
{
    // Chats read later are turned into their outlines as they are read: the
    // chats' share of the scale follows the read, which for a heavy user's
    // database is most of the scan, not the hand-over after it. The read is
    // told in full detail too, where the preview waits for it.
    int read = 0;
    if (!m_chatsReadLater || !devdata_parser_get_read_progress(m_parser, &read))
        return;
    // exchange returns the value last seen, so a read no higher than it (40 after 40, say) is not
    // posted again.
    if (read <= m_readSent.exchange(read))
        return;
    m_relay.post(m_run, [this, read] { emit emitReadProgress(read); });
    // The read is mapped onto the chats' span of the scale. Only quick mode sends it, and only
    // when it grows.
    const int progress = scaled(read, TK_ENGINE::kLibraryProgressMax);
    if (m_quickMode && progress > m_readProgressSent.exchange(progress))
        sendProgress(progress);
}

void QDataParserObject::onChatStretchRead(devdata_data_category_t category, Chat* chat, Chat* stretch)
{
    // A stretch of a chat that is not built goes back to the library at once.
    if (!buildsChatsOf(category)) {
        devdata_chat_release_stretch(stretch);
        return;
    }
    // As in onChatRead, replaced workers are destroyed after the lock is released.
    std::unique_ptr<QChatTreeWorkers> other;
    std::lock_guard<std::mutex> lock(m_mutex);
    chatTreesOf(category, other).addStretch(chat, stretch);
}

bool QDataParserObject::buildsChatsOf(devdata_data_category_t category)
{
    // Only the Messages page shows a chat's messages.
    return !isStopped() && m_requested.testFlag(Wat_Ui::Recovery_Messages) && isChatAppCategory(category)
        && (category & m_mask);
}

QChatTreeWorkers& QDataParserObject::chatTreesOf(devdata_data_category_t category,
                                                 std::unique_ptr<QChatTreeWorkers>& other)
{
    // Only one set of workers exists at a time. A chat of another category replaces them, and the
    // old ones are handed out through other for the caller to destroy.
    if (!m_chatTrees || m_chatTrees->options().category != category) {
        other = std::move(m_chatTrees);
        m_chatTrees = makeChatTrees(category);
    }
    return *m_chatTrees;
}

std::unique_ptr<QChatTreeWorkers> QDataParserObject::takeChatTrees(devdata_data_category_t category)
{
    std::unique_ptr<QChatTreeWorkers> taken;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        taken = std::move(m_chatTrees);
    }
    // Workers of the same category are reused with the chats they already have. Others are
    // destroyed here, outside the lock, which waits for their threads.
    if (taken && taken->options().category == category)
        return taken;
    taken.reset();
    // At the end of the run nothing new is made; the old workers' chats are only freed.
    if (category == DEVDATA_CATEGORY_NONE)
        return nullptr;
    // Locked because makeChatTrees increments m_resultCounter, which chatTreesOf also reaches
    // under m_mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    return makeChatTrees(category);
}

std::unique_ptr<QChatTreeWorkers> QDataParserObject::makeChatTrees(devdata_data_category_t category)
{
    QChatTreeWorkers::Options options;
    options.quickMode = m_quickMode;
    options.datesWithSeconds = category == DEVDATA_CATEGORY_VIBER;
    options.category = category;
    // Each set of workers takes the next of 32 filter bits, wrapping: counters 0 and 32 both give
    // 1.
    options.filterBit = 1ULL << (m_resultCounter++ % 32);
    options.outline = m_chatsReadLater;
    auto chatTrees = std::make_unique<QChatTreeWorkers>(m_paths, options, [this] { return isStopped(); });
    // An export writes the starred entries last, and the chats' messages after
    // the scan: they wait as records, not nodes, nor read again.
    if (recordsPages()) {
        chatTrees->keepStarredIn(std::make_shared<QRowSpool>(chatDataCopyFolder()));
        chatTrees->keepMessagesIn(std::make_shared<QRowSpool>(chatDataCopyFolder()));
    }
    return chatTrees;
}

void QDataParserObject::parserChatData(const ChatData* data, QChatTreeWorkers& chatTrees)
{
    const devdata_data_category_t category = chatTrees.options().category;
    const unsigned long long filterBit = chatTrees.options().filterBit;
    uint32_t count = 0;
    devdata_chat_data_get_file_count(data, &count);
    MMLog("[UI] The number of sessions file to parse the chat software data is %u", count);
    // The files are built in parts, the first block beside the chats, and
    // sent after them. An export's records go to their spools a block at a
    // time, the next built meanwhile: a heavy user's half a million records
    // held at once were the largest part of its scan.
    const uint32_t block = recordsPages() ? kRecordsAtOnce : count;
    using Parts = std::vector<std::future<std::vector<BuiltFile>>>;
    // Starts two threads on files from from to from + block, each taking half. From 0 with 16384
    // files they take 0 to 8192 and 8192 to 16384. The last block is cut at count.
    const auto startBlock = [=](uint32_t from) {
        const uint32_t to = std::min(count, from + block);
        Parts parts;
        for (uint32_t part = 0; part < kFileParts; ++part) {
            const uint32_t first = from + static_cast<uint32_t>(quint64(to - from) * part / kFileParts);
            const uint32_t end = from + static_cast<uint32_t>(quint64(to - from) * (part + 1) / kFileParts);
            parts.push_back(std::async(std::launch::async,
                                       [=] { return buildFiles(data, category, filterBit, first, end); }));
        }
        return parts;
    };
    // The first block is started before the chats are built, so its files are made meanwhile, yet
    // they are sent after the chats.
    Parts parts = startBlock(0);
    if (m_requested.testFlag(Wat_Ui::Recovery_Messages))
        parserChats(data, chatTrees);
    quint64 sent = 0;
    FileRecords records;
    // Each pass starts the next block before sending the current one. With 40000 records, blocks
    // start at 0, 16384 and 32768; at 32768 no next block starts and the loop ends. When block
    // equals count, even a count of 0, a single pass ends it.
    for (uint32_t from = 0;; from += block) {
        Parts next = from + block < count ? startBlock(from + block) : Parts();
        for (auto& part : parts) {
            // get waits for the part and rethrows any exception its thread threw.
            std::vector<BuiltFile> files = part.get();
            const quint64 size = files.size();
            sendFiles(std::move(files), sent, count, records);
            sent += size;
        }
        if (next.empty())
            break;
        parts = std::move(next);
    }
    std::shared_ptr<QHeldChats> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = m_held;
    }
    // Each category's spool is finished once all its records are in, and given to the held chats
    // when there are any.
    for (const auto& category : records) {
        category.second->finish();
        if (held)
            held->addFiles(category.first, category.second);
    }
}

void QDataParserObject::parserChats(const ChatData* data, QChatTreeWorkers& chatTrees)
{
    uint32_t count = 0;
    devdata_chat_data_get_chat_count(data, &count);
    MMLog("[UI] The number of sessions to parse the chat software data is %u", count);
    // Freed with its copies unless it is sent at the end.
    std::unique_ptr<QWhatsappMessageNode, void (*)(QTreeNode*)> starred(
        createStarredRootNode(chatTrees.options().category, chatTrees.options().filterBit), &QFileUtil::releaseAllItem);
    std::shared_ptr<QHeldChats> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = m_held;
    }
    chatTrees.build(data, [&](uint32_t index, QWhatsappMessageNode* session, int rows, QOutlineFiles& files,
                            const std::vector<QWhatsappMessageNode*>& copies) {
        Chat* chat = nullptr;
        // A built chat is registered only when chats are held and the library still gives the chat
        // at that index. The read carries the workers' options and message blocks for reading it
        // again.
        if (session && held && devdata_chat_data_get_chat_index_at(data, index, &chat) && chat) {
            const QHeldChats::Chat read{chat, rows, chatTrees.options(), chatTrees.messageRecords(),
                                        chatTrees.messageBlocks(index)};
            // Outside an export, a QChatRowsToCome child then stands for the rows until they are
            // loaded, taking the outline's files.
            held->addChat(session, read);
            // The preview counts and ticks the rows before they are read.
            if (!recordsPages())
                session->addChildren(new QChatRowsToCome(held, read, std::move(files)));
        }
        // A null session is never sent, but its starred copies are still collected.
        if (session)
            sendData(Wat_Ui::Classify_Messages, session);
        // The starred messages' dates, as a chat's are, known when the node
        // is handed over: the page would otherwise walk a heavy user's 400,000.
        for (QWhatsappMessageNode* copy : copies) {
            starred->addChildren(copy);
            starred->takeInDate(copy->getMsgDateValue());
        }
        // When chats are read later, read progress drives the scale instead.
        if (m_quickMode && !m_chatsReadLater)
            sendProgress(scaled(index, count));
    });
    // Chats read again kept their starred entries as records, to be read in the chats' order.
    const QHeldChats::Spooled spooled{chatTrees.starredRecords(), chatTrees.starredRows()};
    // With held chats whose starred copies went to records, the spool is finished in the chats'
    // order and the root is sent with it, even without children. Otherwise the root goes only if
    // it has copies, and starred frees it if not.
    if (held && spooled.entries && !chatTrees.starredBlocks().empty()) {
        spooled.entries->finish(chatTrees.starredBlocks());
        held->addSpooled(starred.get(), spooled);
        sendData(Wat_Ui::Classify_Messages, starred.release());
    } else if (starred->getChildrenCount() > 0) {
        sendData(Wat_Ui::Classify_Messages, starred.release());
    }
}

std::vector<QDataParserObject::BuiltFile> QDataParserObject::buildFiles(const ChatData* data,
                                                                        devdata_data_category_t category,
                                                                        unsigned long long filterBit, uint32_t first,
                                                                        uint32_t end)
{
    // One entry per file of the range. A file the library does not give, or any file after a stop,
    // stays empty.
    std::vector<BuiltFile> files(end - first);
    // Each thread works with its own copy of the path filter and its own builder.
    QResultPathFilter paths = m_paths;
    QAppFileNodeBuilder builder(paths, m_quickMode, category, filterBit);
    for (uint32_t i = first; i < end && !isStopped(); ++i) {
        ChatFile* file = nullptr;
        BuiltFile& built = files[i - first];
        if (!devdata_chat_data_get_file_index_at(data, i, &file) || !file)
            continue;
        // An export writes them a page at a time: they wait as records.
        if (recordsPages())
            built.record = builder.parserSessionFileRecord(file, m_requested, built.classify);
        else
            built.node = builder.parserSessionFile(file, m_requested, built.classify);
    }
    return files;
}

void QDataParserObject::sendFiles(std::vector<BuiltFile> files, quint64 first, quint64 count, FileRecords& records)
{
    // One queued call a progress step, not one a file: tens of thousands of
    // queued events would leave the event queue that large for good.
    auto step = std::make_shared<NodeHandOver>();
    for (quint64 i = 0; i < files.size() && !isStopped(); ++i) {
        // m_fileCounter runs across all calls, so steps fall on every kParserFileProgressStep-th
        // file of the run, not of this part.
        ++m_fileCounter;
        if (!files[i].record.isEmpty()) {
            // One spool per classification, made on its first record.
            std::shared_ptr<QRowSpool>& spool = records[files[i].classify];
            if (!spool)
                spool = std::make_shared<QRowSpool>(chatDataCopyFolder());
            spool->add(std::exchange(files[i].record, QByteArray()));
        }
        if (QBaseIOSFileNode* node = std::exchange(files[i].node, nullptr))
            step->add(files[i].classify, node);
        const bool stepEnds = m_fileCounter % TK_ENGINE::kParserFileProgressStep == 0;
        // A hand-over also goes at the part's last file, without progress unless a step ends
        // there.
        if (stepEnds || i + 1 == files.size()) {
            // Files take the scale after the chats' span: file first + i of count, scaled, plus
            // that span.
            const int progress = m_quickMode && stepEnds ? scaled(first + i, count) + TK_ENGINE::kParserChatProgressSpan : -1;
            sendNodes(std::exchange(step, std::make_shared<NodeHandOver>()), progress);
        }
    }
    // Nodes not moved to a hand-over, as after a stop, are freed here; moved ones were nulled.
    for (const BuiltFile& file : files)
        QFileUtil::releaseAllItem(file.node);
}

void dataParserCallback(parse_result result, void* context)
{
    // Each callback forwards to the object passed as context and does nothing when it is null.
    if (auto* parser = static_cast<QDataParserObject*>(context))
        parser->onParserData(result);
}

void chatReadCallback(devdata_data_category_t category, Chat* chat, void* context)
{
    if (auto* parser = static_cast<QDataParserObject*>(context))
        parser->onChatRead(category, chat);
}

void chatStretchReadCallback(devdata_data_category_t category, Chat* chat, Chat* stretch, void* context)
{
    if (auto* parser = static_cast<QDataParserObject*>(context))
        parser->onChatStretchRead(category, chat, stretch);
}

void DataPraserLogCallback(const char* text, void*)
{
    if (text)
        MMLog("[UI] %s", text);
}

int fileTypeParseCallback(const char* path)
{
    static const char* const kPictureFormats[] = {"png", "jpg", "jpeg", "bmp", "gif", "heic",
                                                  "webp", "tiff", "mjpeg", "livp", "lphw"};
    devcodec_prober_t* prober = devcodec_prober_create(-1);
    if (!prober)
        return DEVDATA_MEDIA_NONE;
    int answer = DEVDATA_MEDIA_NONE;
    // A picture stream makes the file a video unless the format name contains one of the picture
    // formats, in any case, which makes it an image. Audio alone makes it audio; an unopened file,
    // or one with neither, stays none.
    if (path && devcodec_prober_open_file(prober, path)) {
        const bool audio = devcodec_prober_has_audio(prober) != 0;
        const bool picture = devcodec_prober_has_picture(prober) != 0;
        if (picture) {
            const QString format = QString::fromUtf8(devcodec_prober_format_name(prober));
            answer = DEVDATA_MEDIA_VIDEO;
            for (const char* name : kPictureFormats) {
                if (format.contains(QLatin1String(name), Qt::CaseInsensitive))
                    answer = DEVDATA_MEDIA_IMAGE;
            }
        } else if (audio) {
            answer = DEVDATA_MEDIA_AUDIO;
        }
        devcodec_prober_close(prober);
    }
    devcodec_prober_release(prober);
    return answer;
}
