#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

class QAudioDataWidget;

namespace TK_MEDIA_COM {

// The look of a QBaseAudioDataWidget.
struct AudioDataAttribute {
    int barWidth = 1;
    int heightScale = 1;
    // In the volume wave the step between bars (at least 2).
    int barSpacing = 0;
    int blockGap = 0;
    bool showPeak = false;
    int peakGravity = 0;
    // In the volume wave -1.0 means twice barWidth.
    double cornerRadius = 0.0;
    QColor barColor = Qt::white;
    QColor peakColor = Qt::white;
    // 0 nothing, 1 level bars, 2 level line, 3 volume wave.
    int drawStyle = 0;
    int waveHeight = 80;
    int waveLogBase = 3;
    QColor waveEdgeColor = QColor(0, 0, 255);
    QColor waveCentreColor = Qt::white;
};

enum DrawStyle { DrawNothing = 0, DrawLevelBars = 1, DrawLevelLine = 2, DrawVolumeWave = 3 };

// Samples to one level per bar; true for silence (see QAudioDataWidget.h).
bool TransData(unsigned short* samples, int count, unsigned int* levels, int bars, int scale, bool silenceCheck);

} // namespace TK_MEDIA_COM

// The level view of a player showing sound without picture: level bars or a
// level line (drawn by a QAudioDataWidget inside), or a volume wave, a
// mirrored row of rounded bars whose height follows the loudness.
class QBaseAudioDataWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QBaseAudioDataWidget(QWidget* parent = nullptr);

    void setAudioDataAttribute(TK_MEDIA_COM::AudioDataAttribute attribute);
    TK_MEDIA_COM::AudioDataAttribute audioDataAttribute() const { return m_attribute; }
    void setAudioLogo(QImage logo);
    void setBackgroundColor(QColor color);

    unsigned loudness() const { return m_loudness; }
    bool hasNewData() const;
    int waveMinimumBar() const { return m_waveMinBar; }
    int wavePictureWidth() const { return m_wavePictureWidth; }
    // The level bars or line; null in the other styles.
    QAudioDataWidget* levelMeter() const { return m_levelMeter; }
    // The volume wave as it would be drawn now, at the view's size.
    QImage volumeWavePicture() const;

    static int getRectWidth(int w, int h, double base);
    static int getArcHeight(int x, int h, int width, double base);

public slots:
    // A 44-byte WAV header and 16-bit samples; null clears the view.
    virtual void setAudioData(unsigned char* block, int halfRate);
    virtual void resizeChange();
    void refreshTimer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TK_MEDIA_COM::AudioDataAttribute m_attribute;
    QAudioDataWidget* m_levelMeter = nullptr;
    unsigned m_loudness = 0;
    bool m_newData = false;
    int m_waveMinBar = 1;
    int m_wavePictureWidth = 0;
    QImage m_logo;
    QColor m_background = Qt::transparent;
    QElapsedTimer m_lastDrawing;
};
