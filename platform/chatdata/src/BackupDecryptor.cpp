#include "BackupDecryptor.h"

#include "ArchiveSession.h"
#include "ArchiveWriter.h"
#include "ChatAppCatalog.h"
#include "ChatDataLog.h"
#include "ContentFile.h"
#include "ContentFolder.h"
#include "SlicedPbkdf2.h"
#include "WorkerThreads.h"

#include "BackupCrypto.h"
#include "Keybag.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <sys/stat.h>

namespace ravel {

namespace {
// About 3 ms of work: a stop is honoured well within the engine's 100 ms poll.
constexpr std::uint32_t kRoundsPerSlice = 20000;
constexpr int kDerivationShare = 9800;
constexpr int kKeyShare = 9900;
// Threads writing a copy's files; more gain nothing on one disk.
constexpr unsigned kWriterThreads = 4;
constexpr std::size_t kFilesPerBatch = 2048;
}

BackupDecryptor::BackupDecryptor() = default;

BackupDecryptor::~BackupDecryptor()
{
    stopCheck();
    stopDecrypt();
}

bool BackupDecryptor::setBackupFolder(const std::string& folder)
{
    struct stat info {};
    if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    stopCheck();
    stopDecrypt();
    m_folder = folder;
    m_session.reset();
    m_checked = false;
    m_correct = false;
    return true;
}

bool BackupDecryptor::startCheck(const char* password)
{
    stopCheck();
    stopDecrypt();
    if (m_folder.empty() || !password)
        return false;
    m_session.reset();
    m_checked = false;
    m_correct = false;
    m_damaged = false;
    m_checkProgress = 0;
    m_stopCheck = false;
    BackupCrypto::wipe(m_password);
    m_password = password;
    m_checkThread = std::thread(&BackupDecryptor::runCheck, this);
    return true;
}

void BackupDecryptor::stopCheck()
{
    m_stopCheck = true;
    if (m_checkThread.joinable())
        m_checkThread.join();
    BackupCrypto::wipe(m_password);
}

bool BackupDecryptor::isCorrect(bool& correct) const
{
    if (!m_checked)
        return false;
    correct = m_correct;
    return true;
}

bool BackupDecryptor::runSliced(SlicedPbkdf2& derivation, int progressFrom, int progressTo)
{
    while (!derivation.isDone()) {
        if (m_stopCheck || !derivation.run(kRoundsPerSlice))
            return false;
        m_checkProgress = progressFrom
            + static_cast<int>(derivation.roundsDone() * static_cast<std::uint64_t>(progressTo - progressFrom)
                               / derivation.rounds());
    }
    return true;
}

bool BackupDecryptor::derivePasscodeKey(const Keybag& keybag, std::string& passcodeKey)
{
    // The password rounds take nearly all the time; the key rounds are short but
    // run in slices as well, so that a stop never waits for either.
    SlicedPbkdf2 passwordRounds;
    SlicedPbkdf2 keyRounds;
    const bool slowRound = keybag.passwordRounds() > 0;
    if (slowRound
        && (!passwordRounds.start(m_password, keybag.passwordSalt(), keybag.passwordRounds())
            || !runSliced(passwordRounds, 0, kDerivationShare))) {
        BackupCrypto::wipe(m_password);
        return false;
    }
    const bool derived = keyRounds.start(slowRound ? passwordRounds.key() : m_password, keybag.keySalt(),
                                         keybag.keyRounds(), SlicedPbkdf2::Digest::Sha1)
        && runSliced(keyRounds, kDerivationShare, kKeyShare);
    BackupCrypto::wipe(m_password);
    if (derived)
        passcodeKey = keyRounds.key();
    return derived;
}

void BackupDecryptor::runCheck()
{
    try {
        auto session = std::make_unique<ArchiveSession>();
        if (!session->open(m_folder)) {
            ChatDataLog::write("Password check failed: %s", session->errorText().c_str());
            BackupCrypto::wipe(m_password);
            m_checkProgress = kFailed;
            return;
        }
        bool unlocked = false;
        if (!session->isEncrypted()) {
            BackupCrypto::wipe(m_password);
            // A plain backup takes any password, but only when its manifest can be read.
            if (!session->openManifest()) {
                ChatDataLog::write("Password check failed: %s", session->errorText().c_str());
                m_damaged = true;
                m_checkProgress = kFailed;
                return;
            }
            unlocked = true;
        } else {
            std::string passcodeKey;
            if (!derivePasscodeKey(session->keybag(), passcodeKey)) {
                if (!m_stopCheck)
                    m_checkProgress = kFailed;
                return;
            }
            if (m_stopCheck)
                return;
            unlocked = session->unlockWithPasscodeKey(passcodeKey);
            BackupCrypto::wipe(passcodeKey);
            if (!unlocked && session->keybag().isUnlocked()) {
                // The password was right but the manifest cannot be read.
                ChatDataLog::write("Password check failed: %s", session->errorText().c_str());
                m_damaged = true;
                m_checkProgress = kFailed;
                return;
            }
        }
        if (unlocked)
            m_session = std::move(session);
        m_correct = unlocked;
        m_checked = true;
        m_checkProgress = kDone;
    } catch (const std::bad_alloc&) {
        BackupCrypto::wipe(m_password);
        ChatDataLog::write("Password check failed: not enough memory.");
        m_checkProgress = kFailed;
    }
}

bool BackupDecryptor::startDecrypt(const std::string& destination, devdata_data_category_t categories)
{
    stopCheck();
    stopDecrypt();
    if (!m_checked || !m_correct || !m_session || destination.empty() || ChatAppCatalog::appsOf(categories).empty())
        return false;
    if (!isOutsideBackup(destination)) {
        ChatDataLog::write("Decryption refused: %s is the backup's own folder or lies inside it.",
                           destination.c_str());
        return false;
    }
    m_decryptProgress = 0;
    m_skippedFiles = 0;
    m_diskFull = false;
    m_stopDecrypt = false;
    m_decryptThread = std::thread(&BackupDecryptor::runDecrypt, this, destination, categories);
    return true;
}

void BackupDecryptor::stopDecrypt()
{
    m_stopDecrypt = true;
    if (m_decryptThread.joinable())
        m_decryptThread.join();
}

bool BackupDecryptor::writeContents(const ArchiveWriter& writer, const ContentFolder& storage, Batch& batch,
                                    std::uint64_t& doneBefore, std::uint64_t totalSize)
{
    std::vector<ArchiveWriter::PendingFile>& files = batch.files;
    const std::vector<const EntryWithKey*>& sources = batch.sources;
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> doneSize{doneBefore};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::string firstError;
    auto report = [&](const std::string& error) {
        std::lock_guard<std::mutex> lock(errorMutex);
        if (firstError.empty())
            firstError = error;
        failed = true;
    };
    auto work = [&] {
        try {
            ArchiveSession::ReadBuffers buffers;
            for (std::size_t i = next++; i < files.size() && !failed && !m_stopDecrypt; i = next++) {
                const BackupEntry& entry = sources[i]->first;
                const std::string& fileKey = sources[i]->second;
                // A lost attachment costs that file, not the copy: the same backup
                // unencrypted is read without it as well.
                ContentFile stored;
                if (!m_session->openStored(entry, storage, stored)) {
                    ChatDataLog::write("Decryption left out %s %s: the backup does not hold it as a regular file.",
                                       entry.domain.c_str(), entry.relativePath.c_str());
                    batch.skipped[i] = 1;
                    ++m_skippedFiles;
                    continue;
                }
                std::string readError;
                // A stop is honoured between the chunks of a large file too.
                const ChunkSource source = [&](const ChunkSink& sink) {
                    const ChunkSink stoppable = [this, &sink](const char* data, std::size_t length) {
                        return !m_stopDecrypt && sink(data, length);
                    };
                    return m_session->readStored(entry, fileKey, stored, stoppable, buffers, readError);
                };
                std::string writeError;
                if (!writer.writeContent(files[i], source, writeError)) {
                    if (m_stopDecrypt)
                        return;
                    // A read error is the backup's (cut short, say): the file is lost
                    // like a missing one. A failed write stops the copy.
                    if (!readError.empty()) {
                        ChatDataLog::write("Decryption left out %s %s: %s", entry.domain.c_str(),
                                           entry.relativePath.c_str(), readError.c_str());
                        batch.skipped[i] = 1;
                        ++m_skippedFiles;
                        continue;
                    }
                    report(readError.empty() ? writeError : writeError + " " + readError);
                    return;
                }
                const std::uint64_t done = doneSize += entry.size;
                if (totalSize > 0)
                    raiseProgress(static_cast<int>(done * (kDone - 1) / totalSize));
            }
        } catch (const std::bad_alloc&) {
            report("not enough memory.");
        }
    };
    WorkerThreads::run(files.size(), kWriterThreads, work);
    doneBefore = doneSize;
    if (failed)
        ChatDataLog::write("Decryption failed: %s", firstError.c_str());
    return !failed && !m_stopDecrypt;
}

// Threads finish files out of order: the progress only ever moves forward.
void BackupDecryptor::raiseProgress(int value)
{
    int current = m_decryptProgress;
    while (current < value && !m_decryptProgress.compare_exchange_weak(current, value)) {
    }
}

// The copy must neither overwrite the backup it reads nor be written among its files.
bool BackupDecryptor::isOutsideBackup(const std::string& destination) const
{
    std::error_code code;
    const std::filesystem::path source = std::filesystem::canonical(m_folder, code);
    if (code)
        return false;
    const std::filesystem::path target = std::filesystem::weakly_canonical(destination, code);
    if (code)
        return false;
    auto isWithin = [](const std::filesystem::path& inner, const std::filesystem::path& outer) {
        const auto mismatch = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
        return mismatch.first == outer.end();
    };
    return !isWithin(target, source) && !isWithin(source, target);
}

void BackupDecryptor::runDecrypt(std::string destination, devdata_data_category_t categories)
{
    bool done = false;
    ArchiveWriter writer;
    try {
        done = decryptInto(writer, destination, categories);
    } catch (const std::bad_alloc&) {
        ChatDataLog::write("Decryption failed: not enough memory.");
    }
    m_diskFull = !done && !m_stopDecrypt && writer.isDiskFull();
    if (done)
        m_decryptProgress = kDone;
    else if (!m_stopDecrypt)
        m_decryptProgress = kFailed;
}

// Adds the folders up to the next batch's worth of files, and names those files.
bool BackupDecryptor::reserveBatch(ArchiveWriter& writer, const std::vector<EntryWithKey>& entries,
                                   std::size_t& index, Batch& batch)
{
    batch.files.clear();
    batch.sources.clear();
    batch.skipped.clear();
    for (; index < entries.size() && batch.files.size() < kFilesPerBatch; ++index) {
        if (m_stopDecrypt)
            return false;
        const BackupEntry& entry = entries[index].first;
        bool ok = true;
        if (entry.kind == BackupEntryKind::Folder) {
            ok = writer.addFolder(entry.domain, entry.relativePath);
        } else if (entry.kind == BackupEntryKind::File) {
            batch.files.emplace_back();
            batch.sources.push_back(&entries[index]);
            batch.skipped.push_back(0);
            ok = writer.reserveFile(entry.domain, entry.relativePath, entry.lastModified, batch.files.back());
        }
        if (!ok) {
            ChatDataLog::write("Decryption failed: %s", writer.errorText().c_str());
            return false;
        }
    }
    return true;
}

bool BackupDecryptor::recordBatch(ArchiveWriter& writer, const Batch& batch)
{
    for (std::size_t i = 0; i < batch.files.size(); ++i) {
        if (!batch.skipped[i] && !writer.recordFile(batch.files[i])) {
            ChatDataLog::write("Decryption failed: %s", writer.errorText().c_str());
            return false;
        }
    }
    return true;
}

// Two rows of one path hold two files for one place: which one the phone
// holds is unknown, so neither goes into the copy, each counted as a file the
// copy lacks. A copy without its chat database is then damaged on every road.
void BackupDecryptor::leaveOutFilesListedTwice(std::vector<EntryWithKey>& entries)
{
    std::map<std::pair<std::string, std::string>, int> rows;
    for (const EntryWithKey& listed : entries) {
        if (listed.first.kind == BackupEntryKind::File)
            ++rows[{listed.first.domain, listed.first.relativePath}];
    }
    const auto twice = [&rows](const EntryWithKey& listed) {
        return listed.first.kind == BackupEntryKind::File && rows[{listed.first.domain, listed.first.relativePath}] > 1;
    };
    for (const EntryWithKey& listed : entries) {
        if (!twice(listed))
            continue;
        ChatDataLog::write("Decryption left out %s %s: the manifest lists it more than once.",
                           listed.first.domain.c_str(), listed.first.relativePath.c_str());
        ++m_skippedFiles;
    }
    entries.erase(std::remove_if(entries.begin(), entries.end(), twice), entries.end());
}

bool BackupDecryptor::decryptInto(ArchiveWriter& writer, const std::string& destination,
                                  devdata_data_category_t categories)
{
    const auto apps = ChatAppCatalog::appsOf(categories);
    auto owned = [&apps](const std::string& domain) {
        return std::any_of(apps.begin(), apps.end(),
                           [&domain](const ChatApp* app) { return ChatAppCatalog::ownsDomain(*app, domain); });
    };
    if (std::none_of(apps.begin(), apps.end(),
                     [this](const ChatApp* app) { return ChatAppCatalog::hasData(*m_session, *app); })) {
        ChatDataLog::write("Decryption failed: the backup holds no chat database of the asked apps.");
        return false;
    }
    std::vector<std::string> domains;
    m_session->domains(domains);
    // Each entry with its wrapped key, so that no file's metadata is looked up twice.
    std::vector<EntryWithKey> entries;
    std::uint64_t totalSize = 0;
    for (const std::string& domain : domains) {
        if (!owned(domain))
            continue;
        m_session->forEachEntryWithKey(domain, [&](const BackupEntry& entry, const std::string& fileKey) {
            entries.emplace_back(entry, fileKey);
            totalSize += entry.size;
            return true;
        });
    }

    leaveOutFilesListedTwice(entries);

    if (!writer.open(destination, m_session->device(), nullptr, true)) {
        ChatDataLog::write("Decryption failed: %s", writer.errorText().c_str());
        return false;
    }
    for (const BackupApplication& application : m_session->applications()) {
        if (std::any_of(apps.begin(), apps.end(),
                        [&application](const ChatApp* app) { return application.bundleId == app->bundleId; }))
            writer.addApplication(application);
    }

    // The stored files are opened below the backup's folders, each opened once.
    ContentFolder storage;
    if (!storage.open(m_folder)) {
        ChatDataLog::write("Decryption failed: the backup folder %s cannot be opened.", m_folder.c_str());
        return false;
    }

    // Folders and the files' names go into the copy in manifest order; the
    // files' bytes are written by several threads at once, which keeps the
    // disk busy while each file is opened, decrypted and closed. A batch at a
    // time, so that only three batches' pending files are held: while one is
    // written, the one written before is recorded and the next one named.
    Batch written;
    Batch current;
    Batch next;
    std::size_t index = 0;
    std::uint64_t doneSize = 0;
    if (!reserveBatch(writer, entries, index, current))
        return false;
    while (!current.files.empty()) {
        bool wrote = false;
        std::thread writing([&] { wrote = writeContents(writer, storage, current, doneSize, totalSize); });
        const bool kept = recordBatch(writer, written) && reserveBatch(writer, entries, index, next);
        writing.join();
        if (!wrote || !kept)
            return false;
        std::swap(written, current);
        std::swap(current, next);
    }
    if (!recordBatch(writer, written))
        return false;
    if (!writer.finish()) {
        ChatDataLog::write("Decryption failed: %s", writer.errorText().c_str());
        return false;
    }
    return true;
}

} // namespace ravel
