#pragma once

#include <QString>

// Safe pieces of the export's HTML pages: texts from a backup are escaped before
// they reach a page, links keep to schemes that cannot run code.
namespace QHtmlText {

// & < > " and ' as entities, so a text stays text inside elements and attributes.
QString escaped(const QString& text);

// Whether an address may become a link: an http, https, mailto or tel URL.
// Anything else stays text: javascript:, data:, a scheme hidden behind blanks,
// and an address without a scheme, which a browser would look for beside the page.
bool isSafeLink(const QString& account);

// "tel:" and the digits of a phone number, with its leading "+"; empty when
// the text is no phone number.
QString phoneAddress(const QString& text);

// A link to address (escaped here) around html, in a new window when asked.
QString linkTo(const QString& address, const QString& html, bool newWindow = false);

// The text as a link to itself when it is a phone number or a safe address,
// else the text; escaped either way.
QString addressMarkup(const QString& text);

// "./folder/name" with the characters that would end a relative URL's path
// (% # ?) percent-encoded, so the link finds the file of that name.
QString relativeLink(const QString& folder, const QString& fileName);

} // namespace QHtmlText
