/*
 * Opens a backup folder, reads its property lists and manifest database, lists and finds its
 * entries, and reads or copies stored files, decrypting them when the backup is encrypted. open
 * reads Manifest.plist and Info.plist; the manifest database is then opened by unlock,
 * unlockWithPasscodeKey or openWithPassword, and the listing and lookup methods answer false or
 * empty until one succeeds. Stored files are held open by descriptor in m_held, shared under
 * m_heldMutex by readers on several threads. holdWhole checks a file's size and identity and, once
 * copyCheckedFiles has been called, replaces the held descriptor with a plain private copy, after
 * which reads skip decryption. releaseHeld closes every held descriptor, both on a new open and on
 * destruction.
 */
#include "ArchiveSession.h"

#include "AtomicFile.h"
#include "BackupCrypto.h"
#include "BackupPaths.h"
#include "CbcCipher.h"
#include "ChatDataLog.h"
#include "CheckedCopies.h"
#include "ContentFile.h"
#include "ContentFolder.h"
#include "FileMetadata.h"
#include "PlistDocument.h"
#include "ReadStop.h"
#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravel {

namespace {

// The most read from a stored file, or from the encrypted manifest, at one time: one mebibyte.
constexpr std::size_t kChunkSize = 1 << 20;
// An encrypted manifest above 2 GiB is refused before any memory is taken for its image.
constexpr std::uint64_t kMaxManifestSize = 2ull << 30;
// Manifest rows read ahead and decoded together, and by how many threads.
constexpr std::size_t kRowsPerBlock = 4096;
// visitBlock passes used / kRowsPerDecoder + 1 to WorkerThreads::run: 9 for a full block of 4096
// rows, 1 for a block of fewer than 512.
constexpr std::size_t kRowsPerDecoder = 512;
constexpr unsigned kDecoders = 4;
// Encryption pads every file to whole blocks of this size, a full block when it fills them.
constexpr std::uint64_t kCipherBlock = 16;

} // namespace

bool ArchiveSession::fail(const std::string& text)
{
    m_error = text;
    return false;
}

ArchiveSession::~ArchiveSession()
{
    releaseHeld();
}

void ArchiveSession::releaseHeld()
{
    // Called by open as well, so a session reused for another folder keeps no descriptor of the
    // previous one.
    ScannedFiles::forget(this);
    const std::lock_guard<std::mutex> lock(m_heldMutex);
    for (const auto& held : m_held)
        ::close(held.second.fd);
    m_held.clear();
}

bool ArchiveSession::open(const std::string& folder)
{
    releaseHeld();
    m_folder = folder;
    // Trailing slashes are dropped, but a lone "/" is kept: "/backups/x//" becomes "/backups/x".
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
    // Reset so that a session reopened on another folder answers no query until it is unlocked
    // again.
    m_manifestOpen = false;
    // The folder as it is now: a backup written again under its name is another one.
    const int folderFd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_folderIdentity = ScannedFiles::Identity();
    // Taken before any file is held; holdWhole passes it to ScannedFiles with each file it checks.
    ScannedFiles::identityOf(folderFd, m_folderIdentity);
    if (folderFd >= 0)
        ::close(folderFd);
    // Info.plist names the device even when Manifest.plist is damaged.
    const bool readable = readManifestPlist();
    readInfoPlist();
    // Info.plist only overrides fields it holds non-empty, and the result depends on
    // Manifest.plist alone.
    return readable;
}

bool ArchiveSession::readManifestPlist()
{
    PlistDocument manifest;
    if (!manifest.load(BackupPaths::join(m_folder, "Manifest.plist"))
        || plist_get_node_type(manifest.root()) != PLIST_DICT)
        return fail("The folder holds no readable backup (Manifest.plist is missing or damaged).");
    plist_t root = manifest.root();
    m_encrypted = false;
    // A missing key leaves it false, so a manifest without IsEncrypted counts as plain.
    PlistDocument::boolAt(root, "IsEncrypted", m_encrypted);

    plist_t lockdown = PlistDocument::dictAt(root, "Lockdown");
    m_device.udid = PlistDocument::stringValue(lockdown, "UniqueDeviceID");
    m_device.deviceName = PlistDocument::stringValue(lockdown, "DeviceName");
    m_device.productType = PlistDocument::stringValue(lockdown, "ProductType");
    m_device.productVersion = PlistDocument::stringValue(lockdown, "ProductVersion");
    m_device.buildVersion = PlistDocument::stringValue(lockdown, "BuildVersion");
    m_device.serialNumber = PlistDocument::stringValue(lockdown, "SerialNumber");
    PlistDocument::dateAt(root, "Date", m_device.lastBackupDate);

    m_applications.clear();
    if (plist_t applications = PlistDocument::dictAt(root, "Applications")) {
        // Keys are not read: libplist aborts on a key with a NUL byte inside.
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(applications, &iterator);
        for (;;) {
            plist_t value = nullptr;
            // The loop ends at the first null value, which is what plist_dict_next_item gives past
            // the last item.
            plist_dict_next_item(applications, iterator, nullptr, &value);
            if (!value)
                break;
            BackupApplication application;
            application.bundleId = PlistDocument::stringValue(value, "CFBundleIdentifier");
            application.version = PlistDocument::stringValue(value, "CFBundleVersion");
            application.containerPath = PlistDocument::stringValue(value, "Path");
            // An application without a bundle id is dropped.
            if (!application.bundleId.empty())
                m_applications.push_back(application);
        }
        free(iterator);
    }

    if (!m_encrypted)
        return true;
    std::string keybag;
    if (!PlistDocument::dataAt(root, "BackupKeyBag", keybag))
        return fail("The encrypted backup has no keybag.");
    if (!m_keybag.parse(keybag))
        return fail(m_keybag.errorText());
    // A missing ManifestKey leaves m_manifestKey empty, which openEncryptedManifest reads as a
    // manifest kept unencrypted.
    PlistDocument::dataAt(root, "ManifestKey", m_manifestKey);
    return true;
}

void ArchiveSession::readInfoPlist()
{
    PlistDocument info;
    if (!info.load(BackupPaths::join(m_folder, "Info.plist")))
        return;
    plist_t root = info.root();
    auto take = [root](const char* key, std::string& field) {
        std::string value;
        if (PlistDocument::stringAt(root, key, value) && !value.empty())
            field = value;
    };
    take("Unique Identifier", m_device.udid);
    take("Device Name", m_device.deviceName);
    take("Product Type", m_device.productType);
    take("Product Version", m_device.productVersion);
    take("Build Version", m_device.buildVersion);
    take("Serial Number", m_device.serialNumber);
    take("IMEI", m_device.imei);
    take("Phone Number", m_device.phoneNumber);
    PlistDocument::dateAt(root, "Last Backup Date", m_device.lastBackupDate);
}

bool ArchiveSession::openManifest()
{
    // An encrypted backup's manifest is opened only by openEncryptedManifest, after its keybag has
    // been unlocked.
    if (m_encrypted)
        return fail("The backup is encrypted; its password is needed.");
    m_manifestOpen = m_manifest.openFile(BackupPaths::join(m_folder, "Manifest.db"));
    return m_manifestOpen || fail(m_manifest.errorText());
}

bool ArchiveSession::unlock(const std::string& passwordKey)
{
    if (!m_encrypted)
        return openManifest();
    std::string passcodeKey;
    if (!m_keybag.passcodeKeyFrom(passwordKey, passcodeKey))
        return fail("The backup keybag cannot be used.");
    // passcodeKey is wiped whatever unlockWithPasscodeKey returns.
    const bool unlocked = unlockWithPasscodeKey(passcodeKey);
    BackupCrypto::wipe(passcodeKey);
    return unlocked;
}

bool ArchiveSession::unlockWithPasscodeKey(const std::string& passcodeKey)
{
    // A plain backup ignores the key and opens its manifest directly.
    if (!m_encrypted)
        return openManifest();
    if (!m_keybag.unlock(passcodeKey))
        return fail(m_keybag.errorText());
    return openEncryptedManifest();
}

// Decrypts Manifest.db chunk by chunk straight into the image SQLite takes
// over: a large manifest is held once, and a lack of memory is a failure.
bool ArchiveSession::openEncryptedManifest()
{
    ContentFile file;
    if (!file.open(m_folder, "Manifest.db"))
        return fail("Manifest.db of the backup cannot be read.");
    if (file.size() > kMaxManifestSize)
        return fail("Manifest.db of the backup is too large to be read.");
    std::string key;
    CbcCipher cipher;
    const bool plainManifest = m_manifestKey.empty();  // Backups of iOS before 10.2 keep it in the clear.
    if (!plainManifest
        && (!m_keybag.unwrapClassedKey(m_manifestKey, key) || !cipher.start(CbcCipher::Direction::Decrypt, key)))
        return fail("Manifest.db of the backup cannot be decrypted.");
    // Wiped as soon as the cipher has been started with it.
    BackupCrypto::wipe(key);
    // CBC decryption never yields more bytes than it is given, so the stored size leaves room for
    // the whole plain image; append refuses anything past capacity rather than write beyond it.
    const std::uint64_t capacity = file.size() + 1;
    auto* image = static_cast<unsigned char*>(sqlite3_malloc64(capacity));
    if (!image)
        return fail("There is not enough memory to read Manifest.db of the backup.");
    std::uint64_t used = 0;
    auto append = [&](const char* data, std::size_t length) {
        // Written as a subtraction so that used + length cannot overflow.
        if (length > capacity - used)
            return false;
        std::memcpy(image + used, data, length);
        used += length;
        return true;
    };
    std::vector<char> chunk(kChunkSize);
    std::string plain;
    bool ok = true;
    for (;;) {
        const long got = file.read(chunk.data(), chunk.size());
        if (got <= 0) {
            // A negative count is a read error and fails the manifest; zero is the end of the
            // file.
            ok = got == 0;
            break;
        }
        plain.clear();
        if (plainManifest)
            plain.assign(chunk.data(), static_cast<std::size_t>(got));
        else if (!cipher.update(chunk.data(), static_cast<std::size_t>(got), plain))
            ok = false;
        if (!ok || !append(plain.data(), plain.size())) {
            ok = false;
            break;
        }
    }
    plain.clear();
    if (ok && !plainManifest)
        ok = cipher.finish(plain) && append(plain.data(), plain.size());
    if (!ok) {
        // Freed here only on failure; on success the image is passed to adoptImage and is not
        // freed in this method.
        sqlite3_free(image);
        return fail("Manifest.db of the backup cannot be decrypted.");
    }
    m_manifestOpen = m_manifest.adoptImage(image, used);
    return m_manifestOpen || fail(m_manifest.errorText());
}

bool ArchiveSession::openWithPassword(const std::string& password)
{
    if (!m_encrypted)
        return openManifest();
    if (password.empty())
        return fail("The backup is encrypted; its password is needed.");
    std::string passwordKey = password;
    // With zero rounds the password itself is passed on as the key, without derivation.
    if (m_keybag.passwordRounds() > 0
        && !BackupCrypto::pbkdf2Sha256(password, m_keybag.passwordSalt(), m_keybag.passwordRounds(), passwordKey)) {
        BackupCrypto::wipe(passwordKey);
        return fail("The backup keybag cannot be used.");
    }
    const bool unlocked = unlock(passwordKey);
    BackupCrypto::wipe(passwordKey);
    return unlocked;
}

bool ArchiveSession::entryFromRow(const ManifestRow& row, BackupEntry& entry, std::string* encryptionKey) const
{
    // Rows without a valid file id are skipped silently, unlike unsafe paths, which are logged.
    if (!BackupPaths::isFileId(row.fileId))
        return false;
    if (!BackupPaths::isSafeDomain(row.domain) || !BackupPaths::isSafeRelativePath(row.relativePath)) {
        ChatDataLog::write("Skipped a backup entry whose path leaves its domain: %s", row.relativePath.c_str());
        return false;
    }
    // A flags value other than the three kinds skips the row.
    if (row.flags != static_cast<int>(BackupEntryKind::File) && row.flags != static_cast<int>(BackupEntryKind::Folder)
        && row.flags != static_cast<int>(BackupEntryKind::Link))
        return false;
    FileMetadata metadata;
    if (!metadata.decode(row.file))
        return false;
    entry.fileId = row.fileId;
    entry.domain = row.domain;
    entry.relativePath = row.relativePath;
    entry.kind = static_cast<BackupEntryKind>(row.flags);
    // Folders and links get size 0, whatever their metadata records.
    entry.size = entry.kind == BackupEntryKind::File ? metadata.size : 0;
    entry.lastModified = metadata.lastModified;
    entry.protectionClass = metadata.protectionClass;
    entry.mode = metadata.mode;
    entry.linkTarget = metadata.linkTarget;
    if (encryptionKey)
        *encryptionKey = metadata.encryptionKey;
    return true;
}

bool ArchiveSession::forEachEntry(const std::string& domain,
                                  const std::function<bool(const BackupEntry&)>& visit) const
{
    if (!m_manifestOpen)
        return false;
    BackupEntry entry;
    return m_manifest.forEach(domain, [&](const ManifestRow& row) {
        // A row that does not decode is skipped, not taken as a stop: only visit returning false
        // ends the walk. The same entry object is filled again for each row.
        return !entryFromRow(row, entry, nullptr) || visit(entry);
    });
}

bool ArchiveSession::forEachEntryWithKey(
    const std::string& domain, const std::function<bool(const BackupEntry&, const std::string&)>& visit) const
{
    if (!m_manifestOpen)
        return false;
    // Decoding the rows' metadata is most of the work: a block of rows at a
    // time is decoded on several threads, then visited in table order.
    struct Decoded
    {
        BackupEntry entry;
        std::string fileKey;
        // False when the row did not decode; visitBlock then skips it.
        bool usable = false;
    };
    // The slots of a block are filled again for the next one, keeping the
    // memory of their strings.
    std::vector<ManifestRow> rows(kRowsPerBlock);
    std::vector<Decoded> decoded(kRowsPerBlock);
    std::size_t used = 0;
    bool stopped = false;
    auto visitBlock = [&] {
        std::atomic<std::size_t> next{0};
        // Each worker claims the next index from the shared atomic counter until every used row is
        // claimed, so the rows are split among threads without a lock, each writing only its own
        // slot.
        WorkerThreads::run(used / kRowsPerDecoder + 1, kDecoders, [&] {
            for (std::size_t i = next++; i < used; i = next++)
                decoded[i].usable = entryFromRow(rows[i], decoded[i].entry, &decoded[i].fileKey);
        });
        // used is reset before visiting, so the manifest's next row fills slot 0 again.
        const std::size_t count = used;
        used = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // Visiting stays on this thread, in the manifest's order. stopped keeps the final call
            // below from visiting again once visit has declined.
            if (decoded[i].usable && !visit(decoded[i].entry, decoded[i].fileKey)) {
                stopped = true;
                return false;
            }
        }
        return true;
    };
    const bool read = m_manifest.forEach(domain, [&](const ManifestRow& row) {
        rows[used++] = row;
        // A full block is decoded and visited before any more rows are taken; a false from
        // visitBlock ends the manifest walk.
        return used < kRowsPerBlock || visitBlock();
    });
    // The last, partly filled block is visited after the walk; when it is empty, visitBlock runs
    // over zero rows.
    return read && (stopped || visitBlock());
}

bool ArchiveSession::domains(std::vector<std::string>& names) const
{
    if (!m_manifestOpen || !m_manifest.domains(names))
        return false;
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) { return !BackupPaths::isSafeDomain(name); }),
                names.end());
    return true;
}

bool ArchiveSession::hasFile(const std::string& fileId) const
{
    ManifestRow row;
    // Only a File row counts: a folder or link with the id answers false.
    return m_manifestOpen && m_manifest.find(fileId, row) && row.flags == static_cast<int>(BackupEntryKind::File);
}

bool ArchiveSession::findFile(const std::string& domain, const std::string& pattern,
                              std::string& relativePath) const
{
    const std::vector<std::string> found = findFiles(domain, pattern);
    if (found.empty())
        return false;
    // The first match, in the order findFiles gives.
    relativePath = found.front();
    return true;
}

std::vector<std::string> ArchiveSession::findFiles(const std::string& domain, const std::string& pattern) const
{
    std::vector<std::string> paths;
    if (!m_manifestOpen)
        return paths;
    m_manifest.forEachFileMatching(domain, pattern, [&](const ManifestRow& row) {
        // Only the id and path are checked here, and the row's metadata is not decoded, unlike in
        // findEntry.
        if (BackupPaths::isFileId(row.fileId) && BackupPaths::isSafeDomain(row.domain)
            && BackupPaths::isSafeRelativePath(row.relativePath))
            paths.push_back(row.relativePath);
        return true;
    });
    return paths;
}

bool ArchiveSession::findEntry(const std::string& domain, const std::string& relativePath, BackupEntry& entry) const
{
    ManifestRow row;
    // The id is derived from domain and path, and the row must name both exactly, so a row under
    // the same id with another path is refused.
    return m_manifestOpen && m_manifest.find(BackupPaths::fileIdFor(domain, relativePath), row)
        && row.domain == domain && row.relativePath == relativePath && entryFromRow(row, entry, nullptr);
}

bool ArchiveSession::holdsDomain(const std::string& domain) const
{
    bool held = false;
    // An empty domain counts as not held.
    if (m_manifestOpen && !domain.empty())
        m_manifest.forEachWithoutMetadata(domain, [&held](const ManifestRow&) {
            held = true;
            // Returning false ends the walk at the first row, since one row is enough.
            return false;
        });
    return held;
}

std::string ArchiveSession::storagePath(const BackupEntry& entry) const
{
    return BackupPaths::storagePath(m_folder, entry.fileId);
}

bool ArchiveSession::fileKeyOf(const BackupEntry& entry, std::string& fileKey) const
{
    ManifestRow row;
    BackupEntry stored;
    // The row is looked up again to get its key, because the entries handed to callers carry none.
    return m_manifest.find(entry.fileId, row) && entryFromRow(row, stored, &fileKey);
}

bool ArchiveSession::readEntry(const BackupEntry& entry, const ChunkSink& sink)
{
    std::string fileKey;
    // In a plain backup the key stays empty and the file is read without decryption.
    if (m_manifestOpen && m_encrypted && !fileKeyOf(entry, fileKey))
        return fail("The key of " + entry.relativePath + " cannot be unwrapped.");
    return readEntry(entry, fileKey, sink);
}

bool ArchiveSession::readEntry(const BackupEntry& entry, const std::string& fileKey, const ChunkSink& sink)
{
    std::string error;
    if (readEntry(entry, fileKey, sink, m_buffers, error))
        return true;
    // An empty error means the sink ended the read, and m_error is left as the sink set it, which
    // extract relies on.
    if (!error.empty())
        m_error = error;
    return false;
}

bool ArchiveSession::readEntry(const BackupEntry& entry, const std::string& fileKey, const ChunkSink& sink,
                               ReadBuffers& buffers, std::string& error) const
{
    ContentFolder storage;
    ContentFile file;
    // Only a file entry whose stored file cannot be opened fails here; any other entry reaches
    // readStored, which refuses it.
    if (isFile(entry) && !(storage.open(m_folder) && openStored(entry, storage, file))) {
        error = "The backup does not hold the file " + entry.relativePath + " as a regular file.";
        return false;
    }
    return readStored(entry, fileKey, file, sink, buffers, error);
}

bool ArchiveSession::isFile(const BackupEntry& entry) const
{
    return m_manifestOpen && entry.kind == BackupEntryKind::File && BackupPaths::isFileId(entry.fileId);
}

bool ArchiveSession::openStored(const BackupEntry& entry, const ContentFolder& storage, ContentFile& file) const
{
    // A held descriptor is duplicated, so the file read is the one held even if another has since
    // been put at its name.
    const int held = heldDescriptor(entry);
    if (held >= 0)
        return file.openDuplicate(held);
    return isFile(entry) && file.open(storage, BackupPaths::storageName(entry.fileId));
}

bool ArchiveSession::holdStored(const BackupEntry& entry, std::uint64_t* storedSize)
{
    if (!isFile(entry))
        return false;
    const std::lock_guard<std::mutex> lock(m_heldMutex);
    auto held = m_held.find(entry.fileId);
    // Held once per file id: later calls reuse the first descriptor and only report its size
    // again.
    if (held == m_held.end()) {
        ContentFolder storage;
        struct stat status {};
        const int fd = storage.open(m_folder)
            ? storage.openRegularBelow(BackupPaths::storageName(entry.fileId), &status)
            : -1;
        if (fd < 0)
            return false;
        // plain false: this descriptor is the stored file itself, encrypted in an encrypted
        // backup.
        held = m_held.emplace(entry.fileId, Held{fd, false}).first;
    }
    struct stat status {};
    if (storedSize)
        *storedSize = ::fstat(held->second.fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    return true;
}

int ArchiveSession::heldDescriptor(const BackupEntry& entry) const
{
    const std::lock_guard<std::mutex> lock(m_heldMutex);
    const auto held = m_held.find(entry.fileId);
    return held == m_held.end() ? -1 : held->second.fd;
}

bool ArchiveSession::heldPlain(const BackupEntry& entry) const
{
    const std::lock_guard<std::mutex> lock(m_heldMutex);
    const auto held = m_held.find(entry.fileId);
    return held != m_held.end() && held->second.plain;
}

bool ArchiveSession::storedSizeMatches(const BackupEntry& entry, std::uint64_t stored) const
{
    if (!m_encrypted)
        return stored == entry.size;
    // Padding always adds bytes: a 20-byte file is stored as (20 / 16 + 1) * 16 = 32 bytes and a
    // 32-byte file as 48; only an empty file may be stored as 0.
    return stored == (entry.size / kCipherBlock + 1) * kCipherBlock || (entry.size == 0 && stored == 0);
}

ArchiveSession::Hold ArchiveSession::holdWhole(const BackupEntry& entry, const ReadStop& stop, std::string& problem)
{
    // One file is copied once, whichever reader's thread asks first.
    std::unique_lock<std::mutex> copying(m_copyMutex, std::defer_lock);
    // Without copies there is nothing to serialise, and the mutex is left untaken.
    if (m_copies)
        copying.lock();
    // The path must have exactly one manifest row; none or several both count as damage.
    if (m_manifest.rowsAt(entry.domain, entry.relativePath) != 1) {
        problem = " is listed more than once in the backup's manifest.";
        return Hold::Damaged;
    }
    // Its private copy holds the plain bytes the size was found to match.
    if (heldPlain(entry))
        return Hold::Whole;
    std::uint64_t stored = 0;
    if (!holdStored(entry, &stored) || !storedSizeMatches(entry, stored)) {
        problem = " is missing or not of the size the backup's manifest records.";
        return Hold::Damaged;
    }
    ScannedFiles::Identity file;
    ScannedFiles::identityOf(heldDescriptor(entry), file);
    // With copies on, a file already noted for this folder must agree with what was noted before
    // it is copied.
    if (m_copies && !ScannedFiles::agrees(this, m_folderIdentity, entry.fileId, file)) {
        problem = " has been replaced or changed since the backup was read.";
        return Hold::Damaged;
    }
    ScannedFiles::note(this, m_folderIdentity, entry.fileId, file);
    // Without copies the stored file itself stays held; with them, holdCopy puts its plain copy in
    // its place.
    return m_copies ? holdCopy(entry, stop, problem) : Hold::Whole;
}

void ArchiveSession::copyCheckedFiles()
{
    // A second call keeps the copies already made.
    if (!m_copies)
        m_copies = std::make_unique<CheckedCopies>();
}

ArchiveSession::Hold ArchiveSession::holdCopy(const BackupEntry& entry, const ReadStop& stop, std::string& problem)
{
    std::string fileKey;
    if (m_encrypted && !fileKeyOf(entry, fileKey)) {
        problem = " has a key that cannot be unwrapped.";
        return Hold::Damaged;
    }
    ContentFile file;
    if (!file.openDuplicate(heldDescriptor(entry))) {
        problem = " cannot be read.";
        return Hold::Damaged;
    }
    ReadBuffers buffers;
    std::string readError;
    int copy = -1;
    // Reads through the duplicated held descriptor, so the copy is made from the file that was
    // checked, not whatever is at its name now.
    const auto source = [&](const ChunkSink& sink) { return readStored(entry, fileKey, file, sink, buffers, readError); };
    // The stop is turned into a keep-going test for the copy: true until the stop is asked.
    switch (m_copies->copy(entry.fileId, source, [&stop] { return !stop.stopped(); }, copy, problem)) {
    case CheckedCopies::Outcome::Copied:
        break;
    case CheckedCopies::Outcome::SourceFailed:
        // The read's own error is not passed on; problem gets a fixed text.
        problem = " cannot be read whole.";
        return Hold::Damaged;
    case CheckedCopies::Outcome::Stopped:
        problem = ": " + problem;
        return Hold::Stopped;
    case CheckedCopies::Outcome::NoSpace:
        problem = ": " + problem;
        return Hold::NoSpace;
    case CheckedCopies::Outcome::WriteFailed:
        problem = ": " + problem;
        return Hold::NotCopied;
    }
    const std::lock_guard<std::mutex> lock(m_heldMutex);
    // operator[] finds the slot that holdStored filled during holdWhole.
    Held& held = m_held[entry.fileId];
    ::close(held.fd);
    // plain true makes readStored skip decryption, and makes holdWhole answer Whole at once for
    // this file afterwards.
    held = Held{copy, true};
    return Hold::Whole;
}

bool ArchiveSession::matchesCheckedCopy(const BackupEntry& entry, const std::string& path) const
{
    return hasCheckedCopy(entry) && m_copies->matches(entry.fileId, path);
}

bool ArchiveSession::readStored(const BackupEntry& entry, const std::string& fileKey, ContentFile& file,
                                const ChunkSink& sink, ReadBuffers& buffers, std::string& error) const
{
    auto failWith = [&error](const std::string& text) {
        error = text;
        return false;
    };
    if (!isFile(entry))
        return failWith("The backup entry is not a file.");
    CbcCipher cipher;
    // A held plain copy is read as it is, even in an encrypted backup.
    const bool encrypted = m_encrypted && !heldPlain(entry);
    if (encrypted) {
        std::string key;
        const bool started = m_keybag.unwrapClassedKey(fileKey, key) && cipher.start(CbcCipher::Direction::Decrypt, key);
        BackupCrypto::wipe(key);
        if (!started)
            return failWith("The key of " + entry.relativePath + " cannot be unwrapped.");
    }

    // The manifest's size bounds the output: bytes past it, padding included, are never given to
    // the sink.
    std::uint64_t remaining = entry.size;
    // Sized to the file (a small file is read in one go), at most one chunk.
    std::vector<char>& chunk = buffers.chunk;
    std::string& plain = buffers.plain;
    // A 100-byte entry stored as 112 bytes gets max(112, 100) + 16 = 128 bytes and is read in one
    // call; a large file gets one mebibyte.
    chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, std::max(file.size(), remaining) + 16)));
    while (remaining > 0) {
        const long got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return failWith("The file " + entry.relativePath + " in the backup cannot be read.");
        if (got == 0)
            break;
        plain.clear();
        if (encrypted) {
            if (!cipher.update(chunk.data(), static_cast<std::size_t>(got), plain))
                return failWith("The file " + entry.relativePath + " cannot be decrypted.");
        } else {
            plain.assign(chunk.data(), static_cast<std::size_t>(got));
        }
        // Decrypted output can lag its input by a block, and take cuts each piece to what remains.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, plain.size()));
        if (take > 0 && !sink(plain.data(), take))
            return false;
        remaining -= take;
    }
    // In an encrypted file the last block's bytes come only from finish; if they fall short of
    // remaining, the file is reported as shorter than recorded.
    if (remaining > 0 && encrypted) {
        plain.clear();
        if (cipher.finish(plain) && plain.size() >= remaining) {
            if (!sink(plain.data(), static_cast<std::size_t>(remaining)))
                return false;
            remaining = 0;
        }
    }
    return remaining == 0 || failWith("The file " + entry.relativePath + " in the backup is shorter than recorded.");
}

bool ArchiveSession::extract(const BackupEntry& entry, const std::string& targetPath,
                             const std::function<bool()>& keepGoing)
{
    // Reset on each call, so it speaks only of the last extract.
    m_extractFoundDamage = false;
    AtomicFile target;
    if (!target.open(targetPath))
        return fail(target.errorText());
    bool stopped = false;
    const bool copied = readEntry(entry, [&](const char* data, std::size_t length) {
        // Asked before each piece: a false from keepGoing fails the read through fail, setting
        // m_error.
        stopped = !keepGoing();
        if (stopped)
            return fail("The copy of " + entry.relativePath + " was stopped.");
        return target.write(data, length);
    });
    if (!copied) {
        // The target's own error, when it has one, replaces the read's.
        if (!target.errorText().empty())
            m_error = target.errorText();
        // Neither stopped nor refused by the target: the backup does not hold the file whole.
        m_extractFoundDamage = !stopped && target.errorText().empty();
        return false;
    }
    return target.commit() || fail(target.errorText());
}

} // namespace ravel
