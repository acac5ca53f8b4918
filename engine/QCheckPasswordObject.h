#pragma once

#include <QString>

#include "QDecryptorWorkerThread.h"

// Checks a password against an encrypted backup folder on its own thread.
// A check that is stopped says nothing more, not even emitCheckFinished. The
// password is wiped once checked.
class QCheckPasswordObject : public QDecryptorWorkerThread
{
    Q_OBJECT

public:
    explicit QCheckPasswordObject(QObject* parent = nullptr);
    ~QCheckPasswordObject() override;

    // Stops a check under way, then checks password against folder.
    void startCheck(QString folder, QString password);
    void stopCheck();

signals:
    // 0..10000
    void emitCheckProgress(int value);
    void emitCheckFinished(bool correct);
    // In place of emitCheckFinished: the backup cannot be read, whatever the password.
    void emitBackupDamaged();

protected:
    void run() override;

private:
    void sendProgress(int value);
    void sendFinished(bool correct);

    QString m_folder;
    QString m_password;
};
