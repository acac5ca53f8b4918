/*
 * Turns clicks, drags and arrow keys on a horizontal or vertical progress bar into values, and
 * keeps a child knob button centred on the current value. Pointer positions go through
 * correctPoint and PointToValue, which set the value, repaint and emit both the fraction and the
 * distance from the minimum. The knob's own mouse signals are relayed through the same path. Every
 * paint ends in calcBtnPostion, so the knob follows any value change once the slider repaints. The
 * press flag, set only by a press in range, gates dragging on the bar until the release.
 */
#include "QTKBaseSlider.h"

#include "QKvAnyUtiliy.h"
#include "QTKBaseButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace {
// The length along the bar of a knob whose picture failed to load; across the bar it fills the
// slider.
constexpr int kKnobWithoutPicture = 10;
// Arrow keys move the value by this fraction of the range.
constexpr double kKeyStep = 0.01;
}

class QTKBaseSliderPrivate
{
public:
    bool enablePull = true;
    // A guarded pointer, so it reads null once the knob is destroyed elsewhere, and deleting it is
    // then harmless.
    QPointer<QTKBaseButton> knob;
    int knobOffset = 0;
    bool pressed = false;
};

QTKBaseSlider::QTKBaseSlider(QWidget* parent)
    : QTKBaseProgress(parent)
    , d(new QTKBaseSliderPrivate)
{
    // Strong focus lets the slider receive the arrow keys.
    setFocusPolicy(Qt::StrongFocus);
}

QTKBaseSlider::~QTKBaseSlider()
{
    delete d;
}

// Replaces any earlier knob. The offsets are reapplied afterwards so they grow to the new knob's
// size. The method always returns true.
bool QTKBaseSlider::setBtnImage(const QString& path)
{
    delete d->knob;
    d->knob = new QTKBaseButton(this);
    // Keys belong to the slider, not to its knob.
    d->knob->setFocusPolicy(Qt::NoFocus);
    // The knob's mouse signals come to the slider, so dragging the knob sets the value.
    connect(d->knob, &QTKBaseButton::mouseMove, this, &QTKBaseSlider::btnMouseMove);
    connect(d->knob, &QTKBaseButton::mouseDown, this, &QTKBaseSlider::btnMouseDown);
    connect(d->knob, &QTKBaseButton::mouseRelease, this, &QTKBaseSlider::btnMouseRelease);
    if (!d->knob->setButtonImage(path, false)) {
        if (progressPolicy() == HorizontalBar)
            d->knob->resize(kKnobWithoutPicture, height());
        else
            d->knob->resize(width(), kKnobWithoutPicture);
    }
    d->knob->move(0, 0);
    d->knob->show();
    setOffset(getTLOffset(), getRBOffset());
    return true;
}

QTKBaseButton* QTKBaseSlider::getButton() const
{
    return d->knob;
}

void QTKBaseSlider::setBtnOffset(int offset)
{
    d->knobOffset = offset;
}

void QTKBaseSlider::setOffset(int start, int end)
{
    if (d->knob) {
        const int halfWidth = d->knob->width() / 2;
        const int halfHeight = d->knob->height() / 2;
        if (start < halfHeight)
            start = halfWidth;
        if (end < halfHeight)
            end = halfWidth;
    }
    QTKBaseProgress::setOffset(start, end);
    update();
}

void QTKBaseSlider::setEnabledPull(bool enabled)
{
    d->enablePull = enabled;
}

bool QTKBaseSlider::enablePull() const
{
    return d->enablePull;
}

// Values equal within equalDouble's tolerance are ignored, which avoids a repaint.
void QTKBaseSlider::setValue(double value)
{
    if (QKvAnyUtiliy::equalDouble(value, this->value()))
        return;
    QTKBaseProgress::setValue(value);
    update();
}

void QTKBaseSlider::setValue(int value)
{
    setValue(double(value));
}

// A 120-wide horizontal slider with offsets of 10 and 10 gives 100. Any other policy gives 0,
// which turns PointToValue and valueToPoint into no-ops.
int QTKBaseSlider::getValidLenght() const
{
    const int length = progressPolicy() == HorizontalBar ? width()
                       : progressPolicy() == VerticalBar ? height()
                                                         : 0;
    return length == 0 ? 0 : length - getTLOffset() - getRBOffset();
}

// Vertical points count up from the bottom: with a length of 100 and a top offset of 10, y 10
// gives 100 and y 110 gives 0. The result is clamped to 0..length.
int QTKBaseSlider::correctPoint(QPoint point) const
{
    const int length = getValidLenght();
    int along = 0;
    if (progressPolicy() == HorizontalBar)
        along = point.x() - getTLOffset();
    else if (progressPolicy() == VerticalBar)
        along = length - (point.y() - getTLOffset());
    return qBound(0, along, qMax(length, 0));
}

bool QTKBaseSlider::isValidRange(QPoint point) const
{
    if (progressPolicy() == HorizontalBar)
        return point.x() >= getTLOffset() && point.x() <= width() - getRBOffset();
    if (progressPolicy() == VerticalBar)
        return point.y() >= getTLOffset() && point.y() <= height() - getRBOffset();
    return false;
}

// With a range of 0..200, a length of 100 and a top offset of 10, x 60 gives 50 along, an offset
// of 100 and a target of 100. Nothing happens when pulling is off, the bar has no length or the
// value would not change; otherwise both signals follow the change.
void QTKBaseSlider::PointToValue(QPoint point)
{
    const int length = getValidLenght();
    const bool sliding = progressPolicy() == HorizontalBar || progressPolicy() == VerticalBar;
    if (!d->enablePull || !sliding || length == 0)
        return;
    const double offset = (maximum() - minimum()) * correctPoint(point) / length;
    const double target = minimum() + offset;
    if (qAbs(target - value()) < 1e-6)
        return;
    QTKBaseProgress::setValue(target);
    update();
    emit sendProgressValue(percentValue());
    emit sendActiveValue(offset);
}

void QTKBaseSlider::valueToPoint(QPoint& point) const
{
    const int length = getValidLenght();
    if (length == 0)
        return;
    // percentValue is scaled by the length, and the vertical point is mirrored so the minimum sits
    // at the bottom.
    const double along = length * percentValue();
    if (progressPolicy() == HorizontalBar)
        point = QPoint(int(getTLOffset() + along), 0);
    else if (progressPolicy() == VerticalBar)
        point = QPoint(0, int(getTLOffset() + length - along));
}

QPoint QTKBaseSlider::pointerPosition(QMouseEvent* event) const
{
    // Knob events carry positions local to the knob, so the screen position is mapped back into
    // slider coordinates instead of using pos().
    return event->screenPos().toPoint() - mapToGlobal(QPoint(0, 0));
}

// Presses outside the span between the offsets are ignored and start no drag.
void QTKBaseSlider::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = pointerPosition(event);
    if (!isValidRange(position))
        return;
    d->pressed = true;
    emit sendPressEvent(event);
    PointToValue(position);
}

void QTKBaseSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (d->pressed)
        PointToValue(pointerPosition(event));
}

void QTKBaseSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!d->pressed)
        return;
    d->pressed = false;
    emit sendReleseEvent(event);
}

// pressX is where the knob was grabbed; swapping it for half the knob width makes the knob's
// centre track the pointer, so the knob does not jump on the first move.
void QTKBaseSlider::btnMouseMove(QMouseEvent* event, int pressX)
{
    if (!d->knob)
        return;
    QPoint position = pointerPosition(event);
    if (progressPolicy() == HorizontalBar)
        position.setX(position.x() - pressX + d->knob->width() / 2);
    else if (progressPolicy() == VerticalBar)
        position.setY(d->knob->height() / 2 + position.y() - d->knob->getPressMapValueY());
    PointToValue(position);
    update();
}

void QTKBaseSlider::btnMouseDown(QMouseEvent* event, int)
{
    emit sendPressEvent(event);
}

void QTKBaseSlider::btnMouseRelease(QMouseEvent* event, int)
{
    emit sendReleseEvent(event);
}

void QTKBaseSlider::keyPressEvent(QKeyEvent* event)
{
    // The base handling runs first; then left and down lower the value, and right and up raise it.
    QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        OnKeyLeftDown();
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        OnKeyRightUp();
        break;
    default:
        break;
    }
}

// Unlike PointToValue, key steps emit none of the slider's signals.
void QTKBaseSlider::stepBy(double step)
{
    const double target = value() + step;
    if (qAbs(target - value()) < 1e-6)
        return;
    QTKBaseProgress::setValue(target);
    update();
}

void QTKBaseSlider::OnKeyLeftDown()
{
    // With a range of 0..200, a key press steps the value by 2.
    stepBy(-(maximum() - minimum()) * kKeyStep);
}

void QTKBaseSlider::OnKeyRightUp()
{
    stepBy((maximum() - minimum()) * kKeyStep);
}

// Left empty, so entering and leaving do nothing here.
void QTKBaseSlider::enterEvent(QEvent*)
{
}

void QTKBaseSlider::leaveEvent(QEvent*)
{
}

void QTKBaseSlider::paintEvent(QPaintEvent* event)
{
    // The base paints first, then the knob is moved to match the value just drawn.
    QTKBaseProgress::paintEvent(event);
    calcBtnPostion();
}

// The knob is centred on the value point along the bar and centred across it, shifted by the knob
// offset; with any other policy it sits at the origin.
void QTKBaseSlider::calcBtnPostion()
{
    if (!d->knob)
        return;
    QPoint point;
    valueToPoint(point);
    const int knobWidth = d->knob->width();
    const int knobHeight = d->knob->height();
    if (progressPolicy() == HorizontalBar)
        d->knob->move(point.x() - knobWidth / 2, (height() - knobHeight) / 2 + d->knobOffset);
    else if (progressPolicy() == VerticalBar)
        d->knob->move((width() - knobWidth) / 2 + d->knobOffset, point.y() - knobHeight / 2);
    else
        d->knob->move(0, 0);
}
