// Keeps the translation table complete: every interface text that the code
// passes to tr(), QCoreApplication::translate() or the QT_TR_NOOP markers must
// have an item, and every item a translation into every interface language of
// the language list. The export's pages write only such texts (their writers'
// own test shows it), so this covers them too.

#include "QLanguageList.h"
#include "QTKTranslateFile.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// Top-level folders under PARLOWE_SOURCE_DIR whose sources are searched for interface texts. A
// folder missing from this list is never checked.
const QStringList kCodeFolders{"platform", "foundation", "engine", "controls", "views",
                               "shell",    "flows",      "browser", "media"};

// One text found in the code, paired with where it stands.
struct InterfaceText
{
    QString text;
    // Location as "file:line", used only in the warning for a missing text.
    QString where;
};

// Reads one or more adjacent C string literals from pos on ("a" "b" is "ab").
// False when no literal stands there, as in tr(variable).
bool readLiterals(const QString& code, int& pos, QString& text)
{
    // Becomes true after the first complete literal, so a later failed quote check still reports
    // success.
    bool any = false;
    text.clear();
    for (;;) {
        // Skipping whitespace, newlines included, is what joins "one " and "two" across a line
        // break into "one two".
        while (pos < code.size() && code.at(pos).isSpace())
            ++pos;
        // The position is left on the first non-space character after the last literal, so callers
        // can look for a comma there.
        if (pos >= code.size() || code.at(pos) != QLatin1Char('"'))
            return any;
        // The scan ends at an unescaped quote, because an escaped quote is consumed at the
        // backslash step. For example, \"Trust\" yields "Trust" with its quotes.
        for (++pos; pos < code.size() && code.at(pos) != QLatin1Char('"'); ++pos) {
            QChar c = code.at(pos);
            if (c == QLatin1Char('\\') && pos + 1 < code.size()) {
                c = code.at(++pos);
                if (c == QLatin1Char('n'))
                    c = QLatin1Char('\n');
                else if (c == QLatin1Char('t'))
                    c = QLatin1Char('\t');
            }
            text += c;
        }
        // Steps past the closing quote before looking for an adjacent literal.
        ++pos;
        any = true;
    }
}

// Counts the newlines before pos and adds one. For example, a position on the third line has two
// newlines before it and gives 3.
int lineOf(const QString& code, int pos)
{
    return code.leftRef(pos).count(QLatin1Char('\n')) + 1;
}

// The interface texts of one source file, with where they stand.
QVector<InterfaceText> interfaceTexts(const QString& code, const QString& fileName)
{
    // These calls take the text as their first argument. The \b stops "str(" and "attr(" from
    // matching, while "QObject::tr(" still matches because ':' is not a word character.
    static const QRegularExpression sourceOnly(QStringLiteral("\\b(?:tr|trUtf8|QT_TR_NOOP|QT_TR_NOOP_UTF8)\\s*\\("));
    // These calls take a context first and the text second. The \b rules out names such as
    // mytranslate.
    static const QRegularExpression withContext(QStringLiteral("\\b(?:translate|QT_TRANSLATE_NOOP)\\s*\\("));
    QVector<InterfaceText> found;
    // pos is a copy here, so the reported line is the one where the literal run ends. Empty texts
    // such as tr("") and non-literal arguments are dropped.
    auto take = [&](int pos) {
        QString text;
        if (readLiterals(code, pos, text) && !text.isEmpty())
            found.append({text, QStringLiteral("%1:%2").arg(fileName).arg(lineOf(code, pos))});
    };
    // capturedEnd lies just after the '('. All tr-style texts are listed before all
    // translate-style texts, each group in file order.
    for (auto it = sourceOnly.globalMatch(code); it.hasNext();)
        take(it.next().capturedEnd());
    for (auto it = withContext.globalMatch(code); it.hasNext();) {
        int pos = it.next().capturedEnd();
        QString context;
        // A context that is not a literal skips the call entirely, even when the text itself is a
        // literal.
        if (!readLiterals(code, pos, context))
            continue;
        while (pos < code.size() && code.at(pos).isSpace())
            ++pos;
        // Only a comma right after the context leads on to the text.
        if (pos < code.size() && code.at(pos) == QLatin1Char(','))
            take(pos + 1);
    }
    return found;
}

// Placeholders are sorted so that their order in a sentence does not matter, and duplicates are
// kept. For example, "%2 of %1" gives ["%1","%2"], while "%1 %1" differs from "%1".
QStringList placeholders(const QString& text)
{
    // Matches one digit only, so %10 is read as %1.
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

QString tablePath()
{
    return QStringLiteral(PARLOWE_SOURCE_DIR "/resources/data/Language/Translate.xml");
}

QString languageListPath()
{
    return QStringLiteral(PARLOWE_SOURCE_DIR "/resources/data/Language/Language.xml");
}

} // namespace

// initTestCase loads the table and the language list once. Every other test reads m_items and
// m_languageCodes from it.
class TestTranslationTable : public QObject
{
    Q_OBJECT

private:
    // The table's items in file order.
    QVector<QTKTranslateNode> m_items;
    // The listed languages' codes but English's, whose text is the item's own.
    QStringList m_languageCodes;

private slots:
    void initTestCase()
    {
        QTKTranslateFile table;
        // A table that fails to load, an empty table, or a language list with faults stops the
        // whole run here.
        QVERIFY2(table.readTranslateFile(tablePath()), qPrintable(tablePath()));
        m_items = table.getContextList();
        QVERIFY(!m_items.isEmpty());
        QStringList faults;
        const QLanguageList languages = QLanguageList::read(languageListPath(), &faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        m_languageCodes = languages.codes();
        // removeOne drops only the first occurrence of English's code.
        m_languageCodes.removeOne(languages.english().code);
        QVERIFY(!m_languageCodes.isEmpty());
    }

    void textsAreFoundInEveryCallForm_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("texts");
        // Each row pairs a code fragment with the texts expected, in the order interfaceTexts
        // returns them.
        QTest::newRow("tr") << "label->setText(tr(\"Back up\"));" << QStringList{"Back up"};
        QTest::newRow("qualified tr") << "QObject::tr( \"OK\" )" << QStringList{"OK"};
        QTest::newRow("escapes") << "tr(\"Tap \\\"Trust\\\" now\\n\")" << QStringList{"Tap \"Trust\" now\n"};
        QTest::newRow("joined literals") << "tr(\"one \"\n     \"two\")" << QStringList{"one two"};
        QTest::newRow("non-ASCII") << "tr(\"Grüße\")" << QStringList{"Grüße"};
        QTest::newRow("translate") << "QCoreApplication::translate(\"Page\", \"Exit\")" << QStringList{"Exit"};
        QTest::newRow("markers") << "QT_TR_NOOP(\"Photos\"), QT_TRANSLATE_NOOP(\"Cat\", \"Videos\")"
                                 << QStringList{"Photos", "Videos"};
        QTest::newRow("variable") << "tr(text); translate(context, text)" << QStringList{};
        QTest::newRow("other names") << "str(\"x\"); attr(\"y\"); mytranslate(\"a\", \"b\")" << QStringList{};
        QTest::newRow("empty") << "tr(\"\")" << QStringList{};
    }

    void textsAreFoundInEveryCallForm()
    {
        QFETCH(QString, code);
        QStringList texts;
        // The file name only shapes the location and plays no part in the comparison.
        for (const InterfaceText& found : interfaceTexts(code, QStringLiteral("x.cpp")))
            texts << found.text;
        QTEST(texts, "texts");
    }

    void everyItemIsTranslatedIntoEveryLanguage()
    {
        QStringList faults;
        QSet<QString> keys;
        for (const QTKTranslateNode& item : qAsConst(m_items)) {
            // A duplicated key is reported but still checked, so its missing translations are also
            // listed.
            if (keys.contains(item.key))
                faults << QStringLiteral("\"%1\" stands twice").arg(item.key);
            keys.insert(item.key);
            // The reference markers come from the "en" translation when present, else from the
            // item's text. For example, "%1 of %2" against German "%2 von %1" gives ["%1","%2"] on
            // both sides and passes.
            const QStringList markers = placeholders(item.translations.value(QStringLiteral("en"), item.text));
            for (const QString& code : qAsConst(m_languageCodes)) {
                // Trimming means a translation of only spaces counts as missing.
                const QString translated = item.translations.value(code).trimmed();
                if (translated.isEmpty())
                    faults << QStringLiteral("\"%1\" has no %2 translation").arg(item.key, code);
                else if (placeholders(translated) != markers)
                    faults << QStringLiteral("\"%1\": the %2 translation has other placeholders").arg(item.key, code);
            }
        }
        // All faults are printed before a single verify, so one run shows every gap.
        for (const QString& fault : qAsConst(faults))
            qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults in %2").arg(faults.size()).arg(tablePath())));
    }

    // One word for one thing in each language: never the other word for it, nor a misspelling.
    void aThingHasOneWordInEachLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("avoided");
        QTest::newRow("English: transferring") << "en" << "Transfering";
        QTest::newRow("German: Sicherung, not Backup") << "de" << "Backup";
    }

    // For English the check reads the item's en translation or its text, plus its key. For other
    // languages it reads that language's translation only.
    void aThingHasOneWordInEachLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, avoided);
        // The \b bounds and escaping make this a whole-word, case-sensitive match. "Backups" and
        // "backup" pass, while "Backup-Datei" fails.
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(avoided)));
        QStringList found;
        for (const QTKTranslateNode& item : qAsConst(m_items)) {
            const QString text = code == QLatin1String("en") ? item.translations.value(code, item.text)
                                                             : item.translations.value(code);
            if (text.contains(word) || (code == QLatin1String("en") && item.key.contains(word)))
                found << item.key;
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    void everyInterfaceTextOfTheCodeIsInTheTable()
    {
        QSet<QString> keys;
        for (const QTKTranslateNode& item : qAsConst(m_items))
            keys.insert(item.key);

        QStringList missing;
        for (const QString& folder : kCodeFolders) {
            const QString root = QStringLiteral(PARLOWE_SOURCE_DIR "/") + folder;
            // Covers .cpp, .h and .mm files in every subfolder.
            QDirIterator files(root, {"*.cpp", "*.h", "*.mm"}, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                // A file that cannot be opened ends the test at this point.
                QVERIFY(file.open(QIODevice::ReadOnly));
                // Cuts the path to start at the folder name. For example, root ".../views" and
                // file ".../views/a/b.cpp" give "views/a/b.cpp".
                const QString relative = file.fileName().mid(root.size() - folder.size());
                for (const InterfaceText& found : interfaceTexts(QString::fromUtf8(file.readAll()), relative)) {
                    if (!keys.contains(found.text))
                        missing << QStringLiteral("%1: \"%2\"").arg(found.where, found.text);
                }
            }
        }
        // Only identical "where: text" lines collapse, so one text missing in two places is listed
        // twice.
        missing.removeDuplicates();
        for (const QString& line : qAsConst(missing))
            qWarning("missing from the translation table: %s", qPrintable(line));
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("%1 interface texts have no item in %2").arg(missing.size()).arg(tablePath())));
    }
};

// Runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestTranslationTable)
#include "tst_translationtable.moc"
