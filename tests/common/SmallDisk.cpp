#include "SmallDisk.h"

#include <QDir>

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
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
    if (!mounted().isEmpty() || ::geteuid() != 0)
        return mounted();
    // A namespace of its own, whose mounts never reach the rest of the machine.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QString();
    mounted() = mountTmpfs("size=16k,mode=0700");
    if (mounted().isEmpty())
        return QString();
    // Its one inode is its own root folder's.
    mountedFull() = mountTmpfs("size=4k,nr_inodes=1,mode=0700");
    // The mount points stay behind the namespace otherwise.
    ::atexit([] {
        unmount(mounted());
        unmount(mountedFull());
    });
    return mounted();
}

QString SmallDisk::folder()
{
    return mounted();
}

QString SmallDisk::fullFolder()
{
    return mountedFull();
}
