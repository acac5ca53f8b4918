#pragma once

#include "QBasePlayWidget.h"
#include "QMediaFormatInfo.h"

#include <QString>
#include <atomic>

// A watermark or background-sound request for the preview: the media file,
// which of the two it serves, and the clip's start and duration (microseconds).
class QBaseMediaWKParam
{
public:
    QString mFilePath;
    bool mWatermark = false;
    bool mAudioBackground = false;
    // Attaches in the codec's extended form.
    bool mAttachMode = false;
    qint64 mStartPosition = 0;
    qint64 mDuration = 0;
};

// A preview player for watermarks and background sounds: it plays a synthetic
// clip of one background colour and silence, with the codec laying the
// watermark over the pictures, and the usual play controls.
class QWatermarkPlayWidget : public QBasePlayWidget
{
    Q_OBJECT

public:
    QWatermarkPlayWidget(QWidget* parent, bool notifyFinish);
    ~QWatermarkPlayWidget() override;

    // Pixel format 35 is kept as 0 and the colour made opaque.
    void setMediaFormatInfo(QMediaFormatInfo& info);
    void transPlayMediaFormatInfo();
    QMediaFormatInfo getMediaFormatInfo();
    QMediaFormatInfo getMediaFormatQualityInfo() const { return m_previewFormat; }

    // The player's answer to the last set-up call.
    int InitPlay();
    void reopenWkPlay(QBaseMediaWKParam* param);
    // Stops and releases the player and both tracks.
    void releasePlayer();
    void initVideoTrack(qint64 start);
    void initAudioTrack(qint64 start);

    virtual void setWkPlayFile(QBaseMediaWKParam* param);
    virtual void* getWatermarkObject();
    virtual void* getAudioBackgroundObject();
    qint64 playDuration() override;

public slots:
    void OnPlayDurationChange(qint64 duration);

private:
    // The codec asks for frames from a time on.
    static int refillTracks(void* context, int64_t time);
    void attachSources(const QBaseMediaWKParam& param);

    void* m_videoTrack = nullptr;
    void* m_audioTrack = nullptr;
    QMediaFormatInfo m_format;
    QMediaFormatInfo m_previewFormat;
    int m_qualityDivisor = 1;
    // Read by the codec's refill callback on its thread.
    std::atomic<qint64> m_clipDuration{0};
};
