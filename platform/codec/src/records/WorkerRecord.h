#pragma once

// The bytes a worker's result carries back: numbers and byte strings one after
// the other, little-endian as the machine is, read back with every length
// checked against what is left (a worker's result is never trusted).

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace ravel {

// The most records a packet walk or a sound read hands back; past them it
// stops as a walk stops at its reading bound.
constexpr int64_t kMaxWalkRecords = 1 << 20;
// The bytes of one record of either.
constexpr int64_t kWalkRecordBytes = 3 * 8;

class RecordWriter
{
public:
    void putNumber(int64_t value) { putBytes(&value, sizeof(value)); }
    void putReal(double value) { putBytes(&value, sizeof(value)); }
    void putText(const std::string& text) { putBlock(text.data(), text.size()); }
    void putBlock(const void* bytes, size_t length)
    {
        putNumber(static_cast<int64_t>(length));
        putBytes(bytes, length);
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    void putBytes(const void* bytes, size_t length)
    {
        const auto* from = static_cast<const uint8_t*>(bytes);
        m_bytes.insert(m_bytes.end(), from, from + length);
    }

    std::vector<uint8_t> m_bytes;
};

class RecordReader
{
public:
    RecordReader(const uint8_t* bytes, size_t length) : m_at(bytes), m_held(length), m_left(length) {}
    // The length bytes of the file at descriptor from its start, read a
    // block at a time as they are taken: a reader that stops at a record it
    // does not believe never holds the bytes after it.
    RecordReader(int descriptor, size_t length) : m_at(nullptr), m_held(0), m_left(length), m_descriptor(descriptor)
    {
    }

    // False once anything read ran past the end.
    bool good() const { return m_good; }
    bool atEnd() const { return m_left == 0; }
    size_t left() const { return m_left; }
    int64_t takeNumber()
    {
        int64_t value = 0;
        takeBytes(&value, sizeof(value));
        return value;
    }
    double takeReal()
    {
        double value = 0;
        takeBytes(&value, sizeof(value));
        return value;
    }
    std::string takeText()
    {
        const int64_t length = takeLength();
        std::string text(m_good ? static_cast<size_t>(length) : 0, '\0');
        takeBytes(&text[0], text.size());
        return text;
    }
    std::vector<unsigned char> takeBlock()
    {
        const int64_t length = takeLength();
        std::vector<unsigned char> block(m_good ? static_cast<size_t>(length) : 0);
        takeBytes(block.data(), block.size());
        return block;
    }

private:
    int64_t takeLength()
    {
        const int64_t length = takeNumber();
        if (length < 0 || static_cast<uint64_t>(length) > m_left)
            m_good = false;
        return length;
    }
    void takeBytes(void* to, size_t length)
    {
        if (!m_good || length > m_left) {
            m_good = false;
            return;
        }
        auto* into = static_cast<uint8_t*>(to);
        while (length > 0) {
            if (m_held == 0 && !readBlock()) {
                m_good = false;
                return;
            }
            const size_t part = length < m_held ? length : m_held;
            std::memcpy(into, m_at, part);
            into += part;
            m_at += part;
            m_held -= part;
            m_left -= part;
            length -= part;
        }
    }
    // The next block of the descriptor's bytes; false at its end or an error.
    bool readBlock()
    {
        constexpr size_t kBlockBytes = 64 * 1024;
        if (m_descriptor < 0)
            return false;
        m_block.resize(m_left < kBlockBytes ? m_left : kBlockBytes);
        ssize_t got = -1;
        do
            got = pread(m_descriptor, m_block.data(), m_block.size(), m_offset);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return false;
        m_at = m_block.data();
        m_held = static_cast<size_t>(got);
        m_offset += got;
        return true;
    }

    const uint8_t* m_at;
    size_t m_held; // at m_at
    size_t m_left; // in all, held or not
    bool m_good = true;
    int m_descriptor = -1;
    off_t m_offset = 0;
    std::vector<uint8_t> m_block;
};

} // namespace ravel
