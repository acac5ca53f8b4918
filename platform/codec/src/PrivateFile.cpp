#include "PrivateFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

int createNew(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool mayReplace(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

int createPrivateFile(const std::string& path)
{
    int descriptor = createNew(path);
    if (descriptor < 0 && errno == EEXIST && mayReplace(path) && ::unlink(path.c_str()) == 0)
        descriptor = createNew(path);
    return descriptor;
}

} // namespace ravel
