#pragma once

// A sound that is never silent, as a WAV file in memory: a 16-bit mono square
// wave at 44100 Hz, so that every one of its samples counts as sound.

#include <QByteArray>
#include <QDataStream>

inline QByteArray toneWav(int milliseconds)
{
    constexpr int kRate = 44100;
    const int samples = kRate * milliseconds / 1000;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + 2 * samples);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(kRate) << quint32(kRate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(2 * samples);
    for (int i = 0; i < samples; ++i)
        out << qint16((i / 50) % 2 ? 8000 : -8000);
    return wav;
}
