#pragma once

#include <string>

// The day and time texts and the date value of a message, from the chat-data
// library's date text "MM-dd-yyyy hh:mm" (with ":ss" for apps that give seconds),
// read in local time. A message without a date gets the time text "Unknown", an
// empty day and the value 0; a text of another shape gives empty texts and 0.
struct QMessageDateText
{
    std::string day;    // "yyyy/MM/dd"
    std::string time;   // "hh:mm"
    long long value = 0; // milliseconds since 1970

    static QMessageDateText fromLibraryText(const char* text, bool withSeconds);

    // Reads the dates of many messages, as fromLibraryText does: it keeps the
    // local midnight of the last day read, so that a time on a day the clocks
    // do not change is a sum in place of a time zone look-up.
    class Reader
    {
    public:
        explicit Reader(bool withSeconds);
        QMessageDateText read(const char* text);

    private:
        bool m_withSeconds;
        // The last day read; 0, long before any four-digit year, for none yet.
        long long m_julianDay = 0;
        // m_midnight is that day's start when the day is plain: one offset
        // from UTC from its midnight to the next.
        bool m_plain = false;
        long long m_midnight = 0;
    };
    // Milliseconds since 1970 of 00:00 local time on the day of value; 0, no
    // date, stays 0.
    static long long startOfDay(long long value);
};
