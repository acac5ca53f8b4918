#pragma once

// Checks the password of a backup and writes a plain copy of some apps' data,
// each on its own thread with progress from 0 to 10000 (-1 on failure).
// The password derivation runs in slices so that a stop takes effect at once.

#include "ArchiveWriter.h"
#include "ravel_chat_data.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ravel {

class ArchiveSession;
class ContentFolder;
class Keybag;
class SlicedPbkdf2;

class BackupDecryptor
{
public:
    static constexpr int kDone = 10000;
    static constexpr int kFailed = -1;

    BackupDecryptor();
    ~BackupDecryptor();

    bool setBackupFolder(const std::string& folder);
    bool startCheck(const char* password);
    int checkProgress() const { return m_checkProgress; }
    // False until the check is done.
    bool isCorrect(bool& correct) const;
    // The failed check found the backup damaged, not the password wrong: its
    // manifest cannot be read once the keys are open (or, plain, at all).
    bool foundDamage() const { return m_damaged; }
    void stopCheck();

    bool startDecrypt(const std::string& destination, devdata_data_category_t categories);
    int decryptProgress() const { return m_decryptProgress; }
    // Files of the last decryption that the backup lists but does not hold.
    std::uint32_t skippedFileCount() const { return m_skippedFiles; }
    // The last decryption failed because the destination's disk is full.
    bool foundDiskFull() const { return m_diskFull; }
    void stopDecrypt();

private:
    void runCheck();
    // The two derivations of the password, each in slices; false when stopped or failed.
    bool derivePasscodeKey(const Keybag& keybag, std::string& passcodeKey);
    bool runSliced(SlicedPbkdf2& derivation, int progressFrom, int progressTo);
    void runDecrypt(std::string destination, devdata_data_category_t categories);
    using EntryWithKey = std::pair<BackupEntry, std::string>;  // an entry and its wrapped file key
    // Files reserved in the copy and the entries they come from, index by index.
    struct Batch
    {
        std::vector<ArchiveWriter::PendingFile> files;
        std::vector<const EntryWithKey*> sources;
        std::vector<char> skipped;  // not held by the backup: left out of the copy
    };
    bool decryptInto(ArchiveWriter& writer, const std::string& destination, devdata_data_category_t categories);
    void leaveOutFilesListedTwice(std::vector<EntryWithKey>& entries);
    bool reserveBatch(ArchiveWriter& writer, const std::vector<EntryWithKey>& entries, std::size_t& index,
                      Batch& batch);
    bool recordBatch(ArchiveWriter& writer, const Batch& batch);
    // Writes the bytes of a batch's files on several threads; doneSize counts on.
    bool writeContents(const ArchiveWriter& writer, const ContentFolder& storage, Batch& batch,
                       std::uint64_t& doneSize, std::uint64_t totalSize);
    void raiseProgress(int value);
    bool isOutsideBackup(const std::string& destination) const;

    std::string m_folder;
    std::string m_password;  // handed to the check thread, wiped as soon as it is derived
    std::unique_ptr<ArchiveSession> m_session;  // unlocked by a correct check
    std::thread m_checkThread;
    std::thread m_decryptThread;
    std::atomic<bool> m_stopCheck{false};
    std::atomic<bool> m_stopDecrypt{false};
    std::atomic<int> m_checkProgress{0};
    std::atomic<int> m_decryptProgress{0};
    std::atomic<std::uint32_t> m_skippedFiles{0};
    std::atomic<bool> m_diskFull{false};
    std::atomic<bool> m_checked{false};
    std::atomic<bool> m_correct{false};
    std::atomic<bool> m_damaged{false};
};

} // namespace ravel
