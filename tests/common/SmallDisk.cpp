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

} // namespace

QString SmallDisk::mount()
{
    if (!mounted().isEmpty() || ::geteuid() != 0)
        return mounted();
    // A namespace of its own, whose mounts never reach the rest of the machine.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QString();
    QByteArray pattern = QDir::tempPath().toUtf8() + "/small-disk-XXXXXX";
    if (!::mkdtemp(pattern.data()) || ::mount("tmpfs", pattern.constData(), "tmpfs", 0, "size=16k,mode=0700") != 0)
        return QString();
    mounted() = QString::fromUtf8(pattern);
    // The mount point stays behind the namespace otherwise.
    ::atexit([] {
        const QByteArray folder = mounted().toUtf8();
        ::umount2(folder.constData(), MNT_DETACH);
        ::rmdir(folder.constData());
    });
    return mounted();
}

QString SmallDisk::folder()
{
    return mounted();
}
