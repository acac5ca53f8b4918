#pragma once

#include <string>
#include <unordered_map>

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
    // local midnight of each day read, so that a time on a day the clocks do
    // not change is a sum in place of a time zone look-up (which takes a lock
    // every thread waits on); a backup's chats share their days.
    class Reader
    {
    public:
        explicit Reader(bool withSeconds);
        QMessageDateText read(const char* text);
        // startOfDay of the value of the last date read, a sum on a plain day.
        long long startOfDay(long long value) const;

    private:
        // A day's start, when the day is plain: one offset from UTC from its
        // midnight to the next.
        struct Day
        {
            bool plain = false;
            long long midnight = 0;
        };

        bool m_withSeconds;
        // By Julian day; cleared once it holds many (a user's backup has a few thousand days).
        std::unordered_map<long long, Day> m_days;
        // The day of the last date read, when it was read from its digits.
        Day m_last;
    };
    // Milliseconds since 1970 of 00:00 local time on the day of value; 0, no
    // date, stays 0.
    static long long startOfDay(long long value);
};
