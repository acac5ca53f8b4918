#include "MessageDate.h"

#include "ChatModel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace ravel {

void MessageDate::set(MessageFacts& message, double secondsSince1970, Precision precision)
{
    message.realDate = secondsSince1970;
    const std::time_t seconds = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm parts {};
    if (!std::isfinite(secondsSince1970) || !localtime_r(&seconds, &parts)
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
        offset = (*rest == '-' ? -1 : 1) * (hours * 3600L + minutes * 60L);
        rest += 1 + zoneLength;
    }
    if (*rest != '\0')
        return false;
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
