#pragma once

#include <atomic>
#include <mutex>
#include <QSet>
#include <QString>

#include "QDecryptorWorkerThread.h"

// Decrypts an encrypted backup folder into a destination folder on its own
// thread: first the password check (0..1000 of the progress), then the copy
// of one chat-data category's data (1000..10000). Destinations decrypted
// completely in this run of the program are remembered, so that a second
// request for one finishes right after its password check; a wrong password
// fails as always. The password is wiped once checked. A decryption that
// fails or is stopped leaves its destination empty; one that is stopped says
// nothing more, not even emitDecryptFinish.
class QBackupDecryptObject : public QDecryptorWorkerThread
{
    Q_OBJECT

public:
    explicit QBackupDecryptObject(QObject* parent = nullptr);
    ~QBackupDecryptObject() override;

    // Stops a decryption under way, then decrypts backupFolder into
    // destinationFolder, made here with its missing parents, each 0700. False,
    // and nothing starts, when the backup folder does not exist or the
    // destination cannot be made private (a link there, say, or a full disk).
    bool startDecrypt(const QString& backupFolder, const QString& destinationFolder, const QString& password,
                      unsigned long long category);
    void stopDecrypt();
    // A restore puts the copy onto a phone: a backup that lacks a file fails.
    void setWholeBackupRequired(bool required) { m_wholeRequired = required; }
    // The files the last decryption left out because the backup lacks them or
    // holds them cut short or unreadable; with the whole backup required such a
    // decryption fails. Valid from its emitDecryptFinish on.
    quint32 leftOutFiles() const { return m_leftOut; }
    // The last decryption failed because the backup is damaged: files left out
    // (as above), or the backup unreadable whatever the password.
    bool foundDamage() const { return m_leftOut > 0 || m_unreadable; }
    // The folder whose disk had no room when the last decryption failed: its
    // destination, also when the folder itself could not be made; empty when
    // it failed otherwise. Valid from startDecrypt's false or emitDecryptFinish on.
    QString fullFolder() const { return m_diskFull ? m_destinationFolder : QString(); }

    // Whether destinationFolder holds a complete decryption made in this run of the program.
    static bool isDecrypted(const QString& destinationFolder);
    // Forgets destinationFolder and removes it with everything in it (links
    // removed, never followed): a copy whose run is over.
    static void discard(const QString& destinationFolder);

signals:
    // 0..10000
    void emitDecryptProgress(int value);
    void emitDecryptFinish(bool ok);

protected:
    void run() override;

private:
    // True, after telling the caller, when the destination is known to hold a
    // complete decryption; a known destination found empty is forgotten.
    bool finishedBefore();
    void decryptFiles();
    void sendProgress(int value);
    void sendFinish(bool ok);

    QString m_backupFolder;
    QString m_destinationFolder;
    QString m_password;
    unsigned long long m_category = 0;
    bool m_wholeRequired = false;
    std::atomic<quint32> m_leftOut{0};
    std::atomic<bool> m_unreadable{false};
    std::atomic<bool> m_diskFull{false};

    // Destinations decrypted completely by any worker of this process.
    static QSet<QString> m_decryptList;
    static std::mutex s_decryptListMutex;
};
