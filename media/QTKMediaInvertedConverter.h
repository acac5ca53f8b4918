#pragma once

// Writes a copy of a video played backwards, on its own thread, at most
// 1280 pixels on its longer side.

#include "QTKStoppableThread.h"

#include <QString>
#include <atomic>

class QTKMediaInvertedConverter : public QTKStoppableThread
{
    Q_OBJECT

public:
    explicit QTKMediaInvertedConverter(QObject* parent = nullptr);
    ~QTKMediaInvertedConverter() override;

    bool getIsSuccessed() const { return m_success; }

    // Lower-case hex MD5 of path + "Inverted".
    static QString getTempFileName(const QString& path);
    // The temporary file for path's reversed copy, in a private "Reverse" folder.
    static QString getTempFileFullPath(const QString& path);

public slots:
    bool startInvertConverter(QString inPath, QString outPut, int videoW, int videoH);
    bool stopInvertConverter();

protected:
    void run() override;

private:
    bool convert();

    std::atomic<bool> m_success{false};
    QString m_inPath;
    QString m_outPath;
    int m_videoW = 0;
    int m_videoH = 0;
};
