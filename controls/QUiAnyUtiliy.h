#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <QTime>

// The helpers that start-up and the pages use: the twin of QKvAnyUtiliy plus
// time conversions, font family names and safe file names.
class QUiAnyUtiliy
{
public:
    static void QDpiScaleInit();
    static float getDpiScale();
    static QString converSize(unsigned long long bytes);
    static QString getResourcePath();
    static QString splitStringline(const QString& text, QFont font, int maxWidth);

    static QTime intConvertToTime(long long microseconds);
    static long long timeConvertToInt(QTime time);
    static QStringList familieNames(QFontDatabase::WritingSystem writingSystem);

    // A name, without folder, that does not exist yet in folder: baseName.suffix,
    // then baseName followed by format filled with 1, 2, ... ("-%1" by default).
    static QString findValidPathName(QString folder, QString baseName, QString suffix, QString format, bool isDir);
    static QString formatFileFolderChar(QString name);
};
