/*
 * An open-addressing hash set of UTF-8 names. room copies each name into 1 MiB blocks, and an
 * Entry points at the copy. m_slots is a power-of-two table holding entry indexes plus one, probed
 * linearly by slotOf. remove leaves a marker in place and keeps the entry and its bytes. grow
 * rehashes only live slots into a doubled table, and clear releases everything.
 */
#include "QFileNameSet.h"

#include <QByteArray>

#include <algorithm>

namespace {

// The marker left in a removed name's slot; it is neither free nor an entry.
constexpr std::uint32_t kNameRemoved = UINT32_MAX;
constexpr std::size_t kFirstNameSlots = 1024;
// Large enough to be mapped on its own.
constexpr std::size_t kNameBlock = 1 << 20;

std::string_view bytesView(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

bool QFileNameSet::contains(const QString& name) const
{
    // Before the first insert there is no table, and slotOf's mask would wrap around.
    if (m_slots.empty())
        return false;
    const QByteArray bytes = name.toUtf8();
    return m_slots[slotOf(bytesView(bytes))] != 0;
}

void QFileNameSet::insert(const QString& name)
{
    // At most half full with the removed, so that a probe ends soon.
    if ((m_taken + 1) * 2 > m_slots.size())
        grow();
    const QByteArray bytes = name.toUtf8();
    const std::string_view text = bytesView(bytes);
    const std::size_t slot = slotOf(text);
    // The name is already present, so nothing is stored twice.
    if (m_slots[slot] != 0)
        return;
    char* stored = room(text.size());
    std::copy(text.begin(), text.end(), stored);
    m_entries.push_back(Entry{stored, static_cast<std::uint32_t>(text.size())});
    // Stored as entry index plus one, since 0 marks a free slot.
    m_slots[slot] = static_cast<std::uint32_t>(m_entries.size());
    ++m_taken;
}

void QFileNameSet::remove(const QString& name)
{
    if (m_slots.empty())
        return;
    const QByteArray bytes = name.toUtf8();
    const std::size_t slot = slotOf(bytesView(bytes));
    // Still taken: the probes of names placed after it go on past it.
    if (m_slots[slot] != 0)
        m_slots[slot] = kNameRemoved;
}

void QFileNameSet::forEach(const std::function<void(const QString&)>& visit) const
{
    for (std::uint32_t slot = 0; slot < m_slots.size(); ++slot) {
        if (m_slots[slot] != 0 && m_slots[slot] != kNameRemoved) {
            const std::string_view name = nameAt(slot);
            visit(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        }
    }
}

void QFileNameSet::clear()
{
    std::vector<Entry>().swap(m_entries);
    std::vector<std::uint32_t>().swap(m_slots);
    std::vector<std::unique_ptr<char[]>>().swap(m_blocks);
    m_taken = 0;
    m_end = nullptr;
    m_left = 0;
}

std::size_t QFileNameSet::slotOf(std::string_view name) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = std::hash<std::string_view>()(name) & mask;
    // Removed slots are passed without a compare, since nameAt cannot look up a marker.
    while (m_slots[slot] != 0 && (m_slots[slot] == kNameRemoved || nameAt(static_cast<std::uint32_t>(slot)) != name))
        slot = (slot + 1) & mask;
    return slot;
}

std::string_view QFileNameSet::nameAt(std::uint32_t slot) const
{
    // The slot holds the entry index plus one.
    const Entry& entry = m_entries[m_slots[slot] - 1];
    return std::string_view(entry.text, entry.size);
}

char* QFileNameSet::room(std::size_t size)
{
    if (size > m_left) {
        // A name longer than a block gets one of its own size.
        const std::size_t block = std::max(size, kNameBlock);
        m_blocks.emplace_back(new char[block]);
        m_end = m_blocks.back().get();
        m_left = block;
    }
    char* stored = m_end;
    m_end += size;
    m_left -= size;
    return stored;
}

void QFileNameSet::grow()
{
    // The first table has 1024 slots and each later one doubles, so the size stays a power of two
    // for the mask.
    std::vector<std::uint32_t> previous(std::max(kFirstNameSlots, m_slots.size() * 2), 0);
    previous.swap(m_slots);
    // m_taken is recounted from live names only, which drops the removal markers.
    m_taken = 0;
    const std::size_t mask = m_slots.size() - 1;
    // The names removed are left behind.
    for (const std::uint32_t entry : previous) {
        if (entry == 0 || entry == kNameRemoved)
            continue;
        const Entry& named = m_entries[entry - 1];
        std::size_t slot = std::hash<std::string_view>()(std::string_view(named.text, named.size)) & mask;
        // No compare is needed, since the names carried over are all distinct.
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = entry;
        ++m_taken;
    }
}
