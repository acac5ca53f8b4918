#pragma once

#include "ravel_chat_data.h"

#include <string>

class QResultPathFilter;
class QWhatsappMessageNode;

// Makes the node of a message attachment (a file, call, contact card or location)
// from the chat-data library's attachment.
class QAttachmentNodeBuilder
{
public:
    // What an attachment shows: its kind (TK_ENGINE::AttachmentKind) and texts.
    struct Description
    {
        int kind = 0;
        std::string text;
        std::string contactName;
        std::string icon;
    };

    // quickMode leaves out the pictures and sizes.
    QAttachmentNodeBuilder(QResultPathFilter& paths, bool quickMode);

    // Null when the library cannot hand the attachment over or it shows nothing.
    // With a message node, the attachment takes the message's date and sender.
    QWhatsappMessageNode* createAttachmentMessageNode(const ChatAttachment* attachment,
                                                      const QWhatsappMessageNode* message);

    // Whether the library hands the attachment over and it shows: whether
    // createAttachmentMessageNode makes a node of it.
    static bool shows(const ChatAttachment* attachment);
    // The local path and size the node of a shown attachment takes, without
    // the node; false for an attachment not shown.
    bool localFile(const ChatAttachment* attachment, std::string& path, long long& size);

    // The kind and texts of a library file type with its content; false when
    // such an attachment is not shown.
    static bool describe(int libraryType, const std::string& content, bool hasThumbnail, Description& out);

private:
    // The size of the file at the local path; 0 in quick mode.
    long long sizeAt(const std::string& localPath) const;

    QResultPathFilter& m_paths;
    bool m_quickMode;
};
