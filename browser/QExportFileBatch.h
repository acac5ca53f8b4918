#pragma once

#include "QExportFileCopier.h"

#include <QFuture>
#include <QString>

#include <vector>

class QExportFolder;
class QExportThumbnails;

// A stretch of the files of one export folder: named one after another in page
// order, so that each gets the name it would get copied alone, then copied
// together on the shared thread pool while the page is written.
class QExportFileBatch
{
public:
    // Each picture copied gets a thumbnail in thumbnails, when given.
    QExportFileBatch(const QExportFileCopier& copier, QExportFolder& folder, QExportThumbnails* thumbnails = nullptr);
    // Waits for the copies started.
    ~QExportFileBatch();
    QExportFileBatch(const QExportFileBatch&) = delete;
    QExportFileBatch& operator=(const QExportFileBatch&) = delete;

    // Names the copy of source after fileName: a free name of the folder and,
    // for a HEIC picture, the name of its JPEG too. Returns the file's number.
    int add(const QString& source, const QString& fileName, bool picture);
    // Starts copying every file added; nothing may be added after.
    void start();
    // Waits until every file is copied; the calling thread takes a part if it can.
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

    // The file's names from the name asked: its own and, for a HEIC picture, its JPEG's.
    void nameFile(File& file, bool lookOnDisk) const;
    // Copies one file; a HEIC picture becomes JPEG when it can be decoded, and
    // a picture gets its thumbnail. A name that something else took meanwhile moves the file to the next free one.
    void recoveryFile(File& file) const;

    struct File
    {
        QString source;
        QString asked;
        QString name;
        QString jpegName;
        QString thumbnail;
        bool picture = false;
        QExportFileCopier::Result result = QExportFileCopier::NotHeld;
    };

    // Whether the copied file is one a picture reader can be given.
    static bool isReadable(const File& file);

    const QExportFileCopier& m_copier;
    QExportFolder& m_folder;
    QExportThumbnails* const m_thumbnails;
    std::vector<File> m_files;
    QFuture<void> m_copies;
};
