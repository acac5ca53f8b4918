#pragma once

// Names inside a backup folder: file ids, where their bytes lie, and which
// relative paths may be used at all.

#include <string>

namespace ravel {

class BackupPaths
{
public:
    // The SHA-1 of "<domain>-<relativePath>" in lower-case hex.
    static std::string fileIdFor(const std::string& domain, const std::string& relativePath);
    static bool isFileId(const std::string& text);
    // <folder>/<first two characters>/<fileId>; fileId must pass isFileId.
    static std::string storagePath(const std::string& folder, const std::string& fileId);
    // False for absolute paths, paths with a ".." part and paths with a NUL byte.
    // The empty path (a domain's root) is safe.
    static bool isSafeRelativePath(const std::string& path);
    // A domain is one name ("AppDomain-<bundle id>"): never empty, never "." or
    // "..", without "/" or NUL, so that it can name a folder of its own.
    static bool isSafeDomain(const std::string& domain);
    // The name of a file's stored bytes below the backup folder: "<first two>/<fileId>".
    static std::string storageName(const std::string& fileId);
    // a/b/c -> a/b; a -> "".
    static std::string parentOf(const std::string& path);
    static std::string fileNameOf(const std::string& path);
    static std::string join(const std::string& folder, const std::string& name);
};

} // namespace ravel
