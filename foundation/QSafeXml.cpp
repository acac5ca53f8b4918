/*
 * Scans XML with a stream reader for a DTD before the first element, and only then hands the text
 * to QDomDocument.
 */
#include "QSafeXml.h"

#include <QDomDocument>
#include <QXmlStreamReader>

bool QSafeXml::isFreeOfDoctype(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
        // Invalid covers malformed text and text that ends too early.
        case QXmlStreamReader::Invalid:
            return false;
        case QXmlStreamReader::StartElement:
            return true;
        default:
            break;
        }
    }
    // Text with no element at all, empty text too, is not cleared.
    return false;
}

bool QSafeXml::setContent(QDomDocument& document, const QByteArray& xml, QString* error)
{
    if (!isFreeOfDoctype(xml)) {
        if (error)
            *error = QStringLiteral("a document type is not allowed, or the text is not XML");
        return false;
    }
    return document.setContent(xml, false, error);
}
