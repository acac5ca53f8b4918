#pragma once

// The files of a parse result: every media file, document, contact card and
// link that the app's messages carry, each stored file listed once.

#include <string>
#include <string_view>
#include <unordered_set>

struct devdata_chat_attachment;
struct devdata_chat_data;

namespace ravel {

class ChatFileList
{
public:
    // Adds the file of attachment to data; contactNumber is the number of a contact card.
    void add(devdata_chat_data& data, const devdata_chat_attachment& attachment,
             const std::string& contactNumber = std::string());

private:
    // The paths of the files listed, read from the list itself: the list
    // neither moves nor frees its files while it grows. One data's list only.
    std::unordered_set<std::string_view> m_listed;
};

} // namespace ravel
