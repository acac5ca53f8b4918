#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class QMessageNode;

// The texts a search of the message viewer looks into.
namespace QMessageSearchText {

// The UTF-8 text of a node field.
QString fromUtf8(std::string_view text);

// A search text of white space only is no search.
bool isBlank(const QString& pattern);

// The words of a search, any one of which a text must hold. A long chat's
// search reads every message: a text and words of plain ASCII are compared as
// their bytes, without a string made for each; any other text is compared as
// Qt compares strings, case folding and all.
class Words
{
public:
    Words() = default;
    Words(const QStringList& words, Qt::CaseSensitivity sensitivity);

    bool isEmpty() const { return m_words.isEmpty(); }
    // Whether the UTF-8 text holds one of the words.
    bool inUtf8(std::string_view text) const;
    // Whether some message's "date time" ("yyyy/MM/dd hh:mm", digits and
    // marks only) could hold one of the words.
    bool mayBeInDateTime() const;
    // Whether the message's "date time" does; a date or time that is "Unknown"
    // counts as empty, so searching for that word never finds undated messages
    // through their date.
    bool inDateTime(const QMessageNode& node) const;
    // Whether the message's text, its sender's number or its "date time" does.
    bool inMessage(const QMessageNode& node) const;

private:
    // A plain ASCII word, and how far its search may step on past each byte
    // (as folded) at its last place: a search across every message of a
    // heavy user's chats steps over most bytes rather than comparing them.
    struct AsciiWord
    {
        std::string bytes;
        std::array<std::size_t, 256> step;
    };

    bool inAscii(std::string_view text) const;
    bool holds(std::string_view text, const AsciiWord& word) const;

    QStringList m_words;
    Qt::CaseSensitivity m_sensitivity = Qt::CaseSensitive;
    // The words as bytes, folded to lower case for a search that ignores case;
    // empty when a word is not plain ASCII.
    std::vector<AsciiWord> m_asciiWords;
};

} // namespace QMessageSearchText
