/*
 * Helpers shared by the controls: a fixed display scale of 1, byte counts as size text, a cached
 * resource folder, a comparison with a 1e-6 tolerance, and greedy word wrapping to a pixel width.
 * splitStringline drives the wrapping. It splits the remaining text at blanks, has takeLine cut
 * one line off the front, and joins the lines with newlines.
 */
#include "QKvAnyUtiliy.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QRect>
#include <QStringList>

namespace {

int textWidth(const QFontMetrics& metrics, const QString& text)
{
    return metrics.boundingRect(QRect(), Qt::TextSingleLine, text).width();
}

// Cuts the first line off words; returns true when nothing is left after it.
bool takeLine(const QFontMetrics& metrics, const QStringList& words, int maxWidth, QString& line, QString& rest)
{
    const QString& first = words.first();
    if (textWidth(metrics, first) > maxWidth) {
        // A word wider than the line is broken inside, keeping at least one character.
        int keep = 1;
        // Grows the prefix while one more character still fits. keep starts at 1, so each round
        // takes at least one character even when that character alone is too wide.
        while (keep < first.size() && textWidth(metrics, first.left(keep + 1)) <= maxWidth)
            ++keep;
        if (first.isEmpty())
            keep = 0;
        line = first.left(keep);
        rest = first.mid(keep);
        const QString others = QStringList(words.mid(1)).join(QLatin1Char(' '));
        if (words.size() > 1)
            rest += rest.isEmpty() ? others : QLatin1Char(' ') + others;
        return false;
    }

    line = first;
    int taken = 1;
    // Greedy fill adds whole words while the joined line fits. Example: with room for "ab cd" but
    // not "ab cd ef", line becomes "ab cd" and rest becomes "ef".
    while (taken < words.size()) {
        const QString candidate = line + QLatin1Char(' ') + words[taken];
        if (textWidth(metrics, candidate) > maxWidth)
            break;
        line = candidate;
        ++taken;
    }
    if (taken == words.size())
        return true;
    rest = QStringList(words.mid(taken)).join(QLatin1Char(' '));
    return false;
}

} // namespace

void QKvAnyUtiliy::QDpiScaleInit() {}

float QKvAnyUtiliy::getDpiScale() { return 1.0f; }

QString QKvAnyUtiliy::converSize(unsigned long long bytes)
{
    static const char* const units[] = {"KB", "MB", "GB", "T"};
    if (bytes < 1024ULL)
        return QStringLiteral("%1 B").arg(bytes);
    int unit = 0;
    unsigned long long divisor = 1024ULL;
    // Divides by 1024 until the next step would pass the value, stopping at the T unit, so divisor
    // never goes past 1024 to the fourth. Example: 1536 stays at KB and gives "1.50 KB"; five
    // times 1024 cubed stops at GB and gives "5.00 GB".
    while (unit < 3 && bytes >= divisor * 1024ULL) {
        divisor *= 1024ULL;
        ++unit;
    }
    const double value = static_cast<double>(bytes) / static_cast<double>(divisor);
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', 2), QLatin1String(units[unit]));
}

QString QKvAnyUtiliy::getResourcePath()
{
    static QString resourcePath;
    // Built once and then cached: the application folder with its last part cut off, then
    // "/Resources" appended.
    if (resourcePath.isEmpty()) {
        QString path = QCoreApplication::applicationDirPath();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            path.truncate(slash + 1);
        resourcePath = path + QStringLiteral("/Resources");
    }
    return resourcePath;
}

bool QKvAnyUtiliy::equalDouble(double a, double b)
{
    const double difference = a - b;
    return difference > -1e-6 && difference < 1e-6;
}

QString QKvAnyUtiliy::splitStringline(const QString& text, QFont& font, int maxWidth)
{
    const QFont copy(font);
    const QFontMetrics metrics(copy);
    QString result;
    QString remaining = text;
    // Every round takes at least one character, so the loop ends.
    forever {
        QString line;
        QString rest;
        const bool last = takeLine(metrics, remaining.split(QLatin1Char(' ')), maxWidth, line, rest);
        result += line;
        if (last)
            return result;
        result += QLatin1Char('\n');
        if (rest.isEmpty())
            return result;
        remaining = rest;
    }
}
