/*
 * Assignment, reset and equalizer setup for overlay settings, built on a stream handle that takes
 * a codec hold on each stream it stores and gives it back when replaced.
 */
#include "QSubMediaSettings.h"

namespace TK_MEDIA_COM {

QSubMediaSetting& QSubMediaSetting::operator=(const QSubMediaSetting& other)
{
    m_kind = other.m_kind;
    return *this;
}

QStreamHandle& QStreamHandle::operator=(const QStreamHandle& other)
{
    set(other.m_stream);
    return *this;
}

void QStreamHandle::set(devcodec_stream_t* stream)
{
    // Returning on the same pointer keeps a self-assignment from releasing the handle's only hold.
    if (stream == m_stream)
        return;
    if (stream)
        devcodec_stream_retain(stream);
    if (m_stream)
        devcodec_stream_release(m_stream);
    m_stream = stream;
}

// Assigning a default object sets both stream handles to null, which gives back their holds.
void QImageWatermarkSettings::reset()
{
    *this = QImageWatermarkSettings();
}

void QTextWatermarkSettings::reset()
{
    *this = QTextWatermarkSettings();
}

void QAudioBackgroundSettings::reset()
{
    *this = QAudioBackgroundSettings();
}

void QAudioBackgroundSettings::setEqInfo(int count, const double* frequencies, const double* gains)
{
    // Clearing first means a rejected call, such as a count of 0 or a null array, leaves no
    // equalizer rather than the old one.
    resetEq();
    if (count <= 0 || !frequencies || !gains)
        return;
    eqFrequencies = QVector<double>(frequencies, frequencies + count);
    eqGains = QVector<double>(gains, gains + count);
    nEqCount = count;
}

void QAudioBackgroundSettings::resetEq()
{
    eqFrequencies.clear();
    eqGains.clear();
    nEqCount = 0;
}

} // namespace TK_MEDIA_COM
