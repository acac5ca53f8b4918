#pragma once

// A chat longer than a stretch of a chat read again (10,000 messages): many
// days, several rows a minute, starred rows and pictures. Its message i says
// "lena i"; one in seven is starred (i % 7 == 3) and one in eleven is a
// picture (i % 11 == 0) of the files lenaPictures() names.

#include "ChatStorageBuilder.h"

#include <map>
#include <string>

namespace LongChatFixture {

constexpr int kPictures = 5;

inline void addLena(ravel::fixtures::ChatStorageBuilder& db, int messages)
{
    using ravel::fixtures::ChatStorageBuilder;
    const auto lena = db.addChat("491566@s.whatsapp.net", "Lena");
    for (int i = 0; i < messages; ++i) {
        ChatStorageBuilder::Message message;
        message.text = "lena " + std::to_string(i);
        message.date = ChatStorageBuilder::appleTime(2024, 1 + i / 3000, 1 + (i / 100) % 28, 12, (i % 100) / 4);
        message.starred = i % 7 == 3;
        message.fromMe = i % 3 == 0;
        if (i % 11 == 0) {
            message.type = 1;
            message.mediaPath = "Media/l/" + std::to_string(i % kPictures) + ".jpg";
        }
        db.addMessage(lena, message);
    }
}

// The pictures' files, each of its own size.
inline std::map<std::string, std::string> lenaPictures()
{
    std::map<std::string, std::string> files;
    for (int i = 0; i < kPictures; ++i)
        files["Media/l/" + std::to_string(i) + ".jpg"] = std::string(1000 + i, 'p');
    return files;
}

} // namespace LongChatFixture
