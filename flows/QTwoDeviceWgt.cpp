/*
 * Draws the two ends of a transfer and keeps them in step with which ends are chosen: each side
 * shows a connected or unconnected mark and its device view, and Swap, centred between them, is
 * enabled once either side is chosen. The layout is symmetric around the swap button, with the
 * marks beside it and the views 160 pixels out from the centre.
 */
#include "QTwoDeviceWgt.h"

#include "QDeviceConnectView.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"

namespace {

QTKWidget* makeMark(QWidget* parent, const char* name)
{
    auto* mark = new QTKWidget(parent);
    mark->setBackgroundImage(
        QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/Transfer/") + QLatin1String(name)), false);
    return mark;
}

void centreVertically(QWidget* widget, int centreY)
{
    widget->move(widget->x(), centreY - widget->height() / 2);
}

} // namespace

QTwoDeviceWgt::QTwoDeviceWgt(QWidget* parent)
    : QTKWidget(parent),
      m_leftConnected(makeMark(this, "conn_left.png")),
      m_rightConnected(makeMark(this, "conn_right.png")),
      m_leftUnconnected(makeMark(this, "un_conn_left.png")),
      m_rightUnconnected(makeMark(this, "un_conn_right.png")),
      m_swap(new QTKBaseButton(this)),
      m_leftView(new QDeviceConnectView(this)),
      m_rightView(new QDeviceConnectView(this))
{
    setBackgrounColor(Qt::transparent);
    m_swap->setButtonImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/Transfer/btn_swap.png")),
                           true);
    connect(m_swap, &QTKBaseButton::clicked, this, &QTwoDeviceWgt::emitBtnSwap);
    // An empty flag set starts both sides unconnected with Swap disabled.
    showDeviceState({});
    retranslateUi();
}

void QTwoDeviceWgt::showDeviceState(TwoDeviceStates flags)
{
    const bool source = flags.testFlag(SourceChosen);
    const bool target = flags.testFlag(TargetChosen);
    m_leftConnected->setVisible(source);
    m_leftUnconnected->setVisible(!source);
    m_leftView->setShowConnnect(source);
    m_rightConnected->setVisible(target);
    m_rightUnconnected->setVisible(!target);
    m_rightView->setShowConnnect(target);
    // Example: SourceChosen alone shows the left connected mark and the right unconnected mark,
    // and enables Swap.
    m_swap->setEnabled(source || target);
}

void QTwoDeviceWgt::retranslateUi()
{
    m_leftView->retranslateUi();
    m_rightView->retranslateUi();
    m_swap->setToolTip(tr("Swap"));
}

void QTwoDeviceWgt::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    const int w = width();
    const int h = height();
    m_swap->move((w - m_swap->width()) / 2, (h - m_swap->height()) / 2);
    const QRect swap = m_swap->geometry();
    for (QTKWidget* mark : {m_leftConnected, m_leftUnconnected}) {
        // With a 40 by 40 swap button at x 280, a left mark is placed at 262 minus its own width,
        // and since QRect::right() is 319 a right mark starts at 337.
        mark->move(swap.left() - 18 - mark->width(), 0);
        centreVertically(mark, swap.center().y());
    }
    for (QTKWidget* mark : {m_rightConnected, m_rightUnconnected}) {
        mark->move(swap.right() + 18, 0);
        centreVertically(mark, swap.center().y());
    }
    // The +1 puts the left view's last pixel column at w/2 - 160; for w 600 that is 140, mirroring
    // the right view's first column at 460.
    m_leftView->move(w / 2 - 160 - m_leftView->width() + 1, (h - m_leftView->height()) / 2);
    m_rightView->move(w / 2 + 160, (h - m_rightView->height()) / 2);
}
