/*
 * Makes folders one step at a time. Each folder is created with mkdirat inside the handle of the
 * folder above, then opened again with O_NOFOLLOW and kept open along with its device and inode.
 * makePath opens the deepest existing prefix as the base and calls makeChild for each missing
 * part; makeChild and makeUnique then extend the held chain, and every step ends in hold or fail,
 * which keep m_path and m_error. removeMade walks the chain from the innermost end and removes a
 * made folder only when removeIfSame still finds the same device and inode at its name.
 */
#include "QMadeFolders.h"

#include "FolderRemoval.h"
#include "QFileUtil.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "name(n)" is tried up to this n: a folder holding that many is no place to go on.
constexpr int kMaxNumber = 9999;
// O_DIRECTORY makes the open fail on anything that is not a folder, and O_CLOEXEC keeps the
// handles out of child processes.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A name must be one entry inside the held folder. "a/b", ".", ".." and a name with a NUL would
// name another entry once encoded, so they are refused with EINVAL.
bool isSingleEntry(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

// Only the descriptors go and nothing is removed here, so a failed run calls removeMade before the
// object ends.
QMadeFolders::~QMadeFolders()
{
    for (const Held& held : m_folders)
        ::close(held.fd);
}

bool QMadeFolders::fail(int error)
{
    // A zero errno would read as success through error(), so it is reported as EIO.
    m_error = error != 0 ? error : EIO;
    return false;
}

bool QMadeFolders::hold(int parent, const QString& name, bool made)
{
    // The entry is opened again by name right after mkdirat. O_NOFOLLOW makes the open fail when a
    // link now sits at the name, so a held folder is never reached through a link.
    const int fd = ::openat(parent, QFile::encodeName(name).constData(), kFolderFlags | O_NOFOLLOW);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        // errno is saved first because close may change it.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return fail(error);
    }
    // removeIfSame later compares device and inode with the entry at name in parent, to tell this
    // folder from one put in its place.
    m_folders.push_back({fd, parent, name, made, status.st_dev, status.st_ino});
    // m_path grows by one part per hold; for example, base "/home/u" and part "out" give
    // "/home/u/out".
    m_path += QLatin1Char('/') + name;
    m_error = 0;
    return true;
}

bool QMadeFolders::makePath(const QString& path, bool pathMayBeLink)
{
    // One makePath per object. A second call, an empty path, or a NUL that would cut the encoded
    // path short is refused.
    if (!m_folders.empty() || path.isEmpty() || path.contains(QChar(0)))
        return fail(EINVAL);
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    // For "out//x/../y" relative to "/home/u", cleanPath gives "/home/u/out/y", split into home,
    // u, out, y.
    QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The deepest folder there is: taken as it is, links on the way followed,
    // except at path itself, which must be a real folder.
    int there = parts.size();
    int base = -1;
    // Tries prefixes from the whole path down to "/" (there == 0 joins no parts, giving "/"). Only
    // ENOENT moves on to a shorter prefix; any other error ends the run.
    for (; there >= 0; --there) {
        const QString prefix = QLatin1Char('/') + QStringList(parts.mid(0, there)).join(QLatin1Char('/'));
        // O_NOFOLLOW is added only for the full path, and only without pathMayBeLink; shorter
        // prefixes follow links.
        base = ::open(QFile::encodeName(prefix).constData(), kFolderFlags | (there == parts.size() && !pathMayBeLink ? O_NOFOLLOW : 0));
        if (base >= 0)
            break;
        if (errno != ENOENT)
            return fail(errno);
    }
    if (base < 0)
        return fail(errno);
    struct stat status {};
    ::fstat(base, &status);
    // The base has no parent and is not made, so removeMade stops at it.
    m_folders.push_back({base, -1, QString(), false, status.st_dev, status.st_ino});
    // A base of "/" is kept as empty so that each hold's "/name" adds no doubled slash; it becomes
    // "/" below only when nothing was added.
    m_path = there == 0 ? QString() : QLatin1Char('/') + QStringList(parts.mid(0, there)).join(QLatin1Char('/'));
    for (int part = there; part < parts.size(); ++part) {
        if (!makeChild(parts.at(part)))
            return false;
    }
    if (m_path.isEmpty())
        m_path = QStringLiteral("/");
    return true;
}

bool QMadeFolders::makeChild(const QString& name)
{
    if (m_folders.empty() || !isSingleEntry(name))
        return fail(EINVAL);
    const int parent = folder();
    // An existing entry (EEXIST) is held as not made; any other mkdirat error fails.
    if (::mkdirat(parent, QFile::encodeName(name).constData(), 0700) == 0)
        return hold(parent, name, true);
    if (errno != EEXIST)
        return fail(errno);
    // EEXIST may come from a file or a link at name. hold then fails in its open because of
    // O_DIRECTORY and O_NOFOLLOW.
    return hold(parent, name, false);
}

QString QMadeFolders::makeUnique(const QString& name)
{
    if (m_folders.empty() || !isSingleEntry(name)) {
        fail(EINVAL);
        return QString();
    }
    const int parent = folder();
    // The second fitFileName argument is the suffix's byte count, so name plus "(n)" still fits;
    // "(12)" takes 4 bytes.
    QString candidate = QFileUtil::fitFileName(name);
    // Made in one step: any entry that holds the name (a link too) moves it on to the next number.
    for (int n = 1; ::mkdirat(parent, QFile::encodeName(candidate).constData(), 0700) != 0; ++n) {
        // Only EEXIST moves on to the next number. Past kMaxNumber the result is EEXIST, and any
        // other error stops at once.
        if (errno != EEXIST || n > kMaxNumber) {
            fail(errno != EEXIST ? errno : EEXIST);
            return QString();
        }
        const QString number = QStringLiteral("(%1)").arg(n);
        candidate = QFileUtil::fitFileName(name, number.toUtf8().size()) + number;
    }
    return hold(parent, candidate, true) ? candidate : QString();
}

// Passes the innermost handle rather than m_path, so a path renamed meanwhile does not redirect
// it.
bool QMadeFolders::clearContents() const { return ravel::FolderRemoval::emptyFolderAt(folder()); }

bool QMadeFolders::removeIfSame(int parent, const QString& name, dev_t device, ino_t inode)
{
    const QByteArray entry = QFile::encodeName(name);
    struct stat status {};
    // AT_SYMLINK_NOFOLLOW looks at the entry itself. A link, a non-folder, or another device or
    // inode gives false before unlinkat, and AT_REMOVEDIR removes only an empty folder.
    return ::fstatat(parent, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)
        && status.st_dev == device && status.st_ino == inode
        && ::unlinkat(parent, entry.constData(), AT_REMOVEDIR) == 0;
}

void QMadeFolders::removeMade()
{
    // Goes innermost first and stops at the first folder not made or not removed, so no folder
    // above a remaining one is tried.
    for (auto held = m_folders.rbegin(); held != m_folders.rend(); ++held) {
        if (!held->made)
            break;
        // Cleared before the attempt, so a later call never tries this entry again.
        held->made = false;
        // The entry the run made, not one swapped in for it since.
        if (!removeIfSame(held->parent, held->name, held->device, held->inode))
            break;
        if (held == m_folders.rbegin())
            m_takenBack = true;
    }
}
