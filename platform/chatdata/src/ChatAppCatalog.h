#pragma once

// The chat apps the library knows: their category, their bundle, the domain
// holding their chat database, and the reader that parses it.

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
    const char* databasePath;  // relative path of the chat database in dataDomain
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
