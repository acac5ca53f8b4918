#pragma once

// A copy of a file written through the keyed stream, by default with a header
// and a fresh key, the form the program stores protected attachments in.

#include "QTKMediaInterface.h"
#include "ravel_codec.h"

#include <QFile>
#include <QString>

inline bool writeKeyedCopy(const QString& source, const QString& target, quint32 key = 0, bool withHeader = true)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    auto* stream = static_cast<devcodec_stream_t*>(
        QTKMediaInterface::createCryptStream(target.toUtf8().constData(), key, withHeader));
    if (!stream)
        return false;
    const bool written = devcodec_stream_write(stream, bytes.constData(), bytes.size()) == bytes.size();
    devcodec_stream_release(stream);
    return written;
}
