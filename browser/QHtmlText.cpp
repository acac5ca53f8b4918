#include "QHtmlText.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace QHtmlText {

namespace {

// Fewer digits are a code or a count, not a number to call.
constexpr int kPhoneDigitsMin = 3;

} // namespace

QString escaped(const QString& text)
{
    // Most texts hold nothing to escape: they are shared, not copied.
    const auto special = std::find_if(text.begin(), text.end(), [](QChar c) {
        const char16_t code = c.unicode();
        return code == '&' || code == '<' || code == '>' || code == '"' || code == '\'';
    });
    if (special == text.end())
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

bool isSafeLink(const QString& account)
{
    if (account.isEmpty() || !QUrl(account, QUrl::TolerantMode).isValid())
        return false;
    const int colon = account.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    // Browsers drop blanks and control characters inside a scheme, so only an
    // exact allowed name before the first colon counts.
    static const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                         QStringLiteral("mailto"), QStringLiteral("tel")};
    return kSchemes.contains(account.left(colon), Qt::CaseInsensitive);
}

QString phoneAddress(const QString& text)
{
    // Digits with the separators people write between them; "+" only in front.
    static const QRegularExpression kPhoneNumber(QStringLiteral("^\\s*\\+?[0-9 ()./-]*[0-9][0-9 ()./-]*$"));
    if (!kPhoneNumber.match(text).hasMatch())
        return QString();
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    if (digits.size() < kPhoneDigitsMin)
        return QString();
    const bool international = text.trimmed().startsWith(QLatin1Char('+'));
    return QStringLiteral("tel:") + (international ? QStringLiteral("+") : QString()) + digits;
}

QString addressMarkup(const QString& text)
{
    const QString phone = phoneAddress(text);
    const QString address = phone.isEmpty() && isSafeLink(text) ? text : phone;
    if (address.isEmpty())
        return escaped(text);
    return linkTo(address, escaped(text));
}

QString linkTo(const QString& address, const QString& html, bool newWindow)
{
    return QStringLiteral("<a href='%1'%2>%3</a>")
        .arg(escaped(address), newWindow ? QStringLiteral(" target=\"_blank\"") : QString(), html);
}

QString relativeLink(const QString& folder, const QString& fileName)
{
    QString name = fileName;
    name.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char('#'), QLatin1String("%23"))
        .replace(QLatin1Char('?'), QLatin1String("%3F"));
    return QStringLiteral("./%1/%2").arg(folder, name);
}

} // namespace QHtmlText
