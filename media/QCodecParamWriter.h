#pragma once

// The settings calls a conversion makes on the codec library's output
// parameters, one virtual per call so that a caller can watch or redirect them.

#include "ravel_codec.h"

#include <QByteArray>
#include <QVector>

class QCodecParamWriter
{
public:
    explicit QCodecParamWriter(devcodec_param_t* param) : m_param(param) {}
    virtual ~QCodecParamWriter() = default;

    devcodec_param_t* param() const { return m_param; }

    virtual int setInt(const char* name, long long value);
    virtual int setPair(const char* name, long long first, long long second);
    virtual int setText(const char* name, const QByteArray& text);
    virtual int setDoubles(const char* name, const QVector<double>& values);
    virtual int setSource(const char* name, devcodec_stream_t* stream);
    virtual int selectWatermark(int slot);
    virtual int selectAudio(int slot);
    virtual int addChapter(long long start, long long length, const QByteArray& title);

private:
    devcodec_param_t* m_param;
};
