#pragma once

// A sound that is never silent, as a WAV file in memory: a 16-bit mono square
// wave at 44100 Hz, so that every one of its samples counts as sound.

#include <QByteArray>
#include <QtEndian>

inline QByteArray toneWav(int milliseconds)
{
    constexpr int kRate = 44100;
    const int samples = kRate * milliseconds / 1000;
    QByteArray wav(44 + 2 * samples, '\0');
    char* bytes = wav.data();
    const auto put32 = [bytes](int at, quint32 value) { qToLittleEndian<quint32>(value, bytes + at); };
    const auto put16 = [bytes](int at, quint16 value) { qToLittleEndian<quint16>(value, bytes + at); };
    memcpy(bytes, "RIFF", 4);
    put32(4, quint32(36 + 2 * samples));
    memcpy(bytes + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, kRate);
    put32(28, kRate * 2);
    put16(32, 2);
    put16(34, 16);
    memcpy(bytes + 36, "data", 4);
    put32(40, quint32(2 * samples));
    for (int i = 0; i < samples; ++i)
        put16(44 + 2 * i, quint16(qint16((i / 50) % 2 ? 8000 : -8000)));
    return wav;
}
