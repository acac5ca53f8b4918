/*
 * Matches search words against UTF-8 node fields. When every word is plain ASCII, Words also
 * stores each word as bytes with a skip table. inUtf8 then searches an ASCII text by bytes with
 * holds; any other text is converted to a QString and searched with indexOf under the chosen case.
 * inMessage tries the message text, then the number, then the date and time joined by a space.
 */
#include "QMessageSearchText.h"

#include "QMessageNode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
const char* const kUnknown = "Unknown";

// Example: an 11-byte text is tested as one 8-byte block, whose masked high bits flag any byte of
// 0x80 or more, and then 3 single bytes. An empty text counts as ASCII.
bool isAscii(std::string_view text)
{
    // Eight bytes at a time: every message's text is asked.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, text.data() + at, sizeof(bytes));
        if ((bytes & kHighBits) != 0)
            return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c)
{
    // Only A to Z are folded, so bytes of 0x80 or more pass through unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string knownPart(const std::string& text)
{
    // Only an exact "Unknown" is blanked.
    return text == kUnknown ? std::string() : text;
}
} // namespace

QString QMessageSearchText::fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

bool QMessageSearchText::isBlank(const QString& pattern)
{
    return pattern.trimmed().isEmpty();
}

// One word that is not ASCII clears every prepared word, so all words take the QString road.
// Example, word "abca": step a=3, b=2, c=1, any other byte 4. The last byte is left out of the
// table, and a later place of a byte overwrites an earlier one.
QMessageSearchText::Words::Words(const QStringList& words, Qt::CaseSensitivity sensitivity)
    : m_words(words)
    , m_sensitivity(sensitivity)
{
    for (const QString& word : words) {
        std::string bytes = word.toStdString();
        if (!isAscii(bytes)) {
            m_asciiWords.clear();
            return;
        }
        if (sensitivity == Qt::CaseInsensitive)
            std::transform(bytes.begin(), bytes.end(), bytes.begin(), asciiLower);
        AsciiWord ascii;
        ascii.step.fill(std::max<std::size_t>(bytes.size(), 1));
        for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
            ascii.step[static_cast<unsigned char>(bytes[i])] = bytes.size() - 1 - i;
        ascii.bytes = std::move(bytes);
        m_asciiWords.push_back(std::move(ascii));
    }
}

// An empty word matches any text. Example: "abca" in "xxabca": at 0 the end byte b does not match,
// so step 2; at 2 the end byte a matches, and "abc" equals the first three bytes, so the word is
// found.
bool QMessageSearchText::Words::holds(std::string_view text, const AsciiWord& word) const
{
    const std::string& bytes = word.bytes;
    if (bytes.empty())
        return true;
    const bool folded = m_sensitivity == Qt::CaseInsensitive;
    const std::size_t last = bytes.size() - 1;
    // The loop runs while the whole word still fits at position at.
    for (std::size_t at = 0; at + last < text.size();) {
        const char end = folded ? asciiLower(text[at + last]) : text[at + last];
        if (end == bytes[last]) {
            std::size_t i = 0;
            while (i < last && (folded ? asciiLower(text[at + i]) : text[at + i]) == bytes[i])
                ++i;
            if (i == last)
                return true;
        }
        at += word.step[static_cast<unsigned char>(end)];
    }
    return false;
}

bool QMessageSearchText::Words::inAscii(std::string_view text) const
{
    return std::any_of(m_asciiWords.begin(), m_asciiWords.end(),
                       [&](const AsciiWord& word) { return holds(text, word); });
}

bool QMessageSearchText::Words::inUtf8(std::string_view text) const
{
    // Qt folds the case of a few letters beyond ASCII onto ASCII ones (the
    // Kelvin sign onto k): only a text and words both of plain ASCII take the bytes' road.
    if (!m_asciiWords.empty() && isAscii(text))
        return inAscii(text);
    const QString converted = fromUtf8(text);
    return std::any_of(m_words.begin(), m_words.end(),
                       [&](const QString& word) { return converted.indexOf(word, 0, m_sensitivity) >= 0; });
}

// Example: the words call and 12:30 give true, because of the second word.
bool QMessageSearchText::Words::mayBeInDateTime() const
{
    // Case folding maps no other letter onto a digit or a mark.
    const auto dateLike = [](const QString& word) {
        return std::all_of(word.begin(), word.end(), [](QChar c) {
            return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('/') || c == QLatin1Char(':')
                || c == QLatin1Char(' ');
        });
    };
    return std::any_of(m_words.begin(), m_words.end(), dateLike);
}

bool QMessageSearchText::Words::inDateTime(const QMessageNode& node) const
{
    // When the date is "Unknown", only a space and the time are searched.
    return inUtf8(knownPart(node.getMSGDate()) + ' ' + knownPart(node.getMSGTime()));
}

bool QMessageSearchText::Words::inMessage(const QMessageNode& node) const
{
    return inUtf8(node.getMessage()) || inUtf8(node.getNumber()) || inDateTime(node);
}
