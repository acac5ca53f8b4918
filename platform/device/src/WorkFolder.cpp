#include "WorkFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "FolderRemoval.h"
#include "LibraryLog.h"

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

bool WorkFolder::make(const std::string& base)
{
    if (base == m_base && !m_path.empty() && isOwnFolder(m_path))
        return true;
    if (!m_path.empty())
        FolderRemoval::removeTree(m_path);
    m_path.clear();
    m_base = base;
    // Missing parts are made for this user alone; existing ones are left as they are.
    for (std::size_t slash = base.find('/', 1);; slash = base.find('/', slash + 1)) {
        const std::string part = base.substr(0, slash);
        if (!part.empty())
            ::mkdir(part.c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
    std::string parent = base;
    if (!isOwnFolder(parent)) {
        LibraryLog::write("work folder: %s is no folder of this user; the temporary folder is used", base.c_str());
        const char* temporary = std::getenv("TMPDIR");
        parent = temporary && *temporary ? temporary : "/tmp";
    }
    std::string pattern = parent + "/ravel-device-XXXXXX";
    if (!::mkdtemp(&pattern[0]))
        return false;
    m_path = pattern;
    return true;
}

} // namespace ravel
