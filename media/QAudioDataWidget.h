#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPixmap>
#include <QVector>
#include <QWidget>

// The look of a QAudioDataWidget.
struct AudioDataAttribute {
    int barWidth = 1;
    // Height of one level block; in the line style one level's height.
    int heightScale = 1;
    int barSpacing = 0;
    int blockGap = 0;
    bool showPeak = false;
    // Non-zero makes peak marks fall faster the longer they fall.
    int peakGravity = 0;
    double cornerRadius = 0.0;
    QColor barColor = Qt::white;
    QColor peakColor = Qt::white;
    // 0 level bars of blocks, 1 a level line; anything else draws no levels.
    int drawStyle = 0;
};

// Turns 16-bit samples into one level per bar (mean of the samples the bar
// covers, scaled to `scale` rows when scale >= 1). The result tells silence:
// with silenceCheck no sample differs from the first by more than 10,
// without it every bar's value is 0.
bool TransData(const unsigned short* samples, int count, unsigned int* levels, int bars, int scale,
               bool silenceCheck);

// A level meter for the PCM blocks of the codec: bars of blocks or a level
// line, with falling peak marks, over a background colour and a logo.
class QAudioDataWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kStyleBars = 0;
    static constexpr int kStyleLine = 1;

    QAudioDataWidget(QWidget* parent, AudioDataAttribute* attribute);

    // The picture is taken as drawn at twice its shown size.
    void setAudioLogo(QString path);
    void setBackgroundColor(QColor color);
    // Lays the bars out anew for the widget's size; levels and peaks restart at 0.
    void resizeChange();

    int barCount() const { return m_bars; }
    int blockRows() const { return m_rows; }
    const QVector<unsigned int>& levels() const { return m_levels; }
    // Peak heights in pixels above the baseline (empty without peak marks).
    const QVector<int>& peaks() const { return m_peaks; }

public slots:
    // A block is a 44-byte WAV header and 16-bit samples; null clears the meter.
    void setAudioData(unsigned char* block, int halfRate);
    // Redraws the last levels once the refresh interval has passed.
    void refreshTimer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updatePeaks();
    int baseline() const { return m_drawRect.bottom(); }

    QRect m_drawRect{QPoint(0, 0), QPoint(399, 99)};
    bool m_newData = false;
    QVector<int> m_peaks;
    QVector<int> m_peakFalls;
    QVector<unsigned int> m_levels;
    int m_bars = 0;
    int m_rows = 0;
    AudioDataAttribute m_attribute;
    QPixmap m_logo;
    QColor m_background = Qt::transparent;
    QElapsedTimer m_lastDrawing;
};
