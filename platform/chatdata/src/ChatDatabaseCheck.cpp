#include "ChatDatabaseCheck.h"

#include "ArchiveSession.h"
#include "ChatAppCatalog.h"
#include "ChatAppFiles.h"
#include "ChatAppReader.h"
#include "ChatModel.h"
#include "ChatRereader.h"
#include "ReadStop.h"

namespace ravel {

namespace {

using State = ChatDatabaseCheck::State;

State damaged(std::string& error, const std::string& text)
{
    error = text;
    return State::Damaged;
}

// Held from here on: what is read later is what was found whole here.
State locateAccount(ArchiveSession& session, const ChatApp& app, const std::string& path, const ReadStop& stop,
                    std::string& error)
{
    BackupEntry database;
    if (!session.findEntry(app.dataDomain, path, database) || database.kind != BackupEntryKind::File)
        return damaged(error, std::string(app.name) + ": the backup holds the app's data but not its chat database.");
    // The log and the journal SQLite on the phone reads with the database.
    for (const char* suffix : {"", "-wal", "-journal"}) {
        BackupEntry file = database;
        if (*suffix
            && !(session.findEntry(app.dataDomain, path + suffix, file) && file.kind == BackupEntryKind::File))
            continue;
        std::string problem;
        const ArchiveSession::Hold hold = session.holdWhole(file, stop, problem);
        if (hold == ArchiveSession::Hold::Whole)
            continue;
        error = std::string(app.name) + ": " + path + suffix + problem;
        if (hold == ArchiveSession::Hold::Stopped)
            return State::Unchecked;
        if (hold == ArchiveSession::Hold::NoSpace)
            return State::NoSpace;
        return hold == ArchiveSession::Hold::Damaged ? State::Damaged : State::Unchecked;
    }
    return State::Sound;
}

State stopped(const ChatApp& app, std::string& error)
{
    error = std::string(app.name) + ": the check was stopped.";
    return State::Unchecked;
}

} // namespace

State ChatDatabaseCheck::locate(ArchiveSession& session, const ChatApp& app, std::string& error, const ReadStop& stop)
{
    if (!session.holdsDomain(app.dataDomain))
        return State::Absent;
    const std::vector<std::string> paths = session.findFiles(app.dataDomain, app.databasePath);
    if (paths.empty())
        return damaged(error, std::string(app.name) + ": the backup holds the app's data but not its chat database.");
    for (const std::string& path : paths) {
        const State located = locateAccount(session, app, path, stop, error);
        if (located != State::Sound)
            return located;
    }
    return State::Sound;
}

State ChatDatabaseCheck::readAccount(ArchiveSession& session, const ChatApp& app, const std::string& databasePath,
                                     std::string& error, const ReadStop& stop, devdata_chat_data* chats,
                                     const ChatLending& lending)
{
    auto files = std::make_unique<ChatAppFiles>();
    if (!files->load(session, app, databasePath))
        return damaged(error, std::string(app.name) + ": the files of the app cannot be listed.");
    // Listed: the manifest's pages need not stay beside the chats while they are read.
    session.releaseManifestCache();
    files->readDatabasesThrough(session, stop);
    std::unique_ptr<ChatAppReader> reader = app.makeReader();
    reader->lendChats(lending);
    if (chats ? reader->read(*files, *chats, stop) : reader->readThrough(*files, stop)) {
        if (stop.stopped())
            return stopped(app, error);
        if (chats) {
            reader->chatsRead(*chats);
            reader->forgetListedFiles();
            // Kept to read a released chat again, as long as the chats are.
            chats->rereader = std::make_shared<ChatRereader>(std::move(files), std::move(reader));
        }
        return State::Sound;
    }
    error = std::string(app.name) + ": " + databasePath + ": " + reader->errorText();
    if (stop.stopped())
        return stopped(app, error);
    if (reader->foundUnknownVersion())
        return State::UnknownVersion;
    if (!reader->failedOnThisComputer())
        return State::Damaged;
    return reader->failedForLackOfSpace() ? State::NoSpace : State::Unchecked;
}

State ChatDatabaseCheck::check(ArchiveSession& session, const ChatApp& app, std::string& error, const ReadStop& stop,
                               devdata_chat_data* firstAccount, const ChatLending& lending)
{
    const State located = locate(session, app, error, stop);
    if (located != State::Sound)
        return located;
    // The preview shows the first account's chats; a restore writes every
    // account's, so each must read as whole as the first.
    // An account of an unknown version is named only once every other is
    // found free of damage: a restore goes on with it, never with damage.
    devdata_chat_data* chats = firstAccount;
    State found = State::Sound;
    std::string unknownVersion;
    for (const std::string& path : session.findFiles(app.dataDomain, app.databasePath)) {
        const State read = readAccount(session, app, path, error, stop, chats, lending);
        if (read == State::UnknownVersion && found == State::Sound) {
            found = read;
            unknownVersion = error;
        } else if (read != State::Sound && read != State::UnknownVersion) {
            return read;
        }
        chats = nullptr;
    }
    if (found == State::UnknownVersion)
        error = unknownVersion;
    return found;
}

} // namespace ravel
