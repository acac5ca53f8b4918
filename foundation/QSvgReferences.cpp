/*
 * Scans an SVG with a stream reader and refuses it at any processing instruction, or any href not
 * starting with "#" or "data:".
 */
#include "QSvgReferences.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace {

bool insideReference(const QStringRef& value)
{
    const QString reference = value.trimmed().toString();
    // Spaces are trimmed first, so " #a" counts as inside, and "DATA:" matches too.
    return reference.startsWith('#') || reference.startsWith("data:", Qt::CaseInsensitive);
}

} // namespace

bool QSvgReferences::selfContained(const QByteArray& svg)
{
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        reader.readNext();
        // A style sheet it names by a processing instruction is outside too.
        if (reader.isProcessingInstruction())
            return false;
        if (!reader.isStartElement())
            continue;
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            // name() is the local name, so xlink:href and plain href are both checked.
            if (attribute.name() == QLatin1String("href") && !insideReference(attribute.value()))
                return false;
        }
    }
    // A read error, compressed bytes included, gives false.
    return !reader.hasError();
}

bool QSvgReferences::selfContained(QIODevice* device)
{
    // peek leaves the position as it was; the one byte past kMaxBytes tells a larger SVG from one
    // of exactly kMaxBytes.
    const QByteArray svg = device ? device->peek(kMaxBytes + 1) : QByteArray();
    return svg.size() <= kMaxBytes && selfContained(svg);
}
