#pragma once

#include "ravel_chat_data.h"

#include <QString>
#include <QtGlobal>

#include <string>

// The texts the parser writes into records. Records keep them in English, the
// source texts of the translation table, so that they read the same whatever
// the language was at parse time and nothing on a parser thread asks the
// translator; pages show them through shown(), in the language of the moment.
class QRecordText
{
public:
    static constexpr const char* kUnknown = QT_TRANSLATE_NOOP("QDataParserObject", "Unknown");
    static constexpr const char* kStarredMessages = QT_TRANSLATE_NOOP("QDataParserObject", "Starred Messages");
    static constexpr const char* kYou = QT_TRANSLATE_NOOP("QDataParserObject", "You");
    static constexpr const char* kVoiceCallStarts = QT_TRANSLATE_NOOP("QDataParserObject", "Voice call starts");
    static constexpr const char* kVideoCallStarts = QT_TRANSLATE_NOOP("QDataParserObject", "Video call starts");
    // The name the chat-data library gives the chat of the messages whose own chat is missing.
    static constexpr const char* kChatless = DEVDATA_CHATLESS_CHAT_NAME;

    // Who wrote to whom, for a starred message.
    static std::string youTo(const std::string& chat);
    static std::string fromTo(const std::string& sender, const std::string& chat);
    static std::string toYou(const std::string& chat);

    // A record's text as the pages show it: the texts above translated, every
    // other text as it is. GUI thread only, but for the export's writers,
    // which translate their own texts as they write.
    static QString shown(const QString& stored);
    static QString shown(const std::string& stored);
};
