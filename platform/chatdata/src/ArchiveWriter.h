#pragma once

// Writes a backup folder entry by entry: each file's bytes go straight to
// their hashed place (encrypted with a key of their own when the backup is
// encrypted), the manifest is kept in memory and written by finish().

#include "ArchiveSession.h"
#include "DiskSpace.h"
#include "FileMetadata.h"
#include "Keybag.h"
#include "ManifestDatabase.h"
#include "ravel_backup_archive.h"

#include <functional>
#include <unordered_set>
#include <string>
#include <vector>

namespace ravel {

// Feeds a file's bytes to the sink, piece by piece.
using ChunkSource = std::function<bool(const ChunkSink& sink)>;

class ArchiveWriter
{
public:
    ArchiveWriter() = default;
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // With replaceExisting a backup already in folder is overwritten (its
    // manifest goes first, so it is incomplete until finish()); else refused.
    bool open(const std::string& folder, const BackupDeviceInfo& device, const BackupEncryption* encryption,
              bool replaceExisting = false);
    void addApplication(const BackupApplication& application);
    bool addFile(const std::string& domain, const std::string& relativePath, std::time_t lastModified,
                 const ChunkSource& source);

    // addFile in three steps, so that many files' bytes can be written at once:
    // reserveFile, addFolder and recordFile on the writer's thread, files
    // recorded in the order reserved; writeContent on any thread, for
    // different reserved files at the same time, also while the writer's
    // thread reserves others.
    struct PendingFile
    {
        std::string fileId;
        std::string domain;
        FileMetadata metadata;
        std::string encodedMetadata;  // made by writeContent, on its thread
    };
    bool reserveFile(const std::string& domain, const std::string& relativePath, std::time_t lastModified,
                     PendingFile& file);
    bool writeContent(PendingFile& file, const ChunkSource& source, std::string& error) const;
    bool recordFile(const PendingFile& file);
    bool addFolder(const std::string& domain, const std::string& relativePath);
    bool finish();

    // The disk refuses this writer's bytes beyond the next `bytes` with systemError.
    void refuseWritesAfter(std::uint64_t bytes, int systemError) { m_disk.refuseAfter(bytes, systemError); }
    // Whether a write of the backup found the disk full.
    bool isDiskFull() const { return m_disk.wasFull() || m_manifest.isDiskFull(); }

    std::uint64_t fileCount() const { return m_fileCount; }
    std::uint64_t totalSize() const { return m_totalSize; }
    const std::string& errorText() const { return m_error; }

private:
    bool fail(const std::string& text);
    bool checkDomainAndPath(const std::string& domain, const std::string& relativePath, bool allowRoot);
    bool addFolderChain(const std::string& domain, const std::string& relativePath);
    bool addFolderEntry(const std::string& domain, const std::string& relativePath, const std::string& fileId);
    bool writeInfoPlist();
    bool writeManifestPlist();
    bool writeStatusPlist();
    bool writeManifestDatabase();

    std::string m_folder;
    // Written through from the copying threads as well.
    mutable DiskSpace m_disk;
    // A plain backup's manifest grows in a file beside it, not in memory.
    std::string m_partialManifest;
    BackupDeviceInfo m_device;
    std::vector<BackupApplication> m_applications;
    bool m_encrypted = false;
    Keybag m_keybag;
    std::string m_manifestKey;
    ManifestDatabase m_manifest;
    std::unordered_set<std::string> m_fileIds;
    std::unordered_set<std::string> m_storageFolders;
    // The folder whose entries were made last: files of one folder mostly come together.
    std::string m_lastFolderDomain;
    std::string m_lastFolderPath;
    std::uint64_t m_fileCount = 0;
    std::uint64_t m_totalSize = 0;
    std::uint64_t m_nextInode = 1000;
    bool m_open = false;
    std::string m_error;
};

} // namespace ravel
