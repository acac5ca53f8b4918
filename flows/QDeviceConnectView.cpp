/*
 * Shows one of two stacked image layers and switches between them: a connected picture, or an
 * unconnected picture with a centred, grey, wrapping hint. The view takes its size from the
 * connected layer, and both layers and the hint are laid out from that size. retranslateUi sets
 * the hint text and then lays everything out again.
 */
#include "QDeviceConnectView.h"

#include "QInitCtrlStyle.h"
#include "QTKProjectPath.h"

#include <QLabel>

QDeviceConnectView::QDeviceConnectView(QWidget* parent)
    : QTKWidget(parent),
      m_connected(new QTKWidget(this)),
      m_unconnected(new QTKWidget(this)),
      m_hint(new QLabel(m_unconnected))
{
    setBackgrounColor(Qt::transparent);
    m_connected->setBackgroundImage(QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/device_conn.png")),
                                    false);
    m_unconnected->setBackgroundImage(
        QTKProjectPath::getResourcePath(QStringLiteral("/image/MainWgt/un_device_conn.png")), false);
    QInitCtrlStyle::InitLabel(m_hint, 12, false);
    QInitCtrlStyle::InitPalette(m_hint, QColor(153, 153, 153), QPalette::WindowText);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    // Sizes the view to the connected layer as it stands once its image is set; the unconnected
    // layer is later stretched to the same rect.
    resize(m_connected->size());
    m_connected->hide();
    m_unconnected->show();
}

void QDeviceConnectView::setShowConnnect(bool connected)
{
    m_connected->setVisible(connected);
    m_unconnected->setVisible(!connected);
}

bool QDeviceConnectView::isShowingConnected() const
{
    // isVisibleTo(this) checks the layer only relative to this view, so it still reports the
    // chosen state while the whole view is hidden.
    return m_connected->isVisibleTo(this);
}

void QDeviceConnectView::retranslateUi()
{
    m_hint->setText(tr("Please connect your iOS device via a USB cable and unlock it."));
    resetControlLocation();
}

void QDeviceConnectView::resetControlLocation()
{
    QTKWidget::resetControlLocation();
    for (QTKWidget* layer : {m_connected, m_unconnected})
        layer->setGeometry(rect());
    // The hint keeps 20 pixels clear on every side of the connected layer's size; a 300x200 layer
    // gives a 260x160 box at (20,20).
    m_hint->setGeometry(QRect(QPoint(0, 0), m_connected->size()).adjusted(20, 20, -20, -20));
}
