#include "SmallDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString& mounted()
{
    static QString folder;
    return folder;
}

QString& mountedFull()
{
    static QString folder;
    return folder;
}

// A new temporary folder with a tmpfs of options on it; "" when it cannot be made.
QString mountTmpfs(const char* options)
{
    QByteArray pattern = QDir::tempPath().toUtf8() + "/small-disk-XXXXXX";
    if (!::mkdtemp(pattern.data()) || ::mount("tmpfs", pattern.constData(), "tmpfs", 0, options) != 0)
        return QString();
    return QString::fromUtf8(pattern);
}

bool writeWhole(const char* path, const QByteArray& text)
{
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool written = file >= 0 && ::write(file, text.constData(), size_t(text.size())) == text.size();
    if (file >= 0)
        ::close(file);
    return written;
}

// In a user namespace just made, this user's ids mapped to themselves: files
// keep their owners, and the namespace's root may mount.
bool mapOwnIds(uid_t uid, gid_t gid)
{
    const QByteArray user = QByteArray::number(uid);
    const QByteArray group = QByteArray::number(gid);
    return writeWhole("/proc/self/setgroups", "deny") && writeWhole("/proc/self/uid_map", user + ' ' + user + " 1")
        && writeWhole("/proc/self/gid_map", group + ' ' + group + " 1");
}

// The capabilities in effect: all the namespace gives while mounting and
// unmounting, none otherwise, so that the tests run with the developer's own
// rights (root keeps root's). Taken for the life of a Rights.
bool useCapabilities(bool all)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (__user_cap_data_struct& part : data)
        part.effective = all ? part.permitted : 0;
    return ::syscall(SYS_capset, &header, data) == 0;
}

class Rights
{
public:
    Rights() { useCapabilities(true); }
    ~Rights()
    {
        // Tests going on with rights over files the developer lacks would prove nothing.
        if (::geteuid() != 0 && !useCapabilities(false))
            ::abort();
    }
    Rights(const Rights&) = delete;
    Rights& operator=(const Rights&) = delete;
};

void unmount(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QByteArray path = folder.toUtf8();
    ::umount2(path.constData(), MNT_DETACH);
    ::rmdir(path.constData());
}

} // namespace

QString SmallDisk::mount()
{
    if (!mounted().isEmpty())
        return mounted();
    // A namespace of its own, whose mounts never reach the rest of the machine.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const bool root = uid == 0;
    if (::unshare(root ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return QString();
    const Rights rights;
    if ((root || mapOwnIds(uid, gid)) && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        mounted() = mountTmpfs("size=16k,mode=0700");
    // Its one inode is its own root folder's.
    if (!mounted().isEmpty())
        mountedFull() = mountTmpfs("size=4k,nr_inodes=1,mode=0700");
    // The mount points stay behind the namespace otherwise.
    ::atexit([] {
        const Rights unmounting;
        unmount(mounted());
        unmount(mountedFull());
    });
    return mounted();
}

bool SmallDisk::mountAt(const QString& folder)
{
    const Rights rights;
    return !mounted().isEmpty()
        && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=16k,mode=0700") == 0;
}

void SmallDisk::unmountAt(const QString& folder)
{
    const Rights rights;
    ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

QString SmallDisk::folder()
{
    return mounted();
}

QString SmallDisk::fullFolder()
{
    return mountedFull();
}
