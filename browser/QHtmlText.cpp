#include "QHtmlText.h"

#include <QStringList>
#include <QUrl>

namespace QHtmlText {

QString escaped(const QString& text)
{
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
        return true;
    // Browsers drop blanks and control characters inside a scheme, so only an
    // exact allowed name before the first colon counts.
    static const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                         QStringLiteral("mailto"), QStringLiteral("tel")};
    return kSchemes.contains(account.left(colon), Qt::CaseInsensitive);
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
