/*
 * Runs one library password check of a backup folder: it sets the folder, starts the check, polls
 * progress until it is done, stopped or failed, then reads the answer. The decryptor made in the
 * constructor serves every check until the destructor frees it.
 */
#include "QDecryptorWorkerThread.h"

#include "MMLog.h"
#include "QSecretText.h"

QDecryptorWorkerThread::QDecryptorWorkerThread(QObject* parent)
    : QPollingWorkerThread(parent)
    , m_decryptor(devdata_decryptor_new())
{
}

QDecryptorWorkerThread::~QDecryptorWorkerThread()
{
    // The run ends before the decryptor is freed.
    endRun();
    devdata_decryptor_release(m_decryptor);
}

QDecryptorWorkerThread::CheckResult QDecryptorWorkerThread::checkPassword(const QString& folder,
                                                                          const QString& password,
                                                                          const CheckFailureTexts& texts,
                                                                          const std::function<void(int)>& onProgress)
{
    if (!devdata_decryptor_set_backup_dir_path(m_decryptor, folder.toUtf8().constData())) {
        MMLog("[UI] %s", texts.setBackupPath);
        return CheckFailed;
    }
    QByteArray passwordBytes = password.toUtf8();
    const bool started = devdata_decryptor_start_check_password(m_decryptor, passwordBytes.constData());
    // The bytes are wiped whether or not the check started.
    QSecretText::wipe(passwordBytes);
    if (!started) {
        MMLog("[UI] %s", texts.startCheck);
        return CheckFailed;
    }
    const auto read = [this](int& progress) { return devdata_decryptor_get_check_progress(m_decryptor, &progress); };
    switch (pollProgress(read, onProgress)) {
    case PollStopped:
        // A stopped poll also stops the library's own check.
        devdata_decryptor_stop_check_password(m_decryptor);
        return CheckStopped;
    case PollFailed: {
        MMLog("[UI] %s", texts.checkProgress);
        bool damaged = false;
        // Damaged only when the library answers and says yes; no answer counts as a plain failure.
        return devdata_decryptor_get_is_damaged(m_decryptor, &damaged) && damaged ? CheckDamaged : CheckFailed;
    }
    case PollDone:
        break;
    }
    bool correct = false;
    // No answer is not a wrong password.
    if (!devdata_decryptor_get_is_correct(m_decryptor, &correct))
        return CheckUnanswered;
    return correct ? CheckCorrect : CheckWrong;
}
