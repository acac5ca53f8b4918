#pragma once

#include <map>
#include <mutex>
#include <string>

namespace ravel {

// Backup passwords handed to the library during this process, by the backup folder they
// opened, so that restoring a backup just made needs no second question. Memory only:
// nothing here is ever written anywhere.
class PasswordVault
{
public:
    ~PasswordVault();
    void remember(const std::string& backupFolder, const std::string& password);
    // False when no password is known for the folder.
    bool recall(const std::string& backupFolder, std::string& password) const;

private:
    static std::string key(const std::string& folder);

    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_passwords;
};

} // namespace ravel
