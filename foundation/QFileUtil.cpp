#include "QFileUtil.h"

#include "FolderRemoval.h"
#include "QLanguageList.h"
#include "QTKProjectPath.h"
#include "QTreeNode.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <functional>

namespace {

constexpr unsigned long long kKiB = 1024ULL;
constexpr unsigned long long kMiB = kKiB * 1024ULL;
constexpr unsigned long long kGiB = kMiB * 1024ULL;
constexpr int kWhoamiTimeoutMs = 30000;

const QString kFileNameInvalid = QStringLiteral("\\/:*?<>|\"");
const QString kTrimTrigger = QStringLiteral("/:*<>|?\"");
const QString kTrimReplaced = QStringLiteral("[]/:*<>|?\"");

// Bytes a file system takes for one name (ext4, XFS, APFS).
constexpr int kNameMaxBytes = 255;
// Longer tails after a dot are part of the name, not an extension to keep.
constexpr int kExtensionMaxLength = 16;
// A unique name is looked for this many times at most: a folder that holds
// that many of one name is no place to go on.
constexpr int kMaxUniqueTries = 100000;

// Whether anything holds the name: a link too, even one that points nowhere.
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The tail kept through shortening and numbering: from the last dot, when short.
QString extensionOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.size() - dot <= kExtensionMaxLength ? name.mid(dot) : QString();
}

// The longest start of text of at most bytes of UTF-8, by code points: never half of a pair.
QString truncatedToCodePoints(const QString& text, int bytes)
{
    int used = 0;
    int end = 0;
    while (end < text.size()) {
        const int width = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const int size = text.midRef(end, width).toUtf8().size();
        if (used + size > bytes)
            break;
        used += size;
        end += width;
    }
    return text.left(end);
}

// The text cut at its end to at most bytes of UTF-8, by whole characters: never
// half of a pair nor a letter without its accent. A first character longer than
// that (a letter under hundreds of accents) keeps its letter and the accents that
// fit, so that a name never loses all of its stem.
QString truncatedToBytes(QString text, int bytes)
{
    if (text.size() * 3 <= bytes)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    boundaries.toEnd();
    while (text.toUtf8().size() > bytes && boundaries.toPreviousBoundary() > 0)
        text.truncate(boundaries.position());
    return text.toUtf8().size() > bytes ? truncatedToCodePoints(text, bytes) : text;
}

bool containsAnyOf(const QString& text, const QString& characters)
{
    for (const QChar character : characters) {
        if (text.contains(character))
            return true;
    }
    return false;
}

QString replaceEach(QString text, const QString& characters, QChar replacement)
{
    for (const QChar character : characters)
        text.replace(character, replacement);
    return text;
}

// Visits the files below the folder depth first in listing order, without
// hidden entries and without descending into linked folders (no cycles).
void forEachFile(const QDir& dir, const std::function<void(const QFileInfo&)>& visit)
{
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!entry.isDir())
            visit(entry);
        else if (!entry.isSymLink())
            forEachFile(QDir(entry.filePath()), visit);
    }
}

// Along one direction of a picture placed without scaling: the part of the
// source taken and where it lands in the frame.
struct Span
{
    int sourceStart;
    int length;
    int targetStart;
};

// How the interface language writes numbers: 632,68 in German, French and Spanish.
QLocale interfaceNumberLocale() { return QLanguageList::current().locale; }

Span centredSpan(int source, int target)
{
    if (source > target)
        return { (source - target) / 2, target, 0 };
    return { 0, source, (target - source) / 2 };
}

// A refusal of the caller's own, told as the system tells its failures.
bool failWith(int error)
{
    errno = error;
    return false;
}

} // namespace

QString QFileUtil::size2String(unsigned long long bytes)
{
    QLocale locale = interfaceNumberLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto inUnit = [&locale, bytes](unsigned long long unitBytes, const char* unit) {
        return QStringLiteral("%1 %2").arg(locale.toString(static_cast<double>(bytes) / unitBytes, 'f', 2),
                                           QLatin1String(unit));
    };
    if (bytes > kGiB)
        return inUnit(kGiB, "GB");
    if (bytes > kMiB)
        return inUnit(kMiB, "MB");
    if (bytes > kKiB)
        return inUnit(kKiB, "KB");
    return QStringLiteral("%1 B").arg(bytes);
}

QString QFileUtil::nearestExistingFolder(const QString& path)
{
    if (!QDir::isAbsolutePath(path))
        return QDir::homePath();
    QString folder = QDir::cleanPath(path);
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return QDir::homePath();
        folder = parent;
    }
    return folder;
}

bool QFileUtil::createDirectory(const QString& path, QStringList* made)
{
    if (QDir(path).exists())
        return true;
    // Folders made here hold chats, settings or logs: each new one is open to its
    // owner only from the start, whatever the umask (mkpath would make them 0755).
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    for (int slash = absolute.indexOf(QLatin1Char('/'), 1);; slash = absolute.indexOf(QLatin1Char('/'), slash + 1)) {
        const QByteArray part = QFile::encodeName(slash < 0 ? absolute : absolute.left(slash));
        if (::mkdir(part.constData(), 0700) == 0) {
            if (made)
                made->append(QFile::decodeName(part));
        } else if (errno != EEXIST) {
            break;
        }
        if (slash < 0)
            break;
    }
    if (QFileInfo(path).isDir())
        return true;
    qDebug() << "Failed to create directory:" << path;
    return false;
}

bool QFileUtil::createPrivateDirectory(const QString& path)
{
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    // Every part of the way is checked, not the last alone: a link or folder
    // that another user planted on it (in a shared temporary folder, say) would
    // take the private files to them. Links of the user's or the computer's own
    // layout higher up are followed; the folder itself is never a link.
    for (int slash = target.indexOf(QLatin1Char('/'), 1);; slash = target.indexOf(QLatin1Char('/'), slash + 1)) {
        const bool last = slash < 0;
        const QByteArray part = QFile::encodeName(last ? target : target.left(slash));
        struct stat info {};
        if (::lstat(part.constData(), &info) != 0) {
            if (errno != ENOENT || (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
                || ::lstat(part.constData(), &info) != 0)
                return false;
        }
        if (info.st_uid != ::getuid() && info.st_uid != 0)
            return failWith(EPERM);
        if (S_ISLNK(info.st_mode) ? last : !S_ISDIR(info.st_mode))
            return failWith(S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR);
        if (last)
            break;
    }
    // A folder left by an earlier version is closed too: through the folder
    // held open, so one swapped for a link since is never what changes.
    const int folder = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    struct stat info {};
    bool own = ::fstat(folder, &info) == 0;
    if (own && info.st_uid != ::getuid())
        own = failWith(EPERM);
    own = own && ::fchmod(folder, 0700) == 0;
    const int error = errno;
    ::close(folder);
    errno = error;
    return own;
}

bool QFileUtil::isNoSpace(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

bool QFileUtil::createPrivateFile(QFile& file, QIODevice::OpenMode mode)
{
    const int flags = O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | (mode & QIODevice::ReadOnly ? O_RDWR : O_WRONLY);
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), flags, 0600);
    if (fd < 0)
        return false;
    if (file.open(fd, mode | QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

bool QFileUtil::savePrivateImage(const QImage& image, const QString& path, const char* format, int quality)
{
    QFile file(path);
    if (!createPrivateFile(file))
        return false;
    const bool jpeg = qstricmp(format, "JPG") == 0 || qstricmp(format, "JPEG") == 0;
    if ((jpeg ? onWhite(image) : image).save(&file, format, quality))
        return true;
    file.close();
    QFile::remove(path);
    return false;
}

QImage QFileUtil::onWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

void QFileUtil::removeFilesInBackground(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QThreadPool::globalInstance()->start([paths] {
        for (const QString& path : paths)
            QFile::remove(path);
    });
}

bool QFileUtil::openMailClient(const QString& address)
{
    return QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + address));
}

void QFileUtil::formatFileName(QString& name)
{
    name = replaceEach(name, kFileNameInvalid, QLatin1Char('_'));
}

QString QFileUtil::formatFileName(const QString& name, QChar replacement)
{
    return replaceEach(name, kFileNameInvalid, replacement);
}

void QFileUtil::trimInvalidChar(QString& text)
{
    if (containsAnyOf(text, kTrimTrigger))
        text = replaceEach(text, kTrimReplaced, QLatin1Char(' '));
}

QString QFileUtil::fitFileName(const QString& name, int reservedBytes)
{
    // A UTF-16 unit never takes more than 3 bytes of UTF-8: most names fit without being converted.
    if (name.size() * 3 + reservedBytes <= kNameMaxBytes || name.toUtf8().size() + reservedBytes <= kNameMaxBytes)
        return name;
    const QString extension = extensionOf(name);
    return truncatedToBytes(name.left(name.size() - extension.size()),
                            kNameMaxBytes - reservedBytes - extension.toUtf8().size())
        + extension;
}

QString QFileUtil::validFileName(QString path)
{
    int number = 0;
    return validFileName(std::move(path), number);
}

QString QFileUtil::validFileName(QString path, int& number)
{
    QTKProjectPath::formatPath(path);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name =
        uniqueFileName(path.mid(slash + 1), number, [&folder](const QString& name) { return isTaken(folder + name); });
    return name.isEmpty() ? QString() : folder + name;
}

QString QFileUtil::uniqueFileName(const QString& name, int& number,
                                  const std::function<bool(const QString& name)>& isTaken)
{
    const int first = qMax(number, 0);
    if (first == 0) {
        const QString fitted = fitFileName(name);
        if (!isTaken(fitted)) {
            number = 0;
            return fitted;
        }
    }
    const QString extension = extensionOf(name);
    const QString stem = name.left(name.size() - extension.size());
    for (int n = qMax(first, 1), tries = 0; tries < kMaxUniqueTries && n < INT_MAX; ++n, ++tries) {
        const QString suffix = QStringLiteral("(%1)").arg(n);
        // Pieces joined, never passed through arg: a "%1" in a name stays text.
        const QString candidate =
            truncatedToBytes(stem, kNameMaxBytes - suffix.size() - extension.toUtf8().size()) + suffix + extension;
        if (!isTaken(candidate)) {
            number = n;
            return candidate;
        }
    }
    return QString();
}

QString QFileUtil::createUniqueDirectory(const QString& parent, const QString& name)
{
    // The name often comes from a backup: keep it one level below the parent.
    QString folderName = name;
    folderName.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    // The system would stop the name at a NUL: every number would find that shorter name taken.
    if (parent.contains(QChar(0)) || folderName.contains(QChar(0)))
        return QString();
    const QDir parentDir(parent);
    QDir().mkpath(parentDir.absolutePath());
    QString candidate = parentDir.absoluteFilePath(fitFileName(folderName));
    // The folder receives chats: private from creation, and made in one step, so
    // any entry that holds the name (a link too) moves it on to the next number.
    for (int n = 1; ::mkdir(QFile::encodeName(candidate).constData(), 0700) != 0; ++n) {
        if (errno != EEXIST || n > kMaxUniqueTries) {
            qWarning() << "Failed to create directory:" << candidate;
            return QString();
        }
        const QString number = QStringLiteral("(%1)").arg(n);
        candidate = parentDir.absoluteFilePath(fitFileName(folderName, number.size()) + number);
    }
    qDebug() << "Created directory:" << candidate;
    return candidate;
}

bool QFileUtil::getMIMETypeIsImage(QString mimeType, QString fileName)
{
    if (mimeType.toLower().startsWith(QStringLiteral("image/")))
        return true;
    static const QStringList kImageExtensions = {
        QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("heic"), QStringLiteral("bmp"), QStringLiteral("tiff"),
    };
    const QString extension = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    return kImageExtensions.contains(extension);
}

QString QFileUtil::setFileAside(const QString& path)
{
    const QString base = path + QStringLiteral(".bad");
    QString aside = base;
    for (int n = 1; QFileInfo(aside).exists() || QFileInfo(aside).isSymLink(); ++n) {
        if (n > kMaxUniqueTries)
            return QString();
        aside = base + QLatin1Char('.') + QString::number(n);
    }
    // rename(2) moves a link, not what it points at.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return QString();
    return aside;
}

bool QFileUtil::moveLinkAside(const QString& path)
{
    return !QFileInfo(path).isSymLink() || !setFileAside(path).isEmpty();
}

bool QFileUtil::clearFolder(const QString& path, bool removeSelf)
{
    if (path.isEmpty())
        return true;
    // A trailing "/" would make a link read as the folder it points to.
    const QByteArray folderPath = QFile::encodeName(QDir::cleanPath(path));
    struct stat info {};
    if (::lstat(folderPath.constData(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode))
        return false;
    if (removeSelf)
        return ravel::FolderRemoval::removeTree(folderPath.toStdString());
    const int folder = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool emptied = ravel::FolderRemoval::emptyFolderAt(folder);
    ::close(folder);
    return emptied;
}

void QFileUtil::listFilesRecursively(const QDir& dir, QStringList& out)
{
    forEachFile(dir, [&out](const QFileInfo& file) { out.append(file.absoluteFilePath()); });
}

bool QFileUtil::isDirectoryNotEmpty(const QString& path)
{
    const QDir dir(path);
    return dir.exists() && !dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
}

unsigned long long QFileUtil::calculateDirectorySize(QString path)
{
    unsigned long long total = 0;
    const QDir dir(path);
    if (dir.exists())
        forEachFile(dir, [&total](const QFileInfo& file) { total += static_cast<unsigned long long>(file.size()); });
    return total;
}

bool QFileUtil::scaleImageForCover(QImage& image, const QSize& size, QColor fill)
{
    if (image.isNull() || size.isEmpty())
        return false;
    const int sw = image.width();
    const int sh = image.height();
    const int tw = size.width();
    const int th = size.height();
    QImage cover(size, QImage::Format_ARGB32_Premultiplied);
    cover.fill(fill);
    QPainter painter(&cover);
    if (sw >= tw && sh >= th) {
        // The largest centred part with the frame's proportions, scaled onto it.
        const int widthAtFullHeight = static_cast<int>(static_cast<qint64>(sh) * tw / th);
        QRect part;
        if (widthAtFullHeight <= sw) {
            part = QRect((sw - widthAtFullHeight) / 2, 0, widthAtFullHeight, sh);
        } else {
            const int heightAtFullWidth = static_cast<int>(static_cast<qint64>(sw) * th / tw);
            part = QRect(0, (sh - heightAtFullWidth) / 2, sw, heightAtFullWidth);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, tw, th), image, part);
    } else {
        const Span across = centredSpan(sw, tw);
        const Span down = centredSpan(sh, th);
        painter.drawImage(QPoint(across.targetStart, down.targetStart), image,
                          QRect(across.sourceStart, down.sourceStart, across.length, down.length));
    }
    painter.end();
    image = cover;
    return true;
}

namespace {

// Deletes node and the subtree below it, each node's children before it, the
// last first. Nothing below leaves its parent: their counters go with them,
// a heavy user's millions of nodes freed without moving one. A child another
// node holds as its parent leaves that one first.
void deleteSubtree(QTreeNode* node)
{
    const std::vector<QTreeNode*>& children = node->getChildrenList();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if ((*child)->getParent() == node)
            deleteSubtree(*child);
        else
            QFileUtil::releaseAllItem(*child);
    }
    delete node;
}

} // namespace

void QFileUtil::releaseAllItem(QTreeNode* node)
{
    if (!node)
        return;
    // The node leaves its parent first, so its ancestors' counters move once.
    if (QTreeNode* parent = node->getParent())
        parent->removeChildNote(node);
    deleteSubtree(node);
}

QString QFileUtil::getUsernameOnMac()
{
    QProcess whoami;
    whoami.start(QStringLiteral("whoami"), QStringList());
    if (!whoami.waitForFinished(kWhoamiTimeoutMs)) {
        whoami.kill();
        whoami.waitForFinished();
        return QString();
    }
    QByteArray output = whoami.readAllStandardOutput();
    const int zero = output.indexOf('\0');
    if (zero >= 0)
        output.truncate(zero);
    return QString::fromUtf8(output).trimmed();
}

bool QFileUtil::checkFullDiskAccess()
{
    // Linux has no per-program privacy gate on the user's files: whatever the
    // user may read, the program may read.
    qDebug() << " QFileUtil::checkFullDiskAccess() no disk privacy gate: true";
    return true;
}
