/*
 * Tests QNodeValue, which holds a typed value and its text form, and QXMLElement, a tree where
 * each child is an attribute, an element or a text node depending on its name and value type.
 * Values are checked for their type number, their printed text and how they read back as numbers,
 * booleans, geometry and colours. Elements are checked for child lookup, removal, deep copy, the
 * XML name rule, writing to a buffer or file (order, escaping, indent, file mode), and parsing
 * from a buffer or file. ScratchFolder supplies the temporary paths, and trees returned by the
 * parsers are freed through ReleaseElement.
 */
#include "TKModules/QTKXmlDocument/QNodeValue.h"
#include "TKModules/QTKXmlDocument/QXMLElement.h"

#include "ScratchFolder.h"

#include <QtTest>

#include <sys/stat.h>

#include <cmath>
#include <memory>

// Lets QNodeValue appear as a QTest data column.
Q_DECLARE_METATYPE(QNodeValue)

namespace {

using Tree = std::unique_ptr<QXMLElement, void (*)(QXMLElement*)>;

// The parsers return a root the caller must free with ReleaseElement, and the unique_ptr does that
// on scope exit; it stays empty when parsing fails.
Tree tree(QXMLElement* root)
{
    return Tree(root, &QXMLElement::ReleaseElement);
}

QString bufferOf(const QXMLElement& root)
{
    QString out;
    root.ExportXmlBuffer(out);
    return out;
}

// Buffer export follows this line with \r\n and file export with \n, as the expected texts below
// show.
const QString kDeclarationLine = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");

// Joins child names with '|'. Nameless text children show up as empty entries, as in "x||b|c".
QString names(const QXMLElement& element)
{
    QStringList list;
    for (int i = 0; i < element.GetChildCount(); ++i)
        list << element.GetChildAt(i)->GetName();
    return list.join(QLatin1Char('|'));
}

} // namespace

class TestXmlElement : public QObject
{
    Q_OBJECT

private:
    ScratchFolder m_dir;

private slots:
    // The rows pin the type numbers: int 1, unsigned 2, double 3, string 4, bool 5, point 6, size
    // 7, rect 8, colour 9. Doubles print with six significant digits, so 0.1 + 0.2 prints as 0.3
    // and 123456789.0 switches to exponent form. Colours drop their alpha.
    void valueTextForms_data()
    {
        QTest::addColumn<QNodeValue>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative int") << QNodeValue(-42) << 1 << "-42";
        QTest::newRow("64-bit int") << QNodeValue(-9000000000LL) << 1 << "-9000000000";
        QTest::newRow("unsigned") << QNodeValue(4294967295u) << 2 << "4294967295";
        QTest::newRow("unsigned 64") << QNodeValue(18446744073709551615ULL) << 2 << "18446744073709551615";
        QTest::newRow("half") << QNodeValue(0.5) << 3 << "0.5";
        QTest::newRow("pi, six digits") << QNodeValue(M_PI) << 3 << "3.14159";
        QTest::newRow("large double") << QNodeValue(123456789.0) << 3 << "1.23457e+08";
        QTest::newRow("sum of tenths") << QNodeValue(0.1 + 0.2) << 3 << "0.3";
        QTest::newRow("string") << QNodeValue(QStringLiteral("Grüße")) << 4 << "Grüße";
        QTest::newRow("utf-8 chars") << QNodeValue("日本語") << 4 << "日本語";
        QTest::newRow("true") << QNodeValue(true) << 5 << "1";
        QTest::newRow("false") << QNodeValue(false) << 5 << "0";
        QTest::newRow("point") << QNodeValue(QPoint(10, -3)) << 6 << "10,-3";
        QTest::newRow("size") << QNodeValue(QSize(640, 480)) << 7 << "640,480";
        QTest::newRow("rect") << QNodeValue(QRect(5, 6, 10, 20)) << 8 << "5,6,10,20";
        QTest::newRow("colour drops alpha") << QNodeValue(QColor(255, 0, 0, 128)) << 9 << "#ff0000";
        QTest::newRow("global colour") << QNodeValue(Qt::blue) << 9 << "#0000ff";
    }

    void valueTextForms()
    {
        QFETCH(QNodeValue, value);
        QFETCH(int, type);
        QFETCH(QString, text);
        QCOMPARE(int(value.Type()), type);
        QCOMPARE(value.Value(), text);
        QCOMPARE(value.toQString(), text);
    }

    // A value built from a type alone is both null and empty. A null char pointer gives a null
    // string, and "" is empty but not null. Changing the type keeps the existing text, here "1".
    void nullAndEmptyValues()
    {
        const QNodeValue none(QNodeValue::VT_RECT);
        QCOMPARE(none.Type(), QNodeValue::VT_RECT);
        QVERIFY(none.isNull() && none.isEmpty());

        const QNodeValue fromNullPointer(static_cast<const char*>(nullptr));
        QCOMPARE(fromNullPointer.Type(), QNodeValue::VT_STRING);
        QVERIFY(fromNullPointer.isNull());

        const QNodeValue empty(QStringLiteral(""));
        QVERIFY(empty.isEmpty() && !empty.isNull());

        QNodeValue copy(QPoint(1, 2));
        copy = QNodeValue(true);
        QCOMPARE(copy.Type(), QNodeValue::VT_BOOL);
        QCOMPARE(copy.Value(), QStringLiteral("1"));
        copy.setType(QNodeValue::VT_STRING);
        QCOMPARE(copy.Value(), QStringLiteral("1"));
    }

    // toInt and toUInt read a leading number and ignore what follows, while toQInt64 gives 0
    // unless the whole text is a number. "-1" read as unsigned wraps to 4294967295, and 9000000000
    // keeps only its low 32 bits as int or uint.
    void integerReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<uint>("asUInt");
        QTest::addColumn<qint64>("asInt64");
        QTest::newRow("plain") << "42" << 42 << 42u << qint64(42);
        QTest::newRow("trailing letters") << "12abc" << 12 << 12u << qint64(0);
        QTest::newRow("blank, number, word") << " 42 xyz" << 42 << 42u << qint64(0);
        QTest::newRow("minus one") << "-1" << -1 << 4294967295u << qint64(-1);
        QTest::newRow("no digits") << "xyz" << 0 << 0u << qint64(0);
        QTest::newRow("empty") << "" << 0 << 0u << qint64(0);
        QTest::newRow("beyond int") << "9000000000" << int(9000000000LL & 0xffffffff) << uint(9000000000LL & 0xffffffff)
                                    << qint64(9000000000LL);
    }

    void integerReading()
    {
        QFETCH(QString, text);
        const QNodeValue value(text);
        QTEST(value.toInt(), "asInt");
        QTEST(value.toUInt(), "asUInt");
        QTEST(value.toQInt64(), "asInt64");
    }

    void otherNumbersReading()
    {
        QCOMPARE(QNodeValue("18446744073709551615").toQUInt64(), Q_UINT64_C(18446744073709551615));
        QCOMPARE(QNodeValue("2.5").toDouble(), 2.5);
        QCOMPARE(QNodeValue("2.5").toFloat(), 2.5f);
        QCOMPARE(QNodeValue("2.5x").toDouble(), 0.0);
        QCOMPARE(QNodeValue(QPoint(1, 2)).toInt(), 1);
    }

    // Case does not matter for TRUE and yes, and any non-zero number reads as true.
    void boolReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("null") << QString() << false;
    }

    void boolReading()
    {
        QFETCH(QString, text);
        QTEST(QNodeValue(text).toBool(), "expected");
    }

    // Point and size need exactly two parts, and an empty part reads as 0. On any other shape the
    // size becomes (-1, -1), an invalid QSize. A rect needs four non-empty parts and otherwise
    // reads as all zeros.
    void geometryReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("two parts") << "3,4" << QPoint(3, 4) << QSize(3, 4) << QRect(0, 0, 0, 0);
        QTest::newRow("three parts") << "3,4,5" << QPoint(0, 0) << QSize(-1, -1) << QRect(0, 0, 0, 0);
        QTest::newRow("empty first part") << ",7" << QPoint(0, 7) << QSize(0, 7) << QRect(0, 0, 0, 0);
        QTest::newRow("four parts") << "5,6,10,20" << QPoint(0, 0) << QSize(-1, -1) << QRect(5, 6, 10, 20);
        QTest::newRow("empty middle of rect") << "3,,4" << QPoint(0, 0) << QSize(-1, -1) << QRect(0, 0, 0, 0);
        QTest::newRow("negative origin") << "-5,-6,10,20" << QPoint(0, 0) << QSize(-1, -1) << QRect(-5, -6, 10, 20);
    }

    void geometryReading()
    {
        QFETCH(QString, text);
        const QNodeValue value(text);
        QTEST(value.toQPoint(), "point");
        QTEST(value.toQSize(), "size");
        QTEST(value.toQRect(), "rect");
    }

    // Hex and colour names parse like QColor's; text that names no colour gives an invalid colour.
    void colourReading()
    {
        QCOMPARE(QNodeValue("#00ff80").toQColor(), QColor(0, 255, 128));
        QCOMPARE(QNodeValue("red").toQColor(), QColor(Qt::red));
        QVERIFY(!QNodeValue("no colour").toQColor().isValid());
        QCOMPARE(QNodeValue(QColor(1, 2, 3)).toQColor(), QColor(1, 2, 3));
    }

    // A named child with a value is an attribute, a named child of type VT_NONE is an element, and
    // a nameless one is text. Elements refuse SetValue, and FindAttribute finds only attributes.
    void childRoles()
    {
        QXMLElement root(QStringLiteral("root"));
        QXMLElement* attribute = root.AddChild(QStringLiteral("a"), QNodeValue(5));
        QXMLElement* plain = root.AddChild(QStringLiteral("e"), QNodeValue(QNodeValue::VT_NONE));
        QXMLElement* text = root.AddChild(QString(), QNodeValue("t"));
        QVERIFY(attribute->IsAttribute() && !attribute->IsElement());
        QVERIFY(plain->IsElement() && !plain->IsAttribute());
        QVERIFY(!text->IsElement() && !text->IsAttribute());
        QVERIFY(root.IsElement());

        QVERIFY(attribute->SetValue(QNodeValue(6)));
        QVERIFY(text->SetValue(QNodeValue("u")));
        QVERIFY(!plain->SetValue(QNodeValue(7)));
        QCOMPARE(plain->GetValue().Type(), QNodeValue::VT_NONE);
        QVERIFY(root.FindAttribute(QStringLiteral("a")));
        QVERIFY(!root.FindAttribute(QStringLiteral("e")));

        // A named leaf with a tag but a child becomes an element.
        attribute->AddChild(QStringLiteral("x"), QNodeValue(QNodeValue::VT_NONE));
        QVERIFY(attribute->IsElement() && !attribute->IsAttribute());
    }

    // GetChildArrayIndexOf picks the n-th child with that name, so index 1 is the second k, and 2,
    // 3 or -1 give null. A missing child's value is an empty string.
    void childLookupAndRemoval()
    {
        QXMLElement root(QStringLiteral("root"));
        QXMLElement* firstK = root.AddChild(QStringLiteral("k"), QNodeValue(1));
        root.AddChild(QStringLiteral("j"), QNodeValue(2));
        QXMLElement* secondK = root.AddChild(QStringLiteral("k"), QNodeValue(3));

        QCOMPARE(root.GetChild(QStringLiteral("k")), firstK);
        QCOMPARE(root.GetChildArrayIndexOf(QStringLiteral("k"), 1), secondK);
        QCOMPARE(root.GetChildArrayIndexOf(QStringLiteral("k"), 3), nullptr);
        QCOMPARE(root.GetChildArrayIndexOf(QStringLiteral("k"), 2), nullptr);
        QCOMPARE(root.GetChildArrayIndexOf(QStringLiteral("k"), -1), nullptr);
        QCOMPARE(root.GetChildArraySize(QStringLiteral("k")), 2);
        QCOMPARE(root.GetChildren(QStringLiteral("k")), (QList<QXMLElement*>{firstK, secondK}));
        QCOMPARE(root.GetChildAt(3), nullptr);
        QCOMPARE(root.GetChildValue(QStringLiteral("j")).toInt(), 2);
        const QNodeValue missing = root.GetChildValue(QStringLiteral("none"));
        QVERIFY(missing.isEmpty());
        QCOMPARE(missing.Type(), QNodeValue::VT_STRING);

        // The copy starts as k|j|k; RemoveChild with true drops only the first k, while the false
        // call on root drops every k.
        QXMLElement firstOnly(&root);
        QVERIFY(firstOnly.RemoveChild(QStringLiteral("k"), true));
        QCOMPARE(names(firstOnly), QStringLiteral("j|k"));
        QVERIFY(root.RemoveChild(QStringLiteral("k"), false));
        QCOMPARE(names(root), QStringLiteral("j"));
        QVERIFY(!root.RemoveChild(QStringLiteral("k"), false));
        QVERIFY(!root.RemoveChildAt(1));

        // A false add inserts the object itself, and the false removal takes it out again. The
        // true add inserts a different object, so GetChild does not return stranger, and the test
        // frees stranger itself.
        auto* stranger = new QXMLElement(QStringLiteral("s"));
        QVERIFY(!root.RemoveChild(stranger, true));
        QVERIFY(root.AddChild(stranger, false));
        QVERIFY(root.RemoveChild(stranger, false));
        QVERIFY(root.AddChild(stranger, true));
        QVERIFY(root.GetChild(QStringLiteral("s")) != stranger);
        delete stranger;
        QVERIFY(!root.AddChild(nullptr, false));
        QVERIFY(root.Clear());
        QCOMPARE(root.GetChildCount(), 0);
    }

    // The copy is deep, so clearing the source's child leaves the copy's attribute a = 1 in place.
    // Copying from null gives an empty name and VT_NONE.
    void deepCopyIsIndependent()
    {
        QXMLElement source(QStringLiteral("root"));
        source.AddChild(QStringLiteral("child"), QNodeValue(QNodeValue::VT_NONE))
            ->AddChild(QStringLiteral("a"), QNodeValue(1));
        QXMLElement copy(&source);
        source.GetChild(QStringLiteral("child"))->Clear();
        QCOMPARE(copy.GetChild(QStringLiteral("child"))->GetChildValue(QStringLiteral("a")).toInt(), 1);

        QXMLElement fromNull(static_cast<const QXMLElement*>(nullptr));
        QVERIFY(fromNull.GetName().isEmpty());
        QCOMPARE(fromNull.GetValue().Type(), QNodeValue::VT_NONE);
    }

    // Names starting with xml, Xml or XML are rejected, while xML passes. The first character must
    // be an ASCII letter, blanks are allowed only around the name and are trimmed, and hyphens are
    // allowed inside.
    void nameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "data" << true;
        QTest::newRow("xml prefix") << "xmlData" << false;
        QTest::newRow("Xml prefix") << "Xml1" << false;
        QTest::newRow("XML prefix") << "XMLx" << false;
        QTest::newRow("mixed xML") << "xMLdata" << true;
        QTest::newRow("digit first") << "1abc" << false;
        QTest::newRow("underscore first") << "_x" << false;
        QTest::newRow("blank inside") << "a b" << false;
        QTest::newRow("hyphen") << "a-b" << true;
        QTest::newRow("surrounding blanks") << "  ok\t" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("non-ASCII first") << "Ärger" << false;
    }

    void nameRule()
    {
        QFETCH(QString, name);
        QTEST(QXMLElement().isXmlNameRule(name), "valid");
    }

    // Attributes go into the start tag and text lines come before child elements. Children with
    // invalid names (xmlData and its subtree, 1bad) and an empty text child write nothing. A bool
    // attribute with no value writes an empty string, and &, < and > are escaped.
    void writingPutsAttributesAndTextBeforeElements()
    {
        QXMLElement root(QStringLiteral("root"));
        QXMLElement* child = root.AddChild(QStringLiteral("child"), QNodeValue(QNodeValue::VT_NONE));
        child->AddChild(QStringLiteral("leaf"), QNodeValue(QNodeValue::VT_NONE));
        root.AddChild(QStringLiteral("id"), QNodeValue(7));
        root.AddChild(QString(), QNodeValue("body & <text>"));
        root.AddChild(QStringLiteral("flag"), QNodeValue(QNodeValue::VT_BOOL));
        root.AddChild(QString(), QNodeValue(QStringLiteral("")));
        root.AddChild(QStringLiteral("xmlData"), QNodeValue(QNodeValue::VT_NONE))
            ->AddChild(QStringLiteral("lost"), QNodeValue(QNodeValue::VT_NONE));
        root.AddChild(QStringLiteral("1bad"), QNodeValue(1));
        root.AddChild(QStringLiteral("xMLdata"), QNodeValue(QNodeValue::VT_NONE));

        QCOMPARE(bufferOf(root),
                 kDeclarationLine + "\r\n"
                     "<root id=\"7\" flag=\"\">\n"
                     "    body &amp; &lt;text&gt;\n"
                     "    <child>\n"
                     "        <leaf />\n"
                     "    </child>\n"
                     "    <xMLdata />\n"
                     "</root>\n");
    }

    // A text child that is an element's only content is written inline between its tags.
    void elementValueTextIsNotWritten()
    {
        QXMLElement root(QStringLiteral("root"));
        root.AddChild(QStringLiteral("e"), QNodeValue(QNodeValue::VT_NONE))->AddChild(QString(), QNodeValue("t"));
        QCOMPARE(bufferOf(root), kDeclarationLine + "\r\n<root>\n    <e>t</e>\n</root>\n");
    }

    // File export writes the declaration, a newline, and four blanks per nesting level. The false
    // bool text is written as 0, and an empty element collapses to a self-closing tag.
    void exportedFileHasDeclarationAndFourBlankIndent()
    {
        QXMLElement root(QStringLiteral("Root_Item"));
        QXMLElement* section = root.AddChild(QStringLiteral("COMMON"), QNodeValue(QNodeValue::VT_NONE));
        section->AddChild(QStringLiteral("bc_show_logs"), QNodeValue(QNodeValue::VT_NONE))
            ->AddChild(QString(), QNodeValue(false));
        section->AddChild(QStringLiteral("sc_name"), QNodeValue(QNodeValue::VT_NONE));
        const QString path = m_dir.path(QStringLiteral("export.xml"));
        QVERIFY(root.ExportXmlFile(path));

        QCOMPARE(QString::fromUtf8(m_dir.read(path)),
                 kDeclarationLine + "\n"
                     "<Root_Item>\n"
                     "    <COMMON>\n"
                     "        <bc_show_logs>0</bc_show_logs>\n"
                     "        <sc_name />\n"
                     "    </COMMON>\n"
                     "</Root_Item>\n");
    }

    // Settings and history files are written 0600, whatever the umask.
    void exportedFileIsPrivate()
    {
        QXMLElement root(QStringLiteral("Root_Item"));
        const QString path = m_dir.path(QStringLiteral("private.xml"));
        // umask(0) makes the resulting mode come from the export itself; the previous mask is
        // restored before any check can fail.
        const mode_t previous = umask(0);
        const bool exported = root.ExportXmlFile(path);
        umask(previous);
        QVERIFY(exported);
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }

    // Only a named element can be a root: a root with an int value is attribute-like, an
    // xml-prefixed name is reserved, and an empty name is nameless.
    void exportRefusesRootsThatAreNotElements_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("attribute-like root") << "root" << int(QNodeValue::VT_INT);
        QTest::newRow("reserved name") << "xmlRoot" << int(QNodeValue::VT_NONE);
        QTest::newRow("nameless") << "" << int(QNodeValue::VT_NONE);
    }

    // A refused export must leave the file already at the path untouched.
    void exportRefusesRootsThatAreNotElements()
    {
        QFETCH(QString, name);
        QFETCH(int, type);
        const QString path = m_dir.write(QStringLiteral("kept.xml"), "old content");
        QXMLElement root(name, QNodeValue(static_cast<QNodeValue::ValueType>(type)));
        QVERIFY(!root.ExportXmlFile(path));
        QCOMPARE(m_dir.read(path), QByteArray("old content"));
    }

    void exportToAnUnwritablePlaceFails()
    {
        QXMLElement root(QStringLiteral("root"));
        QVERIFY(!root.ExportXmlFile(m_dir.path(QStringLiteral("no/such/folder/file.xml"))));
    }

    // The declaration, comments and the processing instruction are dropped. Attributes read back
    // as strings, and only the text before the first child element is kept, so "u" does not appear
    // among the children.
    void readingKeepsAttributesLeadingTextAndElements()
    {
        const Tree root = tree(QXMLElement::CreateElementByBuffer(
            QStringLiteral("<?xml version=\"1.0\"?><!-- note --><a x=\"1\">t<b/>u<?pi x?><!-- c --><c y=\"2\"/></a>")));
        QVERIFY(root);
        QCOMPARE(root->GetName(), QStringLiteral("a"));
        QCOMPARE(root->GetValue().Type(), QNodeValue::VT_NONE);
        QCOMPARE(names(*root), QStringLiteral("x||b|c"));
        QCOMPARE(root->GetChildAt(0)->GetValue().Type(), QNodeValue::VT_STRING);
        QCOMPARE(root->GetChildAt(0)->GetValue().Value(), QStringLiteral("1"));
        QCOMPARE(root->GetChildAt(1)->GetValue().Value(), QStringLiteral("t"));
        QCOMPARE(root->GetChild(QStringLiteral("c"))->GetChildValue(QStringLiteral("y")).Value(), QStringLiteral("2"));
    }

    // Leading, trailing and doubled blanks and a newline must survive the write and the read, in
    // element text and in attribute values alike.
    void textAndAttributesKeepTheirBlanks()
    {
        QXMLElement root(QStringLiteral("root"));
        root.AddChild(QStringLiteral("path"), QNodeValue(QNodeValue::VT_NONE))
            ->AddChild(QString(), QNodeValue(QStringLiteral(" /home/a  b/Folder ")));
        root.AddChild(QStringLiteral("multi"), QNodeValue(QStringLiteral("line one\nline  two")));
        const QString path = m_dir.path(QStringLiteral("blanks.xml"));
        QVERIFY(root.ExportXmlFile(path));

        const Tree back = tree(QXMLElement::CreateElementByFile(path));
        QVERIFY(back);
        QCOMPARE(back->GetChild(QStringLiteral("path"))->GetChildValue(QString()).Value(),
                 QStringLiteral(" /home/a  b/Folder "));
        QCOMPARE(back->GetChildValue(QStringLiteral("multi")).Value(), QStringLiteral("line one\nline  two"));
    }

    // Parsing and exporting again must give back the same bytes, including the escapes and the
    // UTF-8 text.
    void fileRoundTripWritesTheSameDocument()
    {
        const QByteArray document = kDeclarationLine.toUtf8() + "\n"
                                    "<tr version=\"1.0\">\n"
                                    "    <Item>\n"
                                    "        <Text tr=\"Back up &amp; restore &lt;now&gt;\" />\n"
                                    "        <zh tr=\"立即备份\" />\n"
                                    "    </Item>\n"
                                    "    <Note>plain &amp; simple</Note>\n"
                                    "</tr>\n";
        const QString source = m_dir.write(QStringLiteral("source.xml"), document);
        const Tree root = tree(QXMLElement::CreateElementByFile(source));
        QVERIFY(root);
        const QString copy = m_dir.path(QStringLiteral("copy.xml"));
        QVERIFY(root->ExportXmlFile(copy));
        QCOMPARE(m_dir.read(copy), document);
    }

    // Empty, non-XML, unclosed and declaration-only input must all give a null root, from a file
    // and from a buffer alike.
    void unreadableSourcesGiveNoTree_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not xml") << QByteArray("just words");
        QTest::newRow("unclosed") << QByteArray("<a><b></a>");
        QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>");
    }

    void unreadableSourcesGiveNoTree()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.write(QStringLiteral("bad.xml"), content);
        QVERIFY(!QXMLElement::CreateElementByFile(path));
        QVERIFY(!QXMLElement::CreateElementByBuffer(QString::fromUtf8(content)));
    }

    // A missing file and an empty path give no tree, and ReleaseElement accepts null.
    void missingFileGivesNoTree()
    {
        QVERIFY(!QXMLElement::CreateElementByFile(m_dir.path(QStringLiteral("missing.xml"))));
        QVERIFY(!QXMLElement::CreateElementByFile(QString()));
        QXMLElement::ReleaseElement(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestXmlElement)
#include "tst_xmlelement.moc"
