#pragma once

// A video window that counts the frames the codec threads hand to it.

#include "QBaseVideoWindow.h"

#include <QSize>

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
    void showYUVImage(unsigned char** planes, int width, int height, int* lineSizes) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (planes && planes[0] && lineSizes[0] >= width)
                ++m_yuvFrames;
            m_lastSize = QSize(width, height);
        }
        QBaseVideoWindow::showYUVImage(planes, width, height, lineSizes);
    }

private:
    // A standard mutex, which ThreadSanitizer sees through.
    mutable std::mutex m_lock;
    int m_yuvFrames = 0;
    QSize m_lastSize;
};
