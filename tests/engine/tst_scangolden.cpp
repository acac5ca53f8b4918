// The trees a full scan makes of the demo lab's iPhones and of made backups,
// every field of every node read through its getter and through its key,
// against the text committed in golden/. Catches any change in what the nodes
// hold, whatever the way they hold it.
//
// The texts are free of the time zone: a message's day and time texts read
// "@" when they are its value shown in local time, and the day nodes, whose
// split follows the zone, are checked here and left out of the text.
//
// PARLOWE_GOLDEN_WRITE=<folder> writes the texts there in place of comparing.

#include "ChatBackupFixture.h"
#include "EventWait.h"
#include "ParseRecorder.h"
#include "QAppFileNode.h"
#include "QAttachmentsNode.h"
#include "QScanContentNode.h"
#include "QScanDataTypeNode.h"
#include "QScanManager.h"
#include "QTKProjectPath.h"
#include "WhatsAppBackupWriter.h"
#include "ravel_backup_archive.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

using ravel::fixtures::ChatStorageBuilder;

QString localDay(long long value)
{
    // Formats an instant given in milliseconds as a day text in the machine's time zone. days()
    // parses day names back with the same "yyyy/MM/dd" pattern, so the two patterns must stay
    // equal or every day check and every "@" substitution fails.
    return QDateTime::fromMSecsSinceEpoch(value).toString(QStringLiteral("yyyy/MM/dd"));
}

QString localTime(long long value)
{
    // The local counterpart of localDay for time texts. It uses a 24-hour "hh:mm", so a message at
    // five past seven in the evening matches only the text "19:05".
    return QDateTime::fromMSecsSinceEpoch(value).toString(QStringLiteral("hh:mm"));
}

// Writes one node after another as "name=value" lines, paths with the work
// folder and the resources named.
class TreeDump
{
public:
    // With localDates the backup's dates were made on the machine's clock: its
    // instants are written as local times, the same in every zone.
    TreeDump(const QString& work, const QString& resources, bool localDates)
        : m_work(work)
        , m_resources(resources)
        , m_localDates(localDates)
    {
    }

    // Appends one line for the node, indented two spaces per depth, and then walks its children.
    // Top-level chats go to days() instead of the plain child walk. The helpers all fill the
    // shared m_fields, which is cleared here on entry.
    void node(const QTreeNode* node, int depth);
    // Joins the lines and adds a trailing newline. After split('\n'), this gives a final empty
    // element, which a golden file written from this same text also has.
    QString text() const { return m_lines.join('\n') + '\n'; }
    // What the day nodes broke; empty when they are sound.
    QStringList faults;

private:
    QString path(const std::string& value) const
    {
        // The resources folder is replaced before the work folder. So a resources folder lying
        // inside the work folder still reads as <resources>, and the texts do not depend on where
        // the machine keeps either folder.
        QString text = QString::fromStdString(value);
        text.replace(m_resources, QStringLiteral("<resources>"));
        text.replace(m_work, QStringLiteral("<work>"));
        return text;
    }
    void add(const char* name, const std::string& value)
    {
        // Empty texts are left out, so a field shows only when set. A field that turns non-empty
        // appears as a new entry on its line.
        if (!value.empty())
            m_fields << QStringLiteral("%1=%2").arg(QLatin1String(name), path(value));
    }
    void add(const char* name, long long value)
    {
        // Zero is left out like an empty text. A count or id that is 0 in the golden text is known
        // by its absence.
        if (value != 0)
            m_fields << QStringLiteral("%1=%2").arg(QLatin1String(name)).arg(value);
    }
    void add(const char* name, double value)
    {
        // Uses 17 significant digits, so a change in the last bit shows; for example, 0.1 is
        // written as 0.10000000000000001. Zero, including -0.0, is left out.
        if (value != 0)
            m_fields << QStringLiteral("%1=%2").arg(QLatin1String(name), QString::number(value, 'g', 17));
    }
    // An instant in milliseconds since 1970.
    void instant(const char* name, long long value)
    {
        // With localDates, a non-zero instant becomes local ISO text with milliseconds, which
        // reads the same in every zone because the backup was dated on the local clock. Otherwise
        // the number goes through the integer add(), which drops zero.
        if (value != 0 && m_localDates)
            m_fields << QStringLiteral("%1=%2").arg(QLatin1String(name), QDateTime::fromMSecsSinceEpoch(value).toString(Qt::ISODateWithMs));
        else
            add(name, value);
    }
    QString instantText(long long value) const
    {
        // Makes the same choice as instant(), but returns the text. keyed() skips zero itself
        // before calling it.
        return m_localDates ? QDateTime::fromMSecsSinceEpoch(value).toString(Qt::ISODateWithMs) : QString::number(value);
    }
    void flag(const char* name, bool value, bool usual)
    {
        // Each call gives the flag's usual value, and only a differing value is written. For
        // example, checkEnable is usually true and appears only as checkEnable=false.
        if (value != usual)
            m_fields << QStringLiteral("%1=%2").arg(QLatin1String(name), value ? "true" : "false");
    }
    // A day or time text reads "@" when it is the value in local time.
    void when(const char* name, const std::string& text, const QString& local)
    {
        // A text equal to the local rendering of the message's value becomes "@". This keeps
        // zone-dependent texts out of the golden files. A text that disagrees with the value is
        // written as it stands, and an empty text never becomes "@" and is then dropped by add().
        add(name, QString::fromStdString(text) == local && !text.empty() ? std::string("@") : text);
    }

    void chunk(const QTreeNode* node);
    void file(const QBaseIOSFileNode* node);
    void message(const QMessageNode* node, bool dayNode);
    void keyed(const QTreeNode* node);
    void days(const QMessageNode* chat, int depth);

    QString m_work;
    QString m_resources;
    bool m_localDates;
    // The fields of the node being written, joined into one line by node(). days() also uses it to
    // gather a day's fields for comparison only.
    QStringList m_fields;
    // Finished lines in pre-order, one per written node; day nodes never add one.
    QStringList m_lines;
    // What the first day of the chat holds besides its date.
    QString m_dayFields;
};

void TreeDump::chunk(const QTreeNode* node)
{
    // Reads every QTreeNode getter in a fixed order. That order is part of every golden text, so
    // moving or adding a field changes every golden file.
    add("name", node->getItemName());
    add("check", static_cast<long long>(node->GetCheck()));
    flag("checkEnable", node->getCheckEnable(), true);
    add("title", node->GetTitle());
    add("id", static_cast<long long>(node->GetID()));
    add("date", node->getDate());
    add("hash", node->getHash());
    add("location", node->getLocation());
    flag("enable", node->getEnable(), true);
    add("filterId", node->GetFilterId());
    add("search", node->getItemSearchText());
    add("image", node->GetImage());
    add("thumbnail", node->getThumbnailImage());
    add("imageLen", static_cast<long long>(node->GetImageLen()));
    flag("deleted", node->isDeleted(), false);
    // Message sort values are their dates in seconds.
    if (m_localDates && node->getSortValue() > 1e8)
        instant("sort", std::llround(node->getSortValue() * 1000));
    else
        add("sort", node->getSortValue());
    flag("controlShow", node->getControlShow(), true);
    add("toolTip", node->getToolTipText());
    add("mask", node->getItemMakeImage());
    add("state", static_cast<long long>(node->getNodeState()));
    flag("expanded", node->getExpanded(), false);
    flag("isFile", node->isFile(), false);
    flag("valid", node->getIsValid(), true);
    // The counts come after the node's own fields. For a chat, node() strips children and
    // validChildren again, because a chat's children are its days, whose number follows the zone.
    add("children", static_cast<long long>(node->getChildrenCount()));
    add("validChildren", static_cast<long long>(node->getValidChildrenCount()));
    add("checked", static_cast<long long>(node->getCheckCount()));
    add("files", static_cast<long long>(node->getFileCount()));
    add("deletedFiles", static_cast<long long>(node->getDeleteFileCount()));
    // Only whether a data node is attached is written, not what it holds.
    flag("dataNode", node->getDataNode() != nullptr, false);
}

void TreeDump::file(const QBaseIOSFileNode* node)
{
    // These are the file-node fields, written after chunk()'s fields in a fixed order of their
    // own.
    add("fileDataType", static_cast<long long>(node->getFileDataType()));
    add("category", static_cast<long long>(node->getDataCategory()));
    add("filter", static_cast<long long>(node->getFilterCategory()));
    add("source", node->getSourceFilePath());
    flag("protected", node->getIsProtected(), false);
    flag("canPreview", node->getIsCanPreview(), true);
    flag("stream", node->getIsStreamFile(), false);
    add("streamIndex", static_cast<long long>(node->getStreamIndex()));
    flag("fileType", node->getIsFileType(), false);
    flag("kikPlist", node->getIsKikPlist(), false);
    flag("play", node->getIsPlayFile(), false);
    add("headThumbnail", node->getHeadImageThumbnail());
    add("headSource", node->getHeadImageSource());
    add("headRecovery", node->getHeadImageRecoveryPath());
    add("size", node->getFileSize());
    add("fileName", node->getFileName());
    flag("export", node->getIsExport(), true);
    // Only the validity of the model index is written, not its row or column.
    flag("modelIndex", node->getModelIndex().isValid(), false);
}

void TreeDump::message(const QMessageNode* node, bool dayNode)
{
    // The value is read once and serves both the "@" checks of the day and time texts and the
    // value= field.
    const long long value = node->getMsgDateValue();
    add("messageName", node->getMessageName());
    add("number", node->getNumber());
    flag("self", node->getIsSelfSeed(), false);
    // A message whose day text equals localDay of its value writes day=@. A node with an empty day
    // text writes no day field at all.
    when("day", node->getMSGDate(), localDay(value));
    when("time", node->getMSGTime(), localTime(value));
    // A day node's value is its local midnight, which follows the zone.
    if (!dayNode)
        instant("value", value);
    flag("starred", node->getIsStarred(), false);
    add("pushName", node->getPushName());
    add("attachmentType", static_cast<long long>(node->getAttachmentType()));
    add("attachmentName", node->getAttachmentName());
    add("attachmentContent", node->getAttachmentContent());
    add("attachmentIcon", node->getAttachmentIcon());
    flag("abnormal", node->getIsAbnormal(), false);
    // Only WhatsApp message nodes add contacts, a broadcast flag, a contact name and a date range.
    // Other message nodes end with the fields above.
    if (const auto* chat = dynamic_cast<const QWhatsappMessageNode*>(node)) {
        QStringList contacts;
        chat->getContactList(contacts);
        // Gathered in a hash set: their order means nothing.
        contacts.sort();
        // The contacts are joined with '|'. An empty list gives an empty text, which add() leaves
        // out.
        add("contacts", contacts.join('|').toStdString());
        flag("broadcast", chat->getIsBroadcast(), false);
        add("contactName", chat->getContactName());
        // The chat's earliest and latest dates are instants, so they follow localDates like a
        // message's value.
        instant("minDate", chat->getMsgMinDate());
        instant("maxDate", chat->getMsgMaxDate());
    }
}

// Every field key read by its key, as the views and pages read some of them.
void TreeDump::keyed(const QTreeNode* node)
{
    // Keys read with getStringValue. Each non-empty value goes through path() like the getter
    // fields, so folders read as placeholders here too.
    const char* const texts[] = {
        IBaseChunk::kDateKey, QBaseIOSFileNode::kSourcePathKey, QBaseIOSFileNode::kFileNameKey,
        QMessageNode::kMessageNameKey, QMessageNode::kNumberKey, QMessageNode::kPushNameKey,
        QMessageNode::kAttachmentNameKey, QMessageNode::kAttachmentContentKey, QMessageNode::kAttachmentIconKey,
        QWhatsappMessageNode::kContactNameKey, QAppFileNode::kAppNameKey, QAppFileNode::kFilePathKey,
        QAppFileNode::kDomainKey, QAppFileNode::kFileTypeKey, QScanContentNode::kAccountKey,
        QAttachmentsNode::kDateKey,
    };
    // Keys read with getInt64Value. Zero is left out, and the two WhatsApp date keys are written
    // as instants.
    const char* const numbers[] = {
        QBaseIOSFileNode::kFileDataTypeKey, QBaseIOSFileNode::kDataCategoryKey, QBaseIOSFileNode::kFilterCategoryKey,
        QBaseIOSFileNode::kFileSizeKey, QMessageNode::kAttachmentTypeKey, QWhatsappMessageNode::kMinDateKey,
        QWhatsappMessageNode::kMaxDateKey, QAttachmentsNode::kSizeKey,
    };
    const char* const ints[] = {QBaseIOSFileNode::kStreamIndexKey,
                                QScanDataTypeNode::kClassifyTypeKey};
    // A flag is written by its key alone, and only when it is true.
    const char* const flags[] = {
        QTreeNode::kIsFileKey, QTreeNode::kExpandedKey, QTreeNode::kHoverKey, QBaseIOSFileNode::kIsProtectedKey,
        QBaseIOSFileNode::kIsStreamFileKey, QBaseIOSFileNode::kIsFileTypeKey, QBaseIOSFileNode::kIsKikPlistKey,
        QMessageNode::kSelfSeedKey, QMessageNode::kStarredKey, QMessageNode::kAbnormalKey,
        QWhatsappMessageNode::kBroadcastKey, QAttachmentsNode::kFromMeKey,
    };
    QStringList read;
    for (const char* key : texts) {
        if (const std::string value = node->getStringValue(key); !value.empty())
            read << QStringLiteral("%1=%2").arg(QLatin1String(key), path(value));
    }
    for (const char* key : numbers) {
        const long long value = node->getInt64Value(key);
        // This compares pointers, not texts. It matches because the loop walks the very constants
        // the array was filled with.
        const bool isInstant = key == QWhatsappMessageNode::kMinDateKey || key == QWhatsappMessageNode::kMaxDateKey;
        if (value)
            read << QStringLiteral("%1=%2").arg(QLatin1String(key), isInstant ? instantText(value) : QString::number(value));
    }
    for (const char* key : ints) {
        if (const int value = node->getIntValue(key))
            read << QStringLiteral("%1=%2").arg(QLatin1String(key)).arg(value);
    }
    for (const char* key : flags) {
        if (node->getBoolValue(key))
            read << QLatin1String(key);
    }
    // The date texts, and the values that follow the zone, as the getters give them.
    const auto* message = dynamic_cast<const QMessageNode*>(node);
    // A non-message node must give an empty text and zero under the date keys, and a message node
    // must give what its getters give. These keys are checked for agreement but never written,
    // since their texts follow the zone.
    const long long value = message ? message->getMsgDateValue() : 0;
    if (node->getStringValue(QMessageNode::kDateKey) != (message ? message->getMSGDate() : std::string())
        || node->getStringValue(QMessageNode::kTimeKey) != (message ? message->getMSGTime() : std::string())
        || node->getInt64Value(QMessageNode::kDateValueKey) != value)
        read << QStringLiteral("DATE KEYS DIFFER FROM THE GETTERS");
    // All values read by key go into one "keys{...}" field, separated by spaces. The field is
    // present only when at least one key gave something.
    if (!read.isEmpty())
        m_fields << QStringLiteral("keys{%1}").arg(read.join(' '));
}

// A chat's children are its days, each the messages of one local day; they are
// checked here and its messages written as the chat's own.
void TreeDump::days(const QMessageNode* chat, int depth)
{
    // Starting below every value means the first day can never be out of order.
    double lastValue = -INFINITY;
    // A null text marks that no day of this chat has been seen yet, so the first day sets the
    // reference.
    m_dayFields = QString();
    for (int d = 0; d < chat->getChildrenCount(); ++d) {
        // Every child of a chat is taken to be a QMessageNode; the static_cast does not check
        // this.
        const auto* day = static_cast<const QMessageNode*>(chat->getChildren(static_cast<unsigned int>(d)));
        const QString dayText = QString::fromStdString(day->getMSGDate());
        const QDate date = QDate::fromString(dayText, QStringLiteral("yyyy/MM/dd"));
        // A day is sound when its value is the local midnight of the day its text names. A day
        // text that does not parse is not checked.
        if (date.isValid() && day->getMsgDateValue() != QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch())
            faults << QStringLiteral("day %1 of %2 is named or valued wrongly").arg(dayText,
                                                                                QString::fromStdString(chat->getMessageName()));
        // Days must be in non-decreasing sort value; equal neighbours pass.
        if (day->getSortValue() < lastValue)
            faults << QStringLiteral("day %1 is out of order").arg(dayText);
        lastValue = day->getSortValue();
        // The day's fields are gathered only to compare them; nothing for the day is added to
        // m_lines.
        m_fields.clear();
        message(day, true);
        chunk(day);
        // Drops the day text, whether "@" or written out, and the name, since both name a
        // zone-dependent day.
        for (const char* dayField : {"day=@", "day=", "name="})
            m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                          [dayField](const QString& f) { return f.startsWith(QLatin1String(dayField)); }),
                           m_fields.end());
        // The sort value and the counts differ from day to day by nature, so they are removed
        // before the days are compared.
        m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                      [](const QString& f) {
                                          return f.startsWith(QLatin1String("sort=")) || f.startsWith(QLatin1String("children="))
                                              || f.startsWith(QLatin1String("validChildren=")) || f.startsWith(QLatin1String("files="))
                                              || f.startsWith(QLatin1String("checked="));
                                      }),
                       m_fields.end());
        // What a day holds besides its date: the same for every day.
        const QString rest = m_fields.join(' ');
        // The first day's remaining fields become the reference, and every later day must hold the
        // same. For instance, a day checked while the others are not shows a differing check= and
        // produces a fault that quotes both lines.
        if (m_dayFields.isNull())
            m_dayFields = rest;
        else if (rest != m_dayFields)
            faults << QStringLiteral("day %1 holds %2 where the others hold %3").arg(dayText, rest, m_dayFields);
        // A day's sort value must equal that of its first message, or 0 for a day with no
        // messages.
        if (day->getSortValue() != (day->getChildrenCount() ? day->getChildren(0)->getSortValue() : 0.0))
            faults << QStringLiteral("day %1 is not sorted by its first message").arg(dayText);
        for (int m = 0; m < day->getChildrenCount(); ++m) {
            const auto* child = static_cast<const QMessageNode*>(day->getChildren(static_cast<unsigned int>(m)));
            // Each dated message must lie on its day in local time. A message with value 0, such
            // as an undated one, may lie on any day.
            if (child->getMsgDateValue() != 0 && localDay(child->getMsgDateValue()) != dayText)
                faults << QStringLiteral("a message of %1 lies on day %2").arg(localDay(child->getMsgDateValue()), dayText);
            // Messages are written at depth + 1 although they sit two levels below the chat. The
            // text shows them as the chat's own, with no trace of the zone-dependent day split.
            node(child, depth + 1);
        }
    }
}

void TreeDump::node(const QTreeNode* node, int depth)
{
    m_fields.clear();
    const auto* file = dynamic_cast<const QBaseIOSFileNode*>(node);
    const auto* message = dynamic_cast<const QMessageNode*>(node);
    const auto* appFile = dynamic_cast<const QAppFileNode*>(node);
    const auto* content = dynamic_cast<const QScanContentNode*>(node);
    const auto* attachment = dynamic_cast<const QAttachmentsNode*>(node);
    const auto* dataType = dynamic_cast<const QScanDataTypeNode*>(node);
    // The first match in this order names the kind. A node that is both an app file and a file
    // node reads appFile, and a message node that is also a file node reads message.
    QString kind = appFile ? "appFile" : content ? "content" : attachment ? "attachment" : message ? "message"
        : dataType ? "dataType" : file ? "file" : "tree";
    // Common fields come first, then each type's section, then the values read by key. A node of
    // several types writes every section that applies, in this order.
    chunk(node);
    if (file)
        this->file(file);
    if (message)
        this->message(message, false);
    if (appFile) {
        add("appFileType", static_cast<long long>(appFile->getAppFileType()));
        add("appName", appFile->getAppName());
        add("filePath", appFile->getFilePath());
        add("domain", appFile->getDomain());
        add("suffix", appFile->getFileType());
    }
    if (content)
        add("account", content->getAccount());
    if (attachment) {
        add("attachmentDate", attachment->getDate());
        add("attachmentSize", attachment->getSize());
        flag("attachmentSelf", attachment->getIsSelfSeed(), false);
    }
    if (dataType)
        add("classify", static_cast<long long>(dataType->getClassifyType()));
    keyed(node);
    // A chat: a message node with a name whose children are days.
    const bool chat = message && !message->getMessageName().empty() && depth == 0 && !message->getIsStarred();
    if (chat)
        m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                                      [](const QString& f) { return f.startsWith(QLatin1String("children=")) || f.startsWith(QLatin1String("validChildren=")); }),
                       m_fields.end());
    // The node's line is written before its children, so the text reads in pre-order with each
    // level two spaces further in.
    m_lines << QString(depth * 2, ' ') + kind + ' ' + m_fields.join(' ');
    if (chat) {
        days(message, depth);
        return;
    }
    for (int i = 0; i < node->getChildrenCount(); ++i)
        this->node(node->getChildren(static_cast<unsigned int>(i)), depth + 1);
}

// A WhatsApp backup of the kinds a long-used phone holds: groups of several
// people, starred messages, contact cards, locations, links, calls, media with
// and without captions, an undated and a deleted message.
void fillMixedChats(ChatStorageBuilder& db)
{
    // A group chat with two members and a one-to-one chat share the 40 messages. One member also
    // gets a push name that differs from her member name.
    const auto family = db.addChat("491511111@g.us", "Family", true);
    const auto ben = db.addGroupMember(family, "4917011@s.whatsapp.net", "Ben");
    const auto cleo = db.addGroupMember(family, "4917012@s.whatsapp.net", "Cleo");
    db.addPushName("4917012@s.whatsapp.net", "Cleo P.");
    const auto dora = db.addChat("4917013@s.whatsapp.net", "Dora");
    ChatStorageBuilder::Message message;
    // Even m goes to the group and odd m to the one-to-one chat. Every third message is from me,
    // and every fifth, from m = 1 on, is starred. For example, m = 5 goes to the one-to-one chat,
    // is not from me, is not starred, and falls in case 5.
    for (int m = 0; m < 40; ++m) {
        message = ChatStorageBuilder::Message();
        const bool inGroup = m % 2 == 0;
        message.fromMe = m % 3 == 0;
        // There are six messages per day over seven days (m / 6 runs from 0 to 6), with hours from
        // 7 to 20 and minutes stepping by 7 modulo 60. For example, m = 39 lands on the seventh
        // day at 18:33, so days() has several days with several messages each to split.
        message.date = ChatStorageBuilder::appleTime(2024, 3, 1 + m / 6, 7 + m % 14, (m * 7) % 60);
        message.text = "Line " + std::to_string(m);
        // Only group messages from others get a member: m % 4 == 0 picks the first member, and the
        // rest pick the second.
        message.member = inGroup && !message.fromMe ? (m % 4 == 0 ? ben : cleo) : 0;
        message.starred = m % 5 == 1;
        // Each m % 10 sets its own type number, passed to the builder as it stands. Cases 0, 2 and
        // 4 keep the plain text.
        switch (m % 10) {
        case 1:
            message.type = 1;
            message.mediaPath = "Media/pic" + std::to_string(m) + ".jpg";
            // Of m = 1, 11, 21 and 31, only 1 and 21 get a caption, so images both with and
            // without one appear.
            message.title = m % 20 == 1 ? "a caption" : "";
            message.text.clear();
            break;
        case 3:
            message.type = 4;
            message.text.clear();
            message.vcardName = "Card " + std::to_string(m);
            message.vcardString = "BEGIN:VCARD\nFN:Card " + std::to_string(m) + "\nTEL:+49 30 " + std::to_string(m) + "\nEND:VCARD";
            break;
        case 5:
            message.type = 5;
            message.text.clear();
            message.title = "Place " + std::to_string(m);
            message.latitude = 52.5 + m / 100.0;
            message.longitude = 13.4;
            break;
        case 6:
            message.type = 8;
            message.mediaPath = "Media/doc" + std::to_string(m) + ".pdf";
            message.title = "Report " + std::to_string(m) + ".pdf";
            break;
        case 7:
            message.type = 7;
            message.text = "see https://example.org/" + std::to_string(m);
            message.url = "https://example.org/" + std::to_string(m);
            message.title = "Example";
            break;
        case 8:
            message.type = 3;
            message.mediaPath = "Media/voice" + std::to_string(m) + ".opus";
            message.duration = 12.5;
            message.text.clear();
            break;
        case 9:
            // Case 9 takes one type number for m = 19 and another for m = 9, 29 and 39.
            message.type = m == 19 ? 14 : 59;
            message.text.clear();
            break;
        default:
            break;
        }
        db.addMessage(inGroup ? family : dora, message);
    }
    message = ChatStorageBuilder::Message();
    // A NaN date makes the undated message, added to the one-to-one chat after the other 40.
    message.date = NAN;
    message.text = "undated";
    db.addMessage(dora, message);
}

std::map<std::string, std::string> mixedMedia()
{
    // Holds content for every path that fillMixedChats gives a message, keyed by the same paths.
    // Each picture is 100 + m bytes, for example 121 for m = 21, so the size fields tell the
    // pictures apart.
    std::map<std::string, std::string> media;
    for (int m = 0; m < 40; ++m) {
        if (m % 10 == 1)
            media["Media/pic" + std::to_string(m) + ".jpg"] = std::string(100 + m, 'p');
        if (m % 10 == 6)
            media["Media/doc" + std::to_string(m) + ".pdf"] = "%PDF " + std::to_string(m);
        if (m % 10 == 8)
            media["Media/voice" + std::to_string(m) + ".opus"] = std::string(50, 'v');
    }
    return media;
}

// A plain backup of a lab iPhone's folder: each sub-folder a backup domain.
bool backUpLabDevice(const QString& device, const QString& folder)
{
    QFile facts(device + "/device.json");
    // Without device.json the backup fails. A missing key only gives an empty text.
    if (!facts.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject json = QJsonDocument::fromJson(facts.readAll()).object();
    ravel::BackupDeviceInfo info;
    info.udid = json.value("udid").toString().toStdString();
    info.deviceName = json.value("name").toString().toStdString();
    info.productType = json.value("productType").toString().toStdString();
    info.productVersion = json.value("iosVersion").toString().toStdString();
    ravel::BackupWriter writer;
    if (!writer.open(folder.toStdString(), info))
        return false;
    const QDir root(device);
    // Domains are taken in name order and files in sorted order, so the backup is written the same
    // way on every run.
    for (const QString& domain : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (domain.startsWith(QLatin1String("AppDomain-")))
            writer.addApplication({domain.mid(10).toStdString(), "1.0", "/var/containers/Bundle/Application/X"});
        const QDir top(root.filePath(domain));
        QStringList files;
        // Hidden files are included and subfolders are walked. Each file is added under its path
        // relative to its domain folder.
        for (QDirIterator it(top.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        files.sort();
        for (const QString& file : files) {
            // The first file that fails to be added ends the backup with false; otherwise finish()
            // decides the result.
            if (!writer.addFileFromPath(domain.toStdString(), top.relativeFilePath(file).toStdString(), file.toStdString()))
                return false;
        }
    }
    return writer.finish();
}

} // namespace

class TestScanGolden : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void treesReadAsBefore_data();
    void treesReadAsBefore();

private:
    // Holds all backups and the scans' temp folder. QTemporaryDir removes it when the test object
    // goes.
    QTemporaryDir m_work;
};

// Builds the backups once for every row: the fixture, the mixed chats, and one backup per lab
// device, each in a work subfolder named as the rows name it.
void TestScanGolden::initTestCase()
{
    QVERIFY(m_work.isValid());
    std::string error;
    QVERIFY2(ChatBackupFixture::write(m_work.filePath("fixture").toStdString(), nullptr, error), error.c_str());
    QVERIFY2(WhatsAppBackupWriter::write(m_work.filePath("mixed").toStdString(), &fillMixedChats, mixedMedia(), nullptr,
                                         error),
             error.c_str());
    const QDir lab(QStringLiteral(PARLOWE_DEMO_LAB_DIR));
    const QStringList devices = lab.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The lab must hold exactly two device folders, matching the two lab rows below.
    QCOMPARE(devices.size(), 2);
    for (const QString& device : devices)
        QVERIFY2(backUpLabDevice(lab.filePath(device), m_work.filePath(device)), qPrintable(device));
}

void TestScanGolden::treesReadAsBefore_data()
{
    QTest::addColumn<QString>("backup");
    QTest::addColumn<int>("apps");
    QTest::addColumn<bool>("fullDetail");
    // The made backups' dates are on the machine's clock, the demo lab's in UTC.
    QTest::addColumn<bool>("localDates");
    // The lab's videos are encoded anew by every build, their byte counts not
    // the same from one writing to the next.
    QTest::addColumn<bool>("encodedVideos");
    // The union of the app type flags. Only the mixed row scans a single app.
    const int all = Wat_Ui::WhatsApp | Wat_Ui::WhatsAppBusiness | Wat_Ui::Kik | Wat_Ui::Line | Wat_Ui::Viber;
    // Both fixture rows scan the same backup with fullDetail true and false. Each row has its own
    // golden file, named after its data tag.
    QTest::newRow("fixture") << "fixture" << all << true << true << false;
    QTest::newRow("fixture-quick") << "fixture" << all << false << true << false;
    QTest::newRow("mixed") << "mixed" << int(Wat_Ui::WhatsApp) << true << true << false;
    QTest::newRow("Maras-iPhone") << "Maras-iPhone" << all << true << false << true;
    QTest::newRow("Jonass-iPhone") << "Jonass-iPhone" << all << true << false << true;
}

void TestScanGolden::treesReadAsBefore()
{
    QFETCH(QString, backup);
    QFETCH(int, apps);
    QFETCH(bool, fullDetail);
    QFETCH(bool, localDates);
    QFETCH(bool, encodedVideos);
    QVERIFY(QFileInfo(m_work.filePath(backup)).isDir());
    QScanManager scan;
    // Created before the scan starts, so it is in place for the scan's first results.
    ParseRecorder nodes(scan.scanFileObject());
    QSignalSpy done(&scan, &QScanManager::emitScanFinish);
    QVERIFY(scan.startScan(Wat_Ui::RecoveryAppTypes(apps), m_work.filePath(backup), m_work.filePath("temp"), QString(),
                           Wat_Ui::Recovery_All, fullDetail));
    WAIT_FOR_COMPARE(done.count(), 1);

    // Work and resources paths become placeholders, so the texts are the same on every machine.
    TreeDump dump(m_work.path(), QTKProjectPath::getResourcePath(), localDates);
    for (const ParseRecorder::Result& result : nodes.results) {
        // Each result's tree is written from depth 0 in arrival order, so a chat is recognised
        // only at the root of a result.
        dump.node(result.node, 0);
    }
    // Day faults fail the test before any text comparison. At most the first five are shown.
    QVERIFY2(dump.faults.isEmpty(), qPrintable(dump.faults.mid(0, 5).join('\n')));
    const QString name = QStringLiteral("scan-%1.txt").arg(QString::fromLatin1(QTest::currentDataTag()));
    QString text = QStringLiteral("classify order:") + [&nodes] {
        QString order;
        for (const ParseRecorder::Result& result : nodes.results)
            order += ' ' + QString::number(result.classify);
        return order;
    }() + '\n' + dump.text();
    if (encodedVideos) {
        // The captured key is kept while its number becomes <encoded>, e.g. "size=48213" becomes
        // "size=<encoded>". Only lines holding " fileDataType=1 " with a space on each side are
        // touched.
        static const QRegularExpression size(QStringLiteral("\\b(size|IOS_FILE_SIZE_KEY)=\\d+"));
        QStringList lines = text.split('\n');
        for (QString& line : lines) {
            if (line.contains(QLatin1String(" fileDataType=1 ")))
                line.replace(size, QStringLiteral("\\1=<encoded>"));
        }
        text = lines.join('\n');
    }

    // Write mode returns before any comparison, so the test passes whatever the text. The folder
    // must already exist, or the open fails the test.
    if (const QString out = qEnvironmentVariable("PARLOWE_GOLDEN_WRITE"); !out.isEmpty()) {
        QFile file(QDir(out).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        return;
    }
    QFile golden(QStringLiteral(PARLOWE_GOLDEN_DIR "/") + name);
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(golden.fileName()));
    const QStringList expected = QString::fromUtf8(golden.readAll()).split('\n');
    const QStringList actual = text.split('\n');
    // Compares line by line so the failure names the first differing line, counted from 1. A text
    // that agrees up to the shorter one's end fails only on the size compare below.
    for (int i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        if (expected[i] != actual[i])
            QFAIL(qPrintable(QStringLiteral("line %1:\n  golden: %2\n  now:    %3").arg(i + 1).arg(expected[i], actual[i])));
    }
    QCOMPARE(actual.size(), expected.size());
}

QTEST_GUILESS_MAIN(TestScanGolden)
#include "tst_scangolden.moc"
