/*
 * Tests QSafeXml: text is parsed into a QDomDocument only when it holds no document type
 * declaration, so no entity defined in one is ever expanded. isFreeOfDoctype and setContent agree
 * on every row, and a refused or unparsable text leaves no root element and a non-empty error.
 */
#include "QSafeXml.h"

#include <QDomDocument>
#include <QtTest>

class tst_SafeXml : public QObject
{
    Q_OBJECT

private slots:
    void onlyTextWithoutADocumentTypeIsRead_data();
    void onlyTextWithoutADocumentTypeIsRead();
    void aHugeEntityIsNeverExpanded();
};

void tst_SafeXml::onlyTextWithoutADocumentTypeIsRead_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("read");
    QTest::newRow("plain") << QByteArray("<?xml version=\"1.0\"?><t><e id='1'/></t>") << true;
    QTest::newRow("comment first") << QByteArray("<!-- table --><t/>") << true;
    // A DOCTYPE inside CDATA is character data, not a declaration, so it is read; one after a
    // comment is still refused; text that is not XML, or is empty, is refused too.
    QTest::newRow("doctype text inside the element") << QByteArray("<t><![CDATA[<!DOCTYPE t>]]></t>") << true;
    QTest::newRow("doctype") << QByteArray("<!DOCTYPE t><t/>") << false;
    QTest::newRow("doctype with an entity")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE t [<!ENTITY a \"x\">]><t name='&a;'/>") << false;
    QTest::newRow("doctype after a comment") << QByteArray("<!-- c --><!DOCTYPE t SYSTEM \"t.dtd\"><t/>") << false;
    QTest::newRow("not xml") << QByteArray("busy") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void tst_SafeXml::onlyTextWithoutADocumentTypeIsRead()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, read);
    QCOMPARE(QSafeXml::isFreeOfDoctype(xml), read);
    QDomDocument document;
    QString error;
    // The error text is filled exactly when the text is refused.
    QCOMPARE(QSafeXml::setContent(document, xml, &error), read);
    QCOMPARE(document.documentElement().tagName(), read ? QStringLiteral("t") : QString());
    QCOMPARE(error.isEmpty(), read);
}

// 60 kB that a parser expanding entities would turn into 100 MB of text.
void tst_SafeXml::aHugeEntityIsNeverExpanded()
{
    // One 5000-byte entity used 20000 times; setContent is called with no error pointer.
    const QByteArray entity(5000, 'x');
    QByteArray xml = "<!DOCTYPE t [<!ENTITY a \"" + entity + "\">]><t>";
    for (int i = 0; i < 20000; ++i)
        xml += "&a;";
    xml += "</t>";
    QDomDocument document;
    QVERIFY(!QSafeXml::setContent(document, xml, nullptr));
    // Refused input leaves the document either null or without a root element.
    QVERIFY(document.isNull() || document.documentElement().isNull());
}

QTEST_GUILESS_MAIN(tst_SafeXml)
#include "tst_safexml.moc"
