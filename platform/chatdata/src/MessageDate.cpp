#include "MessageDate.h"

#include "ChatModel.h"

#include <cmath>
#include <ctime>

namespace ravel {

void MessageDate::set(devdata_chat_message& message, double secondsSince1970, Precision precision)
{
    message.realDate = secondsSince1970;
    const std::time_t seconds = static_cast<std::time_t>(std::floor(secondsSince1970));
    std::tm parts {};
    if (!std::isfinite(secondsSince1970) || !localtime_r(&seconds, &parts)
        || !std::strftime(message.stringDate, sizeof(message.stringDate),
                          precision == Precision::Seconds ? "%m-%d-%Y %H:%M:%S" : "%m-%d-%Y %H:%M", &parts))
        message.stringDate[0] = '\0';
}

void MessageDate::setAppleTime(devdata_chat_message& message, double secondsSince2001, Precision precision)
{
    set(message, secondsSince2001 + kAppleEpochOffset, precision);
}

} // namespace ravel
