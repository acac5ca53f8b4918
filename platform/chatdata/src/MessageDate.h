#pragma once

// Dates of messages: the real date in seconds since 1970 and its text in the
// machine's local time, as a desktop library gives it.

#include <string>

namespace ravel {

struct MessageFacts;

class MessageDate
{
public:
    // Seconds between 1970 and 2001, the epoch of Core Data time stamps.
    static constexpr double kAppleEpochOffset = 978307200.0;

    enum class Precision { Minutes, Seconds };

    static void set(MessageFacts& message, double secondsSince1970, Precision precision = Precision::Minutes);
    static void setAppleTime(MessageFacts& message, double secondsSince2001,
                             Precision precision = Precision::Minutes);

    // Whether a date falls in a year from 1 to 9999, which a calendar shows.
    static bool isPlaced(double secondsSince1970);
    // ISO 8601 text, as a version of an app that keeps dates as text writes
    // them ("2025-05-27T02:33:20Z", "2025-05-27 02:33:20.5+02:00"; UTC when
    // no zone is given): false for anything else.
    static bool parseIsoText(const std::string& text, double& secondsSince1970);
};

} // namespace ravel
