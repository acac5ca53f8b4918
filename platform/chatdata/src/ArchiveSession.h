#pragma once

// One open backup folder: its property lists, its keybag when encrypted and
// its manifest once readable. BackupReader, the scanner, the decryptor and the
// chat parser all read backups through it.

#include "CheckedCopies.h"
#include "Keybag.h"
#include "ManifestDatabase.h"
#include "ScannedFiles.h"
#include "ravel_backup_archive.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace ravel {

class ContentFile;
class ContentFolder;
class ReadStop;

class ArchiveSession
{
public:
    ArchiveSession() = default;
    ~ArchiveSession();
    ArchiveSession(const ArchiveSession&) = delete;
    ArchiveSession& operator=(const ArchiveSession&) = delete;

    // Reads Manifest.plist (required), Info.plist and Status.plist, and the
    // keybag of an encrypted backup. The manifest is not read yet. After a
    // failure device() still holds what Info.plist tells.
    bool open(const std::string& folder);

    const std::string& folder() const { return m_folder; }
    bool isEncrypted() const { return m_encrypted; }
    const BackupDeviceInfo& device() const { return m_device; }
    const std::vector<BackupApplication>& applications() const { return m_applications; }
    const Keybag& keybag() const { return m_keybag; }

    // Plain backups: opens Manifest.db.
    bool openManifest();
    // Encrypted backups: the password key is the output of the slow derivation
    // over the keybag's password salt (the password itself for keybags without one).
    bool unlock(const std::string& passwordKey);
    // The same after the caller has run the second derivation too (Keybag::passcodeKeyFrom).
    bool unlockWithPasscodeKey(const std::string& passcodeKey);
    // Both in one go, deriving the password key in the caller's thread.
    bool openWithPassword(const std::string& password);
    bool isManifestOpen() const { return m_manifestOpen; }
    // Gives back the pages kept of the manifest as read, until read again.
    void releaseManifestCache() const { m_manifest.releaseCache(); }

    // Entries of a domain (all when empty); unsafe paths and malformed rows are
    // skipped. visit returns false to stop.
    bool forEachEntry(const std::string& domain, const std::function<bool(const BackupEntry&)>& visit) const;
    // The same with each file's wrapped key (empty in plain backups), for
    // readers of many files that should not look each key up again.
    bool forEachEntryWithKey(const std::string& domain,
                             const std::function<bool(const BackupEntry&, const std::string& fileKey)>& visit) const;
    bool domains(std::vector<std::string>& names) const;
    bool hasFile(const std::string& fileId) const;
    // The first file of a domain, in path order, whose relative path matches
    // pattern, where '*' stands for any run of characters (for folder names
    // that differ between accounts). False when there is none.
    bool findFile(const std::string& domain, const std::string& pattern, std::string& relativePath) const;
    // Every such file, in path order: one per account for apps that keep one database each.
    std::vector<std::string> findFiles(const std::string& domain, const std::string& pattern) const;
    // The entry of a domain's file or folder at relativePath; false when the manifest has none.
    bool findEntry(const std::string& domain, const std::string& relativePath, BackupEntry& entry) const;
    // Whether the manifest has any entry in the domain.
    bool holdsDomain(const std::string& domain) const;

    // Where the stored bytes of an entry lie.
    std::string storagePath(const BackupEntry& entry) const;
    // Streams the plain bytes of a file entry, decrypting when needed.
    bool readEntry(const BackupEntry& entry, const ChunkSink& sink);
    // With the wrapped key forEachEntryWithKey gave.
    bool readEntry(const BackupEntry& entry, const std::string& fileKey, const ChunkSink& sink);
    // The buffers of one reader, kept from file to file.
    struct ReadBuffers
    {
        std::vector<char> chunk;
        std::string plain;
    };
    // The same for many threads at once, each with buffers of its own; the
    // session is only read.
    bool readEntry(const BackupEntry& entry, const std::string& fileKey, const ChunkSink& sink, ReadBuffers& buffers,
                   std::string& error) const;
    // For readers of many files: the stored bytes of a file entry opened
    // through storage, a folder of this session's own held open; false when
    // the backup does not hold them as a regular file.
    bool openStored(const BackupEntry& entry, const ContentFolder& storage, ContentFile& file) const;
    // readEntry over the file openStored opened.
    bool readStored(const BackupEntry& entry, const std::string& fileKey, ContentFile& file, const ChunkSink& sink,
                    ReadBuffers& buffers, std::string& error) const;
    // Opens the stored bytes of a file entry once, without following a link
    // and without blocking, found a regular file on the descriptor, and holds
    // them open while the session lives: every later read of the entry
    // (readEntry, extract, a database opened on heldDescriptor) reads that one
    // open file, whatever is then put at its name. False when the backup does
    // not hold it as a regular file; storedSize, when given, gets its size.
    bool holdStored(const BackupEntry& entry, std::uint64_t* storedSize = nullptr);
    // The descriptor holdStored keeps for the entry, -1 when none.
    int heldDescriptor(const BackupEntry& entry) const;
    // What holdWhole finds of a file every road reads whole (a chat database and its companions).
    enum class Hold { Whole, Damaged, Stopped, NotCopied, NoSpace };
    // holdStored, the stored file found to hold as many bytes as the manifest
    // records for the entry (padded when encrypted), never more nor fewer,
    // and the entry the manifest's only row at its domain and path: a backup
    // where they disagree is damaged on every road, never read one way by the
    // preview and another by a restore. After copyCheckedFiles the file must
    // be the one every other open session of the backup holds (ScannedFiles:
    // the preview's scan), and is read out into its private copy, the copy
    // held instead. problem says why not Whole, after the file's name.
    Hold holdWhole(const BackupEntry& entry, const ReadStop& stop, std::string& problem);
    // For a restore: from now on each file holdWhole holds is first read out,
    // plain, into a private copy (CheckedCopies) held in its place, so that
    // the check, and then the copy onto the phone, read those bytes alone.
    void copyCheckedFiles();
    bool hasCheckedCopy(const BackupEntry& entry) const { return m_copies && heldPlain(entry); }
    // Whether the file at path holds exactly the bytes of the entry's private
    // copy; false when the entry has none.
    bool matchesCheckedCopy(const BackupEntry& entry, const std::string& path) const;
    // keepGoing is asked between pieces; false stops the copy.
    bool extract(const BackupEntry& entry, const std::string& targetPath, const std::function<bool()>& keepGoing);
    // The last extract failed on the backup's side: the file is missing, not a
    // regular file, shorter than recorded or cannot be decrypted.
    bool extractFoundDamage() const { return m_extractFoundDamage; }

    const std::string& errorText() const { return m_error; }

private:
    bool fail(const std::string& text);
    bool readManifestPlist();
    bool openEncryptedManifest();
    void readInfoPlist();
    bool entryFromRow(const ManifestRow& row, BackupEntry& entry, std::string* encryptionKey) const;
    bool fileKeyOf(const BackupEntry& entry, std::string& fileKey) const;
    bool isFile(const BackupEntry& entry) const;
    bool storedSizeMatches(const BackupEntry& entry, std::uint64_t stored) const;
    Hold holdCopy(const BackupEntry& entry, const ReadStop& stop, std::string& problem);
    // Whether the entry is held as its private copy: plain bytes, never decrypted again.
    bool heldPlain(const BackupEntry& entry) const;
    void releaseHeld();

    std::string m_folder;
    bool m_encrypted = false;
    std::string m_manifestKey;
    BackupDeviceInfo m_device;
    std::vector<BackupApplication> m_applications;
    Keybag m_keybag;
    ManifestDatabase m_manifest;
    bool m_manifestOpen = false;
    ReadBuffers m_buffers;
    std::string m_error;
    bool m_extractFoundDamage = false;
    // Held stored files by file id, asked from every thread of a read.
    struct Held
    {
        int fd = -1;
        bool plain = false;
    };
    mutable std::mutex m_heldMutex;
    std::unordered_map<std::string, Held> m_held;
    std::unique_ptr<CheckedCopies> m_copies;
    std::mutex m_copyMutex;
    ScannedFiles::Identity m_folderIdentity;
};

} // namespace ravel
