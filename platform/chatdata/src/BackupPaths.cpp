/*
 * Computes names and paths inside a backup folder: a file's id is a hash of its domain and
 * relative path, and its bytes lie in a subfolder named by the id's first two characters. The
 * domain and path checks reject names that could step out of the folder they are later joined to.
 */
#include "BackupPaths.h"

#include "Sha1.h"

namespace ravel {

std::string BackupPaths::fileIdFor(const std::string& domain, const std::string& relativePath)
{
    return Sha1::hexOf(domain + "-" + relativePath);
}

bool BackupPaths::isFileId(const std::string& text)
{
    // Only 40 lower-case hex characters pass, the length of a SHA-1 hex digest; capitals are
    // rejected.
    if (text.size() != 40)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

std::string BackupPaths::storagePath(const std::string& folder, const std::string& fileId)
{
    return folder + "/" + storageName(fileId);
}

std::string BackupPaths::storageName(const std::string& fileId)
{
    return fileId.substr(0, 2) + "/" + fileId;
}

bool BackupPaths::isSafeDomain(const std::string& domain)
{
    return !domain.empty() && domain != "." && domain != ".." && domain.find('/') == std::string::npos
        && domain.find('\0') == std::string::npos;
}

bool BackupPaths::isSafeRelativePath(const std::string& path)
{
    if (path.empty())
        return true;
    if (path.front() == '/' || path.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    // The loop runs once past the last slash, so the trailing segment is checked too: "a/.." gives
    // "a" and "..", and the second fails; "a/" gives "a" and an empty segment.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::string BackupPaths::parentOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string BackupPaths::fileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BackupPaths::join(const std::string& folder, const std::string& name)
{
    // An empty folder gives the bare name, not "/name".
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace ravel
