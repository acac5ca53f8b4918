#pragma once

#include "QExportFileCopier.h"
#include "QExportSharedFiles.h"

#include <QFuture>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWaitCondition>

#include <vector>

class QExportFolder;
class QExportThumbnails;
class QThreadPool;

// A stretch of the files of one export folder: named one after another in page
// order, so that each gets the name it would get copied alone, then copied
// together on the shared thread pool while the page is written. A file that
// another folder of the export holds already gets a second name for it (a link
// where the file system allows), never a second copy of its bytes.
class QExportFileBatch
{
public:
    // Each picture copied gets a thumbnail in thumbnails, when given, made on
    // thumbnailPool (the shared one when null) while the copies go on. Files
    // are looked up in, and added to, shared when given.
    QExportFileBatch(const QExportFileCopier& copier, QExportFolder& folder, QExportThumbnails* thumbnails = nullptr,
                     QThreadPool* thumbnailPool = nullptr, QExportSharedFiles* shared = nullptr);
    // Waits for the copies and thumbnails started.
    ~QExportFileBatch();
    QExportFileBatch(const QExportFileBatch&) = delete;
    QExportFileBatch& operator=(const QExportFileBatch&) = delete;

    // Names the copy of source after fileName: a free name of the folder and,
    // for a HEIC picture, the name of its JPEG too. Returns the file's number.
    int add(const QString& source, const QString& fileName, bool picture);
    // Starts copying every file added; nothing may be added after.
    void start();
    // Waits until every file is copied and has its thumbnail; the calling
    // thread takes a part of the copies if it can.
    void wait();

    // After wait():
    QExportFileCopier::Result result(int file) const { return m_files[file].result; }
    // The name the file was written under; empty when it was not written.
    QString writtenName(int file) const;
    // The link to the picture's thumbnail; empty when it has none.
    QString thumbnailLink(int file) const { return m_files[file].thumbnail; }
    // The name the file was to be written under, for the log.
    QString plannedName(int file) const { return m_files[file].name; }

private:
    struct File;
    using Write = QExportFileCopier::Result (QExportFileBatch::*)(File& file) const;

    // The file's names from the name asked: its own and, for a HEIC picture, its JPEG's.
    void nameFile(File& file, bool lookOnDisk) const;
    // Writes one file: its bytes, or a second name for the copy another
    // folder holds; then its thumbnail is started.
    void recoveryFile(File& file);
    // Writes the file by write; a name that something else took meanwhile
    // moves the file to the next free one.
    void writeUnderFreeName(File& file, Write write) const;
    // A copy; a HEIC picture becomes JPEG when it can be decoded.
    QExportFileCopier::Result copyFile(File& file) const;
    // A second name for the first copy.
    QExportFileCopier::Result linkFirst(File& file) const;
    // Whether the written picture gets a thumbnail of its own making.
    bool needsThumbnail(const File& file) const;
    // Makes the file's thumbnail on the thumbnail pool.
    void startThumbnail(File& file);
    // After the copies: the thumbnails of files that another folder holds.
    void shareThumbnails();

    struct File
    {
        QString source;
        QString asked;
        QString name;
        QString jpegName;
        QString thumbnail;
        bool picture = false;
        // Read from the source as it was copied: whether it starts as a
        // picture does, and the size its header declares.
        bool readable = false;
        QSize declared;
        // Whether the file is known to the shared files by key, and whether
        // another folder held it first.
        bool keyed = false;
        bool follows = false;
        QExportSharedFiles::Key key;
        QExportSharedFiles::First first;
        QExportFileCopier::Result result = QExportFileCopier::NotHeld;
    };

    // Whether the file was written as JPEG (a HEIC picture converted).
    static bool isConverted(const File& file);

    const QExportFileCopier& m_copier;
    QExportFolder& m_folder;
    QExportThumbnails* const m_thumbnails;
    QThreadPool* const m_thumbnailPool;
    QExportSharedFiles* const m_shared;
    std::vector<File> m_files;
    QFuture<void> m_copies;
    // Thumbnails under way.
    QMutex m_thumbnailMutex;
    QWaitCondition m_thumbnailDone;
    int m_thumbnailsComing = 0;
};
