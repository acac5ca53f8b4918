/*
 * Flattens a starred message into plain fields that survive in a QRowSpool and turns them back
 * into nodes. ofEntry reads the message copy under an entry, record() and fromRecord() turn the
 * fields into a QDataStream record and back, and entry() rebuilds the entry: a wrapper marked
 * starred with one child copy. keep writes a batch of entries as one block and frees the nodes,
 * and readEntries later rebuilds up to limit entries under a new root.
 */
#include "QStarredCopy.h"

#include "QFileUtil.h"
#include "QRecordText.h"
#include "QWhatsappMessageNode.h"

#include <QDataStream>

namespace {

// QDataStream writes the length before the bytes, so takeText knows where each text ends.
void putText(QDataStream& out, const std::string& text) { out << QByteArray::fromStdString(text); }

void takeText(QDataStream& in, std::string& text)
{
    QByteArray bytes;
    in >> bytes;
    text = bytes.toStdString();
}

} // namespace

QStarredCopy QStarredCopy::of(const QWhatsappMessageNode& message, const QWhatsappMessageNode* chat)
{
    QStarredCopy copy;
    copy.text = message.getItemName();
    copy.day = message.getMSGDate();
    copy.time = message.getMSGTime();
    copy.selfSeed = message.getIsSelfSeed();
    copy.file = message.isFile();
    copy.fileMessage = message.getIsFileMsg();
    copy.sortValue = message.getSortValue();
    copy.contactName = message.getContactName();
    copy.dateValue = message.getMsgDateValue();
    copy.headSource = message.getHeadImageSource();
    copy.headThumbnail = message.getHeadImageThumbnail();
    copy.fileSize = message.getFileSize();
    copy.fileDataType = message.getFileDataType();
    copy.attachmentType = message.getAttachmentType();
    copy.filterCategory = message.getFilterCategory();
    // With a chat the contact name says who wrote to whom: your own message gives youTo(chat), a
    // broadcast gives fromTo(sender, chat), any other toYou(chat).
    if (chat) {
        const std::string chatName = chat->getMessageName();
        if (message.getIsSelfSeed())
            copy.contactName = QRecordText::youTo(chatName);
        else if (chat->getIsBroadcast())
            copy.contactName = QRecordText::fromTo(message.getContactName(), chatName);
        else
            copy.contactName = QRecordText::toYou(chatName);
    }
    return copy;
}

QStarredCopy QStarredCopy::ofEntry(const QWhatsappMessageNode& entry)
{
    // An entry without a child gives a default copy that keeps only the entry's two categories.
    const auto* copied = entry.getChildrenCount() > 0 ? static_cast<QWhatsappMessageNode*>(entry.getChildren(0)) : nullptr;
    QStarredCopy copy = copied ? of(*copied, nullptr) : QStarredCopy();
    copy.entryCategory = entry.getDataCategory();
    copy.entryFilter = entry.getFilterCategory();
    return copy;
}

QWhatsappMessageNode* QStarredCopy::entry() const
{
    auto* wrapper = new QWhatsappMessageNode(QRecordText::kStarredMessages);
    wrapper->setIsStarred(true);
    wrapper->setMsgDateValue(dateValue);
    wrapper->setIsSelfSeed(selfSeed);
    // A zero category or filter leaves the wrapper's own value untouched.
    if (entryCategory != 0)
        wrapper->setDataCategory(entryCategory);
    if (entryFilter != 0)
        wrapper->setFilterCategory(entryFilter);

    auto* copy = new QWhatsappMessageNode(text);
    copy->setMSGDate(day);
    copy->setMSGTime(time);
    copy->setIsSelfSeed(selfSeed);
    copy->setIsFile(file);
    copy->setIsFileMsg(fileMessage);
    copy->setSortValue(sortValue);
    copy->setContactName(contactName);
    copy->setMsgDateValue(dateValue);
    copy->setHeadImageSource(headSource);
    copy->setHeadImageThumbnail(headThumbnail);
    copy->setFileSize(fileSize);
    copy->setFileDataType(fileDataType);
    copy->setAttachmentType(attachmentType);
    copy->setFilterCategory(filterCategory);
    // The wrapper owns the copy; the caller owns the wrapper.
    wrapper->addChildren(copy);
    return wrapper;
}

QByteArray QStarredCopy::record() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The order of the texts and numbers here is the order fromRecord reads them in; changing one
    // without the other breaks every record.
    for (const std::string* value : {&text, &day, &time, &contactName, &headSource, &headThumbnail})
        putText(out, *value);
    // Fixed widths make the record independent of the fields' own integer types.
    out << sortValue << qint64(dateValue) << qint64(fileSize) << quint64(fileDataType) << quint64(attachmentType)
        << quint64(filterCategory) << quint64(entryCategory) << quint64(entryFilter) << selfSeed << file
        << fileMessage;
    return bytes;
}

bool QStarredCopy::fromRecord(const QByteArray& record, QStarredCopy& copy)
{
    QDataStream in(record);
    for (std::string* value : {&copy.text, &copy.day, &copy.time, &copy.contactName, &copy.headSource,
                               &copy.headThumbnail})
        takeText(in, *value);
    qint64 dateValue = 0;
    qint64 fileSize = 0;
    // In order: fileDataType, attachmentType, filterCategory, entryCategory, entryFilter.
    quint64 numbers[5] = {};
    in >> copy.sortValue >> dateValue >> fileSize;
    for (quint64& number : numbers)
        in >> number;
    in >> copy.selfSeed >> copy.file >> copy.fileMessage;
    copy.dateValue = dateValue;
    copy.fileSize = fileSize;
    copy.fileDataType = numbers[0];
    copy.attachmentType = numbers[1];
    copy.filterCategory = numbers[2];
    copy.entryCategory = numbers[3];
    copy.entryFilter = numbers[4];
    // True only when every read succeeded and no bytes are left over, so a cut or longer record
    // fails.
    return in.status() == QDataStream::Ok && in.atEnd();
}

QRowSpool::Extent QStarredCopy::keep(QRowSpool& spool, std::vector<QWhatsappMessageNode*>& entries, int& rows)
{
    QRowSpool::Block block;
    for (QWhatsappMessageNode* entry : entries) {
        const QStarredCopy copy = ofEntry(*entry);
        block.add(copy.record());
        // Only copies of files are counted into rows, which the caller keeps adding to over
        // several batches.
        rows += copy.file ? 1 : 0;
        QFileUtil::releaseAllItem(entry);
    }
    entries.clear();
    // One add places the whole batch together in the spool; the returned extent lets a reader read
    // it back alone.
    return spool.add(block);
}

QWhatsappMessageNode* QStarredCopy::readEntries(QRowSpool& spool, int limit)
{
    // An unnamed root that holds the rebuilt entries.
    auto* entries = new QWhatsappMessageNode(std::string());
    QByteArray record;
    QStarredCopy copy;
    // Reading stops at limit, at the spool's end, on a read failure or at the first record that
    // does not decode; copy is reused, as fromRecord assigns every field.
    while (entries->getChildrenCount() < limit && spool.next(record)) {
        if (!fromRecord(record, copy))
            break;
        entries->addChildren(copy.entry());
    }
    // An empty batch gives nullptr rather than an empty root: with limit 100 and 30 records left,
    // one call returns 30 entries and the next returns nullptr.
    if (entries->getChildrenCount() == 0) {
        QFileUtil::releaseAllItem(entries);
        return nullptr;
    }
    return entries;
}
