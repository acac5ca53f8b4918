#include "QMessageDateText.h"

#include "QRecordText.h"

#include <QDateTime>

#include <cstring>

namespace {

bool digitsAt(const char* text, int from, int count)
{
    for (int i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

int numberAt(const char* text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// "MM-dd-yyyy hh:mm[:ss]" read straight from its digits: far cheaper than the
// general format parser for the hundreds of thousands of messages of a backup.
QDateTime readCanonical(const char* text, bool withSeconds)
{
    const size_t length = withSeconds ? 19 : 16;
    if (std::strlen(text) != length || text[2] != '-' || text[5] != '-' || text[10] != ' ' || text[13] != ':'
        || (withSeconds && text[16] != ':'))
        return QDateTime();
    if (!digitsAt(text, 0, 2) || !digitsAt(text, 3, 2) || !digitsAt(text, 6, 4) || !digitsAt(text, 11, 2)
        || !digitsAt(text, 14, 2) || (withSeconds && !digitsAt(text, 17, 2)))
        return QDateTime();
    const QDate date(numberAt(text, 6, 4), numberAt(text, 0, 2), numberAt(text, 3, 2));
    const QTime time(numberAt(text, 11, 2), numberAt(text, 14, 2), withSeconds ? numberAt(text, 17, 2) : 0);
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

} // namespace

QMessageDateText QMessageDateText::fromLibraryText(const char* text, bool withSeconds)
{
    QMessageDateText result;
    if (!text || !*text) {
        result.time = QRecordText::kUnknown;
        return result;
    }
    QDateTime moment = readCanonical(text, withSeconds);
    if (!moment.isValid()) {
        const QString format = withSeconds ? QStringLiteral("MM-dd-yyyy hh:mm:ss") : QStringLiteral("MM-dd-yyyy hh:mm");
        moment = QDateTime::fromString(QString::fromUtf8(text), format);
    }
    if (!moment.isValid())
        return result;
    result.day = moment.toString(QStringLiteral("yyyy/MM/dd")).toStdString();
    result.time = moment.toString(QStringLiteral("hh:mm")).toStdString();
    result.value = moment.toMSecsSinceEpoch();
    return result;
}

long long QMessageDateText::startOfDay(long long value)
{
    // The day node of undated messages stays undated in every zone.
    if (value == 0)
        return 0;
    QDateTime moment = QDateTime::fromMSecsSinceEpoch(value);
    moment.setTime(QTime(0, 0));
    return moment.toMSecsSinceEpoch();
}
