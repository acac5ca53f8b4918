#pragma once

#include <QString>

class QMessageNode;

// The texts a search of the message viewer looks into.
namespace QMessageSearchText {

// "date time" of a message; a date or time that is "Unknown" counts as empty,
// so searching for that word never finds undated messages through their date.
QString dateTimeText(const QMessageNode& node);

// The UTF-8 text of a node field.
QString fromUtf8(const std::string& text);

// A search text of white space only is no search.
bool isBlank(const QString& pattern);

} // namespace QMessageSearchText
