/*
 * Exercises the shared page widgets: the operate and transfer page bases, with their back button,
 * text labels and action buttons, and the vertical function bar with its four function buttons,
 * captions and home button. ResultPage re-exports the transfer base's protected controls so tests
 * can reach them. The free helpers split the bar's direct children into the home button, the
 * function buttons and the caption labels. Most tests size a widget, call resetControlLocation to
 * lay it out, and then compare positions worked out by hand. The caption test loads and installs a
 * translator and sets the project language before it builds the bar, then removes the translator.
 */
#include "QBaseTransferWgt.h"
#include "QFunctionVBarWgt.h"
#include "QTKBaseButton.h"
#include "QTKProjectPath.h"
#include "QTKProjectSetting.h"
#include "QTKTranslator.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace {

// Exposes the protected parts a result page uses, as its subclasses do.
class ResultPage : public QBaseTransferWgt
{
public:
    using QBaseTransferWgt::backButton;
    using QBaseTransferWgt::darkButton;
    using QBaseTransferWgt::issueLabel;
    using QBaseTransferWgt::lightButton;
    using QBaseTransferWgt::titleLabel;
    using QBaseTransferWgt::QBaseTransferWgt;
};

// Finds the home button among the bar's direct children by its English tooltip, and returns null
// when no direct child carries that tooltip.
QTKBaseButton* homeButton(QFunctionVBarWgt& bar)
{
    for (QTKBaseButton* button : bar.findChildren<QTKBaseButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (button->toolTip() == QLatin1String("Back to Home"))
            return button;
    return nullptr;
}

// Keeps the order findChildren yields and drops the home button, rescanning for it on every child;
// tests pair this list index for index with captions().
QList<QTKBaseButton*> functionButtons(QFunctionVBarWgt& bar)
{
    QList<QTKBaseButton*> buttons;
    for (QTKBaseButton* button : bar.findChildren<QTKBaseButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (button != homeButton(bar))
            buttons << button;
    return buttons;
}

// The i-th label is read as the caption of the i-th function button, so tests depend on both lists
// sharing the same child order.
QList<QLabel*> captions(QFunctionVBarWgt& bar)
{
    return bar.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

class tst_PageBases : public QObject
{
    Q_OBJECT

private slots:
    void hiddenBackButtonNeverEmitsAndDisablingGreysIt();
    void emptyTextsHideTheirLabelsAndCloseTheGap();
    void lonelyDarkButtonTakesTheLightButtonsPlace();
    void lineListsAndNoteLookups();
    void functionBarOrderTypesAndCaptions();
    void functionBarSelectionAndRepeatedPress();
    void everyFunctionIsOffered();
    void functionBarCaptionFontFollowsTheLanguage_data();
    void functionBarCaptionFontFollowsTheLanguage();
};

void tst_PageBases::hiddenBackButtonNeverEmitsAndDisablingGreysIt()
{
    QBaseOperateWgt page;
    page.resize(600, 400);
    page.show();
    // A bare operate page has a back button, but it stays hidden even once the page is shown.
    QTKBaseButton* back = page.findChild<QTKBaseButton*>();
    QVERIFY(back);
    QVERIFY(!back->isVisible());

    ResultPage result;
    result.resize(1000, 640);
    result.show();
    QVERIFY(result.backButton()->isVisible());
    // Disabling greys the back button without hiding it; the next check proves it is still
    // visible.
    result.setBackEnable(false);
    QVERIFY(result.backButton()->isVisible());
    QVERIFY(!result.backButton()->isEnabled());
    result.setBackEnable(true);
    // The spy is attached after the button is re-enabled, so the single click must give exactly
    // one emitBack.
    QSignalSpy resultBacks(&result, &QBaseOperateWgt::emitBack);
    QTest::mouseClick(result.backButton(), Qt::LeftButton);
    QCOMPARE(resultBacks.count(), 1);
}

void tst_PageBases::emptyTextsHideTheirLabelsAndCloseTheGap()
{
    ResultPage page;
    page.resize(1000, 640);
    page.setMainTitle("Transfer finished");
    page.setMainIssues("Your chats are on the new phone.");
    page.resetControlLocation();
    // For a 1000 by 640 page the title sits at (424, 200), and the issue line starts 15 px below
    // the title's bottom edge.
    QCOMPARE(page.titleLabel()->pos(), QPoint(424, 200));
    QCOMPARE(page.issueLabel()->y(), page.titleLabel()->geometry().bottom() + 15);

    // An empty title hides its label, and the issue line moves up into the title's slot at (424,
    // 200).
    page.setMainTitle(QString());
    page.resetControlLocation();
    QVERIFY(page.titleLabel()->isHidden());
    QCOMPARE(page.issueLabel()->pos(), QPoint(424, 200));

    // A top gap of 40 moves the first visible label from y 200 down to 240.
    page.setMainTitleTopGap(40);
    page.resetControlLocation();
    QCOMPARE(page.issueLabel()->pos(), QPoint(424, 240));
}

void tst_PageBases::lonelyDarkButtonTakesTheLightButtonsPlace()
{
    ResultPage page;
    page.resize(1000, 640);
    page.setMainTitle("Done");
    page.darkButton()->show();
    page.resetControlLocation();
    // With no issue text, the expected button row is the title's bottom, plus the 15 px issue gap,
    // plus 30 px.
    const int rowY = page.titleLabel()->geometry().bottom() + 15 + 30;
    QCOMPARE(page.darkButton()->pos(), QPoint(424, rowY));

    // Once both are shown, the light button takes x 424 and the dark one moves right by the light
    // button's 170 px plus a 20 px gap, to x 614.
    page.lightButton()->show();
    page.resetControlLocation();
    QCOMPARE(page.lightButton()->pos(), QPoint(424, rowY));
    QCOMPARE(page.darkButton()->pos(), QPoint(424 + 170 + 20, rowY));
}

void tst_PageBases::lineListsAndNoteLookups()
{
    ResultPage page;
    page.resize(1000, 640);
    page.setIssuesList({"first reason", "second reason"});
    // The page owns three fixed labels. Each issue line adds one label, and an empty list removes
    // them again.
    QCOMPARE(page.findChildren<QLabel*>().count(), 3 + 2);
    page.setIssuesList({});
    QCOMPARE(page.findChildren<QLabel*>().count(), 3);

    // Note labels stay at (0,0) until resetControlLocation places them. The second note then sits
    // 8 px below the first.
    page.setNoteList({"note one", "note two"}, 14);
    QLabel* first = page.getNoteLabel(0);
    QVERIFY(first);
    const QPoint unplaced = first->pos();
    QCOMPARE(unplaced, QPoint(0, 0));
    page.resetControlLocation();
    QVERIFY(first->pos() != unplaced);
    QCOMPARE(first->x(), 424);
    QCOMPARE(page.getNoteLabel(1)->y(), first->geometry().bottom() + 8);
    // A negative index, or one equal to the note count, gives null rather than a label.
    QCOMPARE(page.getNoteLabel(-1), nullptr);
    QCOMPARE(page.getNoteLabel(2), nullptr);
}

void tst_PageBases::functionBarOrderTypesAndCaptions()
{
    QFunctionVBarWgt bar;
    bar.resize(84, 640);
    bar.resetControlLocation();
    const QList<QTKBaseButton*> buttons = functionButtons(bar);
    // The bar has four function buttons, not counting home.
    QCOMPARE(buttons.size(), 4);
    QList<int> types;
    QStringList texts;
    int lastY = -1;
    for (int i = 0; i < buttons.size(); ++i) {
        types << buttons[i]->getUserVariant().toInt();
        texts << captions(bar).at(i)->text();
        QVERIFY(buttons[i]->y() > lastY);
        lastY = buttons[i]->y();
        // Each caption spans x 2 to 81 of the 84 px bar, and runs from 10 to 49 px below its
        // button's bottom edge, so it is 40 px tall.
        QCOMPARE(captions(bar).at(i)->geometry(),
                 QRect(QPoint(2, buttons[i]->geometry().bottom() + 10), QPoint(81, buttons[i]->geometry().bottom() + 49)));
    }
    // The type values come in the order 0, 2, 1, 3, so Backup is drawn above Restore.
    QCOMPARE(types, QList<int>({0, 2, 1, 3}));
    QCOMPARE(texts, QStringList({"Transfer", "Backup", "Restore", "Export"}));
    QCOMPARE(buttons[0]->y(), 70);
    // Buttons start at y 70 and are spaced (639 - 145) / 4 = 494 / 4 = 123 px apart, after integer
    // division.
    QCOMPARE(buttons[1]->y(), 70 + (639 - 145) / 4);

    QTKBaseButton* home = homeButton(bar);
    QVERIFY(home);
    // Home sits 20 px above the bar's bottom edge.
    QCOMPARE(home->y(), 640 - home->height() - 20);
    QSignalSpy homes(&bar, &QFunctionVBarWgt::emitClickBtnHome);
    // The bar is shown so that the simulated clicks reach the button.
    bar.show();
    QTest::mouseClick(home, Qt::LeftButton);
    QCOMPARE(homes.count(), 1);
    bar.setBtnHomeHidden(true);
    QVERIFY(home->isHidden());
}

void tst_PageBases::functionBarSelectionAndRepeatedPress()
{
    QFunctionVBarWgt bar;
    bar.resize(84, 640);
    bar.show();
    // Only the selected function's button becomes checkable and checked; the others are neither.
    bar.setSelectedFunction(Wat_Ui::Function_Restore);
    const QList<QTKBaseButton*> buttons = functionButtons(bar);
    for (QTKBaseButton* button : buttons) {
        const bool selected = button->getUserVariant().toInt() == Wat_Ui::Function_Restore;
        QCOMPARE(button->isCheckable(), selected);
        QCOMPARE(button->isChecked(), selected);
    }
    QSignalSpy chosen(&bar, &QFunctionVBarWgt::emitSelectedFunction);
    // By the 0, 2, 1, 3 order, index 2 is Restore and index 3 is Export. Pressing the already
    // selected Restore again still emits.
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    QCOMPARE(chosen.count(), 3);
    QCOMPARE(chosen.at(1).first().value<Wat_Ui::SelectedFunctionType>(), Wat_Ui::Function_Restore);
    QCOMPARE(chosen.at(2).first().value<Wat_Ui::SelectedFunctionType>(), Wat_Ui::Function_Export);
    // Clicking Export emits its type but leaves Restore checked and Export unchecked.
    QVERIFY(buttons[2]->isChecked());
    QVERIFY(!buttons[3]->isChecked());
}

void tst_PageBases::everyFunctionIsOffered()
{
    QFunctionVBarWgt bar;
    bar.resize(84, 640);
    bar.show();
    QSignalSpy chosen(&bar, &QFunctionVBarWgt::emitSelectedFunction);
    const QList<QTKBaseButton*> buttons = functionButtons(bar);
    for (int i = 0; i < buttons.size(); ++i) {
        QVERIFY(buttons[i]->isEnabled());
        // Each function is enabled, has no tooltip and shows a white caption, so every click is
        // expected to emit once.
        QVERIFY(buttons[i]->toolTip().isEmpty());
        QCOMPARE(captions(bar).at(i)->palette().color(QPalette::WindowText), QColor(Qt::white));
        QTest::mouseClick(buttons[i], Qt::LeftButton);
    }
    QCOMPARE(chosen.count(), buttons.size());
}

void tst_PageBases::functionBarCaptionFontFollowsTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("backup");
    // For each row: the language name, an upper bound on the caption pixel size, whether it is
    // bold, and the translated Backup caption.
    QTest::newRow("English") << "English" << 15 << true << "Backup";
    QTest::newRow("German") << "Deutsch" << 12 << false << "Sicherung";
    QTest::newRow("Spanish") << "Español" << 12 << false << "Copia de seguridad";
}

void tst_PageBases::functionBarCaptionFontFollowsTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(QString, backup);
    QTKTranslator translator;
    // The translator is installed and the language set before the bar is built, so its captions
    // come out translated.
    QVERIFY(translator.loadFile(QTKProjectPath::getResourcePath("/Language/Translate.xml")));
    QCoreApplication::installTranslator(&translator);
    QTKProjectSetting::GetLanguage(QTKProjectPath::getResourcePath("/Language/Language.xml"));
    QTKProjectSetting::setLanguageType(language);
    translator.setCurLanguage(QTKProjectSetting::getLanguageType());

    // As wide as the flows make it.
    QFunctionVBarWgt bar;
    bar.resize(84, 640);
    bar.resetControlLocation();
    // Index 1 is the Backup caption, given the 0, 2, 1, 3 order.
    QLabel* caption = captions(bar).at(1);
    QCOMPARE(caption->font().styleName() == "Bold", bold);
    QCOMPARE(caption->text(), backup);
    // One size for every caption: the language's, or the largest at which every
    // word fits; a caption of words wraps, and its lines fit the caption's room.
    const int shared = caption->font().pixelSize();
    // The shared size may shrink below the language's size so that long words fit.
    QVERIFY(shared <= pixelSize);
    bool oneLargerFits = true;
    for (QLabel* each : captions(bar)) {
        QCOMPARE(each->font().pixelSize(), shared);
        QFont larger = each->font();
        larger.setPixelSize(shared + 1);
        for (const QString& word : each->text().split(QLatin1Char(' '))) {
            // A word's room is the bar width minus 4, which is 80 px for an 84 px bar and matches
            // the caption's 2 to 81 span.
            QVERIFY2(each->fontMetrics().horizontalAdvance(word) <= bar.width() - 4, qPrintable(word));
            oneLargerFits = oneLargerFits && QFontMetrics(larger).horizontalAdvance(word) <= bar.width() - 4;
        }
        QVERIFY2(each->heightForWidth(each->width()) <= each->height(), qPrintable(each->text()));
    }
    // Either the language's own size was kept, or one pixel more would make some word overflow, so
    // the size shrinks no more than needed.
    QVERIFY(shared == pixelSize || !oneLargerFits);
    // Removing the translator keeps it from reaching the next data row or test.
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(tst_PageBases)
#include "tst_pagebases.moc"
