#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QBackupChunk;
class QXMLElement;

// The list of device backups the program made, kept as QBackupChunk records
// in memory and stored in "BackupHistory.xml". Records whose backup folder has
// gone are dropped when the file is read.
class QBackupHistoryManager : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kFileName = "BackupHistory.xml";

    explicit QBackupHistoryManager(QObject* parent = nullptr);
    ~QBackupHistoryManager() override;

    // Appends the file's records whose folders exist; false when the file does not parse.
    bool readHistory(QString path);
    // Writes every record; false when the file cannot be written.
    bool saveHistory(QString path);

    // The manager takes the record; duplicates are kept.
    void addChunk(QBackupChunk* chunk);
    // Marks the record's chat data damaged; the mark is to be written at once,
    // so that a crash cannot lose it.
    void markChatDataDamaged(QBackupChunk* chunk);
    // Takes what a scan read of a listed backup over what was known: its apps
    // join, a backup damaged since it was listed says so, one put right again
    // opens. The scan does not read the chat data: damage found there stays
    // while the backup is the same. A change is to be written at once.
    void updateChunk(QBackupChunk* listed, const QBackupChunk& found);
    // Takes the record out of the list without deleting it; the caller keeps it.
    void removeChunk(QBackupChunk* chunk);
    QBackupChunk* getChunk(QString path) const;
    // Fills datas with the list; the records stay the manager's.
    void getFileDatas(std::vector<QBackupChunk*>& datas) const;
    void ClearList();

signals:
    // A record was appended, marked or updated: the history differs from the file now.
    void emitHistoryChanged();

private:
    static QBackupChunk* chunkFromItem(const QXMLElement& item, const QString& backupPath);
    static void writeItem(QXMLElement& item, const QBackupChunk& chunk);

    std::vector<QBackupChunk*> m_chunks;
};
