#pragma once

#include <string>
#include <vector>

namespace ravel {

// One chat app as an iPhone backup holds it: its bit, bundle id and backup domains.
struct ChatApp
{
    int bit;
    const char* name;
    const char* bundleId;
    const char* groupDomain; // the shared app-group container: chats and media
    const char* appDomain;   // the app's own container: settings
};

class AppDomains
{
public:
    static const std::vector<ChatApp>& all();
    static const ChatApp* byBit(int bit);
    // The apps of a mask, in bit order; 0 means every app.
    static std::vector<const ChatApp*> ofMask(int mask);
    // The app whose domain this is, or null.
    static const ChatApp* ownerOfDomain(const std::string& domain);
    static std::vector<std::string> domainsOf(const ChatApp& app);
};

} // namespace ravel
