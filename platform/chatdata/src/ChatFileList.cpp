#include "ChatFileList.h"

#include "ChatModel.h"

namespace ravel {

void ChatFileList::add(devdata_chat_data& data, const devdata_chat_attachment& attachment,
                       const std::string& contactNumber)
{
    devdata_chat_file file;
    bool stored = false;
    file.fileType = attachment.fileType;
    file.fileName = attachment.fileName;
    switch (attachment.fileType) {
    case DEVDATA_FILE_CONTACT:
        file.content = contactNumber;
        break;
    case DEVDATA_FILE_LINK:
        file.content = attachment.content;
        file.relativePath = attachment.thumbnailRelativePath;
        file.localPath = attachment.thumbnailLocalPath;
        break;
    case DEVDATA_FILE_AUDIO:
    case DEVDATA_FILE_VIDEO:
    case DEVDATA_FILE_IMAGE:
    case DEVDATA_FILE_STICKER:
    case DEVDATA_FILE_DOCUMENT:
    case DEVDATA_FILE_OTHER:
        // A file forwarded into several chats is listed once.
        if (*attachment.relativePath == '\0' || m_listed.count(attachment.relativePath) > 0)
            return;
        file.relativePath = attachment.relativePath;
        file.localPath = attachment.localPath;
        stored = true;
        break;
    default:
        return;
    }
    data.files.push_back(std::move(file));
    if (stored)
        m_listed.insert(data.files.back().relativePath);
}

} // namespace ravel
