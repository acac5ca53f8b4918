/*
 * keep copies a chat part's message records into the spool in blocks and notes the extents they
 * fill. A QRecordedMessages later reads records back from a reader over such extents, can pass
 * over those of other messages, and adds each record to a fresh library stretch of the chat,
 * counting down the records it expects.
 */
#include "QRecordedMessages.h"

#include <QByteArray>

namespace {

// The bytes of records written to the spool at once.
constexpr int kBlockBytes = 256 * 1024;

// Where block went, after blocks: one extent with the last where it follows on.
void addBlock(QRowSpool& spool, QRowSpool::Block& block, std::vector<QRowSpool::Extent>& blocks)
{
    if (block.count() == 0)
        return;
    const QRowSpool::Extent added = spool.add(block);
    block = QRowSpool::Block();
    // Example: a block at 0 of 300000 bytes and the next at 300000 merge into one extent; a block
    // that lands after another writer's gets an extent of its own.
    if (!blocks.empty() && blocks.back().offset + blocks.back().bytes == added.offset) {
        blocks.back().bytes += added.bytes;
        blocks.back().records += added.records;
    } else {
        blocks.push_back(added);
    }
}

} // namespace

void QRecordedMessages::keep(QRowSpool& spool, const ::Chat* part, std::vector<QRowSpool::Extent>& blocks)
{
    uint32_t count = 0;
    devdata_chat_get_message_count(part, &count);
    QRowSpool::Block block;
    // Most messages fit: each is asked once.
    QByteArray record(512, Qt::Uninitialized);
    for (uint32_t i = 0; i < count; ++i) {
        ChatMessage* message = nullptr;
        uint32_t size = 0;
        // A message that cannot be fetched or copied is left out of the records.
        if (!devdata_chat_get_message_index_at(part, i, &message)
            || !devdata_message_get_record(message, record.data(), static_cast<uint32_t>(record.size()), &size))
            continue;
        // When the reported size exceeds the buffer, the buffer grows to it, and stays grown for
        // later messages, and the message is asked again.
        if (size > static_cast<uint32_t>(record.size())) {
            record.resize(static_cast<int>(size));
            if (!devdata_message_get_record(message, record.data(), size, &size))
                continue;
        }
        // fromRawData avoids a copy here; Block::add appends the bytes, so record can be reused at
        // once.
        block.add(QByteArray::fromRawData(record.constData(), static_cast<int>(size)));
        if (block.bytes() >= kBlockBytes)
            addBlock(spool, block, blocks);
    }
    addBlock(spool, block, blocks);
}

QRecordedMessages::QRecordedMessages(std::unique_ptr<QRowSpool::Reader> reader, const ::Chat* chat, int count)
    : m_reader(std::move(reader))
    , m_chat(chat)
    , m_left(count)
{
}

bool QRecordedMessages::skip(int rows)
{
    QByteArray record;
    // A failed read sets m_failed and ends the loop; later calls to next then return null at once.
    for (; rows > 0 && !m_failed; --rows)
        m_failed = !m_reader->next(record);
    return !m_failed;
}

::Chat* QRecordedMessages::next(uint32_t limit)
{
    if (m_left <= 0 || m_failed)
        return nullptr;
    ::Chat* stretch = devdata_chat_new_stretch(m_chat);
    QByteArray record;
    uint32_t made = 0;
    // Example: with limit 100 and 250 left, a read failing after 40 leaves 210 and the call fails;
    // with 30 left, making 30 ends normally.
    while (stretch && made < limit && m_left > 0) {
        if (!m_reader->next(record)
            || !devdata_chat_add_message_record(stretch, record.constData(), static_cast<uint32_t>(record.size())))
            break;
        ++made;
        --m_left;
    }
    // Fewer than were kept: their file failed, or held what no message makes.
    if (!stretch || (made < limit && m_left > 0)) {
        m_failed = true;
        devdata_chat_release_stretch(stretch);
        return nullptr;
    }
    return stretch;
}
