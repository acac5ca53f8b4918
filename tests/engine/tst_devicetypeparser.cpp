/*
 * Checks the shared device type table that maps model identifiers to display names. Each test
 * writes an XML file into a temporary folder and loads it into the singleton with parserFile.
 * Tests therefore run in declaration order against whatever table the previous test left. Unknown
 * types map to themselves, and each load replaces the table rather than merging into it.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "QIDeviceTypeParser.h"
#include "QTKProjectPath.h"

class TestDeviceTypeParser : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Returns an empty path if the file cannot be opened or fully written; callers either check
    // that or pass it straight to parserFile.
    QString writeTable(const QString& name, const QByteArray& xml)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
            return QString();
        return path;
    }

    // Every call returns the same shared parser, so a loaded table persists across tests.
    static QIDeviceTypeParser* table() { return QIDeviceTypeParser::iDeviceTypeParser(); }

private slots:
    void theShippedTableNamesDevices()
    {
        table()->parserFile(QTKProjectPath::getResourcePath(QStringLiteral("/devicetypes.xml")));
        QCOMPARE(table()->typeToName(QStringLiteral("iPhone14,5")), QStringLiteral("iPhone 13"));
        QCOMPARE(table()->typeToName(QStringLiteral("iPhone14,2")), QStringLiteral("iPhone 13 Pro"));
        QCOMPARE(table()->typeToName(QStringLiteral("iPhone99,9")), QStringLiteral("iPhone99,9"));
        // An empty type maps to an empty name.
        QCOMPARE(table()->typeToName(QString()), QString());
    }

    void entriesNeedANameAndATypeWhateverTheirTag()
    {
        // Entries count only when both name and type are present, whatever the element tag, and a
        // later entry with the same type overwrites an earlier one.
        const QString path = writeTable(QStringLiteral("types.xml"),
                                        "<?xml version=\"1.0\"?><list>"
                                        "<device><name>Alpha</name><type>A1,1</type></device>"
                                        "<phone><type>B1,1</type><name>Beta</name></phone>"
                                        "<device><name>No type</name></device>"
                                        "<device><type>C1,1</type></device>"
                                        "<device><name>Alpha 2</name><type>A1,1</type></device>"
                                        "</list>");
        QVERIFY(!path.isEmpty());
        table()->parserFile(path);
        QCOMPARE(table()->typeToName(QStringLiteral("A1,1")), QStringLiteral("Alpha 2"));
        QCOMPARE(table()->typeToName(QStringLiteral("B1,1")), QStringLiteral("Beta"));
        QCOMPARE(table()->typeToName(QStringLiteral("C1,1")), QStringLiteral("C1,1"));
        // The table was replaced, not merged.
        QCOMPARE(table()->typeToName(QStringLiteral("iPhone14,5")), QStringLiteral("iPhone14,5"));
    }

    void aMissingFileKeepsTheLoadedTableABrokenOneEmptiesIt()
    {
        const QString path = writeTable(QStringLiteral("one.xml"),
                                        "<list><device><name>Alpha</name><type>A1,1</type></device></list>");
        table()->parserFile(path);
        // A missing file leaves the loaded table untouched.
        table()->parserFile(m_dir.filePath(QStringLiteral("missing.xml")));
        QCOMPARE(table()->typeToName(QStringLiteral("A1,1")), QStringLiteral("Alpha"));
        // A file that does not parse reads as a document without entries.
        table()->parserFile(writeTable(QStringLiteral("broken.xml"), "<list><device><name>"));
        QCOMPARE(table()->typeToName(QStringLiteral("A1,1")), QStringLiteral("A1,1"));
    }
};

QTEST_GUILESS_MAIN(TestDeviceTypeParser)
#include "tst_devicetypeparser.moc"
