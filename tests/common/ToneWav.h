#pragma once

// WAV files in memory, 16-bit mono.

#include <QByteArray>
#include <QDataStream>

// The 44 bytes before the samples, with the sizes of dataBytes of them.
inline QByteArray wavHead(quint32 rate, quint32 dataBytes)
{
    QByteArray head;
    QDataStream out(&head, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    return head;
}

// A sound that is never silent: a square wave at 44100 Hz, so that every one
// of its samples counts as sound.
inline QByteArray toneWav(int milliseconds)
{
    constexpr quint32 kRate = 44100;
    const int samples = int(kRate) * milliseconds / 1000;
    QByteArray wav = wavHead(kRate, quint32(2 * samples));
    QDataStream out(&wav, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < samples; ++i)
        out << qint16((i / 50) % 2 ? 8000 : -8000);
    return wav;
}
