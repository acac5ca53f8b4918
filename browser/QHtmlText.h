#pragma once

#include <QString>

// Safe pieces of the export's HTML pages: texts from a backup are escaped before
// they reach a page, links keep to schemes that cannot run code.
namespace QHtmlText {

// & < > " and ' as entities, so a text stays text inside elements and attributes.
QString escaped(const QString& text);

// Whether an account may become a link: a relative address, or an http, https,
// mailto or tel URL. Anything else (javascript:, data:, a scheme hidden behind
// blanks) stays text.
bool isSafeLink(const QString& account);

// "./folder/name" with the characters that would end a relative URL's path
// (% # ?) percent-encoded, so the link finds the file of that name.
QString relativeLink(const QString& folder, const QString& fileName);

} // namespace QHtmlText
