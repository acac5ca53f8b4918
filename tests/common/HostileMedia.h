#pragma once

// The hostile attachments made by tests/common/make-hostile-media.sh, read
// where they were made: their zero tails are sparse and never copied.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

inline QByteArray hostileMedia(const char* name)
{
    const QDir folder(QString::fromLocal8Bit(qgetenv("PARLOWE_HOSTILE_MEDIA")));
    return QFile::encodeName(folder.filePath(QString::fromUtf8(name)));
}

#define REQUIRE_HOSTILE_MEDIA() \
    QVERIFY2(QFile::exists(QString::fromLocal8Bit(qgetenv("PARLOWE_HOSTILE_MEDIA")) + "/zeros.mp3"), \
             "PARLOWE_HOSTILE_MEDIA names no folder of hostile attachments")

// The length of the 8 kHz mono 16-bit samples a WAV of the hostile set holds
// after its 44-byte header, in milliseconds.
inline qint64 wavMilliseconds(const QByteArray& file)
{
    return (QFileInfo(QFile::decodeName(file)).size() - 44) / 16;
}
