/*
 * Shows a fixed-size annular-arc indicator centred on a background image, animating it only
 * between show and hide events.
 */
#include "QWaitProgressWgt.h"

#include "QProgressIndicator.h"
#include "QTKProjectPath.h"

namespace {

constexpr int kIndicatorSide = 50;
constexpr int kAnimationDelay = 50;

} // namespace

QWaitProgressWgt::QWaitProgressWgt(QWidget* parent)
    : QTKWidget(parent), m_indicator(new QProgressIndicator(this))
{
    setBackgroundImage(QTKProjectPath::getResourcePath("/image/common/bg_wait.png"), true);
    m_indicator->setIndicatorPolicy(QProgressIndicator::AnnularArc);
    m_indicator->setFixedSize(kIndicatorSide, kIndicatorSide);
    m_indicator->setAnimationDelay(kAnimationDelay);
}

void QWaitProgressWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    // Centred again on each relayout; a 200 by 150 panel puts the 50-pixel indicator at (75, 50).
    m_indicator->move((width() - m_indicator->width()) / 2, (height() - m_indicator->height()) / 2);
}

void QWaitProgressWgt::showEvent(QShowEvent* event)
{
    QTKWidget::showEvent(event);
    m_indicator->startAnimation();
}

void QWaitProgressWgt::hideEvent(QHideEvent* event)
{
    // Stopped before the base hide handling, mirroring the start that follows the base show
    // handling.
    m_indicator->stopAnimation();
    QTKWidget::hideEvent(event);
}
