/*
 * Sets a message's real date and its text in local time, and parses ISO 8601 text into seconds
 * since 1970. Local parts come from localParts. It keeps, per thread, the last local day found to
 * have one UTC offset throughout, so most dates of a run of messages are worked out by arithmetic
 * instead of localtime_r.
 */
#include "MessageDate.h"

#include "ChatModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace ravel {

namespace {

constexpr std::time_t kDaySeconds = 86400;

// The local day of the last date read on this thread, when the clocks kept
// one offset from UTC from its midnight to the next: a date on it is a sum,
// where localtime_r takes the C library's time-zone lock that the threads
// reading at once wait on. A backup's messages come day after day.
struct LocalDay
{
    bool plain = false;
    std::time_t midnight = 0;
    std::tm start {};
};

thread_local LocalDay t_day;

bool localParts(std::time_t seconds, std::tm& parts)
{
    // Example: with midnight M cached, seconds M+3725 gives 01:02:05 on the cached date.
    if (t_day.plain && seconds >= t_day.midnight && seconds - t_day.midnight < kDaySeconds) {
        const std::time_t into = seconds - t_day.midnight;
        parts = t_day.start;
        parts.tm_hour = static_cast<int>(into / 3600);
        parts.tm_min = static_cast<int>(into / 60 % 60);
        parts.tm_sec = static_cast<int>(into % 60);
        return true;
    }
    if (!localtime_r(&seconds, &parts))
        return false;
    LocalDay day;
    // Midnight is found by stepping back the hours, minutes and seconds shown. On a day the clocks
    // change this need not be the true start. So the checks below demand that midnight reads
    // 00:00:00 and the day's last second reads 23:59:59, both on the same day of the month and at
    // the same UTC offset as seconds.
    day.midnight = seconds - (parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec);
    const std::time_t last = day.midnight + kDaySeconds - 1;
    std::tm end {};
    day.plain = localtime_r(&day.midnight, &day.start) && localtime_r(&last, &end) && day.start.tm_hour == 0
        && day.start.tm_min == 0 && day.start.tm_sec == 0 && day.start.tm_mday == parts.tm_mday && end.tm_hour == 23
        && end.tm_min == 59 && end.tm_sec == 59 && end.tm_mday == parts.tm_mday
        && day.start.tm_gmtoff == parts.tm_gmtoff && end.tm_gmtoff == parts.tm_gmtoff;
    // Stored even when not plain, so later dates of that day keep going through localtime_r.
    t_day = day;
    return true;
}

} // namespace

void MessageDate::set(MessageFacts& message, double secondsSince1970, Precision precision)
{
    message.realDate = secondsSince1970;
    // floor rounds earlier: -0.5 becomes -1, the last second of 1969.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm parts {};
    // A non-finite date, a failed conversion or text too long for stringDate leaves the text
    // empty; otherwise it reads like 05-27-2025 02:33, or 05-27-2025 02:33:20 with seconds.
    if (!std::isfinite(secondsSince1970) || !localParts(seconds, parts)
        || !std::strftime(message.stringDate, sizeof(message.stringDate),
                          precision == Precision::Seconds ? "%m-%d-%Y %H:%M:%S" : "%m-%d-%Y %H:%M", &parts))
        message.stringDate[0] = '\0';
}

bool MessageDate::isPlaced(double secondsSince1970)
{
    // 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
    return std::isfinite(secondsSince1970) && secondsSince1970 >= -62135596800.0
        && secondsSince1970 <= 253402300799.0;
}

bool MessageDate::parseIsoText(const std::string& text, double& secondsSince1970)
{
    std::tm parts {};
    char separator = 0;
    int consumed = 0;
    // All seven fields must read, and %n marks where the seconds end; tm_sec may be 60, a leap
    // second.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &separator, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &consumed)
            != 7
        || (separator != 'T' && separator != ' ') || parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1
        || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60)
        return false;
    const char* rest = text.c_str() + consumed;
    double fraction = 0;
    if (*rest == '.') {
        char* end = nullptr;
        fraction = std::strtod(rest, &end);
        if (end == rest + 1)
            return false;
        rest = end;
    }
    long offset = 0;
    if (*rest == 'Z') {
        ++rest;
    } else if (*rest == '+' || *rest == '-') {
        int hours = 0, minutes = 0, zoneLength = 0;
        if (std::sscanf(rest + 1, "%2d:%2d%n", &hours, &minutes, &zoneLength) != 2 || hours > 23 || minutes > 59)
            return false;
        // Example: 02:33:20.5+02:00 gives offset 7200, subtracted below, so the result is
        // 00:33:20.5 UTC.
        offset = (*rest == '-' ? -1 : 1) * (hours * 3600L + minutes * 60L);
        rest += 1 + zoneLength;
    }
    if (*rest != '\0')
        return false;
    // struct tm counts years from 1900 and months from 0.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const std::time_t seconds = timegm(&parts);
    secondsSince1970 = double(seconds) - double(offset) + fraction;
    return isPlaced(secondsSince1970);
}

void MessageDate::setAppleTime(MessageFacts& message, double secondsSince2001, Precision precision)
{
    set(message, secondsSince2001 + kAppleEpochOffset, precision);
}

} // namespace ravel
