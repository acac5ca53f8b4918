#pragma once

// C++ access to iPhone backup folders, beside the devdata_* calls of
// ravel_chat_data.h: a writer that makes a backup folder in the format that
// iTunes, Finder and idevicebackup2 write (plain or encrypted with a password),
// and a reader that lists and extracts its files.
//
// A backup folder holds Info.plist, Manifest.plist, Status.plist, Manifest.db
// (SQLite, table Files) and each file's bytes under <first two characters of
// its file id>/<file id>, the file id being the SHA-1 of "<domain>-<relativePath>".
//
// Failures are reported by false results and errorText(); nothing throws.
// An object is used from one thread at a time.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ravel {
class ArchiveWriter;
class ArchiveSession;
} // namespace ravel

namespace ravel {

#pragma GCC visibility push(default)

// The device a backup was made from (Info.plist and the "Lockdown" part of Manifest.plist).
struct BackupDeviceInfo
{
    std::string udid;            // "Unique Identifier"; names the backup folder by convention
    std::string deviceName;      // "Device Name", e.g. "Anna's iPhone"
    std::string productType;     // "Product Type", e.g. "iPhone14,2"
    std::string productVersion;  // "Product Version", the iOS version, e.g. "17.4.1"
    std::string buildVersion;    // "Build Version", e.g. "21E236"
    std::string serialNumber;    // "Serial Number"
    std::string imei;            // "IMEI", may be empty
    std::string phoneNumber;     // "Phone Number", may be empty
    std::time_t lastBackupDate = 0;  // "Last Backup Date", seconds since 1970 UTC; 0 = now when writing
};

// One installed app recorded in the backup (the "Applications" dictionary of Manifest.plist).
struct BackupApplication
{
    std::string bundleId;       // e.g. "net.whatsapp.WhatsApp"
    std::string version;        // CFBundleVersion, may be empty
    std::string containerPath;  // "Path" on the device, may be empty
};

// Kinds of entries in Manifest.db, the values of its "flags" column.
enum class BackupEntryKind : int { File = 1, Folder = 2, Link = 4 };

// One entry of Manifest.db.
struct BackupEntry
{
    std::string fileId;        // 40 lower-case hex digits
    std::string domain;        // e.g. "AppDomainGroup-group.net.whatsapp.WhatsApp.shared"
    std::string relativePath;  // inside the domain, "/"-separated, never absolute, never ".."
    BackupEntryKind kind = BackupEntryKind::File;
    std::uint64_t size = 0;             // plain size in bytes (0 for folders and links)
    std::time_t lastModified = 0;       // seconds since 1970 UTC
    std::uint32_t protectionClass = 0;  // data protection class on the device
    std::uint32_t mode = 0;             // POSIX mode bits as on the device
    std::string linkTarget;             // for links only
};

// Options of an encrypted backup. The iteration counts default to the values
// real devices use; tests may lower them to keep a password check fast.
struct BackupEncryption
{
    std::string password;                      // UTF-8, must not be empty
    std::uint32_t passwordRounds = 10000000;   // PBKDF2-HMAC-SHA256 rounds (keybag "DPIC")
    std::uint32_t keyRounds = 10000;           // PBKDF2-HMAC-SHA1 rounds (keybag "ITER")
};

// Writes one backup folder. Call open(), add files and folders, then finish().
// Manifest.db, Manifest.plist and Status.plist are written by finish() only, so
// a folder whose writing stopped half-way never looks like a complete backup.
class BackupWriter
{
public:
    BackupWriter();
    ~BackupWriter();
    BackupWriter(const BackupWriter&) = delete;
    BackupWriter& operator=(const BackupWriter&) = delete;

    // Starts a plain backup in folder, which is created when missing and must
    // not already hold a backup. Info.plist is written at once.
    bool open(const std::string& folder, const BackupDeviceInfo& device);
    // Starts a backup encrypted with encryption.password.
    bool openEncrypted(const std::string& folder, const BackupDeviceInfo& device,
                       const BackupEncryption& encryption);

    // Records an installed app; its "AppDomain-<bundleId>" holds its files.
    void addApplication(const BackupApplication& application);

    // Adds a file from bytes in memory or from a file on the computer (read as
    // it is copied, so large files are fine). Parent folders of relativePath
    // get their own folder entries. A relativePath that is empty, absolute or
    // contains ".." is refused; adding the same domain and path twice replaces
    // nothing and fails.
    bool addFile(const std::string& domain, const std::string& relativePath,
                 const std::string& bytes, std::time_t lastModified = 0);
    bool addFileFromPath(const std::string& domain, const std::string& relativePath,
                         const std::string& sourcePath);
    // Adds many files from the computer, their bytes copied on several threads
    // at once. keepGoing is asked between pieces, from any of those threads; a
    // stop or a failure leaves the backup unfinished.
    struct PathFile
    {
        std::string domain;
        std::string relativePath;
        std::string sourcePath;
    };
    bool addFilesFromPaths(const std::vector<PathFile>& files, const std::function<bool()>& keepGoing);
    // Adds a folder entry (with its parents).
    bool addFolder(const std::string& domain, const std::string& relativePath);

    // Writes Manifest.db, Manifest.plist and Status.plist. After a failure the
    // folder stays incomplete and errorText() says why (e.g. a full disk).
    bool finish();

    // Whether a write of this backup failed because the computer's disk (or
    // the user's share of it) is full; the backup needs more room, not a retry.
    bool isDiskFull() const;
    // For simulated computers: the disk refuses this writer's bytes beyond the
    // next `bytes` with the system error systemError (ENOSPC as a full disk,
    // EIO as a broken one), the written part of a write kept. Call before open().
    void refuseWritesAfter(std::uint64_t bytes, int systemError);

    // Number of file entries added so far and their total plain size.
    std::uint64_t fileCount() const;
    std::uint64_t totalSize() const;

    const std::string& errorText() const;

private:
    bool start(const std::string& folder, const BackupDeviceInfo& device, const BackupEncryption* encryption);

    std::unique_ptr<ArchiveWriter> m_writer;
    std::string m_error;
    bool m_refusesWrites = false;
    std::uint64_t m_bytesBeforeRefusal = 0;
    int m_refusalError = 0;
};

// What BackupReader::checkChatDatabase finds of an app's chat database.
enum class ChatDatabaseState : int {
    Absent,    // the backup holds nothing of the app's chat data
    Sound,     // it opens as the app's database
    Damaged,   // the app's data is there but its database is missing, shorter
               // than recorded, not a database or without the app's tables
    Unchecked, // this computer could not make the copy the check reads
    NoSpace,   // the same, because the temporary folder's disk is full
    UnknownVersion // SQLite's check finds it sound and it is still the app's
                   // store (Core Data's tables, its chat and message tables),
                   // but it lacks a column the app's reader needs: a version of
                   // the app whose chats cannot be read here, though the app
                   // reads them. A database without those tables is Damaged.
};

// Reads one backup folder, plain or encrypted.
class BackupReader
{
public:
    BackupReader();
    ~BackupReader();
    BackupReader(const BackupReader&) = delete;
    BackupReader& operator=(const BackupReader&) = delete;

    // Opens the backup in folder. An encrypted backup needs its password; a
    // wrong one fails with errorText() "The backup password is not correct.".
    // Checking a password runs the key derivation of the backup (seconds for
    // backups made by real devices).
    bool open(const std::string& folder, const std::string& password = std::string());

    // Whether the folder's Manifest.plist marks it encrypted; valid after open()
    // and also after open() failed for a wrong or missing password.
    bool isEncrypted() const;
    BackupDeviceInfo device() const;
    std::vector<BackupApplication> applications() const;

    // Entries of one domain, or of every domain when domain is empty, in
    // Manifest.db order. Entries whose relative path is absolute or climbs out
    // with ".." are left out.
    std::vector<BackupEntry> entries(const std::string& domain = std::string()) const;
    // Every domain that has at least one entry.
    std::vector<std::string> domains() const;

    // Writes the plain bytes of a file entry to targetPath (replaced when it
    // exists; written to a temporary name first and renamed at the end).
    bool extract(const BackupEntry& entry, const std::string& targetPath);
    // The same, asking keepGoing between pieces of the file: false stops the
    // copy (a large file too) and leaves no partial file behind.
    bool extract(const BackupEntry& entry, const std::string& targetPath, const std::function<bool()>& keepGoing);
    // The last extract failed because the backup does not hold the file whole
    // (missing, shorter than recorded, unreadable or undecryptable), not
    // because of the target or a stop.
    bool extractFoundDamage() const;
    // Reads the plain bytes of a small file entry into memory.
    bool readFile(const BackupEntry& entry, std::string& bytes);

    // Checks the chat databases of the app with this bundle id (one of the five
    // chat apps), every account's: each is read where it lies, or out of an
    // encrypted backup (or with its log) into a private temporary folder and
    // opened there. keepGoing is asked between pieces and rows, and from a
    // watching thread while SQLite checks a database: once it says no, it is
    // not asked again and the check ends as Unchecked. errorText() says why it
    // is not Sound. UnknownVersion only when no account is worse.
    ChatDatabaseState checkChatDatabase(const std::string& bundleId, const std::function<bool()>& keepGoing);
    // For a restore, before checkChatDatabase: each file the check reads (every
    // account's database, its log and journal, each other database the app's
    // reader opens) is first read out once into a private temporary copy,
    // and from then on the check and extract read that copy alone, whatever
    // is written at or into the backup's file. The copies go with the reader.
    void copyCheckedFiles();
    // Whether the check read the entry through its private copy.
    bool hasCheckedCopy(const BackupEntry& entry) const;
    // Whether the file at path holds exactly the bytes of the entry's private
    // copy (their SHA-256 compared): what a restore wrote is what it checked.
    bool holdsCheckedBytes(const BackupEntry& entry, const std::string& path) const;

    const std::string& errorText() const;

private:
    std::unique_ptr<ArchiveSession> m_session;
    std::string m_error;
};

#pragma GCC visibility pop

} // namespace ravel
