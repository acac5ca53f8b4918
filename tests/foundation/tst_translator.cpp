/*
 * Tests the translation table's file handling and the translator built on it. QTKTranslateFile
 * reads items keyed by their Text source, writes them back byte for byte, merges new nodes and
 * imports Qt TS files. QTKTranslator looks texts up by source alone, ignoring context,
 * disambiguation and count, and falls back to the source text. Each test writes its inputs into
 * m_dir, reusing names such as Translate.xml, so no test depends on another's files. One test
 * installs the translator on QCoreApplication and switches languages while it is installed.
 */
#include "QTKProjectPath.h"
#include "QTKTranslateFile.h"
#include "QTKTranslator.h"
#include "ScratchFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QtTest>

namespace {

// Builds an item whose key and text are both the given string.
QTKTranslateNode node(const QString& key, const QMap<QString, QString>& translations)
{
    QTKTranslateNode item;
    item.key = key;
    item.text = key;
    item.translations = translations;
    return item;
}

// A table of two items written in the table's own format.
const QByteArray kTable = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                          "<tr version=\"1.0\">\n"
                          "    <Item>\n"
                          "        <Text tr=\"Back up\" />\n"
                          "        <de tr=\"Sichern\" />\n"
                          "        <fr tr=\"\" />\n"
                          "        <jp tr=\"バックアップ\" />\n"
                          "    </Item>\n"
                          "    <Item>\n"
                          "        <Text tr=\"Exit\" />\n"
                          "        <de tr=\"Beenden\" />\n"
                          "    </Item>\n"
                          "</tr>\n";

// A dialog text, as a page would have it.
class ExitQuestion
{
    // Gives this plain class a static tr() with context "ExitQuestion", which goes through the
    // installed translators.
    Q_DECLARE_TR_FUNCTIONS(ExitQuestion)

public:
    static QString question() { return tr("Exit"); }
};

} // namespace

class TestTranslator : public QObject
{
    Q_OBJECT

private:
    // The folder holding this object's test files. Its write() returns the written path, as the
    // calls use it.
    ScratchFolder m_dir;

private slots:
    void readingAndWritingKeepTheTable()
    {
        QTKTranslateFile table;
        QVERIFY(table.readTranslateFile(m_dir.write(QStringLiteral("Translate.xml"), kTable)));
        const QVector<QTKTranslateNode> items = table.getContextList();
        // The fr entry stays as an empty translation, and Exit lacks jp. The lookup rows depend on
        // both.
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].key, QStringLiteral("Back up"));
        QCOMPARE(items[0].text, QStringLiteral("Back up"));
        QCOMPARE(items[0].translations.value(QStringLiteral("jp")), QStringLiteral("バックアップ"));
        QVERIFY(items[0].translations.contains(QStringLiteral("fr")));

        const QString copy = m_dir.path(QStringLiteral("copy.xml"));
        QVERIFY(table.saveTranslateFile(copy));
        // A byte-for-byte match fixes item order, indentation and the XML header of the saved
        // form.
        QCOMPARE(m_dir.read(copy), kTable);
        // Both an empty path and a folder that does not exist give false.
        QVERIFY(!table.saveTranslateFile(QString()));
        QVERIFY(!table.saveTranslateFile(m_dir.path(QStringLiteral("no/folder/t.xml"))));
    }

    void readingSkipsWhatIsNotAnItem()
    {
        // Neither the root's name nor its version is checked. Only elements named exactly Item
        // with a non-empty Text tr become items.
        const QString path = m_dir.write(QStringLiteral("odd.xml"),
                                       "<anything version=\"2\">"
                                       "<item><Text tr=\"lower-case item\"/></item>"
                                       "<Item><Text/><de tr=\"no source\"/></Item>"
                                       "<Item><Text tr=\"\"/><de tr=\"empty source\"/></Item>"
                                       "<Item><DE tr=\"Eins\"/><text tr=\"lower\"/><Text tr=\"One\"/><de tr=\"Ein\"/></Item>"
                                       "</anything>");
        QTKTranslateFile table;
        QVERIFY(table.readTranslateFile(path));
        const QVector<QTKTranslateNode> items = table.getContextList();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].key, QStringLiteral("One"));
        QCOMPARE(items[0].translations.value(QStringLiteral("de")), QStringLiteral("Ein"));
        // A lower-case text child is stored as a translation under the code "text" and not used as
        // the source.
        QCOMPARE(items[0].translations.value(QStringLiteral("text")), QStringLiteral("lower"));
    }

    void anUnreadableTableChangesNothing()
    {
        QTKTranslateFile table;
        QVERIFY(table.readTranslateFile(m_dir.write(QStringLiteral("Translate.xml"), kTable)));
        // Both a broken file and a missing file leave the two items read earlier in place.
        QVERIFY(!table.readTranslateFile(m_dir.write(QStringLiteral("broken.xml"), "<tr><Item>")));
        QVERIFY(!table.readTranslateFile(m_dir.path(QStringLiteral("missing.xml"))));
        QCOMPARE(table.getContextList().size(), 2);

        QTKTranslator translator;
        QVERIFY(translator.loadFile(m_dir.path(QStringLiteral("Translate.xml"))));
        // A failed load keeps the translator's earlier table, so Exit still answers in German.
        QVERIFY(!translator.loadFile(m_dir.path(QStringLiteral("broken.xml"))));
        QCOMPARE(translator.translateByKey(QStringLiteral("Exit"), QStringLiteral("de")), QStringLiteral("Beenden"));
    }

    void anEmptyTableAnswersInEnglish()
    {
        QTKTranslator translator;
        QVERIFY(translator.isEmpty());
        QVERIFY(translator.loadFile(m_dir.write(QStringLiteral("empty.xml"), "<tr version=\"1.0\"/>")));
        // A table with no items counts as empty, and every text then comes back unchanged.
        QVERIFY(translator.isEmpty());
        translator.setCurLanCode(QStringLiteral("de"));
        QCOMPARE(translator.translate("Any", "Exit"), QStringLiteral("Exit"));
    }

    void lookupIsBySourceTextAlone_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("German") << "de" << "Back up" << "Sichern";
        QTest::newRow("Japanese") << "jp" << "Back up" << "バックアップ";
        // An empty translation falls back to the source text, the same as a missing language.
        QTest::newRow("empty translation") << "fr" << "Back up" << "Back up";
        QTest::newRow("language missing") << "jp" << "Exit" << "Exit";
        QTest::newRow("unknown text") << "de" << "Not in the table" << "Not in the table";
        // Keys are compared case-sensitively.
        QTest::newRow("case matters") << "de" << "back up" << "back up";
        QTest::newRow("empty code") << "" << "Exit" << "Exit";
        // An empty key comes back empty.
        QTest::newRow("empty key") << "de" << "" << "";
    }

    void lookupIsBySourceTextAlone()
    {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QTKTranslator translator;
        QVERIFY(translator.loadFile(m_dir.write(QStringLiteral("Translate.xml"), kTable)));
        // The same answer is expected three ways: by key with an explicit code, and through
        // translate() with different contexts, a disambiguation and a count.
        QTEST(translator.translateByKey(key, code), "expected");
        translator.setCurLanCode(code);
        // translate() takes const char*, so the key is kept as UTF-8 bytes alive across both
        // calls.
        const QByteArray source = key.toUtf8();
        QTEST(translator.translate("FirstContext", source.constData()), "expected");
        QTEST(translator.translate("OtherContext", source.constData(), "disambiguation", 3), "expected");
    }

    void theFirstOfTwoItemsAnswers()
    {
        QByteArray twice = kTable;
        // Appends a second Exit item with a different German text and an added Japanese text.
        twice.replace("</tr>", "    <Item>\n        <Text tr=\"Exit\" />\n        <de tr=\"Verlassen\" />\n"
                               "        <jp tr=\"終了\" />\n    </Item>\n</tr>");
        const QString path = m_dir.write(QStringLiteral("twice.xml"), twice);
        QTKTranslator translator;
        QVERIFY(translator.loadFile(path));
        QCOMPARE(translator.translateByKey(QStringLiteral("Exit"), QStringLiteral("de")), QStringLiteral("Beenden"));
        // The second item's jp is never consulted, so Japanese falls back to the source.
        QCOMPARE(translator.translateByKey(QStringLiteral("Exit"), QStringLiteral("jp")), QStringLiteral("Exit"));

        QTKTranslateFile table;
        QVERIFY(table.readTranslateFile(path));
        QVERIFY(table.saveTranslateFile(path));
        // Reading and saving keep both duplicates, byte for byte.
        QCOMPARE(m_dir.read(path), twice);
    }

    void switchingTheLanguageAtRunTimeGivesTheNewTexts()
    {
        // Uses the project's real table, so Exit, Cancel and their German and Japanese texts must
        // exist there.
        const QString path = QTKProjectPath::getResourcePath(QStringLiteral("/Language/Translate.xml"));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QTKTranslator translator;
        QVERIFY(translator.loadFile(path));
        // Once installed, tr() and QCoreApplication::translate both reach this translator.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QCOMPARE(translator.curLanCode(), QStringLiteral("en"));
        QCOMPARE(ExitQuestion::question(), QStringLiteral("Exit"));

        // Switching the language takes effect on the next lookup without reinstalling.
        translator.setCurLanguage(TK_PRO::LANG_GERMAN);
        QCOMPARE(ExitQuestion::question(), QStringLiteral("Beenden"));
        QCOMPARE(QCoreApplication::translate("AnyPage", "Cancel"), QStringLiteral("Abbrechen"));
        translator.setCurLanguage(TK_PRO::LANG_JAPANESE);
        QCOMPARE(translator.curLanCode(), QStringLiteral("jp"));
        QCOMPARE(ExitQuestion::question(), QStringLiteral("終了"));
        translator.setCurLanguage(TK_PRO::LANG_ENGLISH);
        QCOMPARE(ExitQuestion::question(), QStringLiteral("Exit"));
        QCOMPARE(QCoreApplication::translate("AnyPage", "Not a known text"), QStringLiteral("Not a known text"));
        // Also checks that removal succeeds before the translator goes out of scope.
        QVERIFY(QCoreApplication::removeTranslator(&translator));
    }

    void mergingKeepsPresentTranslations()
    {
        QTKTranslateFile table;
        QVERIFY(table.readTranslateFile(m_dir.write(QStringLiteral("Translate.xml"), kTable)));
        table.addTranslateNode({
            node(QStringLiteral("Back up"), {{"de", ""}, {"es", ""}, {"jp", "バックアップする"}}),
            node(QStringLiteral("New text"), {{"zh", "新文本"}}),
            node(QString(), {{"de", "no key"}}),
        });
        QVector<QTKTranslateNode> items = table.getContextList();
        QCOMPARE(items.size(), 4);
        // An empty incoming translation keeps the present "Sichern". A new language "es" is added
        // even though it is empty. The non-empty jp replaces the old one.
        QCOMPARE(items[0].translations.value(QStringLiteral("de")), QStringLiteral("Sichern"));
        QVERIFY(items[0].translations.contains(QStringLiteral("es")));
        QCOMPARE(items[0].translations.value(QStringLiteral("jp")), QStringLiteral("バックアップする"));
        QCOMPARE(items[2].key, QStringLiteral("New text"));
        // A text unknown to the table is appended after the existing items, and so is the node
        // with an empty key.
        QVERIFY(items[3].key.isEmpty());

        // Two nodes of one text both merge into the first item with it, in order.
        table.addTranslateNode({node(QStringLiteral("Exit"), {{"de", "Verlassen"}}),
                                node(QStringLiteral("Exit"), {{"de", "Schließen"}, {"fr", "Quitter"}})});
        items = table.getContextList();
        // The count stays at 4, and the later node's German wins.
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[1].translations.value(QStringLiteral("de")), QStringLiteral("Schließen"));
        QCOMPARE(items[1].translations.value(QStringLiteral("fr")), QStringLiteral("Quitter"));
    }

    void codeNames()
    {
        // Maps English language names to codes. Lookup is case-sensitive, and locale names such as
        // zh_CN give an empty string.
        QCOMPARE(getCodeName(QStringLiteral("Chinese")), QStringLiteral("zh"));
        QCOMPARE(getCodeName(QStringLiteral("Japanese")), QStringLiteral("jp"));
        QCOMPARE(getCodeName(QStringLiteral("English")), QStringLiteral("en"));
        QCOMPARE(getCodeName(QStringLiteral("chinese")), QString());
        QCOMPARE(getCodeName(QStringLiteral("zh_CN")), QString());
    }

    void importingTsFiles()
    {
        const QByteArray ts = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                              "<TS version=\"2.1\" language=\"zh_CN\">\n"
                              "<context><name>Page</name>\n"
                              "  <message><location filename=\"page.cpp\" line=\"3\"/>"
                              "<source>Back up</source><translation>备份</translation></message>\n"
                              "  <message><location filename=\"form.ui\" line=\"1\"/>"
                              "<source>Form only</source><translation>仅表单</translation></message>\n"
                              "  <message><location filename=\"form.ui\"/><location filename=\"page.cpp\"/>"
                              "<source>Both</source><translation>两者</translation></message>\n"
                              "  <message><location filename=\"page.cpp\"/>"
                              "<source>Gone</source><translation type=\"vanished\">已删除</translation></message>\n"
                              "  <message><source>Nowhere</source><translation>无处</translation></message>\n"
                              "  <message><location filename=\"page.cpp\"/><source>Zeta</source></message>\n"
                              "  <message><location filename=\"page.cpp\"/>"
                              "<source>Alpha</source><translation>旧</translation></message>\n"
                              "</context>\n"
                              "<context><name>Other</name>\n"
                              "  <message><location filename=\"other.cpp\"/>"
                              "<source>Alpha</source><translation>阿尔法</translation></message>\n"
                              "</context>\n"
                              "</TS>\n";
        const QString path = m_dir.write(QStringLiteral("Chinese.ts"), ts);

        QStringList codeTexts = QTKTranslateFile::getTextFromTsFile(path, true);
        codeTexts.sort();
        // With true, Form only (only a form.ui location), Gone (vanished) and Nowhere (no
        // location) drop out. Alpha, present in two contexts, comes back once, and Zeta counts
        // without a translation.
        QCOMPARE(codeTexts, (QStringList{"Alpha", "Back up", "Both", "Zeta"}));
        // With false, seven texts come back, against four with true.
        QCOMPARE(QTKTranslateFile::getTextFromTsFile(path, false).size(), 7);

        QVector<QTKTranslateNode> nodes{node(QStringLiteral("Back up"), {{"zh", "old"}, {"de", "Sichern"}})};
        // The language comes from the file name: Chinese gives zh through getCodeName.
        QTKTranslateFile::getTextFromTsFile(nodes, path, true);
        QCOMPARE(nodes.size(), 4);
        // The imported zh replaces the present one, and the German translation is untouched.
        QCOMPARE(nodes[0].translations.value(QStringLiteral("zh")), QStringLiteral("备份"));
        QCOMPARE(nodes[0].translations.value(QStringLiteral("de")), QStringLiteral("Sichern"));
        // New texts follow in the order Alpha, Both, Zeta, not the file's order, which has Both
        // first.
        QCOMPARE(nodes[1].key, QStringLiteral("Alpha"));
        // Of the two Alpha messages, the one from the Other context is what remains.
        QCOMPARE(nodes[1].translations.value(QStringLiteral("zh")), QStringLiteral("阿尔法"));
        QCOMPARE(nodes[2].key, QStringLiteral("Both"));
        QCOMPARE(nodes[3].key, QStringLiteral("Zeta"));
        QVERIFY(nodes[3].translations.contains(QStringLiteral("zh")));

        QVector<QTKTranslateNode> untouched;
        QTKTranslateFile::getTextFromTsFile(untouched, m_dir.write(QStringLiteral("zh_CN.ts"), ts), false);
        QTKTranslateFile::getTextFromTsFile(untouched, m_dir.write(QStringLiteral("chinese.ts"), ts), false);
        QTKTranslateFile::getTextFromTsFile(untouched, m_dir.path(QStringLiteral("German.ts")), false);
        // Neither zh_CN.ts nor chinese.ts names a language getCodeName knows, even with the same
        // content, and a missing file adds nothing either.
        QVERIFY(untouched.isEmpty());
    }
};

// Provides the QCoreApplication that installTranslator needs.
QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
