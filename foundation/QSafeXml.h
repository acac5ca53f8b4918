#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// XML from files and the network is read without a document type: a DOCTYPE
// may declare entities whose expansion takes any amount of memory, and no file
// or feed of ours has one.
class QSafeXml
{
public:
    QSafeXml() = delete;

    // True when the first element is reached with no DOCTYPE before it; text
    // that does not get that far is not taken as free of one.
    static bool isFreeOfDoctype(const QByteArray& xml);
    // QDomDocument::setContent without namespace processing, refused (with an
    // error text) for text that isFreeOfDoctype does not clear.
    static bool setContent(QDomDocument& document, const QByteArray& xml, QString* error);
};
