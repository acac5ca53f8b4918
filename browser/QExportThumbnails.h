#pragma once

#include "QExportFolder.h"

#include <QMutex>
#include <QString>

#include <memory>

class QExportFileCopier;

// The small copies of one export folder's pictures, which its pages show in
// place of the full files: a browser then decodes a few kilobytes a row, not a
// phone's photo. They live in a folder of their own beside the pictures', made
// when the first is written, each named after its picture's written name, so
// that no name of theirs is ever one of an exported file. Any thread.
class QExportThumbnails
{
public:
    // The longest side of a thumbnail, in pixels.
    static constexpr int kSide = 200;

    // Beside the folder picturesFolder of the export folder held open as
    // exportFolder, whose path is exportPath; setMode makes the folder private.
    QExportThumbnails(const QExportFileCopier& copier, int exportFolder, const QString& exportPath,
                      const QString& picturesFolder, const QExportFolder::ModeFunction& setMode = {});
    ~QExportThumbnails();
    QExportThumbnails(const QExportThumbnails&) = delete;
    QExportThumbnails& operator=(const QExportThumbnails&) = delete;

    // Writes the thumbnail of the picture source, exported as fileName: upright,
    // fitted within kSide, a JPEG. Its link from a page of the export folder;
    // empty when the picture cannot be read or the thumbnail written.
    QString write(const QString& source, const QString& fileName);
    // Gives the thumbnail that from wrote for its picture fromName the name of
    // this folder's picture fileName (a link where the file system allows):
    // made once for every page that shows the picture. Its link, or empty.
    QString share(QExportThumbnails& from, const QString& fromName, const QString& fileName);
    // Takes back the folder and what was written in it.
    void takeBack();

    // The name of the folder beside picturesFolder.
    static QString folderName(const QString& picturesFolder);

private:
    // The folder, made on the first call; null when it cannot be made.
    QExportFolder* folder();
    // The thumbnail's name, and its link from a page, for the picture fileName.
    static QString nameOf(const QString& fileName);
    QString linkOf(const QExportFolder& thumbnails, const QString& fileName) const;

    const QExportFileCopier& m_copier;
    const int m_exportFolder;
    const QString m_exportPath;
    const QString m_name;
    const QExportFolder::ModeFunction m_setMode;
    QMutex m_mutex;
    bool m_tried = false;
    std::unique_ptr<QExportFolder> m_folder;
};
