/*
 * Wraps the HTML-escaped name in an anchor styled with the colour's #rrggbb name.
 */
#include "QRichTextName.h"

QString QRichTextName::accent(const QString& name, const QColor& color)
{
    return QStringLiteral("<a style='color: %1;'>%2</a>").arg(color.name(), name.toHtmlEscaped());
}
