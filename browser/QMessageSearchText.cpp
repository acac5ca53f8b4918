#include "QMessageSearchText.h"

#include "QMessageNode.h"

#include <algorithm>

namespace {
const char* const kUnknown = "Unknown";

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string knownPart(const std::string& text)
{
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
        m_asciiWords.push_back(std::move(bytes));
    }
}

bool QMessageSearchText::Words::inAscii(std::string_view text) const
{
    for (const std::string& word : m_asciiWords) {
        const auto found = m_sensitivity == Qt::CaseSensitive
            ? std::search(text.begin(), text.end(), word.begin(), word.end())
            : std::search(text.begin(), text.end(), word.begin(), word.end(),
                          [](char left, char right) { return asciiLower(left) == right; });
        if (found != text.end())
            return true;
    }
    return false;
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
    return inUtf8(knownPart(node.getMSGDate()) + ' ' + knownPart(node.getMSGTime()));
}

bool QMessageSearchText::Words::inMessage(const QMessageNode& node) const
{
    return inUtf8(node.getMessage()) || inUtf8(node.getNumber()) || inDateTime(node);
}
