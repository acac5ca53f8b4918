/*
 * Keeps passwords in a mutex-guarded map keyed by a normalised folder path, and wipes them when
 * the vault is destroyed.
 */
#include "PasswordVault.h"

#include <QDir>
#include <QFileInfo>
#include <openssl/crypto.h>

namespace ravel {

PasswordVault::~PasswordVault()
{
    for (auto& entry : m_passwords)
        OPENSSL_cleanse(&entry.second[0], entry.second.size());
}

void PasswordVault::remember(const std::string& backupFolder, const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second password for the same folder replaces the first.
    m_passwords[key(backupFolder)] = password;
}

bool PasswordVault::recall(const std::string& backupFolder, std::string& password) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_passwords.find(key(backupFolder));
    if (it == m_passwords.end())
        return false;
    password = it->second;
    return true;
}

std::string PasswordVault::key(const std::string& folder)
{
    const QFileInfo info(QString::fromStdString(folder));
    // canonicalFilePath resolves links but is empty for a path that does not exist; the absolute
    // path stands in then, and cleanPath drops "." and ".." parts.
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical).toStdString();
}

} // namespace ravel
