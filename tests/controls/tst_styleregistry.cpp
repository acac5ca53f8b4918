/*
 * Qt Test cases check QTKInitStyleManager, a singleton registry that maps a control type and a tag
 * name to a style function. InitStyle then looks up that function and applies it to a widget. The
 * test functions record their calls in g_calls, which init empties. cleanup releases the instance
 * after each test, so a tag registered in one test is absent in the next. That is why a second
 * test can register TKABOUT_DLG once without a warning.
 */
#include "QTKInitStyleManager.h"

#include <QLabel>
#include <QtTest>

namespace {

// Each style function appends its name here, so tests can tell which function InitStyle ran, or
// that none did.
QStringList g_calls;

void firstStyle(void* widget) { static_cast<QWidget*>(widget)->setObjectName("first"); g_calls << "first"; }
void secondStyle(void* widget) { static_cast<QWidget*>(widget)->setObjectName("second"); g_calls << "second"; }

} // namespace

class TestStyleRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init() { g_calls.clear(); }
    void cleanup() { QTKInitStyleManager::releaseInstance(); }

    void registeredFunctionStylesTheWidget()
    {
        QTKInitStyleManager* registry = QTKInitStyleManager::getInstance();
        QCOMPARE(QTKInitStyleManager::getInstance(), registry);
        // Register under an explicit tag. The button entry below uses the default tag.
        registry->setControlStyleFun(TK_UI::TKStyleDialog, firstStyle, "TKABOUT_DLG");
        registry->setControlStyleFun(TK_UI::TKStyleButton, secondStyle);

        QLabel widget;
        // The fourth argument is a note that appears only in the missing-style warning.
        QVERIFY(QTKInitStyleManager::InitStyle(&widget, TK_UI::TKStyleDialog, "TKABOUT_DLG", "about"));
        QCOMPARE(widget.objectName(), QStringLiteral("first"));
        QVERIFY(QTKInitStyleManager::InitStyle(&widget, TK_UI::TKStyleButton));
        QCOMPARE(widget.objectName(), QStringLiteral("second"));
        QCOMPARE(registry->controlStyle(TK_UI::TKStyleButton)->getControlType(), TK_UI::TKStyleButton);
    }

    void emptyTagMeansCommon()
    {
        QTKInitStyleManager* registry = QTKInitStyleManager::getInstance();
        // An empty tag is stored as "Common", so it can be fetched under that name.
        registry->setControlStyleFun(TK_UI::TKStyleLineEdit, firstStyle, QString());
        QVERIFY(registry->getControlStyleFun(TK_UI::TKStyleLineEdit, "Common") == &firstStyle);
        QVERIFY(registry->controlStyle(TK_UI::TKStyleLineEdit)->styleFunction("Common") == &firstStyle);

        registry->setControlStyleFun(TK_UI::TKStyleLabel, secondStyle, "Common");
        QLabel widget;
        // An empty tag looks up "Common" too: only the label's secondStyle runs, not the line
        // edit's firstStyle.
        QVERIFY(QTKInitStyleManager::InitStyle(&widget, TK_UI::TKStyleLabel, QString()));
        QCOMPARE(g_calls, QStringList{"second"});
    }

    void missingStyleWarnsWithTagAndNote()
    {
        // Only the "Other" tag exists, so the empty-tag lookup below falls back to "Common" and
        // misses.
        QTKInitStyleManager::getInstance()->setControlStyleFun(TK_UI::TKStyleButton, firstStyle, "Other");
        QLabel widget;
        QTest::ignoreMessage(QtWarningMsg, "Warning!!!QTKInitStyleManager::InitStyle:type(2)tagName(Common) "
                                           "StyleFun not configured!note(QTKStandardDialog::btn:1)");
        // On a miss InitStyle returns false, calls no function, and logs the type, the tag it used
        // and the note.
        QVERIFY(!QTKInitStyleManager::InitStyle(&widget, TK_UI::TKStyleButton, QString(), "QTKStandardDialog::btn:1"));
        QTest::ignoreMessage(QtWarningMsg, "Warning!!!QTKInitStyleManager::InitStyle:type(23)tagName(Missing) "
                                           "StyleFun not configured!note(n)");
        QVERIFY(!QTKInitStyleManager::InitStyle(&widget, TK_UI::TKStyleDialog, "Missing", "n"));
        QVERIFY(g_calls.isEmpty());

        QTest::ignoreMessage(QtWarningMsg, "QTKInitStyleManager::InitStyle: wgt is empty!");
        // A null widget fails with its own warning even though the "Other" tag is registered.
        QVERIFY(!QTKInitStyleManager::InitStyle(nullptr, TK_UI::TKStyleButton, "Other"));
    }

    void registeringATagTwiceWarnsAndKeepsTheSecond()
    {
        QTKInitStyleManager* registry = QTKInitStyleManager::getInstance();
        registry->setControlStyleFun(TK_UI::TKStyleDialog, firstStyle, "TKABOUT_DLG");
        QTest::ignoreMessage(QtWarningMsg,
                             "QTKBaseControlStyle::addStyle: type(23),tagName(TKABOUT_DLG) Style is exit! will cover old!");
        // Registering the same type and tag again warns and replaces the old function.
        registry->setControlStyleFun(TK_UI::TKStyleDialog, secondStyle, "TKABOUT_DLG");
        QVERIFY(registry->getControlStyleFun(TK_UI::TKStyleDialog, "TKABOUT_DLG") == &secondStyle);
    }

    void replacingAndRemovingTypes()
    {
        QTKInitStyleManager* registry = QTKInitStyleManager::getInstance();
        registry->setControlStyleFun(TK_UI::TKStyleWidget, firstStyle, "a");
        registry->setControlStyleFun(TK_UI::TKStyleWidget, secondStyle, "b");

        // addControlStyle on an existing type returns a new empty entry. The tags "a" and "b" are
        // gone.
        QTKBaseControlStyle* fresh = registry->addControlStyle(TK_UI::TKStyleWidget);
        QCOMPARE(registry->controlStyle(TK_UI::TKStyleWidget), fresh);
        QVERIFY(registry->getControlStyleFun(TK_UI::TKStyleWidget, "a") == nullptr);
        QVERIFY(registry->getControlStyleFun(TK_UI::TKStyleWidget, "b") == nullptr);

        fresh->addStyle("c", firstStyle);
        QVERIFY(fresh->removeStyle("c"));
        // removeStyle reports whether the tag existed: true the first time, false after.
        QVERIFY(!fresh->removeStyle("c"));

        QVERIFY(registry->removeControlStyle(TK_UI::TKStyleWidget));
        // removeControlStyle likewise succeeds only once per registered type.
        QVERIFY(!registry->removeControlStyle(TK_UI::TKStyleWidget));
        QVERIFY(registry->getControlStyleFun(TK_UI::TKStyleWidget, "a") == nullptr);

        registry->setControlStyleFun(TK_UI::TKStyleLabel, firstStyle);
        // releaseAll empties the registry without releasing the singleton itself.
        registry->releaseAll();
        QVERIFY(registry->controlStyle(TK_UI::TKStyleLabel) == nullptr);
    }

    void listingNamesEveryTag()
    {
        QTKInitStyleManager* registry = QTKInitStyleManager::getInstance();
        registry->setControlStyleFun(TK_UI::TKStyleButton, firstStyle, "b");
        // A null function is still registered and listed under its tag.
        registry->setControlStyleFun(TK_UI::TKStyleLabel, nullptr, "a");
        QTest::ignoreMessage(QtDebugMsg, "ControlStyle Type:1");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^index\\(0\\),tagName\\(a\\), fun"));
        QTest::ignoreMessage(QtDebugMsg, "ControlStyle Type:2");
        // true asks for each tag's line under its type header. The ignores match the label's tag
        // line and the two type headers.
        registry->printStlye(true);
    }

    void paletteIsACopy()
    {
        QTKInitStyleManager* registry = QTKInitStyleManager::getInstance();
        // projectPalette returns a value, so the edit below does not reach the registry until
        // setProjectPalette.
        QTKProjectPalette palette = registry->projectPalette();
        QCOMPARE(palette.textColor, QColor(0, 0, 0));
        QCOMPARE(palette.accentColor, QColor(0, 0, 255));
        // Default colours: black text, blue accent, red warning.
        QCOMPARE(palette.warningColor, QColor(255, 0, 0));

        palette.textColor = QColor(57, 57, 57);
        QCOMPARE(registry->projectPalette().textColor, QColor(0, 0, 0));
        registry->setProjectPalette(palette);
        QCOMPARE(registry->projectPalette().textColor, QColor(57, 57, 57));
    }
};

QTEST_MAIN(TestStyleRegistry)
#include "tst_styleregistry.moc"
