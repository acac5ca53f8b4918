#pragma once

// Whether the chat data an app keeps in an open backup is sound: every
// account's chat database, with its log, its journal and every other database
// the app's reader opens with it, recovered as SQLite on the phone recovers it,
// passes SQLite's whole consistency check (indexes against their tables) and
// is read through by the reader the preview uses, every table it reads,
// without an error. The
// parser, the export and the restore's guard ask this one question, so that
// chat data the preview cannot read whole never reaches a phone.

#include "ChatLending.h"
#include "ReadStop.h"
#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <string>
#include <vector>

namespace ravel {

class ArchiveSession;
struct ChatApp;

class ChatDatabaseCheck
{
public:
    using State = ChatDatabaseState;

    // Without reading the databases: Damaged when the backup holds the app's
    // data domain but no chat database, or an account's database or log is
    // missing from the folder, not of the size the manifest records or
    // listed twice in it. Each file found is held open by session
    // (ArchiveSession::holdWhole); stop is asked while a restore copies it.
    static State locate(ArchiveSession& session, const ChatApp& app, std::string& error,
                        const ReadStop& stop = ReadStop::never());
    // locate, then every account's database read by the app's reader, every
    // row of every table it reads (decrypted into a private copy when the
    // backup is encrypted). The first account's chats go into firstAccount
    // when one is given, what the preview shows; every other row is dropped
    // once read. Each chat of firstAccount is lent as lending asks once its
    // messages are read, as the reader reads them, while the check goes on. A stop ends it as Unchecked; so does a copy this computer
    // cannot make. An account of an unknown version makes it UnknownVersion
    // when no account is worse.
    static State check(ArchiveSession& session, const ChatApp& app, std::string& error, const ReadStop& stop,
                       devdata_chat_data* firstAccount = nullptr, const ChatLending& lending = ChatLending());

private:
    static State readAccount(ArchiveSession& session, const ChatApp& app, const std::string& databasePath,
                             std::string& error, const ReadStop& stop, devdata_chat_data* chats,
                             const ChatLending& lending);
};

} // namespace ravel
