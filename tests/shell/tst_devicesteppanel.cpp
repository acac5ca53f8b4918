/*
 * Checks the device-step panel and the full-disk-access page against fixed geometry, sampled
 * pixels and translated texts. Each test builds a widget, sizes or shows it, and then compares
 * child rectangles and a few pixels with worked numbers. painted() renders only what the widget
 * paints itself onto magenta, so any spot the panel leaves unpainted reads as magenta.
 * initTestCase installs font substitution and sets the project short name before any page is
 * built, because the second full-disk step embeds that name twice. The language test runs once per
 * shipped language, from a data table.
 */
#include "QBaseDeviceStepWgt.h"
#include "QFullDiskAccessWgt.h"
#include "QLanguageList.h"
#include "QOperateWgt.h"
#include "QProjectConfig.h"
#include "QTKFontSubstitution.h"
#include "QTestInterfaceLanguage.h"

#include <QLabel>
#include <QtTest>

namespace {

// The panel as it paints itself, without its labels, on a known ground.
QImage painted(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // Magenta stands for ground the panel does not paint, so it can never be mistaken for the grey
    // area colour.
    image.fill(Qt::magenta);
    // Empty RenderFlags drop DrawChildren and DrawWindowBackground, so labels and the window
    // background are left out and only the panel's own paintEvent output lands on the image.
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

} // namespace

class TestDeviceStepPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QTKFontSubstitution::install();
        QProjectConfig::getProjectConfig()->setProjectShortName(QStringLiteral("Parlowe"));
    }

    void defaultMarginsPutTheTitleAboveTheArea()
    {
        QBaseDeviceStepWgt panel;
        panel.resize(800, 400);
        panel.setTitleText(QStringLiteral("Connect your device"));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // With margins of 65 left and right, 60 top and 0 bottom, the grey area spans x 65..734
        // and y 60..399, and the title sits in the 60 rows above it.
        QCOMPARE(panel.rectAreaMg(), QMargins(65, 60, 65, 0));
        // QRect built from two points is inclusive: 800 - 66 = 734 is the last column before the
        // 65-pixel right margin, and row 59 is the last row above the area.
        QCOMPARE(panel.titleLabel()->geometry(), QRect(QPoint(65, 6), QPoint(800 - 66, 59)));
        QCOMPARE(panel.titleLabel()->text(), QStringLiteral("Connect your device"));

        const QImage image = painted(panel);
        const QRgb area = qRgb(248, 248, 248);
        QCOMPARE(image.pixel(70, 70), area);
        QCOMPARE(image.pixel(400, 399), area);
        // Row 59 lies just above the top margin of 60, and columns 64 and 736 lie just outside the
        // side margins, so all three stay magenta.
        QCOMPARE(image.pixel(400, 59), QColor(Qt::magenta).rgb());
        QCOMPARE(image.pixel(64, 200), QColor(Qt::magenta).rgb());
        QCOMPARE(image.pixel(800 - 64, 200), QColor(Qt::magenta).rgb());

        // With the area background switched off, even points inside the margins keep the magenta
        // ground.
        panel.setShowAreaBg(false);
        const QImage bare = painted(panel);
        QCOMPARE(bare.pixel(70, 70), QColor(Qt::magenta).rgb());
        QCOMPARE(bare.pixel(400, 300), QColor(Qt::magenta).rgb());
    }

    void aSecondNoteReusesTheLabelUnderTheTitle()
    {
        QBaseDeviceStepWgt panel;
        panel.resize(800, 400);
        // The note label does not exist until the first setNoteText call creates it.
        QVERIFY(!panel.noteLabel());
        panel.setNoteText(QStringLiteral("first"));
        QLabel* note = panel.noteLabel();
        QVERIFY(note);
        panel.setNoteText(QStringLiteral("a longer second note"));
        QCOMPARE(panel.noteLabel(), note);
        // Only one child named "note" exists, so the second call reused the label instead of
        // adding another.
        QCOMPARE(panel.findChildren<QLabel*>(QStringLiteral("note")).size(), 1);
        QCOMPARE(note->text(), QStringLiteral("a longer second note"));
        // The note starts 10 pixels below the title's bottom edge.
        QCOMPARE(note->y(), panel.titleLabel()->geometry().bottom() + 10);
        // The note's centre is within one pixel of x 400, half of the 800 width, even after the
        // text grew longer.
        QVERIFY(qAbs(note->x() + note->width() / 2 - 400) <= 1);
    }

    void fullDiskAccessStepsShareThePanelWidth()
    {
        QFullDiskAccessWgt page;
        page.resize(700, 360);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // On the 700 by 360 page the explanation spans x 20..679 and y 5..51, and the step panel
        // takes the full width from row 52 down to row 359.
        QCOMPARE(page.explanationLabel()->geometry(), QRect(QPoint(20, 5), QPoint(700 - 21, 51)));
        QCOMPARE(page.stepPanel()->geometry(), QRect(QPoint(0, 52), QPoint(699, 359)));
        QVERIFY(!page.stepPanel()->showAreaBg());
        const QList<QOperateWgt*>& steps = page.steps();
        QCOMPARE(steps.size(), 2);
        // Each step is 290 wide and 308 tall, which is the panel's full height. A 40-pixel left
        // margin, a 39-column gap (330..368) and a 41-pixel right margin fill the 700 width.
        QCOMPARE(steps.at(0)->geometry(), QRect(QPoint(40, 0), QPoint(329, 307)));
        QCOMPARE(steps.at(1)->geometry(), QRect(QPoint(369, 0), QPoint(658, 307)));
        for (QOperateWgt* step : steps) {
            // Both steps share the same text bottom of 85 and title font size of 11.
            QCOMPARE(step->drawTextBottom(), 85);
            QCOMPARE(step->titleFontSize(), 11);
        }
        page.setAppName(QStringLiteral("WhatsApp"));
        QCOMPARE(page.appName(), QStringLiteral("WhatsApp"));
    }

    void fullDiskAccessTextsInEveryLanguage_data()
    {
        // The row tag is the language's type name, and the value is its enum cast to int, because
        // the column is declared as int.
        QTest::addColumn<int>("language");
        for (const QLanguageEntry& language : QLanguageList::shipped().entries())
            QTest::newRow(qPrintable(language.typeName)) << int(language.type);
    }

    void fullDiskAccessTextsInEveryLanguage()
    {
        QFETCH(int, language);
        // The int is cast back to the language enum for the language helper and the page.
        const auto type = TK_PRO::LanguageType(language);
        QTestInterfaceLanguage interfaceLanguage;
        // The helper must have loaded its translations, or every comparison below would be
        // meaningless.
        QVERIFY(interfaceLanguage.isLoaded());
        interfaceLanguage.use(type);
        // The page is built after use(type), so its texts come out in that language.
        QFullDiskAccessWgt page;

        const QString explanation = QStringLiteral("The program doesn't have permission to read the backup on the "
                                                   "disk. Please follow the steps below to add full access.");
        const QString first = QStringLiteral("1. Click \"Permission Settings\" below to bring up the Security & "
                                             "Privacy window. Go to Privacy and click Full Disk Access, then click "
                                             "the lock to unlock it.");
        const QString second = QStringLiteral("2. Tick the checkbox for %1 to add full access to local disk, then "
                                              "click \"Quit Now\" and restart %1.");
        // Each expected text is the helper's translation of the English source string for this
        // language.
        QCOMPARE(page.explanationLabel()->text(), interfaceLanguage.translated(explanation, type));
        QCOMPARE(page.steps().at(0)->getDlgTitle(), interfaceLanguage.translated(first, type));
        const QString named = page.steps().at(1)->getDlgTitle();
        // The source contains %1 twice, and arg() fills both with the short name set in
        // initTestCase. The next line then confirms that both occurrences survived translation.
        QCOMPARE(named, interfaceLanguage.translated(second, type).arg(QStringLiteral("Parlowe")));
        QCOMPARE(named.count(QStringLiteral("Parlowe")), 2);
        // For any language other than English, the first step must differ from the English source,
        // so an untranslated string fails here.
        if (type != TK_PRO::LANG_ENGLISH)
            QVERIFY(page.steps().at(0)->getDlgTitle() != first);
    }
};

QTEST_MAIN(TestDeviceStepPanel)
#include "tst_devicesteppanel.moc"
