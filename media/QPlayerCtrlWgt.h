#pragma once

#include "QBasePlayControl.h"

#include <QColor>

class QDownWgt;
class QLabel;
class QTKBaseButton;
class QTKBaseSlider;
class QWheelEvent;

// The control bar of the attachment player: play or pause, previous and next,
// a progress slider, the time, a volume pop-up and full screen.
class QPlayerCtrlWgt : public QBasePlayControl
{
    Q_OBJECT

public:
    explicit QPlayerCtrlWgt(QWidget* parent = nullptr);

    void retranslateUi();
    void setBackgroundColor(QColor color) { m_background = color; }
    // Off for a stream that could not be opened: nothing to play, seek or turn up.
    void setPlaybackEnabled(bool enabled);
    // A wheel turn over the player: the volume moves as a drag of its knob would.
    void wheelVolume(QWheelEvent* event);

    QTKBaseButton* playButton() const { return m_play; }
    QTKBaseButton* pauseButton() const { return m_pause; }
    QTKBaseButton* nextButton() const { return m_next; }
    QTKBaseButton* previousButton() const { return m_previous; }
    QTKBaseButton* fullScreenButton() const { return m_fullScreen; }
    QTKBaseButton* restoreButton() const { return m_restore; }
    QTKBaseButton* volumeButton() const { return m_volume; }
    QLabel* timeLabel() const { return m_time; }
    QTKBaseSlider* progressSlider() const { return m_progress; }
    QTKBaseSlider* volumeSlider() const { return m_volumeSlider; }
    QDownWgt* volumePopup() const { return m_volumePopup; }
    bool isMuteImage() const { return m_muteImage; }

public slots:
    void showPlayOrPause(bool playing) override;
    void setPlayProSlider(double percent) override;
    void setPlayLabelTime(quint64 current, quint64 total) override;
    void setPlayVolumeSlider(uint volume) override;
    void showFullScreen(bool show) override;
    virtual void setPlayNextEnable(bool enable);
    virtual void setPlayPreviousEnable(bool enable);
    virtual void OnVolumeSliderChange(double value);
    virtual void onBtnVolume();
    virtual void OnVolumeChange(double fraction);
    virtual void ChangeBtnVolImage(double fraction);
    virtual void OnRenderVolumeChange(double value);
    virtual void sliderSendPressEvent(QMouseEvent* event);
    virtual void sliderSendReleseEvent(QMouseEvent* event);
    virtual void resetVolumeDlg();
    virtual void resetControlLocation();

signals:
    void emitBtnNextClicked();
    void emitBtnPreClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Init();
    QDownWgt* createVolumePopup();
    void setVolumeToolTip(int percent);
    // step: a share of the volume slider's range, up when positive.
    void stepVolume(double step);

    QTKBaseButton* m_play = nullptr;
    QTKBaseButton* m_pause = nullptr;
    QTKBaseButton* m_next = nullptr;
    QTKBaseButton* m_previous = nullptr;
    QTKBaseButton* m_fullScreen = nullptr;
    QTKBaseButton* m_restore = nullptr;
    QTKBaseButton* m_volume = nullptr;
    QTKBaseButton* m_nextFrame = nullptr;
    QTKBaseButton* m_previousFrame = nullptr;
    QLabel* m_time = nullptr;
    QTKBaseSlider* m_progress = nullptr;
    QTKBaseSlider* m_volumeSlider = nullptr;
    QDownWgt* m_volumePopup = nullptr;
    QColor m_background = Qt::transparent;
    bool m_muteImage = false;
};
