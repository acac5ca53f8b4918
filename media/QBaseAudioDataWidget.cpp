/*
 * Shows sound either as level bars or a level line, through a child QAudioDataWidget, or as a
 * volume wave drawn here. setAudioDataAttribute picks the mode: it recreates the child for the bar
 * and line styles, and for the wave style it precomputes the minimum bar and the picture width.
 * setAudioData hands each block to the child and, in the wave style, folds the block's loudness
 * into a running value. paintEvent then draws the picture that volumeWavePicture builds from that
 * value, and resizeChange keeps the child covering the whole view.
 */
#include "QBaseAudioDataWidget.h"

#include "QAudioDataWidget.h"
#include "QBaseImageDraw.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>

namespace {
constexpr int kHeaderSize = 44;
constexpr int kDataSizeOffset = 40;
constexpr unsigned kFullLoudness = 15000;
constexpr double kLoudnessKeep = 0.8;
constexpr qint64 kRefreshIntervalMs = 200;

// Width of the part of the wave whose bars are at least minBar high.
int logWidth(int minBar, int height, double base)
{
    // Heights from -1 to 1 give 0, because height/2 would be 0 as a divisor.
    if (height >= -1 && height <= 1)
        return 0;
    // With minBar 2, height 80 and base 3 the log argument is 2/40*3*0.5 = 0.075, and 80*|ln
    // 0.075/ln 3| gives 188.
    return int(height * std::fabs(std::log(double(minBar) / (height / 2) * base * 0.5) / std::log(base)));
}
} // namespace

bool TK_MEDIA_COM::TransData(unsigned short* samples, int count, unsigned int* levels, int bars, int scale,
                             bool silenceCheck)
{
    return ::TransData(samples, count, levels, bars, scale, silenceCheck);
}

QBaseAudioDataWidget::QBaseAudioDataWidget(QWidget* parent)
    : QWidget(parent)
{
}

void QBaseAudioDataWidget::setAudioDataAttribute(TK_MEDIA_COM::AudioDataAttribute attribute)
{
    m_attribute = attribute;
    if (m_attribute.drawStyle == TK_MEDIA_COM::DrawLevelLine) {
        m_attribute.barSpacing = 0;
        m_attribute.blockGap = 0;
    }
    if (m_attribute.drawStyle == TK_MEDIA_COM::DrawVolumeWave) {
        // A positive radius needs bars at least its diameter, and -1 needs twice barWidth; any
        // other radius keeps the previous minimum, which starts at 1.
        if (m_attribute.cornerRadius > 0)
            m_waveMinBar = int(2 * m_attribute.cornerRadius);
        else if (m_attribute.cornerRadius == -1.0)
            m_waveMinBar = 2 * m_attribute.barWidth;
        // Example: barWidth 2, spacing 2 and minimum bar 2 at the default height 80 and base 3
        // give 12 + 24 + 188 = 224.
        m_wavePictureWidth = 12 + 6 * (m_attribute.barSpacing + m_attribute.barWidth)
                             + logWidth(m_waveMinBar, m_attribute.waveHeight, m_attribute.waveLogBase);
    }
    // The child is rebuilt on every call, so switching to a style other than bars or line leaves
    // no child.
    delete m_levelMeter;
    m_levelMeter = nullptr;
    if (m_attribute.drawStyle == TK_MEDIA_COM::DrawLevelBars || m_attribute.drawStyle == TK_MEDIA_COM::DrawLevelLine) {
        // Only the fields the meter reads are copied; the line style's spacing and gap are already
        // 0 here.
        AudioDataAttribute look;
        look.barWidth = m_attribute.barWidth;
        look.heightScale = m_attribute.heightScale;
        look.barSpacing = m_attribute.barSpacing;
        look.blockGap = m_attribute.blockGap;
        look.showPeak = m_attribute.showPeak;
        look.peakGravity = m_attribute.peakGravity;
        look.cornerRadius = m_attribute.cornerRadius;
        look.barColor = m_attribute.barColor;
        look.peakColor = m_attribute.peakColor;
        look.drawStyle = m_attribute.drawStyle == TK_MEDIA_COM::DrawLevelBars ? QAudioDataWidget::kStyleBars
                                                                                : QAudioDataWidget::kStyleLine;
        m_levelMeter = new QAudioDataWidget(this, &look);
        // Mouse input passes through the child to this view.
        m_levelMeter->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_levelMeter->setVisible(true);
    }
    // The new child's bar count stays 0 until it is sized, so it must be sized before the next
    // block arrives.
    resizeChange();
    update();
}

void QBaseAudioDataWidget::setAudioLogo(QImage logo)
{
    m_logo = logo;
    update();
}

void QBaseAudioDataWidget::setBackgroundColor(QColor color)
{
    if (!color.isValid())
        return;
    m_background = color;
    update();
}

bool QBaseAudioDataWidget::hasNewData() const
{
    return m_newData;
}

int QBaseAudioDataWidget::getRectWidth(int w, int h, double base)
{
    return logWidth(w, h, base);
}

int QBaseAudioDataWidget::getArcHeight(int x, int h, int width, double base)
{
    // Widths from -1 to 1 give 0, because width/2 is a divisor.
    if (width >= -1 && width <= 1)
        return 0;
    // At x = width/6 the exponent is 0 and the result is h/base. With h 80, width 224 and base 3,
    // x 0 gives an exponent of 37*3/112 ≈ 0.99 and a height of about 79, while x 37 gives 26.
    return int(2 * (h / 2) * std::pow(base, (width / 6 - x) * 3.0 / (width / 2)) / base);
}

void QBaseAudioDataWidget::resizeChange()
{
    if (m_levelMeter) {
        m_levelMeter->setGeometry(rect());
        m_levelMeter->resizeChange();
    }
}

void QBaseAudioDataWidget::setAudioData(unsigned char* block, int halfRate)
{
    // The child gets every block, null included, so it clears itself as well.
    if (m_levelMeter)
        m_levelMeter->setAudioData(block, halfRate);
    if (!block) {
        m_newData = false;
        update();
        return;
    }
    if (m_attribute.drawStyle == TK_MEDIA_COM::DrawVolumeWave) {
        const quint32 count = qFromLittleEndian<quint32>(block + kDataSizeOffset) / 2;
        // A block without samples is silence rather than a division by zero.
        unsigned level = 0;
        if (count > 0) {
            quint32 sum = 0;
            // The level is 100 times the square root of the integer mean sample: a mean of 2500
            // gives 5000.
            for (quint32 i = 0; i < count; ++i)
                sum += qFromLittleEndian<quint16>(block + kHeaderSize + 2 * i);
            level = unsigned(std::sqrt(double(sum / count)) * 100);
        }
        // Each block moves the loudness a fifth of the way toward its level: starting from 0, a
        // level of 5000 gives 1000.
        m_loudness = count > 0 ? unsigned(level * (1 - kLoudnessKeep) + m_loudness * kLoudnessKeep) : 0;
    }
    m_newData = true;
    update();
}

void QBaseAudioDataWidget::refreshTimer()
{
    // A tick marks the wave as new only when no paint has drawn it in the last 200 ms.
    if (m_lastDrawing.isValid() && m_lastDrawing.elapsed() <= kRefreshIntervalMs)
        return;
    m_newData = true;
    update();
}

QImage QBaseAudioDataWidget::volumeWavePicture() const
{
    const TK_MEDIA_COM::AudioDataAttribute& a = m_attribute;
    int pictureWidth = qMin(width(), m_wavePictureWidth);
    int pictureHeight = a.waveHeight;
    // A view shorter than the wave shrinks the picture to the view's height, and the width is
    // recomputed from that height.
    if (height() < a.waveHeight && height() >= 2) {
        pictureHeight = height();
        pictureWidth = logWidth(m_waveMinBar, pictureHeight, a.waveLogBase);
    }
    if (pictureWidth < 1 || pictureHeight < 1)
        return QImage();
    // Loudness is a fraction of 15000, capped at 1: a loudness of 7500 draws bars at half height.
    const double loudness = m_loudness < kFullLoudness ? m_loudness / double(kFullLoudness) : 1.0;

    QImage picture(pictureWidth, pictureHeight, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const int middle = pictureWidth / 2;
    // The gradient runs from the edge colour to the centre colour and back out to the edge colour.
    QLinearGradient left(0, 0, middle, 0);
    left.setColorAt(0, a.waveEdgeColor);
    left.setColorAt(1, a.waveCentreColor);
    painter.fillRect(QRect(0, 0, middle, pictureHeight), left);
    QLinearGradient right(middle, 0, pictureWidth, 0);
    right.setColorAt(0, a.waveCentreColor);
    right.setColorAt(1, a.waveEdgeColor);
    painter.fillRect(QRect(middle, 0, pictureWidth - middle, pictureHeight), right);

    const double radius = a.cornerRadius == -1.0 ? 2.0 * a.barWidth : a.cornerRadius;
    // With barWidth 4 and spacing 3 the bars are 5 pixels apart; a spacing under 1 counts as 2.
    const int step = (a.barSpacing < 1 ? 2 : a.barSpacing) + a.barWidth / 2;
    QPainterPath outside;
    // Filling the whole rectangle plus the bars with the odd-even rule selects everything except
    // the bars, so clearing it leaves the gradient only inside them.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(picture.rect());
    for (int x = 0; x <= middle - a.barWidth / 2; x += step) {
        int h = pictureWidth < 2 ? 0 : getArcHeight(x, pictureHeight, pictureWidth, a.waveLogBase);
        h = int(h * loudness);
        // Heights under 6 are rounded down to even, and the loop stops at the first bar under 2.
        if (h < 6)
            h &= ~1;
        if (h < 2)
            break;
        // Bars are never shorter than they are wide.
        h = qMax(h, a.barWidth);
        const double top = (pictureHeight - h) / 2.0;
        outside.addPath(QBaseImageDraw::GetRoundedRectanglePath(
            QRectF(x + middle - a.barWidth / 2, top, a.barWidth, h), radius));
        // The centre bar at x 0 is added only once, since adding it twice would cancel it under
        // odd-even filling.
        if (x > 0)
            outside.addPath(QBaseImageDraw::GetRoundedRectanglePath(
                QRectF(middle - x - a.barWidth / 2, top, a.barWidth, h), radius));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillPath(outside, Qt::transparent);
    return picture;
}

void QBaseAudioDataWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (!m_logo.isNull()) {
        // The logo shows at its device-independent size: 200x100 pixels at ratio 2 shows as
        // 100x50, centred.
        const QSizeF shown = QSizeF(m_logo.size()) / m_logo.devicePixelRatio();
        painter.drawImage(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown),
                          m_logo);
    }
    // Only the wave style draws here; the bars and line come from the child.
    if (m_attribute.drawStyle != TK_MEDIA_COM::DrawVolumeWave || !m_newData)
        return;
    // The wave stays through repaints (exposure, grabs) until a null block clears it.
    const QImage wave = volumeWavePicture();
    painter.drawImage((width() - wave.width()) / 2, (height() - wave.height()) / 2, wave);
    m_lastDrawing.start();
}

void QBaseAudioDataWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    resizeChange();
}

void QBaseAudioDataWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    resizeChange();
    update();
}
