#pragma once

// Runs one conversion task through the codec library's converter on its own
// thread: configures the output from the task's controller, opens it with
// fall-backs, reports progress (0..10000) and supports pause, resume and stop.

#include "IBaseConverter.h"
#include "ravel_codec.h"

#include <QThread>
#include <atomic>

class QTKBaseStopThread;

class QTKConverter : public QThread, public IBaseConverter
{
    Q_OBJECT

public:
    enum State { Started = 0, Configuring = 1, Opened = 2, Stopped = 3, Finished = 4, Converting = 5, Failed = 6,
                 Paused = 8 };
    static constexpr int kProgressEnd = 10000;

    explicit QTKConverter(QObject* parent = nullptr);
    ~QTKConverter() override;

    virtual void setEnsureSuccess(bool ensure);
    virtual int convertProcessState() const;
    // Opens the codec converter from the task's input to its output as format.
    virtual bool openConverter(void* param, QString format);
    virtual QTKBaseStopThread* getStopThread();

    static bool IsHighCpuEncID(unsigned int id);
    // Limits the encoders' threads by the picture size a x b and the task count c.
    static void setStartConvertMaxInfo(int a, int b, int c, bool unused = false);
    static void setAllFinishRestore();

signals:
    void emitConvertState(int state);
    void emitConvertProgress(int nProgress);
    void emitThreadFinish();

public slots:
    bool startConvert(QBaseConvertController* controller) override;
    bool stopConvert(bool bWaitThread) override;
    bool stopConvert();
    bool pauseConvert() override;
    bool continueConvert() override;
    int convertState() const;
    void changeState(int state);
    virtual void convertFinished();
    void stopThreadFinish();
    // Stops the run off the caller's thread through the stop thread; false
    // when nothing runs. The run ends once the stop thread is done.
    bool stopConvertInBackground();

protected:
    void run() override;
    virtual QTKBaseStopThread* creageStopThread();
    // The codec handle the stop thread closes.
    virtual void* stopTarget() const;
    virtual bool pauseCodec();
    virtual bool resumeCodec();
    // The codec job a run polls: the converter here, the merger in a merge.
    enum class CodecQuery { Running, Paused, Finished, Stopped, Succeeded };
    virtual bool codecIs(CodecQuery query) const;
    virtual void codecProgress(int64_t* done, int64_t* total) const;
    // Stops the codec job once the stop flag is set.
    virtual void stopCodec();
    // Polls the codec job until it ends; true when it finished writing.
    bool pollUntilEnd(bool* stopped);

    QBaseConvertController* controller() const { return m_controller; }
    // Takes a reference on controller and gives back the one held before.
    void holdController(QBaseConvertController* controller);
    bool ensureSuccess() const { return m_ensureSuccess; }
    std::atomic<bool>& stopFlag() { return m_stop; }
    void setProcessState(int state) { m_processState = state; }
    // Sets the ensure-success codecs: a video task becomes H.264 (and AAC)
    // in "mov", a sound-only task MP3; false when the task has neither.
    bool fallbackFormat(devcodec_param_t* param, QString* format) const;
    // The subtitle settings each start fall-back clears.
    static void clearSubtitles(devcodec_param_t* param, bool embeddedToo);
    static bool isMp4Family(const QString& format);
    // The task's trim window, as the controller splits it.
    void trimWindow(long long* start, long long* length) const;
    // Emits done/total as 0..kProgressEnd when it passes *last.
    void emitRisingProgress(int64_t done, int64_t total, int* last);
    void waitForStopThread();
    // Waits until the stop thread no longer uses a codec handle.
    void waitForStopThreadIdle();
    // Ends a run: the process state, progress at its end, the state and the finish.
    void endRun(int state);

private:
    bool copyOnly();
    // format is set to the container that opened.
    bool openWithFallbacks(devcodec_param_t* param, QString* format);
    bool startWithFallbacks(devcodec_param_t* param, const QString& format);
    bool startOnce(const QString& format, devcodec_param_t* param, bool reopen);
    void releaseConverter();

    QBaseConvertController* m_controller = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_convertState{Started};
    std::atomic<int> m_processState{Started};
    std::atomic<bool> m_stopThreadBusy{false};
    std::atomic<bool> m_ensureSuccess{false};
    devcodec_converter_t* m_converter = nullptr;
    std::atomic<bool> m_converterWorking{false};
    QTKBaseStopThread* m_stopThread = nullptr;
};
