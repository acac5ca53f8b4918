/*
 * Draws a level meter from blocks of 16-bit PCM. setAudioData reads the sample count from the
 * block header, TransData averages the samples into one level per bar (in rows), updatePeaks lets
 * the peak marks fall and rise, and paintEvent draws bars of blocks or a line. resizeChange must
 * run before data arrives, because it sizes the level and peak arrays that the other methods index
 * by bar; the resize and show events call it. m_newData links the steps: a block or refreshTimer
 * sets it, and a paint draws the levels and clears it.
 */
#include "QAudioDataWidget.h"

#include "QBaseImageDraw.h"

#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cstdlib>

namespace {

constexpr int kAudioHeaderSize = 44;
// The data size is a little-endian 32-bit byte count at byte 40, and the samples start at byte 44.
constexpr int kAudioDataSizeOffset = 40;
constexpr int kSilenceTolerance = 10;
constexpr int kReferenceRate = 16000;
// No timer drives the widget; a caller's timer may redraw as often as it ticks.
constexpr qint64 kAudioRefreshIntervalMs = 0;

} // namespace

bool TransData(const unsigned short* samples, int count, unsigned int* levels, int bars, int scale,
               bool silenceCheck)
{
    if (bars < 1)
        return true;
    bool silent = true;
    for (int i = 0; i < bars; ++i) {
        if (count < 1) {
            // A block without samples shows no levels.
            levels[i] = 0;
            continue;
        }
        // Bar i covers samples [i*count/bars, (i+1)*count/bars): with count 10 and bars 4 that is
        // 0-2, 2-5, 5-7 and 7-10. When count is below bars, some ranges are empty and that bar
        // takes the single sample at its start.
        const qint64 start = qint64(i) * count / bars;
        const qint64 end = qMin<qint64>(qint64(i + 1) * count / bars, count);
        quint64 value = samples[start];
        if (end > start) {
            quint64 sum = 0;
            for (qint64 s = start; s < end; ++s)
                sum += samples[s];
            value = sum / quint64(end - start);
        }
        if (silenceCheck) {
            // The silence test checks at least one sample per bar and stops comparing once any
            // sample strays more than 10 from the very first sample.
            for (qint64 s = start; s < qMax(end, start + 1) && silent; ++s)
                silent = std::abs(int(samples[s]) - int(samples[0])) <= kSilenceTolerance;
        } else if (value >= 1) {
            silent = false;
        }
        // With scale >= 1 a 16-bit mean becomes rows: a mean of 32768 with 10 rows gives 5.
        levels[i] = unsigned(scale >= 1 ? (value * quint64(scale)) >> 16 : value);
    }
    return silent;
}

QAudioDataWidget::QAudioDataWidget(QWidget* parent, AudioDataAttribute* attribute)
    : QWidget(parent)
{
    if (attribute)
        m_attribute = *attribute;
    // The line style has no gaps, so spacing and gap are forced to 0 whatever the caller passed.
    if (m_attribute.drawStyle == kStyleLine) {
        m_attribute.barSpacing = 0;
        m_attribute.blockGap = 0;
    }
}

void QAudioDataWidget::setAudioLogo(QString path)
{
    m_logo = QPixmap(path);
    m_logo.setDevicePixelRatio(2.0);
    update();
}

void QAudioDataWidget::setBackgroundColor(QColor color)
{
    if (!color.isValid())
        return;
    m_background = color;
    update();
}

void QAudioDataWidget::resizeChange()
{
    m_drawRect = rect();
    const int barStep = qMax(1, m_attribute.barWidth + m_attribute.barSpacing);
    const int rowStep = qMax(1, m_attribute.heightScale + m_attribute.blockGap);
    // Each bar takes barWidth+barSpacing, but the last needs no spacing: width 100, barWidth 4 and
    // spacing 1 give 101/5 = 20 bars. The qMax(1, ...) steps keep zero sizes from dividing by
    // zero.
    m_bars = qMax(0, (width() + m_attribute.barSpacing) / barStep);
    m_rows = qMax(0, (height() + m_attribute.blockGap) / rowStep);
    m_levels = QVector<unsigned int>(m_bars, 0);
    m_peaks = m_attribute.showPeak ? QVector<int>(m_bars, 0) : QVector<int>();
    // Copying the zeroed peak vector gives the fall counters the same size.
    m_peakFalls = m_peaks;
}

void QAudioDataWidget::setAudioData(unsigned char* block, int halfRate)
{
    if (!block) {
        m_newData = false;
        m_peaks.fill(0);
        m_peakFalls.fill(0);
        update();
        return;
    }
    // The size is in bytes, two per sample. At halfRate 16000 or more the count shrinks by
    // 16000/halfRate, so only the block's leading part is used: 3200 bytes at 32000 give 800
    // samples.
    qint64 count = qFromLittleEndian<quint32>(block + kAudioDataSizeOffset) / 2;
    if (halfRate >= kReferenceRate)
        count = count * kReferenceRate / halfRate;
    // Levels are scaled to m_rows, so a full-scale mean lights every row; with m_bars 0 nothing is
    // written.
    TransData(reinterpret_cast<const unsigned short*>(block + kAudioHeaderSize), int(count), m_levels.data(), m_bars,
              m_rows, m_attribute.drawStyle == kStyleLine);
    updatePeaks();
    m_newData = true;
    update();
}

void QAudioDataWidget::updatePeaks()
{
    for (int i = 0; i < m_peaks.size(); ++i) {
        int& peak = m_peaks[i];
        if (peak > 0) {
            // With gravity the fall counter grows each call and the drop is its square over 8:
            // nothing for the first two calls, then 1, 2, 3, 4 pixels. Without gravity the drop is
            // 1 pixel per call.
            if (m_attribute.peakGravity) {
                ++m_peakFalls[i];
                peak -= m_peakFalls[i] * m_peakFalls[i] / 8;
            } else {
                peak -= 1;
            }
            peak = qMax(peak, 0);
        }
        const int level = int(m_levels.at(i));
        if (level <= 0)
            continue;
        // The peak is the pixel height of the bar's top block: heightScale 3, gap 1 and level 4
        // give 4*4-1 = 15.
        const int height = (m_attribute.heightScale + m_attribute.blockGap) * level - m_attribute.blockGap;
        if (height > peak) {
            peak = height;
            m_peakFalls[i] = 0;
        }
    }
}

void QAudioDataWidget::refreshTimer()
{
    // With an interval of 0 this redraws unless a paint happened within the same millisecond.
    if (m_lastDrawing.isValid() && m_lastDrawing.elapsed() <= kAudioRefreshIntervalMs)
        return;
    m_newData = true;
    update();
}

void QAudioDataWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (!m_logo.isNull()) {
        // The stored pixel size is twice the shown size.
        painter.drawPixmap((width() - m_logo.width() / 2) / 2, (height() - m_logo.height() / 2) / 2, m_logo);
    }
    // Without a new block or a timer tick, only the background and logo are drawn, so a plain
    // repaint hides the levels.
    if (!m_newData)
        return;
    const AudioDataAttribute& a = m_attribute;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath line;
    for (int i = 0; i < m_bars; ++i) {
        const int x = (a.barWidth + a.barSpacing) * i;
        const int level = int(m_levels.at(i));
        if (a.drawStyle == kStyleBars) {
            for (int k = 0; k < level; ++k) {
                // Block k sits k steps above the lowest, each step being heightScale plus the gap.
                const QRectF block(x, baseline() - a.heightScale - k * (a.heightScale + a.blockGap), a.barWidth,
                                   a.heightScale);
                painter.fillPath(QBaseImageDraw::GetRoundedRectanglePath(block, a.cornerRadius), a.barColor);
            }
        } else if (a.drawStyle == kStyleLine) {
            // The line style has no spacing, so point i lies at barWidth*i, one heightScale above
            // the baseline per level.
            const QPointF point(i == 0 ? 0 : a.barWidth * i, baseline() - level * a.heightScale);
            if (i == 0)
                line.moveTo(point);
            else
                line.lineTo(point);
        }
        if (!m_peaks.isEmpty() && m_peaks.at(i) > 0) {
            // A one-pixel mark just above the peak height.
            const int y = baseline() - m_peaks.at(i) - 1;
            painter.fillRect(QRect(x, y, a.barWidth, 1), a.peakColor);
        }
    }
    if (a.drawStyle == kStyleLine)
        painter.strokePath(line, QPen(a.barColor, a.barWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    m_newData = false;
    // refreshTimer measures its interval from here.
    m_lastDrawing.start();
}

void QAudioDataWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    resizeChange();
}

void QAudioDataWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    resizeChange();
    update();
}
