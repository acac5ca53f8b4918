#pragma once

#include "QTKWidget.h"

#include <QBasicTimer>
#include <QMargins>
#include <QSize>
#include <QString>

class QBaseAudioDataWidget;
class QBasePlayControl;
class QBaseVideoWindow;
class QPlayerOpenThread;
class QTheadTimer;

// A parameter applied to a player right after it opened (which tracks to switch off).
class QPlayerParamInfo
{
public:
    quint32 value = 0;
};

// The play area of the media player: one codec player, its pictures in a
// video window, a level view in place of the picture for sound without
// picture, and a control bar kept in step with position, time and volume.
// Times are microseconds.
class QBasePlayWidget : public QTKWidget
{
    Q_OBJECT

public:
    // With notifyFinish the end of the media stops playback through the control bar.
    QBasePlayWidget(QWidget* parent, bool notifyFinish);
    ~QBasePlayWidget() override;

    virtual void setPlayControlWgt(QBasePlayControl* control);
    // Takes over a codec player and shows it at position.
    virtual void setPlayObject(void* player, qint64 position);
    virtual bool setPlayFile(QString path, uint width, uint height, QPlayerParamInfo* param);
    virtual bool setPlayFileForKey(QString path, uint key, uint width, uint height, QPlayerParamInfo* param);
    virtual bool setPlayUrlFile(QString url, uint key, uint width, uint height, QPlayerParamInfo* param);
    virtual void* getPlayObject() { return m_player; }
    virtual bool isHaveVideoAudio(bool video);
    virtual void setVideoPreviewWgt(QBaseVideoWindow* window);
    virtual QBaseVideoWindow* VideoPreviewWgt() { return m_preview; }
    virtual void setVideoOriginalWgt(QBaseVideoWindow* window);
    virtual QBaseVideoWindow* getVideoOriginalWgt() { return m_original; }
    virtual void createVideoOriginalWgt();
    virtual void setOriginalAudioDataWidget(QBaseAudioDataWidget* view);
    virtual QBaseAudioDataWidget* originalAudioDataWidget() { return m_originalLevelView; }
    virtual void setAudioDataWidget(QBaseAudioDataWidget* view);
    virtual QBaseAudioDataWidget* AudioDataWidget() { return m_levelView; }
    virtual void setAudioDataWidgetMargin(QMargins margins);
    virtual bool isPlaying();
    virtual qint64 playDuration();
    virtual void setPlayWgtMargin(QMargins margins);
    virtual bool screenShots(const QString& path);
    virtual void setScreenShotsInfo(QString folder, QString prefix, QString format);
    virtual qint64 getPlaySectionStart() { return m_sectionStart; }
    virtual qint64 getPlaySectionDuration() { return m_sectionDuration; }
    virtual bool getIsSectionPlayer() { return m_sectionStart != 0 || m_sectionDuration != 0; }
    virtual bool seekPlayerTime(qint64 time);
    virtual qint64 getPlayerCurrentTime();
    virtual qint64 getVideoCurrentTime();
    virtual uint getPlayerRendererVolume() { return m_rendererVolume; }
    virtual uint getPlayerVolume() { return m_volume; }
    virtual void resetPlayerView();
    virtual void refreshPlayerView();
    virtual void setPlayerOpenThread(QPlayerOpenThread* thread, bool owned);
    virtual QPlayerOpenThread* getPlayerOpenThread() { return m_openThread; }
    virtual void setResizeShowFrame(bool on) { m_resizeShowFrame = on; }
    virtual QSize previewVideoSize(void* player);

    // Frames of the codec's callbacks, on its threads: the preview's, the
    // original window's, and either one drawn into a window (false for a frame
    // format the windows cannot show). Not virtual, so that a callback arriving
    // while the widget is destroyed never dispatches into a destroyed subclass.
    bool drawVideoFrame(void* frame);
    bool DrawOrignalVideoFrame(void* frame);
    bool drawVideoFrame(void* frame, QBaseVideoWindow* window);

    void startUpdata(int ms);
    void stopUpdata();
    bool isActiveUpdata();
    void setRendererVolumeEnable(bool on) { m_rendererVolumeMode = on; }
    void setAsyncOpen(bool on) { m_asyncOpen = on; }
    QMargins playWgtMargins() const { return m_playMargins; }

signals:
    void emitAudioData(unsigned char* block, int halfRate);
    void emitScreenShotsPath(QString path);
    void emitPlayerOpenStart();
    void emitPlayerOpenFinish();
    void emitPlayerOpenStoped();

public slots:
    virtual void showTime(quint64 time);
    virtual void ResizeVideoWindow();
    virtual void showPlayOrPause(bool playing);
    virtual void playFinished();
    virtual void playObjChange(void* player, qint64 position);
    void playObjChange(void* player);
    virtual void playUpdataTimer();
    virtual void updataScreenTimer();
    virtual void updataAudioDataTime();
    virtual void playPosChange(qint64 position, qint64 total);
    virtual void setPlaySection(qint64 start, qint64 duration);
    virtual void OnPlay();
    virtual void OnPause();
    virtual void OnStop();
    virtual void OnClose();
    virtual void OnSnapshot();
    virtual void progressValueChange(double fraction);
    virtual void volumeValueChange(quint32 volume);
    virtual void frameStepUp();
    virtual void frameStepDown();
    virtual void BeginAsyncSeek();
    virtual void EndAsyncSeek();
    virtual void rendererVolumeValueChange(quint32 volume);
    virtual void setCtrlProgress(double percent);
    virtual void setCtrlVolume(uint volume);
    virtual void setCtrlRendererVolume(uint volume);
    virtual void setFrameBtnEnable(bool enable);
    virtual void onStartOpenPlayer();
    virtual void onFinishOpenPlayer();
    virtual void onStopedOpenPlayer();
    void resetControlLocation() override;
    virtual void InitPayerView();
    virtual void IsNoVideoSet();
    virtual void showAudioDataDlg(bool show);
    virtual bool OpenFinishSet();

protected:
    void timerEvent(QTimerEvent* event) override;
    // Releases the player, if any, after stopping it.
    void releasePlayer();
    void setPlayer(void* player) { m_player = player; }
    void setPreviewSizeOverride(QSize size) { m_previewSize = size; }
    void setOpenParam(QPlayerParamInfo* param);

private:
    void InitWgt();
    void connectOpenThread();
    void attachLevelView(QBaseAudioDataWidget* view);
    void applyVolumes();
    void sendVolume(quint32 volume);
    void stepFrame(int direction);
    bool openForKey(const QString& source, bool url, uint key, uint width, uint height, QPlayerParamInfo* param);

    void* m_player = nullptr;
    QBasicTimer m_progressTimer;
    QBasicTimer m_levelTimer;
    QTheadTimer* m_screenTimer = nullptr;
    QBaseVideoWindow* m_preview = nullptr;
    bool m_previewNotOwned = false;
    QBaseVideoWindow* m_original = nullptr;
    bool m_originalNotOwned = false;
    QBasePlayControl* m_control = nullptr;
    uint m_volume = 100;
    uint m_rendererVolume = 100;
    bool m_rendererVolumeMode = false;
    QMargins m_playMargins{10, 10, 10, 10};
    QMargins m_levelMargins{20, 30, 20, 30};
    QBaseAudioDataWidget* m_levelView = nullptr;
    bool m_levelViewNotOwned = false;
    QBaseAudioDataWidget* m_originalLevelView = nullptr;
    bool m_originalLevelViewNotOwned = false;
    QString m_snapshotFolder;
    QString m_snapshotPrefix = "snapshot";
    QString m_snapshotFormat = "png";
    bool m_notifyFinish = false;
    bool m_finished = false;
    qint64 m_sectionStart = 0;
    qint64 m_sectionDuration = 0;
    QPlayerOpenThread* m_openThread = nullptr;
    bool m_openThreadOwned = true;
    bool m_asyncOpen = false;
    QPlayerParamInfo* m_openParam = nullptr;
    bool m_resizeShowFrame = false;
    QSize m_previewSize{0, 0};
    bool m_urlSource = false;
};
