#pragma once

// The chat apps the library knows: their category, their bundle, the domains
// holding their chat database and their media, and the reader that parses them.

#include "ravel_chat_data.h"

#include <memory>
#include <string>
#include <vector>

namespace ravel {

class ArchiveSession;
class ChatAppReader;

struct ChatApp
{
    devdata_data_category_t category;
    const char* name;
    const char* bundleId;
    const char* dataDomain;    // domain of the chat database
    // Relative path of the chat database in dataDomain; '*' stands for a
    // folder named after the account, which differs between phones.
    const char* databasePath;
    const char* mediaDomain;   // domain of the media files when apart from dataDomain, else null
    std::unique_ptr<ChatAppReader> (*makeReader)();
};

class ChatAppCatalog
{
public:
    static const std::vector<ChatApp>& apps();
    // The known apps among categories.
    static std::vector<const ChatApp*> appsOf(devdata_data_category_t categories);
    // The app's own domain, its extensions' domains and its app-group domains.
    static bool ownsDomain(const ChatApp& app, const std::string& domain);
    // Whether the backup holds the app's chat database (plain backups) or
    // lists the app (encrypted backups, whose manifest is not readable yet).
    static bool hasData(const ArchiveSession& session, const ChatApp& app);
};

} // namespace ravel
