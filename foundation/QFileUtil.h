#pragma once

#include <QColor>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

class QDir;
class QImage;
class QSize;
class QTreeNode;

// Static helpers for the recurring file-system chores: size texts, folders
// and unique names, cleaning names, deleting and measuring folders, pictures,
// node trees, and the desktop probes. Failures come back as empty or false
// results, or as Qt debug output.
class QFileUtil
{
public:
    QFileUtil() = delete;

    // "%d B", then "%.2f KB", "%.2f MB", "%.2f GB" above each step of 1024, the
    // number as the interface language writes it ("632,68 KB" in German).
    static QString size2String(unsigned long long bytes);
    // Creates the folder and its missing parents; a failure goes to the debug output.
    // Creates path and its missing parents, each new one with mode 0700.
    // made, when given, gets the folders this call made, outermost first.
    static bool createDirectory(const QString& path, QStringList* made = nullptr);
    // As createDirectory, for chats and other private data: every folder it
    // makes, and the folder itself, can be entered by the user alone (0700).
    // False when the folder is a link, or a part of its path is a link or
    // folder of another user (root aside), or cannot be made; errno then says
    // why (ENOSPC for a full disk, ELOOP for a link, EPERM for another user's).
    static bool createPrivateDirectory(const QString& path);
    // Whether a system error means the disk (its space, its quota or its files) is full.
    static bool isNoSpace(int error);
    // Where a folder chooser opens for path: the folder itself when it exists,
    // else its nearest existing parent (a default folder not made yet); the
    // home folder for an empty or relative path.
    static QString nearestExistingFolder(const QString& path);
    // Makes the file's path a new file that only the user may read and write
    // (0600) and opens it for writing. Never follows a link and never takes
    // over what is already there: false then, or when it cannot be made.
    static bool createPrivateFile(QFile& file, QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // Saves the picture as a new private file (see createPrivateFile); what a
    // failed save left is removed. False when the name is taken or the save fails.
    // A JPEG is saved with its transparency over white (see onWhite).
    static bool savePrivateImage(const QImage& image, const QString& path, const char* format, int quality = -1);
    // The picture as a format without transparency shows it: its translucent
    // pixels over white, never the colours they hide.
    static QImage onWhite(const QImage& image);
    // Removes the files on a pool thread, so that the calling thread (the
    // GUI's) never waits on a disk; the application's end waits for them.
    static void removeFilesInBackground(const QStringList& paths);
    static bool openMailClient(const QString& address);

    // Every \ / : * ? < > | and " becomes "_", in place.
    static void formatFileName(QString& name);
    // A copy with each of those characters replaced by the given one.
    static QString formatFileName(const QString& name, QChar replacement);
    // When the text holds any of / : * < > | ? or ", each of those and of [ ] becomes a blank.
    static void trimInvalidChar(QString& text);
    // The name, shortened by whole characters at the end of its stem so that it
    // and reservedBytes more fit the 255 bytes a file system takes for one name;
    // a short extension stays.
    static QString fitFileName(const QString& name, int reservedBytes = 0);
    // The path itself when free, else the first free "stem(n)extension", n = 1, 2, ...;
    // a link holds its name. The file name is fitted to the file system first.
    // Empty when none of 100,000 numbers tried is free.
    static QString validFileName(QString path);
    // The same, the search starting at number (0: the name itself), which is set
    // to the number of the name returned: a caller that hands out many names of
    // one kind passes it back and skips the names it took before.
    static QString validFileName(QString path, int& number);
    // The name-only form: the first name of that rule, from number on, that
    // isTaken says is free, number set as above; empty after 100,000 taken.
    static QString uniqueFileName(const QString& name, int& number,
                                  const std::function<bool(const QString& name)>& isTaken);
    // Creates parent/name, or the first free name(n), each fitted to the file
    // system, and returns its absolute path; empty when no folder could be made,
    // none of 100,000 numbers was free, or the parent or name holds a NUL.
    // The name is one folder level: its path separators become "_".
    static QString createUniqueDirectory(const QString& parent, const QString& name);
    // Moves the file (a link itself, never its target) to the first free name of
    // "<path>.bad", "<path>.bad.1", ... (up to 100,000) beside it; the new path, or
    // empty when it stayed.
    static QString setFileAside(const QString& path);
    // A save file writes through a link into the file it points at: a link at
    // path is set aside, so that the write makes a file of our own. False when
    // a link is there and could not be moved.
    static bool moveLinkAside(const QString& path);
    static bool getMIMETypeIsImage(QString mimeType, QString fileName);

    // Deletes everything inside the folder, hidden entries included, and with
    // removeSelf the folder too, through FolderRemoval: symbolic links are
    // removed, never followed, and a file system mounted inside stays whole;
    // an entry that cannot be deleted stays and the rest goes on. True when
    // nothing that was to go is left.
    static bool clearFolder(const QString& path, bool removeSelf);
    // Appends every file below the folder, depth first in listing order; hidden
    // entries and linked folders are left out.
    static void listFilesRecursively(const QDir& dir, QStringList& out);
    // Hidden entries do not count.
    static bool isDirectoryNotEmpty(const QString& path);
    // The summed size of the files listFilesRecursively lists; 0 for a missing folder.
    static unsigned long long calculateDirectorySize(QString path);

    // Fits the picture into a frame of the given size on the fill colour: a large
    // enough picture is cut to the frame's proportions and scaled, a smaller one
    // is centred unscaled. False, and the picture unchanged, for a null picture
    // or an empty frame.
    static bool scaleImageForCover(QImage& image, const QSize& size, QColor fill);

    // Deletes the node and its whole subtree, detaching it from its parent first.
    static void releaseAllItem(QTreeNode* node);

    // The output of "whoami"; empty when it cannot run or takes over 30 s.
    static QString getUsernameOnMac();
    // Whether the program may read the backups on the disk: always, as the
    // system has no per-program privacy gate.
    static bool checkFullDiskAccess();
};
