#pragma once

// The files one chat app keeps in an open backup: the domain of its chat
// database, where that database lies, and the domain of its media files.

#include "AppDomainFiles.h"
#include "ContentFolder.h"

#include <string>

namespace ravel {

class ArchiveSession;
struct ChatApp;

class ChatAppFiles
{
public:
    // False when the backup lacks the app's chat database (of the account
    // whose path sorts first).
    bool load(const ArchiveSession& session, const ChatApp& app);
    // The same for the chat database at databasePath, one of the app's accounts.
    bool load(const ArchiveSession& session, const ChatApp& app, const std::string& databasePath);
    // Databases are read through session, held open there, and checked
    // asking stop (see AppDomainFiles).
    void readDatabasesThrough(ArchiveSession& session, const ReadStop& stop);

    const AppDomainFiles& data() const { return m_data; }
    // The data domain itself for apps that keep their media there.
    const AppDomainFiles& media() const { return m_separateMedia ? m_media : m_data; }
    // Relative path of the chat database in data().
    const std::string& databasePath() const { return m_databasePath; }

private:
    // Shared by both domains: one descriptor per storage folder.
    ContentFolder m_storage;
    AppDomainFiles m_data;
    AppDomainFiles m_media;
    bool m_separateMedia = false;
    std::string m_databasePath;
};

} // namespace ravel
