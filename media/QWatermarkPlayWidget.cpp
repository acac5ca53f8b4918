/*
 * Drives a preview player built on two synthetic tracks, one video and one audio, shaped by
 * m_previewFormat. That format is m_format with its width and height divided by m_qualityDivisor.
 * InitPlay creates the tracks once, registers refillTracks so the codec can have both tracks
 * re-seeked over m_clipDuration, then creates and activates a player on them. setWkPlayFile sets
 * the duration, opens a player when none exists, attaches the file as a watermark or background
 * sound, and seeks to its start. releasePlayer frees the player before the tracks it reads.
 */
#include "QWatermarkPlayWidget.h"

#include "MMLog.h"
#include "QTKMediaInterface.h"
#include "ravel_codec.h"

namespace {

constexpr qint64 kInitialTrackTime = 1;

devcodec_player_t* codecPlayer(void* player)
{
    return static_cast<devcodec_player_t*>(player);
}

devcodec_track_t* codecTrack(void* track)
{
    return static_cast<devcodec_track_t*>(track);
}

// Switches an overlay on (its second setting off) and attaches the file to it.
template <typename Attach>
void attachFile(devcodec_player_t* player, int onOption, int secondOption, const QByteArray& path, const char* what,
                Attach attach)
{
    // For a watermark the second option is WATERMARK_MOVING; for sound it is BACKGROUND_LOOP. In
    // both cases it is set to 0 before the stream is attached.
    devcodec_player_set_option(player, onOption, 1);
    devcodec_player_set_option(player, secondOption, 0);
    auto* stream = static_cast<devcodec_stream_t*>(QTKMediaInterface::createDecryptStream(path.constData(), 0));
    const int attached = attach(stream);
    // Any answer other than 1 is only logged; the stream is released either way, and the caller
    // still sets range and size.
    if (attached != 1)
        MMLog("[UI] %s not attached:[Path:%s];[Answer:%d]", what, path.constData(), attached);
    devcodec_stream_release(stream);
}

double percentOf(qint64 time, qint64 duration)
{
    // Example: 5,000,000 of 20,000,000 gives 25.0. A duration of 0 gives 0 instead of dividing by
    // zero.
    return duration == 0 ? 0.0 : double(time) * 100.0 / double(duration);
}

} // namespace

QWatermarkPlayWidget::QWatermarkPlayWidget(QWidget* parent, bool notifyFinish)
    : QBasePlayWidget(parent, notifyFinish)
{
    transPlayMediaFormatInfo();
}

QWatermarkPlayWidget::~QWatermarkPlayWidget()
{
    releasePlayer();
}

void QWatermarkPlayWidget::setMediaFormatInfo(QMediaFormatInfo& info)
{
    m_format = info;
    // The background colour is always stored opaque, whatever alpha the caller passed.
    m_format.mBackgroundColor.setAlpha(255);
    if (m_format.mVframeFormat == QMediaFormatInfo::kFormatYuvAlpha)
        m_format.mVframeFormat = QMediaFormatInfo::kFormatYuv;
    transPlayMediaFormatInfo();
}

void QWatermarkPlayWidget::transPlayMediaFormatInfo()
{
    // A divisor of 0 is treated as 1. Example: 1920x1080 with divisor 2 gives 960x540, with
    // integer division dropping any remainder.
    const int divisor = m_qualityDivisor == 0 ? 1 : m_qualityDivisor;
    m_previewFormat = m_format;
    m_previewFormat.mWidth = m_format.mWidth / quint32(divisor);
    m_previewFormat.mHeight = m_format.mHeight / quint32(divisor);
}

QMediaFormatInfo QWatermarkPlayWidget::getMediaFormatInfo()
{
    m_format.mBackgroundColor.setAlpha(255);
    return m_format;
}

int QWatermarkPlayWidget::InitPlay()
{
    // Tracks are created only when missing, so a repeated InitPlay reuses them with the format
    // they were made with.
    if (!m_videoTrack) {
        m_videoTrack = devcodec_track_create(DEVCODEC_TRACK_VIDEO);
        QMediaFormatInfo::InitVideoTrack(m_videoTrack, m_previewFormat, kInitialTrackTime);
        devcodec_track_set_refill_callback(codecTrack(m_videoTrack), refillTracks, this);
        // Only the video track is asked to refill on a seek.
        devcodec_track_set_param(codecTrack(m_videoTrack), DEVCODEC_TRACK_REFILL_ON_SEEK, 1);
    }
    if (!m_audioTrack) {
        m_audioTrack = devcodec_track_create(DEVCODEC_TRACK_AUDIO);
        QMediaFormatInfo::InitAudioTrack(m_audioTrack, m_previewFormat, kInitialTrackTime);
        devcodec_track_set_refill_callback(codecTrack(m_audioTrack), refillTracks, this);
    }
    // The base release frees only the player, so the tracks made or kept above survive into the
    // new player.
    QBasePlayWidget::releasePlayer();
    devcodec_player_t* player = devcodec_player_create(DEVCODEC_PLAYER_SYNTHETIC);
    setPlayer(player);
    devcodec_player_open_tracks(player, codecTrack(m_videoTrack), codecTrack(m_audioTrack), 0, 0, 0, 0, 0);
    devcodec_player_set_option(player, DEVCODEC_OPTION_FORMAT_FIRST, m_previewFormat.mPlayerFormatFirst);
    devcodec_player_set_option(player, DEVCODEC_OPTION_FORMAT_SECOND, m_previewFormat.mPlayerFormatSecond);
    devcodec_player_set_frame_rate(player, int(m_previewFormat.mFrameRateNumerator),
                                   int(m_previewFormat.mFrameRateDenominator));
    devcodec_player_set_option(player, DEVCODEC_OPTION_EXTRA, 0);
    // The activate answer is returned; the calls before it are not checked.
    return devcodec_player_activate(player, 1);
}

void QWatermarkPlayWidget::reopenWkPlay(QBaseMediaWKParam* /*param*/)
{
    // This release also frees both tracks, so InitPlay builds new ones from the current preview
    // format, and both are filled from time 0.
    releasePlayer();
    InitPlay();
    initVideoTrack(0);
    initAudioTrack(0);
}

void QWatermarkPlayWidget::releasePlayer()
{
    QBasePlayWidget::releasePlayer();
    // The player read the tracks until it was released.
    devcodec_track_release(codecTrack(m_videoTrack));
    devcodec_track_release(codecTrack(m_audioTrack));
    m_videoTrack = nullptr;
    m_audioTrack = nullptr;
}

void QWatermarkPlayWidget::initVideoTrack(qint64 start)
{
    // Either track may be null after releasePlayer, and then nothing is seeked.
    if (m_videoTrack)
        QMediaFormatInfo::seekVideoTrack(m_videoTrack, m_previewFormat, start, m_clipDuration, true);
}

void QWatermarkPlayWidget::initAudioTrack(qint64 start)
{
    if (m_audioTrack)
        QMediaFormatInfo::seekAudioTrack(m_audioTrack, m_previewFormat, start, m_clipDuration, true);
}

int QWatermarkPlayWidget::refillTracks(void* context, int64_t time)
{
    // Runs on the codec's thread, which is why m_clipDuration is atomic.
    auto* widget = static_cast<QWatermarkPlayWidget*>(context);
    widget->initVideoTrack(time);
    widget->initAudioTrack(time);
    return 2;
}

void QWatermarkPlayWidget::setWkPlayFile(QBaseMediaWKParam* param)
{
    // Before the tracks are filled: they run for the clip's duration.
    if (param)
        m_clipDuration = param->mDuration;
    if (!getPlayObject())
        reopenWkPlay(param);
    // A null param still gets a player, but nothing is attached or seeked.
    if (!param)
        return;
    attachSources(*param);
    setPlayObject(getPlayObject(), param->mStartPosition);
}

void QWatermarkPlayWidget::attachSources(const QBaseMediaWKParam& param)
{
    devcodec_player_t* player = codecPlayer(getPlayObject());
    const QByteArray path = param.mFilePath.toUtf8();
    if (param.mWatermark) {
        auto* watermark = static_cast<devcodec_watermark_t*>(getWatermarkObject());
        attachFile(player, DEVCODEC_OPTION_WATERMARK_ON, DEVCODEC_OPTION_WATERMARK_MOVING, path, "Watermark",
                   [&](devcodec_stream_t* stream) {
                       return param.mAttachMode ? devcodec_watermark_attach_ex(watermark, stream, 1, 0)
                                                : devcodec_watermark_attach(watermark, stream);
                   });
        // The watermark covers the whole clip and the whole frame, from position 0,0 at full size.
        devcodec_watermark_set_range(watermark, 0, param.mDuration);
        devcodec_watermark_set_position(watermark, 0.0, 0.0);
        devcodec_watermark_set_size(watermark, 1.0, 1.0);
    }
    if (param.mAudioBackground) {
        auto* background = static_cast<devcodec_audio_background_t*>(getAudioBackgroundObject());
        attachFile(player, DEVCODEC_OPTION_BACKGROUND_ON, DEVCODEC_OPTION_BACKGROUND_LOOP, path, "Background audio",
                   [&](devcodec_stream_t* stream) {
                       return param.mAttachMode ? devcodec_audio_background_attach_ex(background, stream, 1, 0)
                                                : devcodec_audio_background_attach(background, stream);
                   });
        devcodec_audio_background_set_range(background, 0, param.mDuration);
    }
}

void* QWatermarkPlayWidget::getWatermarkObject()
{
    return devcodec_player_watermark(codecPlayer(getPlayObject()), 0);
}

void* QWatermarkPlayWidget::getAudioBackgroundObject()
{
    return devcodec_player_audio_background(codecPlayer(getPlayObject()), 0);
}

qint64 QWatermarkPlayWidget::playDuration()
{
    // The atomic is read once, so the test and the value returned agree. Any duration below 1
    // falls back to the base class.
    const qint64 clipDuration = m_clipDuration;
    return clipDuration >= 1 ? clipDuration : QBasePlayWidget::playDuration();
}

void QWatermarkPlayWidget::OnPlayDurationChange(qint64 duration)
{
    if (!getPlayObject())
        return;
    // The time shown comes from the player, while the percentage uses the duration passed in.
    const qint64 current = devcodec_player_current_time(codecPlayer(getPlayObject()));
    showTime(quint64(current));
    setCtrlProgress(percentOf(current, duration));
}
