/*
 * A spinner widget whose state lives in a private object. A timer started by startAnimation
 * advances an angle on each tick and asks for a repaint, and paintEvent draws spokes, dots or an
 * arc from that angle. The arc form keeps no position of its own: each tick of any arc indicator
 * steps one file-wide counter and reads its angle from it. After stopping, the widget paints
 * nothing unless displayedWhenStopped is set.
 */
#include "QProgressIndicator.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace {

constexpr int kSpokes = 12;
constexpr int kSpokeStep = 30;
constexpr int kArcFullCounter = 10000;
constexpr int kArcSpan = 800; // 50 degrees, in sixteenths
constexpr int kSmallIndicator = 32;

int sharedArcCounter = 0;

} // namespace

class QProgressIndicatorPrivate
{
public:
    int angle = 0;
    int timerId = -1;
    int delay = 40;
    bool displayedWhenStopped = false;
    QColor color = Qt::black;
    QColor background = Qt::white;
    QProgressIndicator::IndicatorPolicy policy = QProgressIndicator::RoundedSpokes;
};

QProgressIndicator::QProgressIndicator(QWidget* parent)
    : QWidget(parent)
    , d(new QProgressIndicatorPrivate)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

QProgressIndicator::~QProgressIndicator()
{
    delete d;
}

void QProgressIndicator::startAnimation()
{
    d->angle = 0;
    // Starts a timer only when none is running, so repeated calls never stack timers; they just
    // restart the angle from zero.
    if (d->timerId == -1)
        d->timerId = startTimer(d->delay);
}

void QProgressIndicator::stopAnimation()
{
    if (d->timerId != -1)
        killTimer(d->timerId);
    d->timerId = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int milliseconds)
{
    d->delay = milliseconds;
    // A running timer is replaced so the new interval applies at once; a stopped indicator keeps
    // the value for its next start.
    if (d->timerId != -1) {
        killTimer(d->timerId);
        d->timerId = startTimer(d->delay);
    }
}

int QProgressIndicator::animationDelay() const
{
    return d->delay;
}

bool QProgressIndicator::isAnimated() const
{
    return d->timerId != -1;
}

void QProgressIndicator::setDisplayedWhenStopped(bool displayed)
{
    d->displayedWhenStopped = displayed;
    update();
}

bool QProgressIndicator::isDisplayedWhenStopped() const
{
    return d->displayedWhenStopped;
}

void QProgressIndicator::setColor(const QColor& color)
{
    d->color = color;
    update();
}

QColor QProgressIndicator::color() const
{
    return d->color;
}

void QProgressIndicator::setBgColor(const QColor& color)
{
    d->background = color;
    update();
}

void QProgressIndicator::setIndicatorPolicy(IndicatorPolicy policy)
{
    d->policy = policy;
}

int QProgressIndicator::angle() const
{
    return d->angle;
}

int QProgressIndicator::arcCounter()
{
    return sharedArcCounter;
}

int QProgressIndicator::nextArcCounter(int counter)
{
    // The sine takes the degrees as they are, in radians: an uneven pace.
    const int degrees = counter * 360 / kArcFullCounter;
    // Below counter 5000 the pace lies between 0 and 2; from 5000 on it lies between 0 and 1. A
    // tick therefore moves the counter 50 to 650 steps in the first half of the ring and 50 to 350
    // in the second. Passing 10000 wraps to 0.
    const double pace = counter * 360 < 1800000 ? std::sin(degrees + 270.0) + 1.0
                                                : (std::sin(degrees + 90.0) + 1.0) * 0.5;
    const int next = int(counter + pace * 300.0 + 50.0);
    return next > kArcFullCounter ? 0 : next;
}

QSize QProgressIndicator::sizeHint() const
{
    return QSize(20, 20);
}

int QProgressIndicator::heightForWidth(int width) const
{
    return width;
}

void QProgressIndicator::timerEvent(QTimerEvent*)
{
    if (d->policy == AnnularArc) {
        sharedArcCounter = nextArcCounter(sharedArcCounter);
        // Maps the shared counter onto degrees; for example, 5000 gives 180.
        d->angle = sharedArcCounter * 360 / kArcFullCounter;
    } else {
        d->angle = (d->angle + kSpokeStep) % 360;
    }
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent*)
{
    if (!isAnimated() && !d->displayedWhenStopped)
        return;
    QPainter painter(this);
    DrawAnimation(painter);
}

void QProgressIndicator::DrawAnimation(QPainter& painter)
{
    if (d->policy == AnnularArc) {
        DrawAnnular(painter);
        return;
    }
    const int side = qMin(width(), height());
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double outer = (side - 1) * 0.5;
    const int outerI = int(outer);
    const int inner = int(outer * 0.5);
    const int capsuleHeight = outerI - inner;
    // Capsules are proportionally wider on small indicators. Example: side 64 gives outer radius
    // 31, inner 15, capsule height 16 and width 3.
    const int capsuleWidth = int(capsuleHeight * (side <= kSmallIndicator ? 0.35 : 0.23));
    const int dotBase = int(0.6 * capsuleHeight);
    const int left = int(-capsuleWidth * 0.5);

    for (int i = 0; i < kSpokes; ++i) {
        QColor spoke = d->color;
        spoke.setAlphaF(1.0 - double(i) / kSpokes);
        painter.setPen(Qt::NoPen);
        painter.setBrush(spoke);
        painter.save();
        painter.translate((width() - 1) / 2, (height() - 1) / 2);
        // Each later spoke is turned 30 degrees further back and drawn fainter, so the faded
        // spokes trail the leading one.
        painter.rotate(d->angle - kSpokeStep * i);
        if (d->policy == RoundedSpokes) {
            painter.drawRoundedRect(QRect(left, -outerI, capsuleWidth, capsuleHeight), capsuleWidth / 2,
                                    capsuleWidth / 2);
        } else {
            const int dot = int((1.0 - double(i) / kSpokes) * dotBase);
            painter.drawEllipse(QRect(left, -outerI, dot, dot));
        }
        painter.restore();
    }
}

void QProgressIndicator::DrawAnnular(QPainter& painter)
{
    const int side = qMin(width(), height());
    const int radius = (side - 1) / 2;
    // Inset by 2 pixels on each side so that the 4-pixel pen stays inside the widget.
    const QRect ring(width() / 2 - radius + 2, height() / 2 - radius + 2, 2 * radius - 4, 2 * radius - 4);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(d->background, 4.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, 0, 5760);
    painter.setPen(QPen(d->color, 4.0, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree: 1440 is the top of the ring, and subtracting the angle
    // moves the 50-degree arc clockwise as the angle grows.
    painter.drawArc(ring, 1440 - 16 * d->angle, kArcSpan);
}
