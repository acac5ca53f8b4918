#pragma once

// A video window that counts the frames the codec threads hand to it, and
// keeps the brightness of the last one's quarters, or the last packed one.

#include "QBaseVideoWindow.h"

#include <QImage>
#include <QSize>
#include <QVector>

#include <mutex>

class RecordingVideoWindow : public QBaseVideoWindow
{
public:
    int yuvFrames() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_yuvFrames;
    }
    QSize lastSize() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lastSize;
    }
    // The luma at the middles of the last frame's quarters, row by row.
    QVector<int> quarterLuma() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_quarterLuma;
    }
    QImage lastPacked() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_lastPacked;
    }
    void showImage(unsigned char* data, unsigned int width, unsigned int height, unsigned int lineSize) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (data)
                m_lastPacked = QImage(data, int(width), int(height), int(lineSize), QImage::Format_ARGB32).copy();
        }
        QBaseVideoWindow::showImage(data, width, height, lineSize);
    }
    void showYUVImage(unsigned char** planes, int width, int height, int* lineSizes) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (planes && planes[0] && lineSizes[0] >= width) {
                ++m_yuvFrames;
                m_quarterLuma.clear();
                for (int row = 0; row < 2; ++row) {
                    for (int column = 0; column < 2; ++column)
                        m_quarterLuma << planes[0][height * (1 + 2 * row) / 4 * lineSizes[0] + width * (1 + 2 * column) / 4];
                }
            }
            m_lastSize = QSize(width, height);
        }
        QBaseVideoWindow::showYUVImage(planes, width, height, lineSizes);
    }

private:
    // A standard mutex, which ThreadSanitizer sees through.
    mutable std::mutex m_lock;
    int m_yuvFrames = 0;
    QSize m_lastSize;
    QVector<int> m_quarterLuma;
    QImage m_lastPacked;
};
