#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// A text kept in one block of its length and its bytes, a pointer wide and
// nothing more while empty: for fields of which a chat backup makes hundreds
// of thousands, where a std::string costs four pointers besides its bytes.
class QCompactText
{
public:
    QCompactText() = default;
    explicit QCompactText(const std::string& text) { set(text); }

    void set(const std::string& text)
    {
        if (text.empty()) {
            m_block.reset();
            return;
        }
        const auto length = static_cast<uint32_t>(text.size());
        m_block.reset(new char[sizeof length + length]);
        std::memcpy(m_block.get(), &length, sizeof length);
        std::memcpy(m_block.get() + sizeof length, text.data(), length);
    }

    std::string get() const
    {
        if (!m_block)
            return std::string();
        uint32_t length = 0;
        std::memcpy(&length, m_block.get(), sizeof length);
        return std::string(m_block.get() + sizeof length, length);
    }

private:
    std::unique_ptr<char[]> m_block;
};
