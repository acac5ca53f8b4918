/*
 * Runs one backup decryption on the worker thread in two steps: the base class's password check,
 * then the library's copy into the destination, each polled for progress and reported through
 * signals passed to deliver. startDecrypt prepares state on the caller's thread and starts the
 * thread. run wipes the password once the check returns, or before failing on missing parameters.
 * A process-wide set guarded by its mutex names destinations finished with no skipped file.
 * finishedBefore consults that set after a correct password, and discard removes entries along
 * with their folders.
 */
#include "QBackupDecryptObject.h"

#include <QFileInfo>

#include <cerrno>

#include "MMLog.h"
#include "QEngineDefine.h"
#include "QFileUtil.h"
#include "QSecretText.h"
#include "QTKProjectPath.h"

namespace {

const QDecryptorWorkerThread::CheckFailureTexts kFailureTexts = {
    "BackupDecrypt Failed:set backup path.",
    "BackupDecrypt Failed:start check password.",
    "BackupDecrypt Failed:get check progress.",
};

} // namespace

QSet<QString> QBackupDecryptObject::m_decryptList;
std::mutex QBackupDecryptObject::s_decryptListMutex;

QBackupDecryptObject::QBackupDecryptObject(QObject* parent)
    : QDecryptorWorkerThread(parent)
{
}

QBackupDecryptObject::~QBackupDecryptObject()
{
    endRun();
}

bool QBackupDecryptObject::startDecrypt(const QString& backupFolder, const QString& destinationFolder,
                                        const QString& password, unsigned long long category)
{
    beginRun();
    // The last run's results are reset before any early return, so leftOutFiles, foundDamage and
    // fullFolder describe this request even when it is refused.
    m_leftOut = 0;
    m_unreadable = false;
    m_diskFull = false;
    m_backupFolder = backupFolder;
    m_destinationFolder = destinationFolder;
    m_category = category;
    // Normalized before use, so the set stores the formatted form; isDecrypted and discard compare
    // their argument as given.
    QTKProjectPath::formatPath(m_backupFolder);
    QTKProjectPath::formatPath(m_destinationFolder);
    if (!QFileInfo::exists(m_backupFolder))
        return false;
    // Decrypted chats are the user's alone from the first file on.
    if (!QFileUtil::createPrivateDirectory(m_destinationFolder)) {
        // errno is read right after the failed call, before logging can overwrite it.
        m_diskFull = QFileUtil::isNoSpace(errno);
        MMLog("[UI] BackupDecrypt Failed:the decrypt folder cannot be made private%s.",
              m_diskFull ? ", the disk is full" : "");
        return false;
    }
    // The password is stored only after both folder checks pass, so a refused start keeps none.
    m_password = password;
    start();
    return true;
}

bool QBackupDecryptObject::isDecrypted(const QString& destinationFolder)
{
    std::unique_lock<std::mutex> lock(s_decryptListMutex);
    return m_decryptList.contains(destinationFolder);
}

void QBackupDecryptObject::discard(const QString& destinationFolder)
{
    {
        std::unique_lock<std::mutex> lock(s_decryptListMutex);
        m_decryptList.remove(destinationFolder);
    }
    QFileUtil::clearFolder(destinationFolder, true);
}

void QBackupDecryptObject::stopDecrypt()
{
    requestSilentStop();
}

void QBackupDecryptObject::run()
{
    // Still finishes with false, so a listener that is waiting hears an end.
    if (!decryptor() || m_backupFolder.isEmpty() || m_destinationFolder.isEmpty()) {
        MMLog("[UI] BackupDecrypt Failed:param is empty.");
        QSecretText::wipe(m_password);
        sendFinish(false);
        return;
    }
    // The check's progress is scaled into the first step's share of the range.
    const CheckResult result = checkPassword(m_backupFolder, m_password, kFailureTexts, [this](int value) {
        sendProgress(TK_ENGINE::firstStepProgress(value));
    });
    QSecretText::wipe(m_password);
    switch (result) {
    // A stopped check returns without a signal, matching the class's rule that a stopped run says
    // nothing more.
    case CheckStopped:
        return;
    case CheckFailed:
        sendFinish(false);
        return;
    case CheckDamaged:
        // Marks the backup unreadable whatever the password, which foundDamage reports.
        m_unreadable = true;
        sendFinish(false);
        return;
    case CheckUnanswered:
        MMLog("[UI] BackupDecrypt Failed:password get is correct.");
        sendFinish(false);
        return;
    case CheckWrong:
        MMLog("[UI] BackupDecrypt Failed:password is false.");
        sendFinish(false);
        return;
    case CheckCorrect:
        // Only a password that opens the backup may use a folder decrypted before.
        if (!finishedBefore())
            decryptFiles();
        return;
    }
}

bool QBackupDecryptObject::finishedBefore()
{
    // The lock is held through the folder check and the clearing, so no other worker adds or
    // removes the same destination in between. A known folder found empty is forgotten and
    // cleared, and false sends run on to decrypt it again.
    std::unique_lock<std::mutex> lock(s_decryptListMutex);
    if (!m_decryptList.contains(m_destinationFolder))
        return false;
    if (QFileUtil::isDirectoryNotEmpty(m_destinationFolder)) {
        MMLog("[UI] BackupDecrypt Success:The backup file has been decrypted, so there is no need to decrypt it "
              "again.");
        sendProgress(TK_ENGINE::kLibraryProgressMax);
        sendFinish(true);
        return true;
    }
    MMLog("[UI] BackupDecrypt Start:Clear decrypt dir.");
    m_decryptList.remove(m_destinationFolder);
    QFileUtil::clearFolder(m_destinationFolder, false);
    return false;
}

void QBackupDecryptObject::decryptFiles()
{
    if (!devdata_decryptor_start_decrypt_files(decryptor(), m_destinationFolder.toUtf8().constData(), m_category)) {
        MMLog("[UI] BackupDecrypt Failed:start decrypt files.");
        sendFinish(false);
        return;
    }
    // The same polling as the check, with the library's decrypt progress scaled into the second
    // step.
    const auto read = [this](int& progress) { return devdata_decryptor_get_decrypt_progress(decryptor(), &progress); };
    const PollEnd end = pollProgress(read, [this](int value) {
        sendProgress(TK_ENGINE::secondStepProgress(value));
    });
    switch (end) {
    case PollDone: {
        // skipped stays 0 when the count getter does not answer.
        uint32_t skipped = 0;
        devdata_decryptor_get_skipped_file_count(decryptor(), &skipped);
        m_leftOut = skipped;
        // For example, 3 skipped files with the whole backup required: the folder is cleared, the
        // finish is false and leftOutFiles reports 3. Without that requirement the run succeeds
        // but the folder is not remembered.
        if (skipped > 0 && m_wholeRequired) {
            MMLog("[UI] BackupDecrypt Failed:the backup lacks %u files.", skipped);
            QFileUtil::clearFolder(m_destinationFolder, false);
            sendFinish(false);
            return;
        }
        // Only a whole copy serves every later request, a restore's too.
        if (skipped == 0) {
            std::unique_lock<std::mutex> lock(s_decryptListMutex);
            m_decryptList.insert(m_destinationFolder);
        }
        sendProgress(TK_ENGINE::kLibraryProgressMax);
        sendFinish(true);
        return;
    }
    case PollFailed: {
        bool full = false;
        // Disk-full is set only when the getter answers and reports full.
        m_diskFull = devdata_decryptor_get_found_disk_full(decryptor(), &full) && full;
        MMLog("[UI] BackupDecrypt Failed:get decrypt progress%s.", m_diskFull ? ", the disk is full" : "");
        QFileUtil::clearFolder(m_destinationFolder, false);
        sendFinish(false);
        return;
    }
    case PollStopped:
        // What the library wrote so far is no decryption a later request could use.
        devdata_decryptor_stop_decrypt_files(decryptor());
        QFileUtil::clearFolder(m_destinationFolder, false);
        return;
    }
}

void QBackupDecryptObject::sendProgress(int value)
{
    deliver([this, value] { emit emitDecryptProgress(value); });
}

void QBackupDecryptObject::sendFinish(bool ok)
{
    deliver([this, ok] { emit emitDecryptFinish(ok); });
}
