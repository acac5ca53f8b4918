#pragma once

#include "QFileNameSet.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <sys/types.h>

// One folder of an export, made and held open for the whole export. Its files
// are made by name inside the open folder, so that nothing done to the path
// later (a folder on the way swapped for a link) can send them elsewhere, and
// without a look at every folder on the way for each file.
// Any thread.
class QExportFolder
{
public:
    // How the folder is made private: fchmod by default; a test gives one
    // that fails as a file system without permissions does. 0, or -1 and errno.
    using ModeFunction = std::function<int(int fd, mode_t mode)>;

    // Makes the folder name (private to the user) inside the export folder and
    // opens it; a link or anything but a folder of that name leaves it closed.
    // A folder just made on a file system that keeps no permissions (a FAT
    // stick) stays open: it is as private as its disk.
    QExportFolder(const QString& exportFolder, const QString& name, const ModeFunction& setMode = {});
    // The same inside the export folder held open as exportFolder, whose path is exportPath.
    QExportFolder(int exportFolder, const QString& exportPath, const QString& name,
                  const ModeFunction& setMode = {});
    ~QExportFolder();
    QExportFolder(const QExportFolder&) = delete;
    QExportFolder& operator=(const QExportFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the folder could not be made or opened; 0 when it is open.
    int error() const { return m_error; }
    QString name() const { return m_name; }
    // The folder's path followed by "/" and fileName, for pages and the log.
    QString filePath(const QString& fileName) const;

    // fileName itself when no name handed out before holds it, else the first
    // such free "stem(n).suffix"; a name handed out is taken from then on,
    // written yet or not. Without lookOnDisk the folder is not looked at: a
    // name that something else holds shows when its file is made, and the file
    // then asks again with lookOnDisk.
    QString uniqueName(const QString& fileName, bool lookOnDisk = false);
    // A new file private to the user, refused when anything (a link too) holds
    // the name or the name is not a single entry of this folder; -1 then.
    int createFile(const QString& fileName) const;
    void removeFile(const QString& fileName) const;
    // A second name fileName in this folder for the file fromName of from, as
    // a hard link (the link itself, never what it may point to), taken back
    // as a file made here; 0, or why the system refused it.
    int linkFile(const QExportFolder& from, const QString& fromName, const QString& fileName) const;
    // The regular file fileName of this folder for reading; -1 for a link or
    // anything but a regular file, errno saying why.
    int openFile(const QString& fileName) const;
    // Takes back what this folder made: every file createFile made, then the
    // folder itself when its own mkdir made it, by the export folder's handle and
    // only while that entry is still this folder. Nothing else is touched.
    void takeBack();

    // Whether fileName names one entry of a folder: no separator, not "." nor "..".
    static bool isSingleEntry(const QString& fileName);

private:
    bool isTaken(const QString& fileName) const;
    // A file made here, for takeBack.
    void noteMade(const QString& fileName) const;
    void open(int exportFolder, const ModeFunction& setMode);

    const QString m_path;
    const QString m_name;
    int m_fd = -1;
    int m_error = 0;
    // The export folder, held while this one is, for its own removal.
    int m_parent = -1;
    bool m_made = false;
    mutable QMutex m_madeMutex;
    mutable QFileNameSet m_madeFiles;
    QMutex m_namesMutex;
    QFileNameSet m_handedOut;
    // Per asked name, the number of the name handed out last; none for 0.
    QHash<QString, int> m_numbers;
};
