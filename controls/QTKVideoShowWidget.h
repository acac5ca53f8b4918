#pragma once

#include <QColor>
#include <QOpenGLWidget>
#include <QPointF>
#include <QSize>

#include <functional>

class QOpenGLFunctions_2_0;
class QTKVideoFrame;

class QTKVideoShowWidgetPrivate;

// Shows decoded video frames stretched over the widget. A decoder thread hands
// frames over; each is copied, queued, and uploaded into textures on the GUI
// thread. YUV 4:2:0 frames are converted to RGB by a shader.
class QTKVideoShowWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    explicit QTKVideoShowWidget(QWidget* parent = nullptr);
    ~QTKVideoShowWidget() override;

    // Any thread. A null data pointer clears the picture to the background.
    void showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int stride);
    void showYUVImage(unsigned char** planes, int width, int height, int* lineSizes);

    // GUI thread: releases every texture, the shader program and the queued frames.
    void reset();
    void setBackgroundColor(QColor color);
    // The view repaints whenever a frame arrives; the owner cannot switch that off.
    void setUpdatesEnabled(bool enable);

    int pendingFrameCount() const;
    QSize frameSize() const;
    QSize textureSize() const;
    QPointF textureExtent() const;

    // The next power of two at or above the size, at least 128.
    static int textureSizeFor(int needed);

signals:
    void emitDrawImageData();
    void emitDrawYUVImageData();

protected slots:
    void drawImageData();
    void drawYUVImageData();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    // Takes the oldest queued frame and uploads it; without a context it is dropped.
    void drawOldestFrame(const std::function<bool(QOpenGLFunctions_2_0*, const QTKVideoFrame&)>& upload);

    QTKVideoShowWidgetPrivate* d;
};
