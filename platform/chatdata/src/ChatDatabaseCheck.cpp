#include "ChatDatabaseCheck.h"

#include "ArchiveSession.h"
#include "BackupPaths.h"
#include "ChatAppCatalog.h"
#include "ChatAppFiles.h"
#include "ChatAppReader.h"
#include "ContentFile.h"

#include <atomic>

namespace ravel {

namespace {

using State = ChatDatabaseCheck::State;

State damaged(std::string& error, const std::string& text)
{
    error = text;
    return State::Damaged;
}

// A stored file never holds fewer bytes than its plain size: encryption only pads.
bool storedWhole(const ArchiveSession& session, const BackupEntry& entry)
{
    ContentFile stored;
    return stored.open(session.folder(), BackupPaths::storageName(entry.fileId)) && stored.size() >= entry.size;
}

State locateAccount(const ArchiveSession& session, const ChatApp& app, const std::string& path, std::string& error)
{
    BackupEntry database;
    if (!session.findEntry(app.dataDomain, path, database) || database.kind != BackupEntryKind::File)
        return damaged(error, std::string(app.name) + ": the backup holds the app's data but not its chat database.");
    if (!storedWhole(session, database))
        return damaged(error, std::string(app.name) + ": " + path + " is missing or shorter than recorded.");
    // The log and the journal SQLite on the phone reads with the database.
    for (const char* suffix : {"-wal", "-journal"}) {
        BackupEntry companion;
        if (session.findEntry(app.dataDomain, path + suffix, companion) && companion.kind == BackupEntryKind::File
            && !storedWhole(session, companion))
            return damaged(error, std::string(app.name) + ": " + path + suffix + " is missing or shorter than recorded.");
    }
    return State::Sound;
}

} // namespace

std::vector<std::string> ChatDatabaseCheck::accounts(const ArchiveSession& session, const ChatApp& app)
{
    return session.findFiles(app.dataDomain, app.databasePath);
}

State ChatDatabaseCheck::locate(const ArchiveSession& session, const ChatApp& app, std::string& error)
{
    if (!session.holdsDomain(app.dataDomain))
        return State::Absent;
    const std::vector<std::string> paths = accounts(session, app);
    if (paths.empty())
        return damaged(error, std::string(app.name) + ": the backup holds the app's data but not its chat database.");
    for (const std::string& path : paths) {
        const State located = locateAccount(session, app, path, error);
        if (located != State::Sound)
            return located;
    }
    return State::Sound;
}

State ChatDatabaseCheck::readThrough(ArchiveSession& session, const ChatApp& app, const std::string& databasePath,
                                     std::string& error, const std::function<bool()>& keepGoing)
{
    ChatAppFiles files;
    if (!files.load(session, app, databasePath))
        return damaged(error, std::string(app.name) + ": the files of the app cannot be listed.");
    files.readDatabasesThrough(session, keepGoing);
    const std::unique_ptr<ChatAppReader> reader = app.makeReader();
    const std::atomic<bool> stop{false};
    if (reader->readThrough(files, stop))
        return State::Sound;
    error = std::string(app.name) + ": " + databasePath + ": " + reader->errorText();
    if (!keepGoing()) {
        error = std::string(app.name) + ": the check was stopped.";
        return State::Unchecked;
    }
    if (!reader->failedOnThisComputer())
        return State::Damaged;
    return reader->failedForLackOfSpace() ? State::NoSpace : State::Unchecked;
}

State ChatDatabaseCheck::check(ArchiveSession& session, const ChatApp& app, std::string& error,
                               const std::function<bool()>& keepGoing)
{
    const State located = locate(session, app, error);
    if (located != State::Sound)
        return located;
    for (const std::string& path : accounts(session, app)) {
        const State read = readThrough(session, app, path, error, keepGoing);
        if (read != State::Sound)
            return read;
    }
    return State::Sound;
}

} // namespace ravel
