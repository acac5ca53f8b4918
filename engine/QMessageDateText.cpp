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

// The fields of "MM-dd-yyyy hh:mm[:ss]" read straight from its digits: far
// cheaper than the general format parser for the hundreds of thousands of
// messages of a backup. False for a text of another shape.
bool readCanonical(const char* text, bool withSeconds, QDate& date, QTime& time)
{
    const size_t length = withSeconds ? 19 : 16;
    if (std::strlen(text) != length || text[2] != '-' || text[5] != '-' || text[10] != ' ' || text[13] != ':'
        || (withSeconds && text[16] != ':'))
        return false;
    if (!digitsAt(text, 0, 2) || !digitsAt(text, 3, 2) || !digitsAt(text, 6, 4) || !digitsAt(text, 11, 2)
        || !digitsAt(text, 14, 2) || (withSeconds && !digitsAt(text, 17, 2)))
        return false;
    date = QDate(numberAt(text, 6, 4), numberAt(text, 0, 2), numberAt(text, 3, 2));
    time = QTime(numberAt(text, 11, 2), numberAt(text, 14, 2), withSeconds ? numberAt(text, 17, 2) : 0);
    return true;
}

constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
// Days a reader keeps: far more than a backup's messages span.
constexpr std::size_t kMostDays = 100000;

void writeDigits(char* at, int value, int count)
{
    for (int i = count - 1; i >= 0; --i, value /= 10)
        at[i] = static_cast<char>('0' + value % 10);
}

// The day and time texts of a valid date and time of a canonical text (years
// of four digits), as QDateTime writes them.
void writeTexts(const QDate& date, const QTime& time, QMessageDateText& result)
{
    char day[] = "yyyy/MM/dd";
    writeDigits(day, date.year(), 4);
    writeDigits(day + 5, date.month(), 2);
    writeDigits(day + 8, date.day(), 2);
    char clock[] = "hh:mm";
    writeDigits(clock, time.hour(), 2);
    writeDigits(clock + 3, time.minute(), 2);
    result.day = day;
    result.time = clock;
}

} // namespace

QMessageDateText QMessageDateText::fromLibraryText(const char* text, bool withSeconds)
{
    return Reader(withSeconds).read(text);
}

QMessageDateText::Reader::Reader(bool withSeconds)
    : m_withSeconds(withSeconds)
{
}

QMessageDateText QMessageDateText::Reader::read(const char* text)
{
    m_last = Day();
    QMessageDateText result;
    if (!text || !*text) {
        result.time = QRecordText::kUnknown;
        return result;
    }
    QDate date;
    QTime time;
    QDateTime moment;
    if (readCanonical(text, m_withSeconds, date, time)) {
        if (!date.isValid() || !time.isValid())
            return result;
        auto found = m_days.find(date.toJulianDay());
        if (found == m_days.end()) {
            if (m_days.size() >= kMostDays)
                m_days.clear();
            const QDateTime start(date, QTime(0, 0));
            const QDateTime next(date.addDays(1), QTime(0, 0));
            Day day;
            day.midnight = start.toMSecsSinceEpoch();
            day.plain = start.time() == QTime(0, 0) && next.time() == QTime(0, 0)
                && next.toMSecsSinceEpoch() - day.midnight == kDayMs
                && start.offsetFromUtc() == QDateTime(date, QTime(23, 59, 59, 999)).offsetFromUtc();
            found = m_days.emplace(date.toJulianDay(), day).first;
        }
        m_last = found->second;
        if (m_last.plain) {
            writeTexts(date, time, result);
            result.value = m_last.midnight + time.msecsSinceStartOfDay();
            return result;
        }
        // The clocks change that day: QDateTime knows how.
        moment = QDateTime(date, time);
    } else {
        const QString format = m_withSeconds ? QStringLiteral("MM-dd-yyyy hh:mm:ss") : QStringLiteral("MM-dd-yyyy hh:mm");
        moment = QDateTime::fromString(QString::fromUtf8(text), format);
    }
    if (!moment.isValid())
        return result;
    result.day = moment.toString(QStringLiteral("yyyy/MM/dd")).toStdString();
    result.time = moment.toString(QStringLiteral("hh:mm")).toStdString();
    result.value = moment.toMSecsSinceEpoch();
    return result;
}

long long QMessageDateText::Reader::startOfDay(long long value) const
{
    if (m_last.plain && value >= m_last.midnight && value < m_last.midnight + kDayMs)
        return m_last.midnight;
    return QMessageDateText::startOfDay(value);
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
