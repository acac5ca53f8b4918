#include "ChatDatabaseCheck.h"

#include "AppDatabase.h"
#include "ArchiveSession.h"
#include "BackupPaths.h"
#include "ChatAppCatalog.h"
#include "ContentFile.h"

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

State locateEntries(const ArchiveSession& session, const ChatApp& app, BackupEntry& database, BackupEntry& log,
                    bool& hasLog, std::string& error)
{
    if (!session.holdsDomain(app.dataDomain))
        return State::Absent;
    std::string path;
    if (!session.findFile(app.dataDomain, app.databasePath, path) || !session.findEntry(app.dataDomain, path, database)
        || database.kind != BackupEntryKind::File)
        return damaged(error, std::string(app.name) + ": the backup holds the app's data but not its chat database.");
    if (!storedWhole(session, database))
        return damaged(error, std::string(app.name) + ": " + path + " is missing or shorter than recorded.");
    hasLog = session.findEntry(app.dataDomain, path + "-wal", log) && log.kind == BackupEntryKind::File;
    if (hasLog && !storedWhole(session, log))
        return damaged(error, std::string(app.name) + ": " + path + "-wal is missing or shorter than recorded.");
    return State::Sound;
}

} // namespace

State ChatDatabaseCheck::locate(const ArchiveSession& session, const ChatApp& app, std::string& error)
{
    BackupEntry database;
    BackupEntry log;
    bool hasLog = false;
    return locateEntries(session, app, database, log, hasLog, error);
}

State ChatDatabaseCheck::open(ArchiveSession& session, const ChatApp& app, std::string& error,
                              const std::function<bool()>& keepGoing)
{
    BackupEntry database;
    BackupEntry log;
    bool hasLog = false;
    const State located = locateEntries(session, app, database, log, hasLog, error);
    if (located != State::Sound)
        return located;
    AppDatabase opened;
    if (opened.openExtracted(session, database, hasLog ? &log : nullptr, app.messageTable, keepGoing))
        return State::Sound;
    error = std::string(app.name) + ": " + opened.errorText();
    if (!opened.copyFailed())
        return State::Damaged;
    return opened.copyFoundDiskFull() ? State::NoSpace : State::Unchecked;
}

} // namespace ravel
