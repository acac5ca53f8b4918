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
    // Milliseconds since 1970 of 00:00 local time on the day of value; 0, no
    // date, stays 0.
    static long long startOfDay(long long value);
};
