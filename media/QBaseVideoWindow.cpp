/*
 * Wraps a frame surface in a black-backed window. The surface draws the pictures and is sized and
 * centred to the video's aspect ratio, while the window paints its background colour around the
 * surface. Each frame or surface call forwards to the surface and does nothing when there is none.
 */
#include "QBaseVideoWindow.h"

#include "QTKVideoShowWidget.h"

#include <QPainter>

QBaseVideoWindow::QBaseVideoWindow(QWidget* parent)
    : QWidget(parent)
{
    QPalette background = palette();
    background.setColor(QPalette::Window, Qt::black);
    setPalette(background);
    setMouseTracking(true);
    // The surface keeps this fixed geometry until setVideoSize centres it.
    m_surface = new QTKVideoShowWidget(this);
    m_surface->setMouseTracking(true);
    m_surface->setGeometry(2000, 430, 81, 21);
}

QRect QBaseVideoWindow::getVideoViewRect() const
{
    return m_surface ? m_surface->geometry() : QRect();
}

void QBaseVideoWindow::setBgColor(QColor color)
{
    // Stored as one atomic QRgb so that bgColor can be read from a frame thread; update() repaints
    // the area around the surface.
    m_background = color.rgba();
    update();
}

QColor QBaseVideoWindow::bgColor() const
{
    return QColor::fromRgba(m_background);
}

void QBaseVideoWindow::resetOpenGl()
{
    if (m_surface)
        m_surface->reset();
}

void QBaseVideoWindow::resetPlayView()
{
    if (m_surface)
        m_surface->setGeometry(4000, 430, 1, 1);
}

WId QBaseVideoWindow::getWId()
{
    // Returns 0 when there is no surface.
    return m_surface ? m_surface->winId() : 0;
}

void QBaseVideoWindow::SetOpenGl(bool)
{
}

void QBaseVideoWindow::setVideoSize(int width, int height)
{
    if (width < 1 || height < 1)
        return;
    m_videoWidth = width;
    m_videoHeight = height;
    const int W = this->width();
    const int H = this->height();
    int shownWidth = W;
    int shownHeight = H;
    // Wider than the window means full width with height scaled. Example: a window of 800x600 and
    // a video of 1920x1080 give a height of 1080*800/1920 = 450, placed at y = (600-450)/2 = 75.
    if (float(width) / float(height) > float(W) / float(H))
        shownHeight = height * W / width;
    else
        shownWidth = width * H / height;
    if (m_surface)
        m_surface->setGeometry((W - shownWidth) / 2, (H - shownHeight) / 2, shownWidth, shownHeight);
}

void QBaseVideoWindow::showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int lineSize)
{
    if (m_surface)
        m_surface->showImage(data, width, height, lineSize);
}

void QBaseVideoWindow::showYUVImage(unsigned char** planes, int width, int height, int* lineSizes)
{
    if (m_surface)
        m_surface->showYUVImage(planes, width, height, lineSizes);
}

void QBaseVideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), bgColor());
}
