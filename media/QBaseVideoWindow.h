#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

#include <atomic>

class QTKVideoShowWidget;

// A black window holding a frame surface that keeps the picture's aspect
// ratio, centred. Frames may come from any thread: the surface copies them.
class QBaseVideoWindow : public QWidget
{
    Q_OBJECT

public:
    explicit QBaseVideoWindow(QWidget* parent = nullptr);

    QTKVideoShowWidget* videoSurface() const { return m_surface; }
    QRect getVideoViewRect() const;
    void setBgColor(QColor color);
    // Any thread: what shows around the picture and through its transparency.
    QColor bgColor() const;
    void resetOpenGl();
    // Parks the surface out of view until setVideoSize places it again.
    void resetPlayView();

public slots:
    virtual WId getWId();
    virtual void SetOpenGl(bool on);
    // Sizes below 1 leave the surface where it is.
    virtual void setVideoSize(int width, int height);
    virtual void showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int lineSize);
    virtual void showYUVImage(unsigned char** planes, int width, int height, int* lineSizes);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_videoWidth = 1;
    int m_videoHeight = 1;
    QTKVideoShowWidget* m_surface = nullptr;
    std::atomic<QRgb> m_background{qRgb(0, 0, 0)};
};
