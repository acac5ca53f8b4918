#pragma once

#include "QExportWrite.h"

#include <QString>

#include <atomic>
#include <functional>

class QExportFolder;
class QImage;

// Copies the files of an export out of a backup: never through a link at either
// end, never over an existing file, new files private to the user. A HEIC
// picture is written as JPEG when it can be decoded. The first copy that finds
// the disk full halts the copier: no later file is tried.
class QExportFileCopier
{
public:
    enum Result {
        Copied,
        NotHeld, // the backup has no regular file there: nothing to copy
        Failed,  // the backup holds the file but it could not be read or written
        NameTaken, // something holds the name in the folder: nothing written
        Stopped, // stopped or halted before the file was done: nothing kept
        NoSpace, // the disk is full: nothing kept, and the copier halted
    };

    // write puts the bytes into the files; the system's write when empty.
    explicit QExportFileCopier(const std::atomic<bool>& stop, const QExportWrite::Function& write = {});

    // Ends every copy at its next block and refuses those not begun.
    void halt() const { m_halted = true; }
    bool isHalted() const { return m_halted.load(); }
    // Whether the export was stopped or the copier halted.
    bool isEnding() const { return m_stop.load() || m_halted.load(); }
    // Whether a copy found the disk full.
    bool foundNoSpace() const { return m_noSpace.load(); }

    // Given the source open, before its bytes are copied: what the caller
    // reads of it (by pread, leaving its offset), with no second open.
    using Look = std::function<void(int source)>;

    // Copies source to the file name in folder, look seeing it first when
    // given. Any thread.
    Result copy(const QString& source, const QExportFolder& folder, const QString& name,
                const Look& look = {}) const;
    // Gives the file fromName of from, written by this export, the second name
    // name in folder: a hard link where the file system allows, else a clone
    // of its blocks, else a copy of its bytes. Any thread.
    Result link(const QExportFolder& from, const QString& fromName, const QExportFolder& folder,
                const QString& name) const;
    // For a HEIC picture, given the name of its JPEG in jpegName: decodes it and
    // writes that, name becoming jpegName; when it cannot be decoded, or without
    // a jpegName, a plain copy. look sees the source as copy's does, either way.
    Result copyPicture(const QString& source, const QExportFolder& folder, QString& name,
                       const QString& jpegName, const Look& look = {}) const;

    // Writes picture as the JPEG name in folder, its transparency over white:
    // Copied; Failed when the name is taken or it cannot be encoded; NoSpace.
    Result writeJpeg(const QImage& picture, const QExportFolder& folder, const QString& name) const;

    // Whether path ends in ".heic" in any case; then path becomes "<stem>.JPG".
    static bool isHeicFileSuffix(QString& path);
    // ".jpg", ".png" ... for a regular file whose first bytes are those of a
    // picture format; empty otherwise.
    static QString pictureSuffix(const QString& source);
    // The same for the regular file open as file, read without moving its offset.
    static QString pictureSuffix(int file);

private:
    // Copied; NoSpace; Failed for a picture that cannot be converted, then copied as it is.
    Result saveAsJpeg(const QString& source, const QExportFolder& folder, const QString& name,
                      const Look& look) const;
    // Writes the open file in, read from source, as the file name in folder,
    // closing in; its blocks shared when clone and the file system can.
    Result writeFrom(int in, const QString& source, const QExportFolder& folder, const QString& name,
                     bool clone) const;
    // The rest of in, from its offset, into out; a failure leaves its error in error.
    Result copyContent(int in, int out, int& error) const;
    // Failed, or NoSpace (halting the copier) when error says the disk is full.
    Result failure(int error) const;

    const std::atomic<bool>& m_stop;
    mutable std::atomic<bool> m_halted{false};
    mutable std::atomic<bool> m_noSpace{false};
    const QExportWrite::Function m_write;
    // The system's own copy between files, which a given write function replaces.
    const bool m_inKernel;
};
