/*
 * Serializes a chat message into a flat byte record and rebuilds it from one. The record is a
 * flags byte, the real date and the fixed-size date text. Then come id, text, sender name and
 * avatar as texts, and, for an attachment, its file type and six more texts. A text is a 32-bit
 * length in host byte order followed by its bytes, with no terminator. RecordOut writes this,
 * counting past a short buffer, and RecordIn reads it back in the same order, refusing any value
 * that would run past the end.
 */
#include "MessageRecord.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace ravel {

namespace {

// Bits of the flags byte; kAttached tells read that the attachment fields follow.
enum : std::uint8_t {
    kFromMe = 1,
    kStarred = 2,
    kAbnormal = 4,
    kAttached = 8,
};

// Appends to a buffer that may be too short: what does not fit is only counted.
class RecordOut
{
public:
    RecordOut(char* bytes, std::size_t capacity)
        : m_bytes(bytes)
        , m_capacity(capacity)
    {
    }

    void put(const void* value, std::size_t size)
    {
        // Once one value does not fit, m_size passes capacity and no later value is copied either.
        // The buffer then holds at most a prefix, and only size() <= capacity means a whole
        // record.
        if (m_bytes && m_size + size <= m_capacity)
            std::memcpy(m_bytes + m_size, value, size);
        m_size += size;
    }
    void putText(const char* text)
    {
        // A null text is written as length 0, the same as an empty one; "hi" takes 4 + 2 = 6
        // bytes.
        const std::uint32_t length = text ? static_cast<std::uint32_t>(std::strlen(text)) : 0;
        put(&length, sizeof(length));
        put(text, length);
    }
    std::size_t size() const { return m_size; }

private:
    char* m_bytes;
    std::size_t m_capacity;
    std::size_t m_size = 0;
};

// Takes values from the front of bytes, each only where they hold it.
class RecordIn
{
public:
    RecordIn(const char* bytes, std::size_t size)
        : m_bytes(bytes)
        , m_left(size)
    {
    }

    bool take(void* value, std::size_t size)
    {
        if (!holds(size))
            return false;
        std::memcpy(value, m_bytes, size);
        skip(size);
        return true;
    }
    bool takeText(std::string& text)
    {
        std::uint32_t length = 0;
        // The length is checked against the bytes left before any text is copied.
        if (!take(&length, sizeof(length)) || !holds(length))
            return false;
        text.assign(m_bytes, length);
        skip(length);
        return true;
    }
    bool atEnd() const { return m_left == 0; }

private:
    // Whether size bytes are left: no value is read past the record.
    bool holds(std::size_t size) const { return size <= m_left; }
    void skip(std::size_t size)
    {
        m_bytes += size;
        m_left -= size;
    }

    const char* m_bytes;
    std::size_t m_left;
};

} // namespace

void MessageRecord::write(const devdata_chat_message& message, char* bytes, std::size_t capacity, std::size_t& size)
{
    RecordOut out(bytes, capacity);
    const std::uint8_t flags = (message.fromMe ? kFromMe : 0) | (message.starred ? kStarred : 0)
        | (message.abnormal ? kAbnormal : 0) | (message.attachment ? kAttached : 0);
    out.put(&flags, sizeof(flags));
    out.put(&message.realDate, sizeof(message.realDate));
    out.put(message.stringDate, sizeof(message.stringDate));
    out.putText(message.id);
    out.putText(message.text);
    // Absent names are written as empty text.
    out.putText(message.contactName ? message.contactName->c_str() : "");
    out.putText(message.avatar ? message.avatar->c_str() : "");
    if (const devdata_chat_attachment* attachment = message.attachment) {
        const std::int32_t fileType = attachment->fileType;
        out.put(&fileType, sizeof(fileType));
        for (const char* text : {attachment->fileName, attachment->relativePath, attachment->localPath,
                                 attachment->thumbnailRelativePath, attachment->thumbnailLocalPath,
                                 attachment->content})
            out.putText(text);
    }
    size = out.size();
}

bool MessageRecord::read(const char* bytes, std::size_t size, devdata_chat& stretch, devdata_chat_data& names)
{
    RecordIn in(bytes, size);
    std::uint8_t flags = 0;
    MadeMessage made;
    std::string sender;
    std::string avatar;
    // A short field ends the read before stretch is touched.
    if (!in.take(&flags, sizeof(flags)) || !in.take(&made.realDate, sizeof(made.realDate))
        || !in.take(made.stringDate, sizeof(made.stringDate)) || !in.takeText(made.id) || !in.takeText(made.text)
        || !in.takeText(sender) || !in.takeText(avatar))
        return false;
    // Handed out as a C string: it ends inside its room whatever the bytes said.
    made.stringDate[sizeof(made.stringDate) - 1] = '\0';
    made.fromMe = (flags & kFromMe) != 0;
    made.starred = (flags & kStarred) != 0;
    made.abnormal = (flags & kAbnormal) != 0;
    if (flags & kAttached) {
        made.attachment = std::make_unique<MadeAttachment>();
        MadeAttachment& attachment = *made.attachment;
        std::int32_t fileType = 0;
        if (!in.take(&fileType, sizeof(fileType)))
            return false;
        attachment.fileType = fileType;
        for (std::string* text : {&attachment.fileName, &attachment.relativePath, &attachment.localPath,
                                  &attachment.thumbnailRelativePath, &attachment.thumbnailLocalPath,
                                  &attachment.content}) {
            if (!in.takeText(*text))
                return false;
        }
    }
    // Trailing bytes mean the record is not one that write made, so it is refused.
    if (!in.atEnd())
        return false;
    // The message is kept only here, after every field has been read, so a false return leaves
    // stretch unchanged.
    stretch.keep(made, names.shared(sender), names.shared(avatar));
    return true;
}

} // namespace ravel
