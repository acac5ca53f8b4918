#pragma once

#include <QWidget>

// The control bar of a player: turns clicks and slider drags into signals the
// play widget handles, and shows what the play widget pushes back.
class QBasePlayControl : public QWidget
{
    Q_OBJECT

public:
    explicit QBasePlayControl(QWidget* parent = nullptr);

public slots:
    virtual void showPlayOrPause(bool playing) = 0;
    // 0 to 100.
    virtual void setPlayProSlider(double percent) = 0;
    // Microseconds.
    virtual void setPlayLabelTime(quint64 current, quint64 total) = 0;
    virtual void setPlayVolumeSlider(uint volume) = 0;
    // true shows the full-screen button, false the restore button.
    virtual void showFullScreen(bool show) = 0;
    virtual void setPlayRendererVolumeSlider(uint volume);
    virtual void playFinished();
    virtual void setFrameBtnEnable(bool enable);
    virtual void setPlayerOpenStart();
    virtual void setPlayerOpenFinish();
    virtual void setPlayerOpenStoped();

signals:
    void emitPlay();
    void emitPause();
    void emitStop();
    void emitScreenShot();
    void emitProgressChange(double fraction);
    void emitVolumeChange(quint32 volume);
    void emitFullScreen();
    void emitExitFullScreen();
    void emitFrameStepUp();
    void emitFrameStepDown();
    void emitRendererVolumeChange(quint32 volume);
    void emitBeginSeekAsync();
    void emitEndSeekAsync();
};
