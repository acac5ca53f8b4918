#pragma once

// Joins several conversion tasks into one output file through the codec
// library's merger: startConvert opens the output a controller describes,
// each addMergerTask appends a task's input, finishMerger says the list is
// complete. The thread reports progress (0..10000) until the file is done.

#include "QTKConverter.h"

#include <QByteArray>
#include <QString>
#include <atomic>

class QTKMergeConverter : public QTKConverter
{
    Q_OBJECT

public:
    explicit QTKMergeConverter(QObject* parent = nullptr);
    ~QTKMergeConverter() override;

public slots:
    // Opens the merge's output; the thread starts with the first task.
    bool startConvert(QBaseConvertController* controller) override;
    bool stopConvert(bool bWaitThread) override;
    void convertFinished() override;
    // 1 when the task's input was appended, else 0.
    int addMergerTask(QBaseConvertController* controller);
    // No more tasks come; the merger is given back once no run uses it.
    void finishMerger();

protected:
    void run() override;
    QTKBaseStopThread* creageStopThread() override;
    void* stopTarget() const override;
    bool pauseCodec() override;
    bool resumeCodec() override;
    bool codecIs(CodecQuery query) const override;
    void codecProgress(int64_t* done, int64_t* total) const override;
    void stopCodec() override;

private:
    bool openOutput(devcodec_param_t* param, const QString& format);
    bool appendTask(QBaseConvertController* controller, devcodec_param_t* param);
    // The start fall-backs of a first task that failed to append.
    bool appendWithFallbacks(QBaseConvertController* controller, devcodec_param_t* param);

    devcodec_merger_t* m_merger = nullptr;
    std::atomic<bool> m_mergeStarted{false};
    QByteArray m_firstSubtitles;
    QString m_outputPath;
};
