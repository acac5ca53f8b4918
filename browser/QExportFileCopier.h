#pragma once

#include <QString>

#include <atomic>
#include <memory>

class QExportFolder;
class QImage;

// Copies the files of an export out of a backup: never through a link at either
// end, never over an existing file, new files private to the user. A HEIC
// picture is written as JPEG when it can be decoded.
class QExportFileCopier
{
public:
    enum Result {
        Copied,
        NotHeld, // the backup has no regular file there: nothing to copy
        Failed,  // the file is there but could not be written
        NameTaken, // something holds the name in the folder: nothing written
        Stopped,
    };

    explicit QExportFileCopier(const std::atomic<bool>& stop);

    // Copies source to the file name in folder. Any thread.
    Result copy(const QString& source, const QExportFolder& folder, const QString& name) const;
    // For a HEIC picture, given the name of its JPEG in jpegName: decodes it and
    // writes that, name becoming jpegName; when it cannot be decoded, or without
    // a jpegName, a plain copy.
    Result copyPicture(const QString& source, const QExportFolder& folder, QString& name,
                       const QString& jpegName) const;

    // Whether path ends in ".heic" in any case; then path becomes "<stem>.JPG".
    static bool isHeicFileSuffix(QString& path);
    // ".jpg", ".png" ... for a regular file whose first bytes are those of a
    // picture format; empty otherwise.
    static QString pictureSuffix(const QString& source);

private:
    // The main picture of a HEIC file that is a regular file; null otherwise.
    static std::unique_ptr<QImage> decodeHeic(const QString& source);
    bool saveAsJpeg(const QString& source, const QExportFolder& folder, const QString& name) const;
    // The rest of in, from its offset, into out.
    Result copyContent(int in, int out) const;

    const std::atomic<bool>& m_stop;
};
