#pragma once

#include "QBaseIOSFileNode.h"

#include <QStringList>

#include <string>
#include <utility>
#include <vector>

// A chat, day or message of a parsed backup. The message text is the item name.
// A chat node also finds its day nodes by name through setDataNode / getDataNode.
class QMessageNode : public QBaseIOSFileNode
{
public:
    static constexpr const char* kMessageNameKey = "NODE_MSG_NAME_";
    static constexpr const char* kNumberKey = "NODE_MSG_NUMBER";
    static constexpr const char* kSelfSeedKey = "Self_Seed_Msg_Key";
    static constexpr const char* kDateKey = "MSG_TIME_Key";
    static constexpr const char* kTimeKey = "File_Time_Key";
    static constexpr const char* kDateValueKey = "SMG_MSG_DATA_VALE_KEY";
    static constexpr const char* kStarredKey = "MSG_IS_STARRED";
    static constexpr const char* kPushNameKey = "MSG_PUSH_NAME_KEY";
    static constexpr const char* kAttachmentTypeKey = "MSG_ATTACHMENT_TYPE";
    static constexpr const char* kAttachmentNameKey = "MSG_ATTACH_NAME";
    static constexpr const char* kAttachmentContentKey = "MSG_ATTACH_CONTENT";
    static constexpr const char* kAttachmentIconKey = "MSG_ATTACH_ICON";
    static constexpr const char* kAbnormalKey = "MSG_IS_ABNORMAL";

    explicit QMessageNode(std::string itemName);
    ~QMessageNode() override;

    void setMessage(std::string text);
    std::string getMessage() const;
    void setIsFileMsg(bool isFile);
    bool getIsFileMsg() const;
    // Whether the row names a file of its own; a link's preview picture is none.
    bool namesFile() const;

    // The chat's display name.
    void setMessageName(const std::string& name);
    std::string getMessageName() const;
    void setNumber(const std::string& number);
    std::string getNumber() const;
    // Sent by the device's owner.
    void setIsSelfSeed(bool fromOwner);
    bool getIsSelfSeed() const;
    // The day, "yyyy/MM/dd".
    void setMSGDate(const std::string& day);
    std::string getMSGDate() const;
    // The time, "hh:mm".
    void setMSGTime(const std::string& time);
    std::string getMSGTime() const;
    // Milliseconds since 1970.
    void setMsgDateValue(long long value);
    long long getMsgDateValue() const;
    void setIsStarred(bool starred);
    bool getIsStarred() const;
    void setPushName(const std::string& name);
    std::string getPushName() const;
    // A TK_ENGINE::AttachmentKind.
    void setAttachmentType(unsigned long long kind);
    unsigned long long getAttachmentType() const;
    void setAttachmentName(const std::string& name);
    std::string getAttachmentName() const;
    void setAttachmentContent(const std::string& content);
    std::string getAttachmentContent() const;
    void setAttachmentIcon(const std::string& icon);
    std::string getAttachmentIcon() const;
    void setIsAbnormal(bool abnormal);
    bool getIsAbnormal() const;

    using QTreeNode::getDataNode;
    using QTreeNode::setDataNode;
    // Inserts or replaces; the map does not own the nodes.
    void setDataNode(const std::string& name, QTreeNode* node);
    // Null for a name never set.
    QTreeNode* getDataNode(const std::string& name) const;
    // Also gives back the room the day names keep for more.
    void fitChildLists() override;

protected:
    // What only chat nodes have: their day nodes by name and the senders of
    // their messages; made with the first.
    struct ChatParts
    {
        // By name, in the names' order: a day costs its 40 bytes, where a map
        // took a heap block of 80 for each (a chat spread over years has nearly
        // a day a message).
        std::vector<std::pair<std::string, QTreeNode*>> days;
        QStringList contacts;
    };
    QSparseFields<ChatParts> m_chatParts;
};
