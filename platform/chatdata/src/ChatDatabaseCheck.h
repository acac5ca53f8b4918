#pragma once

// Whether the chat database an app keeps in an open backup can be read as
// that app's database. The parser and the restore's guard ask the same
// question, so that a backup the preview cannot open never reaches a phone.

#include "ravel_backup_archive.h"

#include <functional>
#include <string>

namespace ravel {

class ArchiveSession;
struct ChatApp;

class ChatDatabaseCheck
{
public:
    using State = ChatDatabaseState;

    // Without reading the database: Damaged when the backup holds the app's
    // data domain but not its database, or the database's stored file is
    // missing or shorter than the manifest records.
    static State locate(const ArchiveSession& session, const ChatApp& app, std::string& error);
    // locate, then the database (with its log) read out, decrypted when the
    // backup is encrypted, and opened; keepGoing false stops it as Unchecked.
    static State open(ArchiveSession& session, const ChatApp& app, std::string& error,
                      const std::function<bool()>& keepGoing);
};

} // namespace ravel
