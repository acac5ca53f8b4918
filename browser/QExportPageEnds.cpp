/*
 * Swaps a written page's head and end for new ones while keeping its middle bytes: it reads the
 * old page, checks its old ends, writes the new bytes to a sibling file and renames that over the
 * page.
 */
#include "QExportPageEnds.h"

#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int QExportPageEnds::rewrite(int folder, const QByteArray& name, const QByteArray& oldHead, const QByteArray& oldEnd,
                             const QByteArray& head, const QByteArray& end, const QExportWrite::Function& write)
{
    const int in = ravel::RegularFile::openAt(folder, name.toStdString());
    if (in < 0)
        return errno;
    QFile file;
    if (!file.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(in);
        return EIO;
    }
    const QByteArray page = file.readAll();
    file.close();
    // A page too short to hold both old ends is refused even when both prefix tests pass, because
    // then there is no middle to keep.
    if (!page.startsWith(oldHead) || !page.endsWith(oldEnd) || page.size() < oldHead.size() + oldEnd.size())
        return EIO;
    const QByteArray bytes = head + page.mid(oldHead.size(), page.size() - oldHead.size() - oldEnd.size()) + end;
    const QByteArray spare = name + ".relinked";
    // O_EXCL makes a leftover ".relinked" file fail the call with its errno rather than be reused;
    // after any later error the spare is unlinked.
    const int out = ::openat(folder, spare.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return errno;
    int error = QExportWrite::writeAll(write, out, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::renameat(folder, spare.constData(), folder, name.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlinkat(folder, spare.constData(), 0);
    return error;
}
