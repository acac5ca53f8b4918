/*
 * Checks the QDeviceTrustDlg, QFindMyIphoneDlg and QDeviceRecognizedDlg prompts. Each is a dialog
 * whose page holds a step panel with a title, step widgets and notes. initTestCase sets
 * transparent margins of 8, and every expected geometry below assumes that value. The tests fix
 * exact pixel layouts and compare every text with the translation table in each shipped language.
 * They also rerun retranslateUi after a language switch, check that a device name is escaped in
 * the title, and check that the close button rejects each prompt.
 */
#include "QBaseDeviceStepWgt.h"
#include "QDeviceRecognizedDlg.h"
#include "QDeviceRecognizedWgt.h"
#include "QDeviceTrustDlg.h"
#include "QDeviceTrustWgt.h"
#include "QFindMyIphoneDlg.h"
#include "QFindMyIphoneWgt.h"
#include "QLanguageList.h"
#include "QOperateWgt.h"
#include "QProjectConfig.h"
#include "QTKBaseButton.h"
#include "QTKFontSubstitution.h"
#include "QTestInterfaceLanguage.h"

#include <QLabel>
#include <QtTest>

namespace {

// Colours written into the link markup of the expected titles and notes; the comparisons are
// exact, so the markup must match character for character.
const QString kAccent = QStringLiteral("#2782e1");
const QString kOrange = QStringLiteral("#ff5209");

// Collects getDlgTitle of each step in list order, which is the form all step text comparisons
// use.
QStringList stepTexts(const QList<QOperateWgt*>& steps)
{
    QStringList texts;
    for (const QOperateWgt* step : steps)
        texts << step->getDlgTitle();
    return texts;
}

QString titleOf(const QBaseDeviceStepWgt* panel)
{
    return panel->titleLabel()->text();
}

void showAndWait(QWidget& widget)
{
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

} // namespace

class TestDevicePrompts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QTKFontSubstitution::install();
        // With margins of 8 the trust dialog is 780 + 2 × 8 = 796 wide, and its page starts at x
        // 8.
        QProjectConfig::getProjectConfig()->setTransparentMargins(8);
    }

    void trustPromptLayout()
    {
        QDeviceTrustDlg dialog;
        showAndWait(dialog);
        QCOMPARE(dialog.size(), QSize(796, 556));
        QDeviceTrustWgt* page = dialog.page();
        // The page starts 30 pixels down and leaves 8 below it: 30 + 518 + 8 = 556.
        QCOMPARE(page->geometry(), QRect(8, 30, 780, 518));
        QCOMPARE(page->stepPanel()->geometry(), QRect(0, 0, 780, 518));
        QCOMPARE(page->stepPanel()->rectAreaMg(), QMargins(20, 70, 20, 107));

        const QList<QOperateWgt*>& steps = page->steps();
        QCOMPARE(steps.size(), 2);
        // Both steps start at the panel's top margin of 70. The first ends at x 339 and the second
        // starts at 439, so a connector centred at 339 + 50 = 389 sits in the middle of the gap
        // from 340 to 438.
        QCOMPARE(steps.at(0)->geometry(), QRect(60, 70, 280, 341));
        QCOMPARE(steps.at(1)->geometry(), QRect(439, 70, 280, 341));
        for (QOperateWgt* step : steps)
            QCOMPARE(step->drawTextBottom(), 70);

        QWidget* connector = page->connector();
        QVERIFY(!connector->size().isEmpty());
        QCOMPARE(connector->x(), steps.at(0)->geometry().right() + 50 - connector->width() / 2);
        QCOMPARE(connector->y(), 70 + 110);

        const QList<QLabel*>& notes = page->noteLabels();
        QCOMPARE(notes.size(), 2);
        // The first note starts 14 pixels below the line where the bottom margin begins: 518 − 107
        // + 14 = 425. The second starts 7 pixels below the first's last row, and only the first is
        // bold.
        QCOMPARE(notes.at(0)->pos(), QPoint(20, 518 - 107 + 14));
        QCOMPARE(notes.at(1)->pos(), QPoint(20, notes.at(0)->geometry().bottom() + 1 + 7));
        QCOMPARE(notes.at(0)->font().styleName(), QStringLiteral("Bold"));
        QVERIFY(notes.at(1)->font().styleName().isEmpty());

        QVERIFY(dialog.closeButton()->isVisible());
        // Minimise and maximise exist and are visible but disabled here, while
        // QDeviceRecognizedDlg has neither.
        for (QTKBaseButton* button : {dialog.minButton(), dialog.maxButton()}) {
            QVERIFY(button && button->isVisible());
            QVERIFY(!button->isEnabled());
        }
    }

    void findMyPromptLayout()
    {
        QFindMyIphoneDlg dialog;
        showAndWait(dialog);
        QCOMPARE(dialog.size(), QSize(936, 526));
        QFindMyIphoneWgt* page = dialog.page();
        QCOMPARE(page->geometry(), QRect(8, 30, 928, 496));
        QCOMPARE(page->stepPanel()->rectAreaMg(), QMargins(20, 65, 20, 80));
        const QList<QOperateWgt*>& steps = page->steps();
        QCOMPARE(steps.size(), 4);
        // The steps repeat every 209 pixels: 174 wide plus a 35-pixel gap.
        const int lefts[] = {62, 271, 480, 689};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(steps.at(i)->geometry(), QRect(lefts[i], 65, 174, 351));
            QCOMPARE(steps.at(i)->drawTextBottom(), 72);
        }
        // Both corners are inclusive, so the note spans x 20 to 908, 889 pixels, within the
        // 928-pixel page.
        QCOMPARE(page->noteLabel()->geometry(), QRect(QPoint(20, 418), QPoint(908, 493)));
        QVERIFY(page->noteLabel()->wordWrap());
        QVERIFY(dialog.minButton() && !dialog.minButton()->isEnabled());
        QVERIFY(dialog.maxButton() && !dialog.maxButton()->isEnabled());
    }

    void unrecognisedHelpLayout()
    {
        QDeviceRecognizedDlg dialog;
        showAndWait(dialog);
        QCOMPARE(dialog.size(), QSize(936, 528));
        QDeviceRecognizedWgt* page = dialog.page();
        // Inclusive corners: the page spans x 8 to 927 and y 30 to 519, a 920 by 490 page that
        // leaves 8 pixels to the right and below.
        QCOMPARE(page->geometry(), QRect(QPoint(8, 30), QPoint(936 - 9, 528 - 9)));
        QVERIFY(page->stepPanel()->showAreaBg());
        const QList<QOperateWgt*>& tips = page->tips();
        QCOMPARE(tips.size(), 4);
        // Integer division: (920 − 150) / 4 = 770 / 4 = 192 per tip; the loop then requires 19
        // empty pixels between neighbours.
        const int width = (920 - 150) / 4;
        QCOMPARE(tips.at(0)->geometry(), QRect(45, 70, width, 370));
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(tips.at(i)->x() - tips.at(i - 1)->geometry().right() - 1, 19);
            QCOMPARE(tips.at(i)->size(), tips.at(0)->size());
        }
        for (QOperateWgt* tip : tips) {
            QCOMPARE(tip->drawTextBottom(), 124);
            QCOMPARE(tip->titleFontSize(), 14);
        }
        QVERIFY(dialog.closeButton()->isVisible());
        QVERIFY(!dialog.minButton());
        QVERIFY(!dialog.maxButton());
    }

    void textsInEveryLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("findMyFontSize");
        // Languages of short texts (English, Chinese) take the larger size.
        QVERIFY(QLanguageList::shipped().ofType(TK_PRO::LANG_CHINESE)->shortTexts);
        QVERIFY(!QLanguageList::shipped().ofType(TK_PRO::LANG_GERMAN)->shortTexts);
        // One row per shipped language, named by its type name. A language with short texts
        // expects font size 14 on the QFindMyIphoneDlg steps, and any other language expects 13.
        for (const QLanguageEntry& language : QLanguageList::shipped().entries())
            QTest::newRow(qPrintable(language.typeName)) << int(language.type) << (language.shortTexts ? 14 : 13);
    }

    // The English texts stand here as the program must show them; every other
    // language shows the table's translation of them.
    void textsInEveryLanguage()
    {
        QFETCH(int, language);
        QFETCH(int, findMyFontSize);
        const auto type = TK_PRO::LanguageType(language);
        QTestInterfaceLanguage interfaceLanguage;
        QVERIFY(interfaceLanguage.isLoaded());
        interfaceLanguage.use(type);
        // An English text left untranslated in another language only warns. The comparisons then
        // expect the English text, so they still pass.
        auto tr = [&](const QString& english) {
            const QString translated = interfaceLanguage.translated(english, type);
            if (type != TK_PRO::LANG_ENGLISH && translated == english)
                qWarning("untranslated: %s", qPrintable(english));
            return translated;
        };
        const QString note = QStringLiteral("<a style='color: %1;' >%2</a>").arg(kOrange, tr("Note:"));

        // None of these dialogs is shown; their texts must already be in place after construction
        // in the active language.
        QDeviceTrustDlg trust;
        QDeviceTrustWgt* trustPage = trust.page();
        // With no device set, the name slot shows Unknown in the accent colour. The trust title's
        // markup has a space before > and the QFindMyIphoneDlg title has none; the checks are
        // exact, so each must keep its own form.
        QCOMPARE(titleOf(trustPage->stepPanel()),
                 tr("Please unlock %1 and trust this computer to continue.")
                     .arg(QStringLiteral("<a style='color: %1;' >Unknown</a>").arg(kAccent)));
        QCOMPARE(stepTexts(trustPage->steps()),
                 QStringList({tr("1. Tap \"Trust\" on your device to trust the computer."),
                              tr("2. Enter the screen passcode on your device's screen.")}));
        QCOMPARE(trustPage->noteLabels().at(0)->text(), note);
        QCOMPARE(trustPage->noteLabels().at(1)->text(),
                 tr("2. If you don't see Trust This Computer alert, please re-plug your device."));

        QFindMyIphoneDlg findMy;
        QFindMyIphoneWgt* findMyPage = findMy.page();
        QCOMPARE(titleOf(findMyPage->stepPanel()),
                 tr("Please turn off \"Find My\" on %1 to continue.")
                     .arg(QStringLiteral("<a style='color: %1;'>Unknown</a>").arg(kAccent)));
        QCOMPARE(stepTexts(findMyPage->steps()),
                 QStringList({tr("1. Go to Settings and tap your Apple ID name."), tr("2. Tap \"Find My\"."),
                              tr("3. Tap \"Find My iPhone/iPad\"."), tr("4. Turn off \"Find My iPhone/iPad\".")}));
        // This note is a single label: the orange Note: markup, a space, then the translated
        // sentence.
        QCOMPARE(findMyPage->noteLabel()->text(),
                 note + QLatin1Char(' ')
                     + tr("If it doesn't work, ensure that the device's network is normal, then disable Find My or "
                          "restart the device."));
        for (QOperateWgt* step : findMyPage->steps())
            QCOMPARE(step->titleFontSize(), findMyFontSize);

        QDeviceRecognizedDlg help;
        QDeviceRecognizedWgt* helpPage = help.page();
        QCOMPARE(titleOf(helpPage->stepPanel()), tr("If your device cannot be recognized, please try the method below."));
        QCOMPARE(stepTexts(helpPage->tips()),
                 QStringList({tr("1. Re-plug your device and unlock the screen."),
                              tr("2. Check the USB cable connection, then try another USB cable or USB jack."),
                              tr("3. Restart your device and reconnect it."),
                              tr("4. Use a data-capable cable, tap “Trust” on the device and make sure the usbmuxd service runs on this computer.")}));
    }

    void aLanguageChangeReachesAnOpenPrompt()
    {
        QTestInterfaceLanguage interfaceLanguage;
        QFindMyIphoneDlg findMy;
        QDeviceRecognizedDlg help;
        showAndWait(findMy);
        showAndWait(help);
        const QString englishTitle = titleOf(help.page()->stepPanel());
        const QStringList englishTips = stepTexts(help.page()->tips());

        // Each open prompt is retranslated explicitly after the switch. German gives the first
        // step size 13, and English later gives 14.
        interfaceLanguage.use(TK_PRO::LANG_GERMAN);
        findMy.retranslateUi();
        help.retranslateUi();
        QCOMPARE(findMy.page()->steps().at(0)->titleFontSize(), 13);
        QVERIFY(titleOf(help.page()->stepPanel()) != englishTitle);
        const QStringList germanTips = stepTexts(help.page()->tips());
        for (int i = 0; i < 4; ++i)
            QVERIFY(germanTips.at(i) != englishTips.at(i));

        // Switching back must restore the English title and tips exactly, not merely change them
        // again.
        interfaceLanguage.use(TK_PRO::LANG_ENGLISH);
        findMy.retranslateUi();
        help.retranslateUi();
        QCOMPARE(findMy.page()->steps().at(0)->titleFontSize(), 14);
        QCOMPARE(titleOf(help.page()->stepPanel()), englishTitle);
        QCOMPARE(stepTexts(help.page()->tips()), englishTips);
    }

    void theDeviceNameIsShownAsTextInTheTitle()
    {
        QDeviceTrustDlg trust;
        showAndWait(trust);
        // Markup characters in the name are escaped in the title, so <b> shows literally, while
        // deviceName() returns the string as given.
        trust.setDeviceName(QStringLiteral("<b>Mara</b> & Co"));
        const QString title = titleOf(trust.page()->stepPanel());
        QVERIFY2(title.contains(QStringLiteral(">&lt;b&gt;Mara&lt;/b&gt; &amp; Co</a>")), qPrintable(title));
        QCOMPARE(trust.page()->deviceName(), QStringLiteral("<b>Mara</b> & Co"));
    }

    void theCloseButtonEndsThePromptAsACancel_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::newRow("trust") << "trust";
        QTest::newRow("Find My") << "find my";
        QTest::newRow("unrecognised device") << "unrecognised";
    }

    void theCloseButtonEndsThePromptAsACancel()
    {
        QFETCH(QString, prompt);
        // Held through the common QDevicePromptDlg base, so one test body covers all three
        // prompts.
        QScopedPointer<QDevicePromptDlg> dialog;
        if (prompt == QLatin1String("trust"))
            dialog.reset(new QDeviceTrustDlg);
        else if (prompt == QLatin1String("find my"))
            dialog.reset(new QFindMyIphoneDlg);
        else
            dialog.reset(new QDeviceRecognizedDlg);
        QSignalSpy rejected(dialog.data(), &QDialog::rejected);
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);
        // Made application modal before showing. The close button must then reject once, never
        // accept, and hide the dialog.
        dialog->setWindowModality(Qt::ApplicationModal);
        showAndWait(*dialog);
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(accepted.size(), 0);
        QVERIFY(!dialog->isVisible());
    }
};

QTEST_MAIN(TestDevicePrompts)
#include "tst_deviceprompts.moc"
