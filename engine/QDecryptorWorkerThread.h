#pragma once

#include <QString>

#include <functional>

#include "QPollingWorkerThread.h"
#include "ravel_chat_data.h"

// The base of the workers that check a backup password with the chat-data
// library's decryptor; it owns the decryptor handle for the worker's life.
class QDecryptorWorkerThread : public QPollingWorkerThread
{
    Q_OBJECT

public:
    // The log lines of a check that fails, each behind "[UI] ".
    struct CheckFailureTexts
    {
        const char* setBackupPath;
        const char* startCheck;
        const char* checkProgress;
    };

    explicit QDecryptorWorkerThread(QObject* parent = nullptr);
    ~QDecryptorWorkerThread() override;

protected:
    enum CheckResult { CheckCorrect, CheckWrong, CheckUnanswered, CheckFailed, CheckDamaged, CheckStopped };

    devdata_decryptor_t* decryptor() const { return m_decryptor; }

    // Runs the library's password check of the backup folder on this thread and
    // hands each progress value below the end to onProgress. CheckUnanswered:
    // the check ended but the library did not tell whether the password is right.
    // CheckDamaged: the backup cannot be read, whatever the password.
    CheckResult checkPassword(const QString& folder, const QString& password, const CheckFailureTexts& texts,
                              const std::function<void(int)>& onProgress);

private:
    devdata_decryptor_t* m_decryptor;
};
