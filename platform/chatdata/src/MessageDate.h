#pragma once

// Dates of messages: the real date in seconds since 1970 and its text in the
// machine's local time, as a desktop library gives it.

struct devdata_chat_message;

namespace ravel {

class MessageDate
{
public:
    // Seconds between 1970 and 2001, the epoch of Core Data time stamps.
    static constexpr double kAppleEpochOffset = 978307200.0;

    enum class Precision { Minutes, Seconds };

    static void set(devdata_chat_message& message, double secondsSince1970, Precision precision = Precision::Minutes);
    static void setAppleTime(devdata_chat_message& message, double secondsSince2001,
                             Precision precision = Precision::Minutes);
};

} // namespace ravel
