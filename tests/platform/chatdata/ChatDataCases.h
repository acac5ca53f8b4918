#pragma once

// The apps' chat databases as the tests change them before they go into a
// backup: each app's tables, and the cases of another version or of damage
// that a reader must read whole, every message once, or name as another
// version. The check, the preview and the export are all held to them.

#include "ravel_backup_archive.h"
#include "ravel_chat_data.h"

#include <QString>
#include <QStringList>
#include <vector>

struct ChatDataApp
{
    devdata_data_category_t category;
    const char* bundleId;
    const char* domain;      // of the chat database
    const char* mediaDomain; // null when the media lie in domain
    const char* database;
    const char* messageTable;
    const char* textColumn;      // of the message table
    const char* optionalColumn;  // of the message table: the reader does without it
    const char* chatTable;
    const char* dateColumn;      // of the message table
};

struct ChatDataCase
{
    devdata_data_category_t app;
    QString name;
    QString sql;  // run on the app's database before it is backed up
    ravel::ChatDatabaseState state;
    bool chatless;  // some messages' chat is missing
    bool leftOut = false;  // some messages belong to no chat: named as left out
};

// A value every message's date is set to, and how it reads.
struct ChatDataDate
{
    const char* name;
    const char* value;  // an SQL literal
    ravel::ChatDatabaseState state;
    qint64 seconds;  // since 1970, as read: when Sound
};

class ChatDataCases
{
public:
    static const ChatDataApp kLine;
    static const ChatDataApp kKik;
    static const ChatDataApp kViber;
    static const ChatDataApp kWhatsApp;
    static const ChatDataApp kWhatsAppBusiness;
    static const std::vector<ChatDataApp>& everyApp();
    static const ChatDataApp& appOf(devdata_data_category_t category);

    // The cases of app, by the name each row of a table of them takes.
    static std::vector<ChatDataCase> casesOf(const ChatDataApp& app);
    // Dates of other forms than the apps' own numbers: ISO text is read,
    // anything else is another version.
    static const std::vector<ChatDataDate>& dates();
    // Sets every message's date of app to date's value.
    static QString datesSetTo(const ChatDataApp& app, const ChatDataDate& date);
    // Moves every fifth message of a WhatsApp database to the status updates,
    // which are no chat's.
    static QString statusUpdatesSql();
    // Gives every row of app's message table whose words are empty some words:
    // the rows the app shows nothing of count as messages then.
    static QString wordsForEveryRow(const ChatDataApp& app);

    // Runs sql on the database at path; with changing, false when it changed no row.
    static bool runSql(const QString& path, const QString& sql, bool changing = false);
    // SELECT count(*) of table in the database at path; -1 when it cannot be read.
    static qint64 rowCount(const QString& path, const QString& table);
    // The names of table's columns in the database at path, as SQLite lists them.
    static QStringList columnsOf(const QString& path, const QString& table);
};
