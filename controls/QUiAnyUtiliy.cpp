/*
 * Passes DPI scaling, size text, the resource path and line splitting straight to QKvAnyUtiliy,
 * and adds its own helpers: conversions between microsecond counts and QTime, the list of every
 * font family, a search for an unused file or folder name by numbering, and a cleaner that turns
 * characters a file name cannot hold into underscores.
 */
#include "QUiAnyUtiliy.h"

#include "QKvAnyUtiliy.h"

#include <QDir>
#include <QFile>
#include <QVector>

void QUiAnyUtiliy::QDpiScaleInit() { QKvAnyUtiliy::QDpiScaleInit(); }

float QUiAnyUtiliy::getDpiScale() { return QKvAnyUtiliy::getDpiScale(); }

QString QUiAnyUtiliy::converSize(unsigned long long bytes) { return QKvAnyUtiliy::converSize(bytes); }

QString QUiAnyUtiliy::getResourcePath() { return QKvAnyUtiliy::getResourcePath(); }

QString QUiAnyUtiliy::splitStringline(const QString& text, QFont font, int maxWidth)
{
    return QKvAnyUtiliy::splitStringline(text, font, maxWidth);
}

// Microseconds become whole milliseconds, truncated toward zero; a negative result or a full day
// or more gives a null QTime. Example: 3,723,004,000 becomes 3,723,004 ms, which is 1:02:03.004.
QTime QUiAnyUtiliy::intConvertToTime(long long microseconds)
{
    static const long long dayMs = 24LL * 3600 * 1000;
    const long long ms = static_cast<long long>(microseconds / 1000.0);
    if (ms < 0 || ms >= dayMs)
        return QTime();
    const int msInt = static_cast<int>(ms);
    return QTime(msInt / 3600000, (msInt / 60000) % 60, (msInt / 1000) % 60, msInt % 1000);
}

// The inverse down to the millisecond: 1:02:03.004 gives 3,723,004,000 again.
long long QUiAnyUtiliy::timeConvertToInt(QTime time)
{
    const long long seconds = time.hour() * 3600LL + time.minute() * 60LL + time.second();
    return (seconds * 1000 + time.msec()) * 1000;
}

QStringList QUiAnyUtiliy::familieNames(QFontDatabase::WritingSystem /*writingSystem*/)
{
    // The font system already reports each family under the name the user sees.
    return QFontDatabase().families(QFontDatabase::Any);
}

QString QUiAnyUtiliy::findValidPathName(QString folder, QString baseName, QString suffix, QString format, bool isDir)
{
    // Appending a backslash and then turning backslashes into slashes makes the folder end in a
    // slash; a doubled slash is collapsed.
    folder += QLatin1Char('\\');
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    folder.replace(QStringLiteral("//"), QStringLiteral("/"));
    const QString extension = suffix.isEmpty() ? QString() : QStringLiteral(".%1").arg(suffix);
    if (format.isEmpty())
        format = QStringLiteral("-%1");
    // Without a place for the number every candidate would be the same name.
    if (!format.contains(QStringLiteral("%1")))
        format += QStringLiteral("%1");

    auto exists = [isDir](const QString& path) { return isDir ? QDir(path).exists() : QFile::exists(path); };
    QString name = baseName + extension;
    // Example: base report, suffix txt and the default format try report.txt, then report-1.txt,
    // report-2.txt and so on.
    for (int n = 1; exists(folder + name); ++n)
        name = baseName + format.arg(n) + extension;
    return name;
}

QString QUiAnyUtiliy::formatFileFolderChar(QString name)
{
    if (name.isEmpty())
        return name;
    // Work on code points so that a character outside the basic plane stays whole.
    const QVector<uint> codePoints = name.toUcs4();
    QString cleaned;
    for (uint codePoint : codePoints) {
        if (QChar::isPrint(codePoint))
            cleaned += QString::fromUcs4(&codePoint, 1);
        else
            cleaned += QLatin1Char('_');
    }
    for (QChar forbidden : QStringLiteral("/:*\"<>|?\\"))
        cleaned.replace(forbidden, QLatin1Char('_'));
    cleaned = cleaned.trimmed();
    // Only the last dot is replaced, after trimming: a.b.c becomes a.b_c.
    const int dot = cleaned.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        cleaned[dot] = QLatin1Char('_');
    return cleaned;
}
