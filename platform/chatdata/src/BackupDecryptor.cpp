#include "BackupDecryptor.h"

#include "ArchiveSession.h"
#include "ArchiveWriter.h"
#include "ChatAppCatalog.h"
#include "ChatDataLog.h"
#include "SlicedPbkdf2.h"

#include <algorithm>
#include <sys/stat.h>

namespace ravel {

namespace {
// About 3 ms of work: a stop is honoured well within the engine's 100 ms poll.
constexpr std::uint32_t kRoundsPerSlice = 20000;
constexpr int kDerivationShare = 9900;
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

bool BackupDecryptor::startCheck(const std::string& password)
{
    stopCheck();
    stopDecrypt();
    if (m_folder.empty())
        return false;
    m_session.reset();
    m_checked = false;
    m_correct = false;
    m_checkProgress = 0;
    m_stopCheck = false;
    m_checkThread = std::thread(&BackupDecryptor::runCheck, this, password);
    return true;
}

void BackupDecryptor::stopCheck()
{
    m_stopCheck = true;
    if (m_checkThread.joinable())
        m_checkThread.join();
}

bool BackupDecryptor::isCorrect(bool& correct) const
{
    if (!m_checked)
        return false;
    correct = m_correct;
    return true;
}

void BackupDecryptor::runCheck(std::string password)
{
    auto session = std::make_unique<ArchiveSession>();
    if (!session->open(m_folder)) {
        ChatDataLog::write("Password check failed: %s", session->errorText().c_str());
        m_checkProgress = kFailed;
        return;
    }
    std::string passwordKey = password;
    const Keybag& keybag = session->keybag();
    if (session->isEncrypted() && keybag.passwordRounds() > 0) {
        SlicedPbkdf2 derivation;
        if (!derivation.start(password, keybag.passwordSalt(), keybag.passwordRounds())) {
            m_checkProgress = kFailed;
            return;
        }
        while (!derivation.isDone()) {
            if (m_stopCheck)
                return;
            if (!derivation.run(kRoundsPerSlice)) {
                m_checkProgress = kFailed;
                return;
            }
            m_checkProgress = static_cast<int>(static_cast<std::uint64_t>(derivation.roundsDone()) * kDerivationShare
                                               / derivation.rounds());
        }
        passwordKey = derivation.key();
    }
    if (m_stopCheck)
        return;
    const bool unlocked = session->unlock(passwordKey);
    if (!unlocked && session->keybag().isUnlocked()) {
        // The password was right but the manifest cannot be read.
        ChatDataLog::write("Password check failed: %s", session->errorText().c_str());
        m_checkProgress = kFailed;
        return;
    }
    if (unlocked)
        m_session = std::move(session);
    m_correct = unlocked;
    m_checked = true;
    m_checkProgress = kDone;
}

bool BackupDecryptor::startDecrypt(const std::string& destination, devdata_data_category_t categories)
{
    stopCheck();
    stopDecrypt();
    if (!m_checked || !m_correct || !m_session || destination.empty() || ChatAppCatalog::appsOf(categories).empty())
        return false;
    m_decryptProgress = 0;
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

void BackupDecryptor::runDecrypt(std::string destination, devdata_data_category_t categories)
{
    if (decryptInto(destination, categories))
        m_decryptProgress = kDone;
    else if (!m_stopDecrypt)
        m_decryptProgress = kFailed;
}

bool BackupDecryptor::decryptInto(const std::string& destination, devdata_data_category_t categories)
{
    const auto apps = ChatAppCatalog::appsOf(categories);
    auto owned = [&apps](const std::string& domain) {
        return std::any_of(apps.begin(), apps.end(),
                           [&domain](const ChatApp* app) { return ChatAppCatalog::ownsDomain(*app, domain); });
    };
    std::vector<std::string> domains;
    m_session->domains(domains);
    std::vector<BackupEntry> entries;
    std::uint64_t totalSize = 0;
    for (const std::string& domain : domains) {
        if (!owned(domain))
            continue;
        m_session->forEachEntry(domain, [&](const BackupEntry& entry) {
            entries.push_back(entry);
            totalSize += entry.size;
            return true;
        });
    }

    ArchiveWriter writer;
    if (!writer.open(destination, m_session->device(), nullptr, true)) {
        ChatDataLog::write("Decryption failed: %s", writer.errorText().c_str());
        return false;
    }
    for (const BackupApplication& application : m_session->applications()) {
        if (std::any_of(apps.begin(), apps.end(),
                        [&application](const ChatApp* app) { return application.bundleId == app->bundleId; }))
            writer.addApplication(application);
    }

    std::uint64_t doneSize = 0;
    for (const BackupEntry& entry : entries) {
        if (m_stopDecrypt)
            return false;
        bool ok = true;
        if (entry.kind == BackupEntryKind::Folder) {
            ok = writer.addFolder(entry.domain, entry.relativePath);
        } else if (entry.kind == BackupEntryKind::File) {
            struct stat info {};
            if (stat(m_session->storagePath(entry).c_str(), &info) != 0) {
                ChatDataLog::write("Decryption skipped %s: not in the backup.", entry.relativePath.c_str());
                continue;
            }
            ok = writer.addFile(entry.domain, entry.relativePath, entry.lastModified,
                                [this, &entry](const ChunkSink& sink) { return m_session->readEntry(entry, sink); });
            doneSize += entry.size;
        }
        if (!ok) {
            ChatDataLog::write("Decryption failed: %s %s", writer.errorText().c_str(), m_session->errorText().c_str());
            return false;
        }
        if (totalSize > 0)
            m_decryptProgress = static_cast<int>(doneSize * (kDone - 1) / totalSize);
    }
    if (!writer.finish()) {
        ChatDataLog::write("Decryption failed: %s", writer.errorText().c_str());
        return false;
    }
    return true;
}

} // namespace ravel
