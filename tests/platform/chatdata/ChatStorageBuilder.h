#pragma once

// Writes a small WhatsApp ChatStorage.sqlite with the tables and columns the
// app uses, for tests and benchmarks.

#include <sqlite3.h>

#include <cstdint>
#include <string>

class ChatStorageBuilder
{
public:
    struct Message
    {
        bool fromMe = false;
        double date = 0;  // seconds since 2001-01-01 UTC; NaN for none
        std::string text;
        int type = 0;
        bool starred = false;
        std::int64_t member = 0;
        std::string fromJid;
        std::string mediaPath;  // relative to "Message/"
        std::string thumbnailPath;
        std::string title;
        double duration = 0;
        double latitude = 0;
        double longitude = 0;
        std::string vcardName;
        std::string vcardString;
    };

    explicit ChatStorageBuilder(const std::string& path);
    ~ChatStorageBuilder();

    std::int64_t addChat(const std::string& jid, const std::string& name, bool group = false, bool hidden = false,
                         bool removed = false);
    std::int64_t addGroupMember(const std::string& jid, const std::string& name);
    void addPushName(const std::string& jid, const std::string& name);
    std::int64_t addMessage(std::int64_t chat, const Message& message);
    bool finish();

    // Seconds since 2001 of a UTC date and time.
    static double appleTime(int year, int month, int day, int hour, int minute);

private:
    sqlite3* m_database = nullptr;
    sqlite3_stmt* m_message = nullptr;
    sqlite3_stmt* m_media = nullptr;
    std::int64_t m_nextMedia = 1;
    bool m_ok = true;
};
