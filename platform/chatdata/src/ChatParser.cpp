#include "ChatParser.h"

#include "ArchiveSession.h"
#include "ChatAppCatalog.h"
#include "ChatAppFiles.h"
#include "ChatAppReader.h"
#include "ChatDatabaseCheck.h"
#include "ChatDataLog.h"
#include "ChatModel.h"
#include "ChatText.h"

#include <new>
#include <sys/stat.h>

namespace ravel {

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
    *m_stop = true;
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
    // An app whose data is there without a readable database is parsed too:
    // the run reports it unreadable rather than the backup empty.
    std::vector<const ChatApp*> present;
    for (const ChatApp* app : asked) {
        std::string error;
        if (ChatAppCatalog::hasData(session, *app)
            || ChatDatabaseCheck::locate(session, *app, error) != ChatDatabaseCheck::State::Absent)
            present.push_back(app);
        else
            ChatDataLog::write("%s: %s is not in the backup.", app->name, app->databasePath);
    }
    if (present.empty())
        return false;

    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_outcome = std::make_shared<Outcome>();
    if (!async) {
        runGuarded(backupFolder, present, callback, context, m_stop, m_outcome);
        return true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread = std::thread(&ChatParser::runGuarded, backupFolder, present, callback, context, m_stop, m_outcome);
    return true;
}

void ChatParser::runGuarded(std::string backupFolder, std::vector<const ChatApp*> apps,
                            devdata_parse_callback_t callback, void* context, StopFlag stop, Outcomes outcome)
{
    try {
        run(std::move(backupFolder), std::move(apps), callback, context, stop, std::move(outcome));
    } catch (const std::bad_alloc&) {
        ChatDataLog::write("Parse failed: not enough memory.");
        if (!*stop)
            callback(parse_result{DEVDATA_CATEGORY_NONE, nullptr}, context);
    }
}

void ChatParser::run(std::string backupFolder, std::vector<const ChatApp*> apps, devdata_parse_callback_t callback,
                     void* context, StopFlag stop, Outcomes outcome)
{
    std::atomic<bool>& stopped = *stop;
    ArchiveSession session;
    if (!session.open(backupFolder) || !session.openManifest())
        ChatDataLog::write("Parse failed for %s: %s", backupFolder.c_str(), session.errorText().c_str());
    // A copy the full temporary folder refused says nothing of the backup.
    const auto markUnread = [&outcome](const ChatApp& app, const std::string& error, bool noSpace) {
        ChatDataLog::write("%s: %s", app.name, error.c_str());
        if (noSpace)
            outcome->diskFull = true;
        else
            outcome->unreadable |= app.category;
    };
    for (const ChatApp* app : apps) {
        if (stopped || !session.isManifestOpen())
            break;
        std::string error;
        if (ChatDatabaseCheck::locate(session, *app, error) == ChatDatabaseCheck::State::Damaged) {
            markUnread(*app, error, false);
            continue;
        }
        const auto keepGoing = [&stopped] { return !stopped; };
        ChatAppFiles files;
        auto data = std::make_unique<devdata_chat_data>();
        std::unique_ptr<ChatAppReader> reader = app->makeReader();
        if (!files.load(session, *app)) {
            ChatDataLog::write("%s: the files of the app cannot be listed.", app->name);
            continue;
        }
        files.readDatabasesThrough(session, keepGoing);
        if (!reader->read(files, *data, stopped)) {
            if (!stopped)
                markUnread(*app, reader->errorText(), reader->failedForLackOfSpace());
            continue;
        }
        // The chats shown are the first account's; a restore writes every
        // account's, so each must read as whole as the first.
        const std::vector<std::string> accounts = ChatDatabaseCheck::accounts(session, *app);
        ChatDatabaseCheck::State others = ChatDatabaseCheck::State::Sound;
        for (std::size_t i = 1; i < accounts.size() && others == ChatDatabaseCheck::State::Sound && !stopped; ++i)
            others = ChatDatabaseCheck::readThrough(session, *app, accounts[i], error, keepGoing);
        if (stopped)
            return;
        if (others != ChatDatabaseCheck::State::Sound) {
            markUnread(*app, error, others == ChatDatabaseCheck::State::NoSpace);
            continue;
        }
        ChatText::showNul(*data);
        ChatDataLog::write("%s: %zu chats, %zu files.", app->name, data->chats.size(), data->files.size());
        if (stopped)
            return;
        callback(parse_result{app->category, data.release()}, context);
    }
    if (!stopped)
        callback(parse_result{DEVDATA_CATEGORY_NONE, nullptr}, context);
}

} // namespace ravel
