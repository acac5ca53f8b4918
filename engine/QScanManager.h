#pragma once

#include "QEngineDefine.h"

#include <QObject>
#include <QString>

class QBackupDecryptObject;
class QDataParserObject;

// Runs one scan of a backup for one app: with a password it first decrypts the
// backup into a work folder, then it parses the chat data of the decrypted copy
// or of the backup itself. It joins both steps' progress into one percentage and
// tells when the whole scan has ended. The nodes come from the parser's own
// signals: callers connect to scanFileObject().
class QScanManager : public QObject
{
    Q_OBJECT

public:
    explicit QScanManager(QObject* parent = nullptr);
    ~QScanManager() override;

    // Stops a scan that runs, then starts one for the app (several apps give one
    // parse result each); false when the backup folder does not exist or the
    // first step does not start. fullDetail (the preview) gets every picture and
    // size and no parse progress; without it (the export) the parse reports
    // progress and leaves those out. With a password the backup is decrypted into
    // tempPath first.
    bool startScan(Wat_Ui::RecoveryAppTypes app, QString backupPath, QString tempPath, QString password,
                   Wat_Ui::RecoveryTypes categories, bool fullDetail);
    // A stopped scan emits nothing more, not even late news of its workers.
    void stopScan();
    QDataParserObject* scanFileObject() const;
    // The last scan ended without parsing because its decryption failed (a
    // wrong password, say): its finish is a failure, not an empty backup.
    bool decryptionFailed() const;
    // The last scan found an app's chat database missing, cut short or
    // unreadable: the backup is damaged, not empty.
    bool backupDamaged() const { return m_backupDamaged; }
    // The last scan found an app's chat database sound but of a version of the
    // app whose chats cannot be read: neither damaged nor empty.
    bool appVersionUnknown() const { return m_appVersionUnknown; }
    // The messages of status updates the last scan left out of the chats.
    quint32 statusMessagesLeftOut() const { return m_statusMessagesLeftOut; }
    // The folder whose disk had no room in the last scan: the decrypted copy's
    // when its decryption failed or could not start, the temporary folder when
    // the parse could not copy a chat database there; empty otherwise.
    QString fullFolder() const;
    // The last scan ended without the backup's chats, for one of the reasons above.
    bool openFailed() const
    {
        return m_decryptionFailed || m_backupDamaged || m_appVersionUnknown || !fullFolder().isEmpty();
    }

signals:
    // 0..100
    void emitScanPro(float percent);
    // 0..100, how far the parse has read the chats, in full detail too: where
    // the backup is decrypted first, emitScanPro's decryption fills the first 20.
    void emitReadPro(float percent);
    void emitScanFinish();

private slots:
    void onDecryptFinish(bool ok);
    void onDecryptProgress(int value);
    void onParserFinish(bool ok);
    void onParserProgress(int value);
    void onReadProgress(int value);

private:
    void InitDecryptObject();
    void InitScanFileObject();
    void stopWorkers();
    bool startParser(const QString& folder);
    void finish();
    // The parse's 0..10000 as the whole scan's percentage, after the decryption's share.
    float parsePercent(int value) const;

    QBackupDecryptObject* m_decrypt = nullptr;
    QDataParserObject* m_parser = nullptr;
    Wat_Ui::RecoveryAppTypes m_app = Wat_Ui::WhatsApp;
    Wat_Ui::RecoveryTypes m_categories;
    QString m_backupPath;
    QString m_decryptPath;
    QString m_parseFullFolder;
    bool m_decrypted = false;
    bool m_decryptionFailed = false;
    bool m_backupDamaged = false;
    bool m_appVersionUnknown = false;
    quint32 m_statusMessagesLeftOut = 0;
    bool m_fullDetail = true;
};
