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

protected:
    void run() override;
    virtual QTKBaseStopThread* creageStopThread();
    // Sets the stop-thread busy flag; a stopped run waits until it clears.
    void setStopThreadBusy(bool busy) { m_stopThreadBusy = busy; }

private:
    bool copyOnly();
    // format is set to the container that opened.
    bool openWithFallbacks(devcodec_param_t* param, QString* format);
    bool startWithFallbacks(devcodec_param_t* param, const QString& format);
    bool startOnce(const QString& format, devcodec_param_t* param, bool reopen);
    // Polls the codec until the task ends; true when it finished writing.
    bool pollUntilEnd(bool* stopped);
    void releaseConverter();

    QBaseConvertController* m_controller = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<int> m_convertState{Started};
    std::atomic<int> m_processState{Started};
    std::atomic<bool> m_stopThreadBusy{false};
    std::atomic<bool> m_ensureSuccess{false};
    devcodec_converter_t* m_converter = nullptr;
    std::atomic<bool> m_converterWorking{false};
    QTKBaseStopThread* m_stopThread = nullptr;
};
