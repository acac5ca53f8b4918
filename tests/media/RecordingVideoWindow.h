#pragma once

// A video window that counts the frames the codec threads hand to it.

#include "QBaseVideoWindow.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSize>

class RecordingVideoWindow : public QBaseVideoWindow
{
public:
    int yuvFrames() const
    {
        QMutexLocker lock(&m_lock);
        return m_yuvFrames;
    }
    QSize lastSize() const
    {
        QMutexLocker lock(&m_lock);
        return m_lastSize;
    }
    void showYUVImage(unsigned char** planes, int width, int height, int* lineSizes) override
    {
        {
            QMutexLocker lock(&m_lock);
            if (planes && planes[0] && lineSizes[0] >= width)
                ++m_yuvFrames;
            m_lastSize = QSize(width, height);
        }
        QBaseVideoWindow::showYUVImage(planes, width, height, lineSizes);
    }

private:
    mutable QMutex m_lock;
    int m_yuvFrames = 0;
    QSize m_lastSize;
};
