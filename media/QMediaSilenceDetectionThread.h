#pragma once

// Finds the sections of a media file's sound that are not silent, as pairs of
// (start, end) microseconds in time order, on its own thread.

#include "QTKStoppableThread.h"

#include <QList>
#include <QString>

class QMediaSilenceDetectionThread : public QTKStoppableThread
{
    Q_OBJECT

public:
    explicit QMediaSilenceDetectionThread(QObject* parent = nullptr);
    ~QMediaSilenceDetectionThread() override;

    // Replaces list with the sections found.
    void getValidSection(QList<long long>& list) const;

public slots:
    // Sound runs closer than silenceLen join; runs shorter than validLen are dropped.
    bool startDetect(QString filePath, long long silenceLen, long long validLen);
    bool stopDetect();

protected:
    void run() override;

private:
    QList<long long> scanRuns(void* reader, long long duration, long long* mediaEnd);
    QList<long long> joinRuns(QList<long long> runs, long long mediaEnd) const;

    QString m_filePath;
    long long m_silenceLen = 0;
    long long m_validLen = 0;
    QList<long long> m_result;
};
