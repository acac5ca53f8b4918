#pragma once

// Whether the chat data an app keeps in an open backup is sound: every
// account's chat database, with its log, its journal and every other database
// the app's reader opens with it, recovered as SQLite on the phone recovers it,
// passes SQLite's whole consistency check (indexes against their tables) and
// is read through by the reader the preview uses, every table it reads,
// without an error. The
// parser, the export and the restore's guard ask this one question, so that
// chat data the preview cannot read whole never reaches a phone.

#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <functional>
#include <string>
#include <vector>

namespace ravel {

class ArchiveSession;
class ReadStop;
struct ChatApp;

class ChatDatabaseCheck
{
public:
    using State = ChatDatabaseState;
    // Called with each chat of the first account once all its messages are read.
    using ChatRead = std::function<void(devdata_chat&)>;

    // Without reading the databases: Damaged when the backup holds the app's
    // data domain but no chat database, or an account's database or log is
    // missing from the folder or shorter than the manifest records. Each file
    // found is held open by session (ArchiveSession::holdStored).
    static State locate(ArchiveSession& session, const ChatApp& app, std::string& error);
    // locate, then every account's database read by the app's reader, every
    // row of every table it reads (decrypted into a private copy when the
    // backup is encrypted). The first account's chats go into firstAccount
    // when one is given, what the preview shows; every other row is dropped
    // once read. Each chat of firstAccount goes to chatRead once its messages
    // are read, as the reader reads them, while the check goes on; with
    // chatsInOrder the reader asks for them in their chats' order, so that
    // each goes on as its last row is read. A stop ends it as Unchecked; so does a copy this computer
    // cannot make. An account of an unknown version makes it UnknownVersion
    // when no account is worse.
    static State check(ArchiveSession& session, const ChatApp& app, std::string& error, const ReadStop& stop,
                       devdata_chat_data* firstAccount = nullptr, const ChatRead& chatRead = ChatRead(),
                       bool chatsInOrder = false);

private:
    static State readAccount(ArchiveSession& session, const ChatApp& app, const std::string& databasePath,
                             std::string& error, const ReadStop& stop, devdata_chat_data* chats,
                             const ChatRead& chatRead, bool chatsInOrder);
};

} // namespace ravel
