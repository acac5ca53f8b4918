/*
 * Closes a widget at the end of an animation: its geometry folding to a zero-high line at its
 * vertical middle, or its window opacity fading from 1 to 0.
 */
#include "QDialogColseAnimation.h"

#include <QPropertyAnimation>
#include <QRect>
#include <QWidget>

namespace {

void runThenClose(QWidget& widget, const QByteArray& property, int durationMs, const QVariant& from,
                  const QVariant& to)
{
    auto* animation = new QPropertyAnimation(&widget, property);
    animation->setDuration(durationMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QObject::connect(animation, &QPropertyAnimation::finished, &widget, &QWidget::close);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void QDialogColseAnimation::startCloseGeometryAnimation(QWidget& widget)
{
    // Cleared so the fold can reach height 0: at y 100, height 300 it ends at y 250.
    widget.setMinimumSize(0, 0);
    const QRect from = widget.geometry();
    const QRect to(from.x(), from.y() + from.height() / 2, from.width(), 0);
    runThenClose(widget, "geometry", kFoldDurationMs, from, to);
}

void QDialogColseAnimation::ColseTransparentAnimation(QWidget& widget)
{
    runThenClose(widget, "windowOpacity", kFadeDurationMs, 1.0, 0.0);
}
