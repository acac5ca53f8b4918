#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

// Creates a codec player and opens it on a file, a key-protected file or a
// URL away from the GUI thread. A new request interrupts a running one.
class QPlayerOpenThread : public QThread
{
    Q_OBJECT

public:
    explicit QPlayerOpenThread(QObject* parent = nullptr);
    ~QPlayerOpenThread() override;

    // The player the last finished open produced, now the caller's; null when it
    // failed or was stopped.
    void* getPlayer() const { return m_player; }
    void resetOpen();
    void stopOpen();
    void InterruptPlayer();
    QString urlCacheFolder() const { return m_urlCacheFolder; }

signals:
    void emitStartOpen();
    void emitFinishOpen();
    void emitStopedOpen();

public slots:
    virtual bool setPlayFileForKey(QString path, uint key, uint width, uint height);
    virtual bool setPlayUrlFileForKey(QString url, uint key, uint width, uint height);
    // Synchronous forms, on the calling thread: the opened player or null.
    virtual void* creatOpenPlayer(QString path, uint key, uint width, uint height);
    virtual void* creatOpenPlayerWithUrl(QString url, uint key, uint width, uint height);
    virtual bool openPlayer(void* player, QString path, uint key, uint width, uint height);
    virtual bool openPlayerWithUrl(void* player, QString url, uint key, uint width, uint height);
    virtual void* creatInitPlayer(bool url);
    virtual void initPlayerParam();

protected:
    void run() override;

private:
    void startOpen(const QString& path, const QString& url, uint key, uint width, uint height);
    bool openOnStream(void* player, void* stream, uint width, uint height);
    QString urlTempFile() const;

    QString m_path;
    QString m_url;
    uint m_key = 0;
    uint m_width = 0;
    uint m_height = 0;
    void* m_player = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<void*> m_opening{nullptr};
    QMutex m_openingLock;
    QString m_urlCacheFolder;
    bool m_urlCacheFolderSafe = false;
};
