#include "WorkFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FolderRemoval.h"
#include "LibraryLog.h"
#include "TemporaryRoot.h"

namespace ravel {

WorkFolder::~WorkFolder()
{
    if (!m_path.empty())
        FolderRemoval::removeTree(m_path);
}

bool WorkFolder::isOwnFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// The base and the folder holding it are reached without links (a link planted
// there would take the work files elsewhere); the parts missing are made for
// this user alone. Links higher up are the computer's own layout.
bool WorkFolder::makeBase(const std::string& base)
{
    std::vector<std::string> parts;
    for (std::size_t slash = base.find('/', 1);; slash = base.find('/', slash + 1)) {
        parts.push_back(base.substr(0, slash));
        if (slash == std::string::npos)
            break;
    }
    const std::size_t checkedFrom = parts.size() > 2 ? parts.size() - 2 : 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        struct stat info {};
        if (::lstat(parts[i].c_str(), &info) != 0) {
            if (errno != ENOENT || ::mkdir(parts[i].c_str(), 0700) != 0)
                return false;
        } else if (i >= checkedFrom && !S_ISDIR(info.st_mode)) {
            return false;
        }
    }
    return isOwnFolder(base);
}

bool WorkFolder::make(const std::string& base)
{
    if (base == m_base && !m_path.empty() && isOwnFolder(m_path))
        return true;
    if (!m_path.empty())
        FolderRemoval::removeTree(m_path);
    m_path.clear();
    m_base = base;
    std::string parent = base;
    if (!makeBase(base)) {
        LibraryLog::write("work folder: %s is no folder of this user; the temporary folder is used", base.c_str());
        parent = TemporaryRoot::path();
    }
    std::string pattern = parent + "/ravel-device-XXXXXX";
    if (!::mkdtemp(&pattern[0]))
        return false;
    m_path = pattern;
    return true;
}

} // namespace ravel
