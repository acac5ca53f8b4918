#pragma once

// The files of a parse result: every media file, document, contact card and
// link that the app's messages carry, each stored file listed once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct devdata_chat_attachment;
struct devdata_chat_data;

namespace ravel {

class ChatFiles;

class ChatFileList
{
public:
    // Adds the file of attachment to data; contactNumber is the number of a contact card.
    void add(devdata_chat_data& data, const devdata_chat_attachment& attachment,
             const std::string& contactNumber = std::string());

private:
    bool isListed(const ChatFiles& files, std::string_view relativePath) const;
    void list(const ChatFiles& files, std::uint32_t index);
    void place(const ChatFiles& files, std::uint32_t index);

    // The stored files listed, by the hash of their relative path read from
    // the list itself (one data's list only), probed in turn: each slot 0 or
    // the file's index plus one. A set of a node each took ten times the room.
    std::vector<std::uint32_t> m_slots;
    std::size_t m_listed = 0;
};

} // namespace ravel
