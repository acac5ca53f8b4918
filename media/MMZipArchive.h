#pragma once

#include <atomic>

enum MMZipArchiveErrorCode {
    MMZipArchiveErrorNone = 0,
    // The archive cannot be opened or the destination is no folder.
    MMZipArchiveErrorOpen = -1,
    // An entry could not be read, written or closed, or the cancel flag was raised.
    MMZipArchiveErrorEntry = -2,
    MMZipArchiveErrorDirectory = -3,
    // An entry would land outside the destination: "..", an absolute name, a
    // link or special file, or a link already in the destination on its way.
    MMZipArchiveErrorUnsafeEntry = -4,
    // An entry uses an encryption the unzip library cannot read (AES).
    MMZipArchiveErrorUnsupportedEncryption = -5,
    MMZipArchiveErrorStopped = -7,
};

using MMZipProgressHandler = bool (*)(const char* archivePath, long done, long total, void* user);
using MMZipCompletionHandler = void (*)(const char* archivePath, bool ok, MMZipArchiveErrorCode code, void* user);

// Extracts a zip archive into a folder. Every entry is checked before anything
// is written, so an archive with an entry that would leave the folder writes
// nothing; the process's working directory is never changed.
class MMZipArchive
{
public:
    MMZipArchive() = default;
    virtual ~MMZipArchive() = default;

    // The extraction itself; the completion handler is never called here.
    // `overwrite` and `unused` are not read: existing files are replaced.
    static bool UnzipFileAtPath(const char* archivePath, const char* destination, bool overwrite, bool writeFiles,
                                int unused, const char* password, MMZipArchiveErrorCode* error,
                                MMZipProgressHandler progress, MMZipCompletionHandler completion, void* user,
                                const std::atomic_bool* cancel);
    // Writes the files without a password and reports the outcome to the
    // completion handler when one is given.
    static bool UnzipFileAtPath(const char* archivePath, const char* destination, MMZipProgressHandler progress,
                                MMZipCompletionHandler completion, void* user, const std::atomic_bool* cancel);
};
