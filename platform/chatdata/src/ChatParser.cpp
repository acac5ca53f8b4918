#include "ChatParser.h"

#include "ArchiveSession.h"
#include "ChatAppCatalog.h"
#include "ChatDatabaseCheck.h"
#include "ChatDataLog.h"
#include "ChatModel.h"
#include "ChatRereader.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>

namespace ravel {

namespace {

// The app's chat database is there, or at least its data domain.
bool isPresent(ArchiveSession& session, const ChatApp& app)
{
    std::string error;
    return ChatAppCatalog::hasData(session, app)
        || ChatDatabaseCheck::locate(session, app, error) != ChatDatabaseCheck::State::Absent;
}

} // namespace

ChatParser::~ChatParser()
{
    stop();
}

bool ChatParser::setResourceFolder(const std::string& folder)
{
    struct stat info {};
    if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    m_resourceFolder = folder;
    return true;
}

void ChatParser::stop()
{
    m_stop->request();
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        worker.swap(m_thread);
    }
    if (!worker.joinable())
        return;
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach();  // called from the callback: the run ends when the callback returns
    else
        worker.join();
}

bool ChatParser::start(const std::string& backupFolder, devdata_data_category_t mask, bool async,
                       devdata_parse_callback_t callback, void* context)
{
    stop();
    if (!callback || backupFolder.empty()) {
        ChatDataLog::write("Parse refused: no backup folder or no callback.");
        return false;
    }
    const std::vector<const ChatApp*> asked = ChatAppCatalog::appsOf(mask);
    if (asked.empty()) {
        ChatDataLog::write("Parse refused: no known app in category mask %llu.", static_cast<unsigned long long>(mask));
        return false;
    }
    ArchiveSession session;
    if (!session.open(backupFolder) || !session.openManifest()) {
        ChatDataLog::write("Parse refused for %s: %s", backupFolder.c_str(), session.errorText().c_str());
        return false;
    }
    // Whether one asked app is there is all the caller waits for: the run
    // finds which are (an app whose data is there without a readable database
    // is parsed too, and reported unreadable rather than the backup empty).
    if (std::none_of(asked.begin(), asked.end(), [&session](const ChatApp* app) { return isPresent(session, *app); })) {
        ChatDataLog::write("Parse refused for %s: none of the asked apps is in the backup.", backupFolder.c_str());
        return false;
    }

    m_stop = std::make_shared<ReadStop>();
    m_outcome = std::make_shared<Outcome>();
    if (!async) {
        runGuarded(backupFolder, asked, callback, context, m_chatRead, m_stop, m_outcome);
        return true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread = std::thread(&ChatParser::runGuarded, backupFolder, asked, callback, context, m_chatRead, m_stop,
                           m_outcome);
    return true;
}

void ChatParser::runGuarded(std::string backupFolder, std::vector<const ChatApp*> apps,
                            devdata_parse_callback_t callback, void* context, ChatReadCallback chatRead,
                            SharedStop stop, Outcomes outcome)
{
    try {
        run(std::move(backupFolder), std::move(apps), callback, context, chatRead, stop, std::move(outcome));
    } catch (const std::bad_alloc&) {
        ChatDataLog::write("Parse failed: not enough memory.");
        if (!stop->stopped())
            callback(parse_result{DEVDATA_CATEGORY_NONE, nullptr}, context);
    }
}

void ChatParser::run(std::string backupFolder, std::vector<const ChatApp*> apps, devdata_parse_callback_t callback,
                     void* context, ChatReadCallback chatRead, SharedStop stop, Outcomes outcome)
{
    // Shared with the results: their chats are read again from the files it holds.
    const auto shared = std::make_shared<ArchiveSession>();
    ArchiveSession& session = *shared;
    if (!session.open(backupFolder) || !session.openManifest())
        ChatDataLog::write("Parse failed for %s: %s", backupFolder.c_str(), session.errorText().c_str());
    // A copy the full temporary folder refused says nothing of the backup.
    const auto markUnread = [&outcome](const ChatApp& app, const std::string& error, ChatDatabaseCheck::State state) {
        ChatDataLog::write("%s: %s", app.name, error.c_str());
        if (state == ChatDatabaseCheck::State::NoSpace)
            outcome->diskFull = true;
        else if (state == ChatDatabaseCheck::State::UnknownVersion)
            outcome->unknownVersion |= app.category;
        else
            outcome->unreadable |= app.category;
    };
    // The preview's chats come out of the restore's own check: what the
    // restore refuses, the preview flags.
    // Each app's chats count as an equal share of the read.
    const auto readShare = [&outcome, &apps](std::size_t app, std::size_t chatsRead, std::size_t chats) {
        const std::uint64_t whole = std::uint64_t(apps.size()) * std::max<std::size_t>(chats, 1);
        outcome->readProgress = int((std::uint64_t(app) * chats + chatsRead) * 10000 / whole);
    };
    for (std::size_t index = 0; index < apps.size(); ++index) {
        const ChatApp* app = apps[index];
        if (stop->stopped() || !session.isManifestOpen())
            break;
        std::string error;
        auto data = std::make_unique<devdata_chat_data>();
        // Each chat goes out as soon as it is read, so that it is turned into
        // something else while the rest is read; the data waits for them when freed.
        ChatLending lending;
        lending.inOrder = chatRead.inOrder;
        std::size_t chatsRead = 0;
        lending.chatRead = [&](devdata_chat& chat) {
            readShare(index, ++chatsRead, data->chats.size());
            if (!chatRead.call)
                return;
            data->lent.lend(chat);
            chatRead.call(app->category, &chat, chatRead.context);
        };
        if (chatRead.stretchCall) {
            lending.stretchLimit = chatRead.stretchLimit;
            lending.stretchRead = [&](devdata_chat& chat, std::unique_ptr<devdata_chat> stretch) {
                data->lent.lend(*stretch);
                chatRead.stretchCall(app->category, &chat, stretch.release(), chatRead.stretchContext);
            };
        }
        const ChatDatabaseCheck::State state =
            ChatDatabaseCheck::check(session, *app, error, *stop, data.get(), lending);
        if (stop->stopped())
            return;
        readShare(index + 1, 0, 1);
        if (state == ChatDatabaseCheck::State::Absent) {
            ChatDataLog::write("%s: %s is not in the backup.", app->name, app->databasePath);
            continue;
        }
        if (state != ChatDatabaseCheck::State::Sound) {
            markUnread(*app, error, state);
            continue;
        }
        ChatDataLog::write("%s: %zu chats, %zu files.", app->name, data->chats.size(), data->files.size());
        if (stop->stopped())
            return;
        ChatRereader::handOut(*data, shared);
        callback(parse_result{app->category, data.release()}, context);
    }
    if (!stop->stopped())
        callback(parse_result{DEVDATA_CATEGORY_NONE, nullptr}, context);
}

} // namespace ravel
