/*
 * Draws a value bar or a circular gauge from state kept in one private object: the range and
 * value, the track and fill pictures, the offsets, the format flags and the repaint throttle. The
 * setters clamp or normalise their input and request a repaint. paintEvent first rebuilds the
 * gradient brush when it is marked stale, then draws the track, the fill and the text, in that
 * order. The pictures are measured at half their pixel size. Bar geometry comes from getBgRect,
 * capLength and fillLength, which both the drawing code and getProPath use.
 */
#include "QTKBaseProgress.h"

#include "QBaseImageDraw.h"
#include "QTKPictureFile.h"
#include "QKvAnyUtiliy.h"

#include <QConicalGradient>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace {

// Bit flags recording which placeholders the format holds, so valueToText replaces only those.
constexpr int kValueFlag = 1;
constexpr int kPercentFlag = 2;
constexpr int kStepsFlag = 4;

// A rectangle from inclusive corners.
QRect between(int left, int top, int right, int bottom)
{
    // Corners are inclusive, so between(0, 0, 9, 4) is 10 wide and 5 high.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// Owns the four pictures and deletes them with itself; a null picture means the palette or the
// enabled picture is drawn instead.
class QTKBaseProgressPrivate
{
public:
    ~QTKBaseProgressPrivate()
    {
        delete bottomImage;
        delete topImage;
        delete disabledBottomImage;
        delete disabledTopImage;
    }

    QImage* bottomImage = nullptr;
    QImage* topImage = nullptr;
    QImage* disabledBottomImage = nullptr;
    QImage* disabledTopImage = nullptr;
    // Half the track picture's pixel size, which is its drawn size; getBgRect uses these to centre
    // the track.
    int bottomHalfWidth = 0;
    int bottomHalfHeight = 0;
    QTKBaseProgress::ProgressPolicy policy = QTKBaseProgress::HorizontalBar;
    double minimum = 0.0;
    double maximum = 100.0;
    double value = 0.0;
    bool circle = true;
    // -1 means each rounded end is half the bar's thickness long; any other value is capped at
    // that half.
    int circleLength = -1;
    int startOffset = 0;
    int endOffset = 0;
    // Degrees where the gauge arc and the conical gradient start.
    double nullPosition = 90.0;
    QTKBaseProgress::BarStyle barStyle = QTKBaseProgress::Donut;
    double outlinePenWidth = 1.0;
    double dataPenWidth = 1.0;
    QVector<QPair<double, QColor>> dataColors;
    bool rebuildDataBrush = false;
    QString format = QStringLiteral("%p%");
    int decimals = 1;
    int textAlignment = Qt::AlignCenter;
    float textOffsetX = 0.0f;
    float textOffsetY = 0.0f;
    // Starts as the percent flag to match the default "%p%" format; valueFormatChanged recomputes
    // it.
    int formatFlags = kPercentFlag;
    int updateInterval = 0;
    // Throttle state: a value change that arrived too soon, and the time since the last throttled
    // repaint.
    bool repaintPending = false;
    QElapsedTimer sinceRepaint;
    QTimer* updateTimer = nullptr;

    // A range or null-position change alters the gradient only when stops exist, so the brush is
    // rebuilt only then.
    void markBrushIfColoured()
    {
        if (!dataColors.isEmpty())
            rebuildDataBrush = true;
    }
};

QTKBaseProgress::QTKBaseProgress(QWidget* parent)
    : QWidget(parent)
    , d(new QTKBaseProgressPrivate)
{
    // Started here so the first throttled change is measured from construction.
    d->sinceRepaint.start();
    // Window is the track colour and Highlight the fill; Base and AlternateBase have zero alpha,
    // so by default the gauge's disc and inner circle are invisible.
    QPalette colours = palette();
    colours.setColor(QPalette::All, QPalette::Window, QColor(230, 230, 230));
    colours.setColor(QPalette::All, QPalette::Highlight, QColor(6, 176, 37));
    colours.setColor(QPalette::All, QPalette::Base, QColor(6, 176, 37, 0));
    colours.setColor(QPalette::All, QPalette::AlternateBase, QColor(255, 0, 0, 0));
    setPalette(colours);
    setAttribute(Qt::WA_TranslucentBackground);
}

QTKBaseProgress::~QTKBaseProgress()
{
    delete d;
}

void QTKBaseProgress::setProgressPolicy(ProgressPolicy policy)
{
    d->policy = policy;
    update();
}

QTKBaseProgress::ProgressPolicy QTKBaseProgress::progressPolicy() const
{
    return d->policy;
}

void QTKBaseProgress::setBarStyle(BarStyle style)
{
    if (style == d->barStyle)
        return;
    d->barStyle = style;
    update();
}

QTKBaseProgress::BarStyle QTKBaseProgress::barStyle() const
{
    return d->barStyle;
}

bool QTKBaseProgress::setBottomImage(const QString& path)
{
    // The old picture is freed first; when loading fails the pointer stays null and the track is
    // drawn from the palette.
    delete d->bottomImage;
    d->bottomImage = QTKPictureFile::loadNew(path);
    if (!d->bottomImage)
        return false;
    // Halved because pictures hold twice the drawn size.
    d->bottomHalfWidth = d->bottomImage->width() / 2;
    d->bottomHalfHeight = d->bottomImage->height() / 2;
    update();
    return true;
}

bool QTKBaseProgress::setTopImage(const QString& path)
{
    delete d->topImage;
    d->topImage = QTKPictureFile::loadNew(path);
    if (!d->topImage)
        return false;
    update();
    return true;
}

bool QTKBaseProgress::setDisableImage(const QString& bottomPath, const QString& topPath)
{
    delete d->disabledBottomImage;
    delete d->disabledTopImage;
    // Either load may fail; a null disabled picture makes the drawing code keep the enabled one.
    d->disabledBottomImage = QTKPictureFile::loadNew(bottomPath);
    d->disabledTopImage = QTKPictureFile::loadNew(topPath);
    return true;
}

double QTKBaseProgress::value() const
{
    return d->value;
}

double QTKBaseProgress::minimum() const
{
    return d->minimum;
}

double QTKBaseProgress::maximum() const
{
    return d->maximum;
}

void QTKBaseProgress::setFormat(const QString& format)
{
    if (format == d->format)
        return;
    d->format = format;
    valueFormatChanged();
}

// An empty format makes DrawProgressText draw nothing.
void QTKBaseProgress::resetFormat()
{
    d->format.clear();
    valueFormatChanged();
}

QString QTKBaseProgress::format() const
{
    return d->format;
}

QString QTKBaseProgress::getFormatValue() const
{
    return valueToText(d->value);
}

void QTKBaseProgress::setTextAlignment(int alignment)
{
    if (alignment == d->textAlignment)
        return;
    d->textAlignment = alignment;
    update();
}

void QTKBaseProgress::setTextOffset(float x, float y)
{
    d->textOffsetX = x;
    d->textOffsetY = y;
    update();
}

void QTKBaseProgress::setDecimals(int decimals)
{
    // Negative counts are ignored.
    if (decimals < 0 || decimals == d->decimals)
        return;
    d->decimals = decimals;
    valueFormatChanged();
}

void QTKBaseProgress::setCircle(bool rounded)
{
    // No repaint is requested here; the change shows at the next paint.
    d->circle = rounded;
}

void QTKBaseProgress::setCircleLenght(int length)
{
    d->circleLength = length;
}

void QTKBaseProgress::setOffset(int start, int end)
{
    d->startOffset = start;
    d->endOffset = end;
    // The margins must leave part of the axis. For example, width 100 with start 60 and end 40
    // gives 100 >= 100, so both reset to 0.
    if (start + end >= axisLength()) {
        d->startOffset = 0;
        d->endOffset = 0;
    }
    update();
}

int QTKBaseProgress::getTLOffset() const
{
    return d->startOffset;
}

int QTKBaseProgress::getRBOffset() const
{
    return d->endOffset;
}

void QTKBaseProgress::setOutlinePenWidth(double width)
{
    if (qFuzzyCompare(width, d->outlinePenWidth))
        return;
    d->outlinePenWidth = width;
    update();
}

void QTKBaseProgress::setDataPenWidth(double width)
{
    if (qFuzzyCompare(width, d->dataPenWidth))
        return;
    d->dataPenWidth = width;
    update();
}

void QTKBaseProgress::setNullPosition(double degrees)
{
    if (qFuzzyCompare(degrees, d->nullPosition))
        return;
    d->nullPosition = degrees;
    // The conical gradient starts at this angle, so its brush must be rebuilt.
    d->markBrushIfColoured();
    update();
}

// Each pair is a position from 0 to 1 and its colour; the brush is rebuilt at the next paint.
void QTKBaseProgress::setDataColors(const QVector<QPair<double, QColor>>& colors)
{
    if (colors == d->dataColors)
        return;
    d->dataColors = colors;
    d->rebuildDataBrush = true;
    update();
}

void QTKBaseProgress::setUpdateInterval(int milliseconds)
{
    d->updateInterval = milliseconds;
    d->repaintPending = false;
    // The old timer is always dropped; an interval of 0 or less leaves none, and every value
    // change then repaints at once.
    delete d->updateTimer;
    d->updateTimer = nullptr;
    if (milliseconds <= 0)
        return;
    d->updateTimer = new QTimer(this);
    connect(d->updateTimer, &QTimer::timeout, this, &QTKBaseProgress::UpdateTime);
    d->updateTimer->start(milliseconds);
}

void QTKBaseProgress::setRange(double minimum, double maximum)
{
    // Equal bounds are widened by one and reversed bounds swapped, so the range is never zero or
    // negative and percentValue never divides by zero. For example, (5, 5) becomes [5, 6] and (10,
    // 0) becomes [0, 10].
    if (minimum == maximum)
        maximum += 1.0;
    if (minimum > maximum)
        std::swap(minimum, maximum);
    d->minimum = minimum;
    d->maximum = maximum;
    // The current value is pulled into the new range.
    d->value = qBound(minimum, d->value, maximum);
    d->markBrushIfColoured();
    update();
}

void QTKBaseProgress::setMinimum(double minimum)
{
    setRange(minimum, d->maximum);
}

void QTKBaseProgress::setMaximum(double maximum)
{
    setRange(d->minimum, maximum);
}

void QTKBaseProgress::setValue(double value)
{
    // Compared after clamping: a value beyond the end that leaves the bar
    // where it is is no change.
    const double clamped = qBound(d->minimum, value, d->maximum);
    if (QKvAnyUtiliy::equalDouble(clamped, d->value))
        return;
    d->value = clamped;
    emit valueChanged(d->value);
    repaintThrottled();
}

void QTKBaseProgress::setValue(int value)
{
    setValue(double(value));
}

void QTKBaseProgress::setPercentValie(double fraction)
{
    // Maps a fraction of the range to a value: 0.25 over [0, 200] gives 50.
    setValue(d->minimum + fraction * (d->maximum - d->minimum));
}

// For example, with an interval of 100 ms and the last repaint 40 ms ago, the change is only
// marked pending, and UpdateTime picks it up later.
void QTKBaseProgress::repaintThrottled()
{
    if (d->updateInterval <= 0) {
        update();
    } else if (d->sinceRepaint.elapsed() >= d->updateInterval) {
        update();
        d->sinceRepaint.restart();
        d->repaintPending = false;
    } else {
        d->repaintPending = true;
    }
}

void QTKBaseProgress::UpdateTime()
{
    // Runs on each timer tick and repaints a pending change only once twice the interval has
    // passed. With 100 ms: a change at 40 ms is skipped at the 100 ms tick and drawn at the 200 ms
    // tick, unless a later setValue repaints first.
    if (!d->repaintPending || d->sinceRepaint.elapsed() < 2 * d->updateInterval)
        return;
    update();
    d->repaintPending = false;
    d->sinceRepaint.restart();
}

double QTKBaseProgress::relativeValue() const
{
    return d->value - d->minimum;
}

double QTKBaseProgress::percentValue() const
{
    // Lies between 0 and 1, because the setters keep the value inside a range that is never empty.
    return (d->value - d->minimum) / (d->maximum - d->minimum);
}

// Only the placeholders flagged by valueFormatChanged are replaced. For example, "%v/%m" with
// value 30 in [0, 100] and one decimal gives "30.0/101.0"; "%p%" gives "30.0%".
QString QTKBaseProgress::valueToText(double value) const
{
    QString text = d->format;
    const double range = d->maximum - d->minimum;
    if (d->formatFlags & kValueFlag)
        text.replace(QLatin1String("%v"), QString::number(value, 'f', d->decimals));
    if (d->formatFlags & kPercentFlag)
        text.replace(QLatin1String("%p"), QString::number((value - d->minimum) / range * 100.0, 'f', d->decimals));
    if (d->formatFlags & kStepsFlag)
        text.replace(QLatin1String("%m"), QString::number(range + 1.0, 'f', d->decimals));
    return text;
}

void QTKBaseProgress::valueFormatChanged()
{
    // Rescanned on every format change so that valueToText skips absent placeholders.
    d->formatFlags = 0;
    if (d->format.contains(QLatin1String("%v")))
        d->formatFlags |= kValueFlag;
    if (d->format.contains(QLatin1String("%p")))
        d->formatFlags |= kPercentFlag;
    if (d->format.contains(QLatin1String("%m")))
        d->formatFlags |= kStepsFlag;
    update();
}

bool QTKBaseProgress::isHorizontal() const
{
    return d->policy == HorizontalBar;
}

int QTKBaseProgress::axisLength() const
{
    return isHorizontal() ? width() : height();
}

int QTKBaseProgress::capLength() const
{
    // The rounded ends vanish when rounding is off.
    if (!d->circle)
        return 0;
    // The thickness across the bar comes from the widget, or from the track picture's full pixel
    // size. For example, a height of 20 without a picture gives 10, or 6 when circleLength is 6.
    int thickness = isHorizontal() ? height() : width();
    if (d->bottomImage)
        thickness = isHorizontal() ? d->bottomImage->height() : d->bottomImage->width();
    const int half = thickness / 2;
    return d->circleLength == -1 ? half : qMin(d->circleLength, half);
}

QRect QTKBaseProgress::getBgRect() const
{
    const int start = d->startOffset;
    const int end = d->endOffset;
    if (d->policy == HorizontalBar) {
        if (d->bottomImage) {
            // The track is centred across the widget at the picture's drawn thickness: height 30
            // with bottomHalfHeight 10 gives rows 10 to 19.
            const int top = (height() - d->bottomHalfHeight) / 2;
            return between(start, top, width() - end - 1, top + d->bottomHalfHeight - 1);
        }
        return between(start, 0, width() - end - 1, height() - 1);
    }
    if (d->policy == VerticalBar) {
        if (d->bottomImage) {
            const int left = (width() - d->bottomHalfWidth) / 2;
            return between(left, start, left + d->bottomHalfWidth - 1, height() - end - 1);
        }
        return between(0, start, width() - 1, height() - end - 1);
    }
    // The gauge uses the whole widget.
    return rect();
}

double QTKBaseProgress::fillLength() const
{
    // The fill covers the axis minus both margins. The added 0.5 rounds when callers truncate:
    // percent 0.5, width 200, offsets 10 and 10 give 90.5.
    double length = percentValue() * (axisLength() - d->startOffset - d->endOffset) + 0.5;
    if (d->policy == VerticalBar && 2 * capLength() >= length)
        length += 0.5;
    return length;
}

QPainterPath QTKBaseProgress::getProPath() const
{
    const QRectF background = getBgRect();
    const int cap = capLength();
    const double length = fillLength();
    // When the fill is longer than both rounded ends it is a rounded rectangle of the filled
    // length; a vertical fill grows up from the bottom.
    if (2 * cap < length) {
        QRectF filled = background;
        if (isHorizontal())
            filled.setWidth(int(length));
        else
            filled.setTop(background.bottom() - int(length));
        return QBaseImageDraw::GetRoundedRectanglePath(filled, cap);
    }
    // Too short for both rounded ends: the ends of the track's outline, each
    // half the fill long, joined.
    const QPainterPath outline = QBaseImageDraw::GetRoundedRectanglePath(background, cap);
    const double half = length / 2;
    QPainterPath startHalf;
    QPainterPath endHalf;
    QPointF shift;
    if (isHorizontal()) {
        startHalf.addRect(background.left(), background.top(), half, background.height());
        endHalf.addRect(background.right() - half, background.top(), half, background.height());
        // The end piece is moved back to meet the start piece. With left 0, right 99 and half 5,
        // the end rectangle starts at 94 and shifts by 5 - 94 = -89, to x 5.
        shift = QPointF(background.left() + half - (background.right() - half), 0);
    } else {
        startHalf.addRect(background.left(), background.bottom() - half, background.width(), half);
        endHalf.addRect(background.left(), background.top(), background.width(), half);
        shift = QPointF(0, background.bottom() - half - (background.top() + half));
    }
    return outline.intersected(startHalf).united(outline.intersected(endHalf).translated(shift));
}

void QTKBaseProgress::rebuildDataBrushIfNeeded()
{
    if (!d->rebuildDataBrush)
        return;
    d->rebuildDataBrush = false;
    QGradient gradient;
    // The gradient runs along the fill direction, upward for vertical bars, or around the centre
    // from nullPosition for the gauge.
    if (d->policy == HorizontalBar)
        gradient = QLinearGradient(0.0, 0.5, 1.0, 0.5);
    else if (d->policy == VerticalBar)
        gradient = QLinearGradient(0.5, 1.0, 0.5, 0.0);
    else
        gradient = QConicalGradient(0.5, 0.5, d->nullPosition);
    // With object-bounding coordinates the gradient spans whichever shape is filled.
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    for (const auto& stop : qAsConst(d->dataColors))
        gradient.setColorAt(1.0 - stop.first, stop.second);
    QPalette colours = palette();
    // The gradient replaces the Highlight brush, which the fill and the gauge slice paint with.
    colours.setBrush(QPalette::All, QPalette::Highlight, QBrush(gradient));
    setPalette(colours);
}

void QTKBaseProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // This runs before any drawing so that the fill uses the current gradient.
    rebuildDataBrushIfNeeded();
    DrawBackground(painter);
    DrawProgress(painter);
    DrawProgressText(painter);
}

void QTKBaseProgress::DrawBackground(QPainter& painter)
{
    // The gauge is drawn in a square of the smaller side, inset by one pixel.
    if (d->policy == CircularGauge) {
        const int side = qMin(width(), height());
        drawBase(painter, QRectF(1, 1, side - 2, side - 2));
        return;
    }
    const int cap = capLength();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Window));
    if (!d->bottomImage) {
        // Without a picture the track is a rounded rectangle in the Window colour.
        painter.drawPath(QBaseImageDraw::GetRoundedRectanglePath(QRectF(getBgRect()), cap));
        return;
    }
    DrawBottomImage(painter, cap);
}

void QTKBaseProgress::DrawBottomImage(QPainter& painter, int cap)
{
    // The widget grows to the picture's full pixel thickness when it is thinner.
    if (isHorizontal() && d->bottomImage->height() > height())
        resize(width(), d->bottomImage->height());
    else if (d->policy == VerticalBar && d->bottomImage->width() > width())
        resize(d->bottomImage->width(), height());
    QImage* track = !isEnabled() && d->disabledBottomImage ? d->disabledBottomImage : d->bottomImage;
    DrawCircleImage(painter, *track, getBgRect(), false, cap);
}

void QTKBaseProgress::DrawCircleImage(QPainter& painter, QImage& image, const QRect& rect, bool fill, int cap)
{
    // Copies the picture into rect in pieces, measured in half its pixel size: one rounded end at
    // each side, taken from the picture's own ends, and the middle between them. When filling with
    // no rounded ends, the leading percentValue share is taken instead: w 100 at 0.3 uses columns
    // 0 to 29.
    const int w = image.width() / 2;
    const int h = image.height() / 2;
    const bool caps = cap > 0 && d->circle;
    if (isHorizontal()) {
        const int x1 = rect.left();
        const int y1 = rect.top();
        const int x2 = rect.right();
        if (caps) {
            QBaseImageDraw::drawImage(painter, between(x1, y1, x1 + cap - 1, y1 + h - 1),
                                      between(0, 0, cap - 1, h - 1), image);
            QBaseImageDraw::drawImage(painter, between(x2 + 1 - cap, y1, x2, y1 + h - 1),
                                      between(w - cap, 0, w - 1, h - 1), image);
        }
        const QRect source = fill && cap == 0 ? between(0, 0, int(percentValue() * w) - 1, h - 1)
                                              : between(cap, 0, w - cap - 1, h - 1);
        QBaseImageDraw::drawImage(painter, between(x1 + cap, y1, x2 - cap, y1 + h - 1), source, image);
        return;
    }
    const int x1 = rect.left();
    const int y1 = rect.top();
    const int y2 = rect.bottom();
    // Vertical bars put the ends at the top and bottom and keep the picture's width.
    if (caps) {
        QBaseImageDraw::drawImage(painter, between(x1, y1, x1 + w - 1, y1 + cap - 1),
                                  between(0, 0, w - 1, cap - 1), image);
        QBaseImageDraw::drawImage(painter, between(x1, y2 + 1 - cap, x1 + w - 1, y2),
                                  between(0, h - cap, w - 1, h - 1), image);
    }
    const QRect source = fill && cap == 0 ? between(0, 0, w - 1, int(percentValue() * h) - 1)
                                          : between(0, cap, w - 1, h - cap - 1);
    QBaseImageDraw::drawImage(painter, between(x1, y1 + cap, x1 + w - 1, y2 - cap), source, image);
}

void QTKBaseProgress::DrawProgress(QPainter& painter)
{
    if (d->policy == CircularGauge) {
        const int side = qMin(width(), height());
        // The gauge is painted at twice the side into a transparent picture and scaled down
        // through its device pixel ratio.
        QImage gauge(2 * side, 2 * side, QImage::Format_ARGB32);
        gauge.fill(Qt::transparent);
        QPainter gaugePainter(&gauge);
        gaugePainter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF base(2.0, 2.0, 2.0 * (side - 2), 2.0 * (side - 2));
        const double range = d->maximum - d->minimum;
        // The sweep in degrees: value 25 in [0, 100] gives 90.
        const double arc = range == 0.0 ? 0.0 : (d->value - d->minimum) * 360.0 / range;
        drawRoundValue(gaugePainter, base, d->value, arc);
        QRectF inner;
        double innerRadius = 0.0;
        calculateInnerRect(base, 2.0 * side, inner, innerRadius);
        // Drawn after the slice so that for Donut the inner circle cuts the hole over it.
        drawInnerBackground(gaugePainter, inner);
        gaugePainter.end();
        gauge.setDevicePixelRatio(QTKPictureFile::kPictureRatio);
        painter.drawImage(QRect(0, 0, side, side), gauge);
        return;
    }
    const int cap = capLength();
    QImage* fill = !isEnabled() && d->disabledTopImage ? d->disabledTopImage : d->topImage;
    if (fill) {
        DrawTopImage(painter, *fill, cap);
        return;
    }
    const QRect background = getBgRect();
    // Without a fill picture, a rounded rectangle in the Highlight brush is rendered at double
    // size, its radius doubled to match, and then drawn like a fill picture.
    QImage drawn(background.size() * 2, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QPainter fillPainter(&drawn);
    fillPainter.setRenderHint(QPainter::Antialiasing, true);
    fillPainter.setPen(Qt::NoPen);
    fillPainter.setBrush(palette().brush(QPalette::Highlight));
    fillPainter.drawRoundedRect(QRectF(drawn.rect()), 2 * cap, 2 * cap);
    fillPainter.end();
    drawn.setDevicePixelRatio(QTKPictureFile::kPictureRatio);
    DrawTopImage(painter, drawn, cap);
}

void QTKBaseProgress::DrawTopImage(QPainter& painter, QImage& image, int cap)
{
    const QRect background = getBgRect();
    const double length = fillLength();
    const int w = image.width() / 2;
    const int h = image.height() / 2;
    // When the fill is too short for both rounded ends, two halves are joined: the first from the
    // picture's start, the second from its end. With length 10.5 and w 100, half is 5, and the
    // second source starts at int(100 - 5.25 + 1) = 95. Without rounded ends nothing is drawn.
    if (2 * cap >= length) {
        if (cap == 0 || !d->circle)
            return;
        const int half = int(length / 2);
        if (isHorizontal()) {
            const int x = background.left();
            const int y = background.top();
            QBaseImageDraw::drawImage(painter, QRect(x, y, half, h), QRect(0, 0, half, h), image);
            QBaseImageDraw::drawImage(painter, QRect(x + half, y, half, h),
                                      QRect(int(w - length / 2 + 1), 0, half, h), image);
        } else {
            const int x = background.left();
            // Vertical fills end at the bottom margin and grow upward.
            const int y = int(height() - d->endOffset - length + 1);
            QBaseImageDraw::drawImage(painter, QRect(x, y, w, half), QRect(0, 0, w, half), image);
            QBaseImageDraw::drawImage(painter, QRect(x, y + half, w, half),
                                      QRect(0, int(h - length / 2 + 1), w, half), image);
        }
        return;
    }
    if (isHorizontal()) {
        DrawCircleImage(painter, image,
                        between(background.left(), background.top(), background.left() + int(length) - 1,
                                background.bottom()),
                        true, cap);
    } else {
        // A longer fill is handed to DrawCircleImage over a rectangle of the fill length, starting
        // at the left or ending at the bottom.
        const int top = int(height() - d->endOffset - length + 1.0);
        DrawCircleImage(painter, image, QRect(background.left(), top, background.width(), int(length)), true,
                        cap);
    }
}

void QTKBaseProgress::DrawProgressText(QPainter& painter)
{
    if (d->format.isEmpty())
        return;
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // The offsets are fractions of the widget's size: width 200 with 0.25 starts the text at x 50
    // in a box 150 wide.
    const double x = width() * double(d->textOffsetX);
    const double y = height() * double(d->textOffsetY);
    painter.drawText(QRectF(x, y, int(width() - x), int(height() - y)), d->textAlignment,
                     valueToText(d->value));
}

void QTKBaseProgress::drawBase(QPainter& painter, const QRectF& rect)
{
    const QPalette& colours = palette();
    switch (d->barStyle) {
    case Donut:
        // Donut draws an outlined disc in the Base brush, which is transparent by default.
        painter.setPen(QPen(colours.shadow().color(), d->outlinePenWidth));
        painter.setBrush(colours.base());
        painter.drawEllipse(rect);
        break;
    case Pie:
        painter.setPen(QPen(colours.base().color()));
        painter.setBrush(colours.base());
        painter.drawEllipse(rect);
        break;
    case Line: {
        // Inset by half the outline width.
        const double inset = d->outlinePenWidth / 2;
        painter.setPen(QPen(colours.base().color()));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(rect.adjusted(inset, inset, -inset, -inset));
        break;
    }
    }
}

void QTKBaseProgress::drawRoundValue(QPainter& painter, const QRectF& rect, double value, double arcLength)
{
    // Nothing is drawn at the minimum.
    if (value == d->minimum)
        return;
    const QPalette& colours = palette();
    if (d->barStyle == Line) {
        const double inset = d->outlinePenWidth;
        painter.setPen(QPen(colours.highlight(), 2 * d->dataPenWidth));
        painter.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, and a negative span runs clockwise from
        // nullPosition; 90 starts at the top.
        painter.drawArc(rect.adjusted(inset, inset, -inset, -inset), int(d->nullPosition * 16),
                        int(-arcLength * 16));
        return;
    }
    // Pie and Donut draw a wedge from the centre along the arc.
    QPainterPath slice;
    slice.setFillRule(Qt::WindingFill);
    slice.moveTo(rect.center());
    slice.arcTo(rect, d->nullPosition, -arcLength);
    slice.lineTo(rect.center());
    painter.setBrush(colours.highlight());
    painter.setPen(QPen(colours.shadow().color(), d->dataPenWidth));
    painter.drawPath(slice);
}

void QTKBaseProgress::calculateInnerRect(const QRectF&, double outerSize, QRectF& innerRect, double& innerRadius)
{
    // Line keeps a thin ring, the outer size minus the outline width; the others use 75% of it.
    // Outer size 200 gives 150 with corner 25, centred.
    innerRadius = d->barStyle == Line ? outerSize - d->outlinePenWidth : 0.75 * outerSize;
    const double corner = (outerSize - innerRadius) / 2;
    innerRect = QRectF(corner, corner, innerRadius, innerRadius);
}

void QTKBaseProgress::drawInnerBackground(QPainter& painter, const QRectF& innerRect)
{
    if (d->barStyle != Donut)
        return;
    const QPainter::CompositionMode mode = painter.compositionMode();
    // Clear mode erases the slice inside the inner circle; the previous mode is restored before
    // that circle is filled with AlternateBase and outlined.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(innerRect);
    painter.setCompositionMode(mode);
    painter.setBrush(palette().alternateBase());
    painter.setPen(QPen(palette().shadow().color(), d->dataPenWidth));
    painter.drawEllipse(innerRect);
}
