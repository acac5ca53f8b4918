/*
 * Checks a password against a backup folder on the worker thread of its base class. startCheck
 * stores the folder and password and starts the thread. run asks the base class's checkPassword,
 * then ends in a finish, a damaged-backup signal, or nothing when stopped. Every signal goes out
 * through deliver.
 */
#include "QCheckPasswordObject.h"

#include "MMLog.h"
#include "QEngineDefine.h"
#include "QSecretText.h"

namespace {

const QDecryptorWorkerThread::CheckFailureTexts kPasswordCheckFailureTexts = {
    "CheckPassword Failed:set backup path.",
    "CheckPassword Failed:start check password.",
    "CheckPassword Failed:get check progress.",
};

} // namespace

QCheckPasswordObject::QCheckPasswordObject(QObject* parent)
    : QDecryptorWorkerThread(parent)
{
}

QCheckPasswordObject::~QCheckPasswordObject()
{
    endRun();
}

void QCheckPasswordObject::startCheck(QString folder, QString password)
{
    beginRun();
    m_folder = folder;
    m_password = password;
    start();
}

void QCheckPasswordObject::stopCheck()
{
    requestSilentStop();
}

void QCheckPasswordObject::run()
{
    // Any of these missing ends the check as failed, and the password is still wiped first.
    if (!decryptor() || m_folder.isEmpty() || m_password.isEmpty()) {
        MMLog("[UI] CheckPassword Failed:param is empty.");
        QSecretText::wipe(m_password);
        sendFinished(false);
        return;
    }
    const CheckResult result = checkPassword(m_folder, m_password, kPasswordCheckFailureTexts,
                                             [this](int value) { sendProgress(value); });
    // The password has done its work; the caller holds its own copy as long as it needs one.
    QSecretText::wipe(m_password);
    // Wrong and unanswered both end at full progress and a failed finish. Only CheckStopped emits
    // nothing at all.
    switch (result) {
    case CheckStopped:
        return;
    case CheckFailed:
        sendFinished(false);
        return;
    case CheckDamaged:
        deliver([this] { emit emitBackupDamaged(); });
        return;
    case CheckCorrect:
        sendProgress(TK_ENGINE::kLibraryProgressMax);
        sendFinished(true);
        return;
    case CheckWrong:
    case CheckUnanswered:
        sendProgress(TK_ENGINE::kLibraryProgressMax);
        MMLog("[UI] CheckPassword Failed:password is false.");
        sendFinished(false);
        return;
    }
}

void QCheckPasswordObject::sendProgress(int value)
{
    deliver([this, value] { emit emitCheckProgress(value); });
}

void QCheckPasswordObject::sendFinished(bool correct)
{
    deliver([this, correct] { emit emitCheckFinished(correct); });
}
