/*
 * Builds a backup folder: open() writes Info.plist and starts a manifest database, then each added
 * folder or file becomes a manifest row, parents first, with file bytes stored under a subfolder
 * named by the first two characters of the file's id. A file passes through reserveFile (checks,
 * id, parent folders), writeContent (bytes, encrypted with a fresh key per file when the backup is
 * encrypted) and recordFile (manifest row and totals). finish() writes Info.plist again, then
 * Manifest.db, Manifest.plist and Status.plist. A plain backup's manifest grows in
 * Manifest.db.partial and is renamed at the end; an encrypted one stays in memory and is written
 * encrypted.
 */
#include "ArchiveWriter.h"

#include "AtomicFile.h"
#include "BackupCrypto.h"
#include "BackupPaths.h"
#include "CbcCipher.h"
#include "FileMetadata.h"
#include "PlistDocument.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace ravel {

namespace {

// Regular-file type bits with 0644 permissions, stored in each file's metadata.
constexpr std::uint32_t kFileMode = 0100644;
// Folder type bits with 0755 permissions, given to every folder entry this writer adds.
constexpr std::uint32_t kFolderMode = 040755;
// NSFileProtectionCompleteUntilFirstUserAuthentication, what apps' data gets by default.
constexpr std::uint32_t kFileProtectionClass = 3;
// The manifest key is wrapped under this class, and writeManifestDatabase unwraps it under the
// same one.
constexpr std::uint32_t kManifestProtectionClass = 4;
// Every file key and the manifest key are this many random bytes.
constexpr std::size_t kKeyLength = 32;

// Zero stands for "now": a caller with no date gets the time of the call.
std::time_t nowOr(std::time_t value)
{
    return value ? value : std::time(nullptr);
}

// Sixteen random bytes as uppercase hex, with dashes before bytes 4, 6, 8 and 10, giving groups of
// 8, 4, 4, 4 and 12 characters.
std::string uuidText()
{
    std::string bytes;
    BackupCrypto::randomBytes(16, bytes);
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text.push_back(hex[byte >> 4]);
        text.push_back(hex[byte & 0x0f]);
    }
    return text;
}

// Info.plist is written with binary false (XML); Manifest.plist and Status.plist with true.
bool writePlist(const std::string& path, plist_t root, bool binary, std::string& error, DiskSpace& disk)
{
    PlistDocument document(root);
    return AtomicFile::writeWhole(path, binary ? document.toBinary() : document.toXml(), error, &disk);
}

} // namespace

// Removes Manifest.db.partial when finish() never renamed it; after a successful rename the path
// is empty and nothing is removed.
ArchiveWriter::~ArchiveWriter()
{
    if (!m_partialManifest.empty())
        std::remove(m_partialManifest.c_str());
}

// Keeps the message for errorText() and returns false, so callers can write return fail(...).
bool ArchiveWriter::fail(const std::string& text)
{
    m_error = text;
    return false;
}

bool ArchiveWriter::open(const std::string& folder, const BackupDeviceInfo& device,
                         const BackupEncryption* encryption, bool replaceExisting)
{
    // m_open stays false until every step below succeeds, so after a failed open the add methods
    // refuse.
    m_open = false;
    m_folder = folder;
    m_device = device;
    // Fixed once, so Info.plist, folder entries, Manifest.plist and Status.plist all carry the
    // same date.
    m_device.lastBackupDate = nowOr(device.lastBackupDate);
    m_encrypted = encryption != nullptr;
    // Only the three files that mark a backup are removed; stored files already in the folder
    // stay.
    if (replaceExisting) {
        for (const char* name : {"Status.plist", "Manifest.plist", "Manifest.db"})
            std::remove(BackupPaths::join(folder, name).c_str());
    }
    // Either manifest still present, because replaceExisting was off or its removal failed,
    // refuses the open.
    struct stat info {};
    if (stat(BackupPaths::join(folder, "Manifest.plist").c_str(), &info) == 0
        || stat(BackupPaths::join(folder, "Manifest.db").c_str(), &info) == 0)
        return fail("The folder " + folder + " already holds a backup.");
    if (!AtomicFile::makeFolders(folder, m_error, &m_disk))
        return false;
    // A random manifest key is wrapped by the new keybag and only its wrapped form is kept:
    // writeManifestDatabase unwraps it, writeManifestPlist stores it as it is.
    if (m_encrypted) {
        std::string manifestKey;
        if (!m_keybag.create(*encryption))
            return fail(m_keybag.errorText());
        if (!BackupCrypto::randomBytes(kKeyLength, manifestKey)
            || !m_keybag.wrapClassedKey(kManifestProtectionClass, manifestKey, m_manifestKey))
            return fail("The backup keys could not be made.");
    }
    // An encrypted backup's manifest never touches the disk in the clear.
    m_partialManifest = m_encrypted ? std::string() : BackupPaths::join(folder, "Manifest.db.partial");
    // Encrypted: an in-memory database; plain: a database file at the partial path.
    if (!(m_encrypted ? m_manifest.create() : m_manifest.createFile(m_partialManifest)))
        return fail(m_manifest.errorText());
    // Written now with no applications yet; finish() writes it again after the addApplication
    // calls.
    m_open = writeInfoPlist();
    return m_open;
}

// Only collected here; the list reaches the disk in finish(), in Info.plist and Manifest.plist.
void ArchiveWriter::addApplication(const BackupApplication& application)
{
    m_applications.push_back(application);
}

// allowRoot lets addFolder take an empty path, the domain's root; files always need a non-empty
// path.
bool ArchiveWriter::checkDomainAndPath(const std::string& domain, const std::string& relativePath, bool allowRoot)
{
    if (!m_open)
        return fail("The backup writer is not open.");
    if (!BackupPaths::isSafeDomain(domain))
        return fail("The domain \"" + domain + "\" cannot be stored in a backup.");
    if ((!allowRoot && relativePath.empty()) || !BackupPaths::isSafeRelativePath(relativePath))
        return fail("The path \"" + relativePath + "\" cannot be stored in a backup.");
    return true;
}

bool ArchiveWriter::addFolderChain(const std::string& domain, const std::string& relativePath)
{
    // Files of one folder usually come in a row, so the last folder made is remembered; the
    // non-empty domain test keeps the initial empty cache from matching.
    if (relativePath == m_lastFolderPath && domain == m_lastFolderDomain && !m_lastFolderDomain.empty())
        return true;
    const std::string fileId = BackupPaths::fileIdFor(domain, relativePath);
    // An id already recorded is taken as present together with its parents, so no second row is
    // made.
    if (!m_fileIds.count(fileId) && !addFolderEntry(domain, relativePath, fileId))
        return false;
    m_lastFolderDomain = domain;
    m_lastFolderPath = relativePath;
    return true;
}

// The entries of a folder missing from the backup and of its missing parents.
bool ArchiveWriter::addFolderEntry(const std::string& domain, const std::string& relativePath,
                                   const std::string& fileId)
{
    // Each parent's chain goes in before the folder's own row; the recursion ends at the empty
    // path, the domain root, which has no parent.
    if (!relativePath.empty() && !addFolderChain(domain, BackupPaths::parentOf(relativePath)))
        return false;
    FileMetadata metadata;
    metadata.relativePath = relativePath;
    metadata.mode = kFolderMode;
    metadata.lastModified = m_device.lastBackupDate;
    // Folders and files share this counter, so every entry gets a distinct inode in the order
    // entries are made.
    metadata.inode = m_nextInode++;
    if (!m_manifest.insert({fileId, domain, relativePath, static_cast<int>(BackupEntryKind::Folder),
                            metadata.encode()}))
        return fail(m_manifest.errorText());
    m_fileIds.insert(fileId);
    return true;
}

bool ArchiveWriter::addFolder(const std::string& domain, const std::string& relativePath)
{
    // A folder already in the backup is accepted again without a new row, unlike a file.
    return checkDomainAndPath(domain, relativePath, true) && addFolderChain(domain, relativePath);
}

bool ArchiveWriter::addFile(const std::string& domain, const std::string& relativePath, std::time_t lastModified,
                            const ChunkSource& source)
{
    // The three steps in sequence on the calling thread.
    PendingFile file;
    if (!reserveFile(domain, relativePath, lastModified, file))
        return false;
    std::string error;
    if (!writeContent(file, source, error))
        return fail(error);
    return recordFile(file);
}

bool ArchiveWriter::reserveFile(const std::string& domain, const std::string& relativePath, std::time_t lastModified,
                                PendingFile& file)
{
    if (!checkDomainAndPath(domain, relativePath, false))
        return false;
    const std::string fileId = BackupPaths::fileIdFor(domain, relativePath);
    // A second file at the same domain and path, or a path already added as a folder, has the same
    // id and is refused.
    if (m_fileIds.count(fileId))
        return fail("The backup already holds " + domain + "/" + relativePath + ".");
    if (!addFolderChain(domain, BackupPaths::parentOf(relativePath)))
        return false;

    // Each two-character subfolder is made once, then remembered in m_storageFolders.
    const std::string storageFolder = BackupPaths::join(m_folder, fileId.substr(0, 2));
    if (!m_storageFolders.count(storageFolder)) {
        if (!AtomicFile::makeFolders(storageFolder, m_error, &m_disk))
            return false;
        m_storageFolders.insert(storageFolder);
    }
    // Taken before any bytes are written, so a second reservation of this path fails even while
    // this file's content is still being written on another thread.
    m_fileIds.insert(fileId);

    // Reset so that no field of a reused PendingFile, such as an earlier encryptionKey or
    // encodedMetadata, carries over.
    file = PendingFile();
    file.fileId = fileId;
    file.domain = domain;
    file.metadata.relativePath = relativePath;
    file.metadata.mode = kFileMode;
    file.metadata.protectionClass = kFileProtectionClass;
    file.metadata.lastModified = nowOr(lastModified);
    file.metadata.inode = m_nextInode++;
    return true;
}

// Touches only the PendingFile it is handed, reads the writer's settings and writes through the
// mutable m_disk, which is why it may run on other threads.
bool ArchiveWriter::writeContent(PendingFile& file, const ChunkSource& source, std::string& error) const
{
    FileMetadata& metadata = file.metadata;
    const std::string& relativePath = metadata.relativePath;
    // Counts the plain bytes the source hands over, before encryption and padding; recordFile adds
    // this to totalSize.
    metadata.size = 0;
    CbcCipher cipher;
    if (m_encrypted) {
        // The fresh key is wrapped into the metadata and starts the cipher, then is wiped whether
        // or not those steps succeeded.
        std::string fileKey;
        const bool keyed = BackupCrypto::randomBytes(kKeyLength, fileKey)
            && m_keybag.wrapClassedKey(kFileProtectionClass, fileKey, metadata.encryptionKey)
            && cipher.start(CbcCipher::Direction::Encrypt, fileKey);
        BackupCrypto::wipe(fileKey);
        if (!keyed) {
            error = "The key of " + relativePath + " could not be made.";
            return false;
        }
    }

    AtomicFile target;
    // Bytes go to a temporary file beside the storage path and appear under the real name only at
    // commit(); on the early returns below the AtomicFile destructor removes that temporary file.
    if (!target.open(BackupPaths::storagePath(m_folder, file.fileId), &m_disk)) {
        error = target.errorText();
        return false;
    }
    std::string encrypted;
    // Called once per chunk; returning false stops the source. CBC may hold back a partial block,
    // so a chunk can yield fewer, even zero, output bytes.
    const bool copied = source([&](const char* data, std::size_t length) {
        metadata.size += length;
        if (!m_encrypted)
            return target.write(data, length);
        encrypted.clear();
        return cipher.update(data, length, encrypted) && target.write(encrypted.data(), encrypted.size());
    });
    // The final padded block is flushed only after the source has handed over every chunk.
    if (copied && m_encrypted) {
        encrypted.clear();
        if (!cipher.finish(encrypted) || !target.write(encrypted.data(), encrypted.size())) {
            error = target.errorText().empty() ? "The file " + relativePath + " could not be encrypted."
                                               : target.errorText();
            return false;
        }
    }
    // With no write error on target, the source itself stopped, which is reported as a read
    // failure.
    if (!copied) {
        error = target.errorText().empty() ? "The file " + relativePath + " could not be read." : target.errorText();
        target.discard();
        return false;
    }
    if (!target.commit()) {
        error = target.errorText();
        return false;
    }
    // Encoded only once the bytes are in place, so recordFile never stores metadata of a file
    // whose content failed.
    file.encodedMetadata = metadata.encode();
    return true;
}

bool ArchiveWriter::recordFile(const PendingFile& file)
{
    // Runs on the writer's thread in the order files were reserved; manifest rows and counters are
    // not shared with writeContent.
    if (!m_manifest.insert({file.fileId, file.domain, file.metadata.relativePath,
                            static_cast<int>(BackupEntryKind::File), file.encodedMetadata}))
        return fail(m_manifest.errorText());
    ++m_fileCount;
    m_totalSize += file.metadata.size;
    return true;
}

bool ArchiveWriter::writeInfoPlist()
{
    // Several keys repeat one field: both names take deviceName, both product keys productType,
    // both identifiers the udid.
    plist_t root = plist_new_dict();
    auto put = [root](const char* key, const std::string& value) {
        plist_dict_set_item(root, key, plist_new_string(value.c_str()));
    };
    put("Build Version", m_device.buildVersion);
    put("Device Name", m_device.deviceName);
    put("Display Name", m_device.deviceName);
    // A fresh GUID at each call, so the Info.plist of open() and the one of finish() differ in it.
    put("GUID", uuidText());
    // IMEI and phone number are left out when empty rather than written as empty strings.
    if (!m_device.imei.empty())
        put("IMEI", m_device.imei);
    if (!m_device.phoneNumber.empty())
        put("Phone Number", m_device.phoneNumber);
    plist_dict_set_item(root, "Last Backup Date", PlistDocument::newDate(m_device.lastBackupDate));
    put("Product Name", m_device.productType);
    put("Product Type", m_device.productType);
    put("Product Version", m_device.productVersion);
    put("Serial Number", m_device.serialNumber);
    put("Target Identifier", m_device.udid);
    put("Target Type", "Device");
    put("Unique Identifier", m_device.udid);
    plist_t installed = plist_new_array();
    for (const BackupApplication& application : m_applications)
        plist_array_append_item(installed, plist_new_string(application.bundleId.c_str()));
    plist_dict_set_item(root, "Installed Applications", installed);
    return writePlist(BackupPaths::join(m_folder, "Info.plist"), root, false, m_error, m_disk);
}

bool ArchiveWriter::writeManifestDatabase()
{
    // Plain backup: the database file is closed before the rename, and the path is cleared so the
    // destructor leaves Manifest.db alone.
    if (!m_partialManifest.empty()) {
        if (!m_manifest.closeFile())
            return fail(m_manifest.errorText());
        if (std::rename(m_partialManifest.c_str(), BackupPaths::join(m_folder, "Manifest.db").c_str()) != 0)
            return fail("Cannot write " + BackupPaths::join(m_folder, "Manifest.db") + ": " + std::strerror(errno) + ".");
        m_partialManifest.clear();
        return true;
    }
    // Encrypted backup: the in-memory database becomes bytes, encrypted in one piece with the
    // unwrapped manifest key.
    std::string bytes;
    if (!m_manifest.serialize(bytes))
        return fail(m_manifest.errorText());
    if (m_encrypted) {
        std::string key;
        std::string encrypted;
        CbcCipher cipher;
        if (!m_keybag.unwrapClassedKey(m_manifestKey, key) || !cipher.start(CbcCipher::Direction::Encrypt, key)
            || !cipher.update(bytes.data(), bytes.size(), encrypted) || !cipher.finish(encrypted))
            return fail("Manifest.db could not be encrypted.");
        bytes.swap(encrypted);
    }
    return AtomicFile::writeWhole(BackupPaths::join(m_folder, "Manifest.db"), bytes, m_error, &m_disk);
}

bool ArchiveWriter::writeManifestPlist()
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "Version", plist_new_string("10.0"));
    plist_dict_set_item(root, "SystemDomainsVersion", plist_new_string("24.0"));
    plist_dict_set_item(root, "Date", PlistDocument::newDate(m_device.lastBackupDate));
    plist_dict_set_item(root, "WasPasscodeSet", plist_new_bool(0));
    plist_dict_set_item(root, "IsEncrypted", plist_new_bool(m_encrypted ? 1 : 0));
    // Only an encrypted backup carries the keybag and the wrapped manifest key, as raw data items.
    if (m_encrypted) {
        const std::string keybag = m_keybag.serialize();
        plist_dict_set_item(root, "BackupKeyBag", plist_new_data(keybag.data(), keybag.size()));
        plist_dict_set_item(root, "ManifestKey", plist_new_data(m_manifestKey.data(), m_manifestKey.size()));
    }
    plist_t lockdown = plist_new_dict();
    plist_dict_set_item(lockdown, "DeviceName", plist_new_string(m_device.deviceName.c_str()));
    plist_dict_set_item(lockdown, "ProductType", plist_new_string(m_device.productType.c_str()));
    plist_dict_set_item(lockdown, "ProductVersion", plist_new_string(m_device.productVersion.c_str()));
    plist_dict_set_item(lockdown, "BuildVersion", plist_new_string(m_device.buildVersion.c_str()));
    plist_dict_set_item(lockdown, "SerialNumber", plist_new_string(m_device.serialNumber.c_str()));
    plist_dict_set_item(lockdown, "UniqueDeviceID", plist_new_string(m_device.udid.c_str()));
    plist_dict_set_item(root, "Lockdown", lockdown);
    plist_t applications = plist_new_dict();
    for (const BackupApplication& application : m_applications) {
        plist_t item = plist_new_dict();
        plist_dict_set_item(item, "CFBundleIdentifier", plist_new_string(application.bundleId.c_str()));
        plist_dict_set_item(item, "CFBundleVersion", plist_new_string(application.version.c_str()));
        plist_dict_set_item(item, "ContainerContentClass", plist_new_string("Data/Application"));
        plist_dict_set_item(item, "Path", plist_new_string(application.containerPath.c_str()));
        // One entry per application, keyed by its bundle id.
        plist_dict_set_item(applications, application.bundleId.c_str(), item);
    }
    plist_dict_set_item(root, "Applications", applications);
    return writePlist(BackupPaths::join(m_folder, "Manifest.plist"), root, true, m_error, m_disk);
}

bool ArchiveWriter::writeStatusPlist()
{
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "BackupState", plist_new_string("new"));
    plist_dict_set_item(root, "Date", PlistDocument::newDate(m_device.lastBackupDate));
    plist_dict_set_item(root, "IsFullBackup", plist_new_bool(0));
    plist_dict_set_item(root, "SnapshotState", plist_new_string("finished"));
    plist_dict_set_item(root, "UUID", plist_new_string(uuidText().c_str()));
    plist_dict_set_item(root, "Version", plist_new_string("3.3"));
    return writePlist(BackupPaths::join(m_folder, "Status.plist"), root, true, m_error, m_disk);
}

bool ArchiveWriter::finish()
{
    if (!m_open)
        return fail("The backup writer is not open.");
    // Cleared first, so the add methods refuse from now on and a second finish() fails even when
    // this one does not succeed.
    m_open = false;
    // Each step runs only if the one before succeeded, Status.plist last; as Manifest.db precedes
    // Manifest.plist and open() refuses either, a finish stopping between them leaves a folder
    // only replaceExisting reuses.
    return writeInfoPlist() && writeManifestDatabase() && writeManifestPlist() && writeStatusPlist();
}

} // namespace ravel
