/*
 * Each setter passes its arguments straight to the matching devcodec_param call on the wrapped
 * parameter set and returns that call's result unchanged. Overriding one virtual in a subclass
 * therefore intercepts exactly one kind of setting.
 */
#include "QCodecParamWriter.h"

int QCodecParamWriter::setInt(const char* name, long long value)
{
    return devcodec_param_set_int(m_param, name, value);
}

int QCodecParamWriter::setPair(const char* name, long long first, long long second)
{
    return devcodec_param_set_pair(m_param, name, first, second);
}

int QCodecParamWriter::setText(const char* name, const QByteArray& text)
{
    // QByteArray keeps its data '\0'-terminated, so constData serves as a C string.
    return devcodec_param_set_text(m_param, name, text.constData());
}

int QCodecParamWriter::setDoubles(const char* name, const QVector<double>& values)
{
    // The element count goes along with the pointer; an empty vector passes a size of 0.
    return devcodec_param_set_doubles(m_param, name, values.constData(), values.size());
}

int QCodecParamWriter::setSource(const char* name, devcodec_stream_t* stream)
{
    return devcodec_param_set_source(m_param, name, stream);
}

int QCodecParamWriter::selectWatermark(int slot)
{
    return devcodec_param_select_watermark(m_param, slot);
}

int QCodecParamWriter::selectAudio(int slot)
{
    return devcodec_param_select_audio(m_param, slot);
}

int QCodecParamWriter::addChapter(long long start, long long length, const QByteArray& title)
{
    return devcodec_param_add_chapter(m_param, start, length, title.constData());
}
