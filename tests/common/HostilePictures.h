#pragma once

// Small pictures that declare huge ones.

#include <QByteArray>
#include <QtEndian>

// A GIF of 35 bytes declaring side x side.
inline QByteArray tinyWideGif(int side)
{
    QByteArray bytes("GIF89a");
    QByteArray size(4, 0);
    qToLittleEndian<quint16>(quint16(side), size.data());
    qToLittleEndian<quint16>(quint16(side), size.data() + 2);
    bytes += size + QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9);
    bytes += QByteArray(",\x00\x00\x00\x00", 5) + size + QByteArray("\x00\x02\x02\x4c\x01\x00;", 8);
    return bytes;
}
