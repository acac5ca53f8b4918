/*
 * Tests QTKCheckBox drawn from state pictures saved as PNG files in a temporary folder, and
 * QIconCheckBox, which lays out a box, an icon and a label. Each picture is one solid colour, so a
 * single grabbed pixel tells which picture is drawn. Pictures appear at half their size, so a 32
 * by 32 file draws as 16 by 16. Later tests cover the hit area, tristate cycling, sizing, wrapped
 * text, background fill, icons and how the label fits its text.
 */
#include "QIconCheckBox.h"
#include "QTKCheckBox.h"
#include "QTKFontSubstitution.h"

#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Four distinct colours, one per picture, so comparing a pixel identifies the picture.
// disabledColor also fills the right half of two-cell pictures.
const QColor checkedColor(200, 0, 0);
const QColor uncheckedColor(0, 160, 0);
const QColor partialColor(0, 0, 200);
const QColor disabledColor(120, 120, 120);

// A 2x state picture: one solid cell, or an enabled cell beside a grey disabled one.
QString writePicture(const QTemporaryDir& dir, const QString& name, const QColor& color, QSize size,
                     bool withDisabledCell = false)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    if (withDisabledCell) {
        QPainter painter(&image);
        // The right half becomes the disabled cell, so a 64 by 32 picture holds two 32 by 32
        // cells.
        painter.fillRect(size.width() / 2, 0, size.width() / 2, size.height(), disabledColor);
    }
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    image.save(path);
    return path;
}

// A check box whose three pictures are solid 32 by 32 squares.
struct PictureBox
{
    explicit PictureBox(QSize pictureSize = QSize(32, 32), bool withDisabledCell = false, bool withPartial = true)
    {
        box.resize(120, 30);
        // The last argument says the pictures carry a disabled cell. When there is no partial
        // picture, an empty path is passed in its place.
        box.setCheckImage(writePicture(dir, QStringLiteral("checked"), checkedColor, pictureSize, withDisabledCell),
                          writePicture(dir, QStringLiteral("unchecked"), uncheckedColor, pictureSize,
                                       withDisabledCell),
                          withPartial ? writePicture(dir, QStringLiteral("partial"), partialColor, pictureSize,
                                                     withDisabledCell)
                                      : QString(),
                          withDisabledCell);
    }

    // Grabs the whole box on every call, so the pixel reflects the state at that moment.
    QColor pixel(int x, int y) { return box.grab().toImage().pixelColor(x, y); }

    // Declared before box, so the folder holding the picture files is removed only after the box
    // is destroyed.
    QTemporaryDir dir;
    QTKCheckBox box;
};

// The leftmost column that holds a dark text pixel, or -1.
int leftmostTextColumn(const QImage& image)
{
    // Scans column by column, so the first dark pixel found is the leftmost one.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 80)
                return x;
        }
    }
    return -1;
}

} // namespace

class TestCheckBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTKFontSubstitution::install(); }

    void pictureShowsAtHalfItsSizeWithTheTextBeside()
    {
        PictureBox fixture;
        QTKCheckBox& box = fixture.box;
        QVERIFY(box.isCustomDraw());
        // The 32 by 32 file draws as 16 by 16 at the left, and the text starts 5 pixels past it,
        // at 21.
        QCOMPARE(box.checkRect(), QRect(0, 0, 16, 16));
        QCOMPARE(box.textRect().left(), 21);

        // Vertically centred in the 30-pixel-high box: rows 7 to 22.
        QCOMPARE(fixture.pixel(8, 15), uncheckedColor);
        // (30 - 16) / 2 = 7, so the picture starts at row 7. Row 5 above it and column 17 to its
        // right lie outside the picture.
        QCOMPARE(fixture.pixel(15, 7), uncheckedColor);
        QVERIFY(fixture.pixel(8, 5) != uncheckedColor);
        QVERIFY(fixture.pixel(17, 15) != uncheckedColor);

        box.setChecked(true);
        QCOMPARE(fixture.pixel(8, 15), checkedColor);

        QPalette palette = box.palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        box.setPalette(palette);
        box.setText(QStringLiteral("Messages"));
        // Right of the (dark red) picture, the first dark pixels are the text's.
        const QImage image = box.grab().toImage();
        // The checked red has qGray (200 * 11) / 32 = 68, which is below 80 and would count as
        // text. The search therefore starts right of the 16-pixel picture, and 16 is added back.
        const int textStart = 16 + leftmostTextColumn(image.copy(16, 0, image.width() - 16, image.height()));
        // Glyphs may begin a few pixels right of the text's left edge at 21, hence the range 21 to
        // 24.
        QVERIFY2(textStart >= 21 && textStart <= 24, qPrintable(QString::number(textStart)));
    }

    void disabledCellShowsWhileDisabled()
    {
        // A 64 by 32 picture with a disabled cell still draws at 16 by 16, which is half of one
        // 32-wide cell.
        PictureBox fixture(QSize(64, 32), true);
        QCOMPARE(fixture.box.checkRect().size(), QSize(16, 16));
        QCOMPARE(fixture.pixel(8, 15), uncheckedColor);
        fixture.box.setEnabled(false);
        // While disabled, the grey right cell is drawn instead of the green left one.
        QCOMPARE(fixture.pixel(8, 15), disabledColor);
    }

    void lowBoxGrowsToThePicture()
    {
        QTemporaryDir dir;
        QTKCheckBox box;
        box.resize(80, 10);
        box.setCheckImage(writePicture(dir, QStringLiteral("c"), checkedColor, QSize(32, 32)),
                          writePicture(dir, QStringLiteral("u"), uncheckedColor, QSize(32, 32)), QString(), false);
        // A 10-pixel-high box grows to the 16-pixel picture height and keeps its width of 80.
        QCOMPARE(box.size(), QSize(80, 16));
    }

    void missingCheckedPictureLeavesQtDrawing()
    {
        QTemporaryDir dir;
        QTKCheckBox box;
        // With the checked picture missing, custom drawing stays off even though the unchecked
        // picture exists.
        box.setCheckImage(dir.filePath(QStringLiteral("none.png")),
                          writePicture(dir, QStringLiteral("u"), uncheckedColor, QSize(32, 32)), QString(), false);
        QVERIFY(!box.isCustomDraw());
    }

    void wholeWidgetIsTheHitArea_data()
    {
        QTest::addColumn<QPoint>("clickAt");
        QTest::newRow("picture") << QPoint(8, 15);
        QTest::newRow("text") << QPoint(60, 15);
        // (119, 29) is the last pixel of the 120 by 30 box, far past the text.
        QTest::newRow("far right edge") << QPoint(119, 29);
    }

    void wholeWidgetIsTheHitArea()
    {
        QFETCH(QPoint, clickAt);
        PictureBox fixture;
        fixture.box.setText(QStringLiteral("Photos"));
        fixture.box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.box));
        QSignalSpy clicked(&fixture.box, &QAbstractButton::clicked);
        QTest::mouseClick(&fixture.box, Qt::LeftButton, Qt::NoModifier, clickAt);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(fixture.box.isChecked());
    }

    void releaseOutsideCancelsTheClick()
    {
        PictureBox fixture;
        fixture.box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.box));
        QTest::mousePress(&fixture.box, Qt::LeftButton, Qt::NoModifier, QPoint(8, 15));
        // A release at x 200 lies outside the 120-wide box, so the press is dropped without
        // toggling.
        QTest::mouseRelease(&fixture.box, Qt::LeftButton, Qt::NoModifier, QPoint(200, 15));
        QVERIFY(!fixture.box.isChecked());
    }

    void triStateCyclesThroughTheThreePictures()
    {
        PictureBox fixture;
        fixture.box.setTristate(true);
        fixture.box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixture.box));

        // Starting unchecked, tristate clicks go to partial, checked, unchecked and back to
        // partial. The picture for each step is checked by its colour.
        const QVector<QPair<Qt::CheckState, QColor>> cycle = {{Qt::PartiallyChecked, partialColor},
                                                             {Qt::Checked, checkedColor},
                                                             {Qt::Unchecked, uncheckedColor},
                                                             {Qt::PartiallyChecked, partialColor}};
        QCOMPARE(fixture.pixel(8, 15), uncheckedColor);
        for (const auto& step : cycle) {
            QTest::mouseClick(&fixture.box, Qt::LeftButton, Qt::NoModifier, QPoint(60, 15));
            QCOMPARE(fixture.box.checkState(), step.first);
            QCOMPARE(fixture.pixel(8, 15), step.second);
        }
    }

    void partialStateWithoutPictureDrawsNoPicture()
    {
        PictureBox fixture(QSize(32, 32), false, false);
        fixture.box.setTristate(true);
        fixture.box.setCheckState(Qt::PartiallyChecked);
        // With no partial picture nothing is drawn in its place, so that spot matches the
        // background at (100, 2), far from both picture and text.
        QCOMPARE(fixture.pixel(8, 15), fixture.pixel(100, 2));
    }

    void adjustSizeFitsPictureAndText()
    {
        PictureBox fixture;
        QTKCheckBox& box = fixture.box;
        box.setText(QStringLiteral("Contacts"));
        box.adjustSize();
        // Measured as the box lays out its text, whatever the screen's resolution.
        const QRect text = QFontMetrics(box.font()).boundingRect(QRect(), 0, QStringLiteral("Contacts"));
        // Measured in the box's font with flags 0, as the box lays out its text. Width is the
        // 16-pixel picture plus the 5-pixel gap plus the text. Height is the taller of picture and
        // text. With empty text the gap goes too, leaving 16 by 16.
        QCOMPARE(box.width(), 16 + text.width() + 5);
        QCOMPARE(box.height(), qMax(16, text.height()));

        box.setText(QString());
        box.adjustSize();
        QCOMPARE(box.size(), QSize(16, 16));
    }

    void wrappedTextMakesTheBoxAsHighAsItsLines()
    {
        PictureBox fixture;
        QTKCheckBox& box = fixture.box;
        box.setText(QStringLiteral("Do not ask\nme again"));
        box.adjustSize();
        // Set after adjustSize, so the size stays as measured and only the picture moves up to the
        // first line.
        box.setCheckImageTopAlignment(true);
        const int lineHeight = box.fontMetrics().height();
        // Being taller than one and a half lines, and narrower than the text on one line, shows
        // the newline split it into two lines.
        QVERIFY(box.height() > lineHeight * 3 / 2);
        QVERIFY(box.width() < box.fontMetrics().horizontalAdvance(box.text()));

        // The picture sits on the first line, not in the middle of the box.
        const int pictureTop = (box.fontMetrics().boundingRect(QStringLiteral("a")).height() - 16) / 2;
        // The picture is centred on one glyph's height, clamped to row 0 when that height is under
        // 16. Two rows below that top must be the picture, and near the bottom of the box it must
        // not be.
        QCOMPARE(fixture.pixel(8, qMax(0, pictureTop) + 2), uncheckedColor);
        QVERIFY(fixture.pixel(8, box.height() - 2) != uncheckedColor);
    }

    void backgroundFillModeCoversTheWholeBox()
    {
        PictureBox fixture;
        fixture.box.resize(40, 20);
        // In fill mode the checked picture covers the whole 40 by 20 box, so three pixels spread
        // across it all show the checked colour.
        fixture.box.setBgFillMode(true);
        fixture.box.setChecked(true);
        QCOMPARE(fixture.pixel(1, 1), checkedColor);
        QCOMPARE(fixture.pixel(38, 18), checkedColor);
        QCOMPARE(fixture.pixel(20, 10), checkedColor);
    }

    void iconIsDrawnAtHalfItsSize()
    {
        PictureBox fixture;
        const QString icon = writePicture(fixture.dir, QStringLiteral("icon"), partialColor, QSize(20, 20));
        fixture.box.setBtnIcon(icon);
        // With a zero-size rect, the 20 by 20 icon is drawn at half size from (40, 5), spanning
        // columns 40 to 49. So (44, 9) is inside it and (51, 9) is outside.
        fixture.box.setIconRect(QRect(40, 5, 0, 0));
        QCOMPARE(fixture.pixel(44, 9), partialColor);
        QVERIFY(fixture.pixel(51, 9) != partialColor);
    }

    void iconCheckBoxLaysOutBoxIconAndLabel()
    {
        QTemporaryDir dir;
        QIconCheckBox entry;
        entry.resize(200, 40);
        entry.setIcon(writePicture(dir, QStringLiteral("icon"), partialColor, QSize(60, 60)));
        entry.setText(QStringLiteral("Photos"));
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));

        // In the 40-high entry, the 16-pixel box is centred at y 12 and the 60-pixel icon halves
        // to 30 at (22, 5). The label starts at x 61, centred on row 20, in a 14-pixel font.
        QCOMPARE(entry.checkBox()->geometry(), QRect(0, 12, 16, 16));
        QCOMPARE(entry.iconWidget()->geometry(), QRect(22, 5, 30, 30));
        QCOMPARE(entry.label()->x(), 61);
        QCOMPARE(entry.label()->y(), 20 - entry.label()->height() / 2);
        QCOMPARE(entry.label()->text(), QStringLiteral("Photos"));
        QCOMPARE(entry.label()->font().pixelSize(), 14);
    }

    void iconCheckBoxElidesALongText()
    {
        QIconCheckBox entry;
        entry.resize(132, 30);
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));
        const QString title = QStringLiteral("Message Attachments and Documents");
        entry.setText(title);
        // Too long for 132 pixels, the text is shortened and the full title moves to the tooltip.
        // The label stays within the entry's remaining width, or 60 if that is more.
        QVERIFY(entry.label()->text() != title);
        QCOMPARE(entry.label()->toolTip(), title);
        QVERIFY(entry.label()->width() <= qMax(60, 132 - entry.label()->x()));
    }

    // Fitted while its page was hidden, before the window's font reached it:
    // shown, the box holds the whole text in the font it is drawn in.
    void iconCheckBoxFitsItsTextAgainWhenShown()
    {
        // The text is fitted while the page is hidden, before the page's font with 4-pixel letter
        // spacing is set. Once shown, the label must be at least its size hint wide and still end
        // inside the entry.
        QWidget page;
        page.resize(400, 100);
        auto* entry = new QIconCheckBox(&page);
        entry->resize(132, 30);
        entry->fitText(QStringLiteral("Dokumente"), 132);
        QFont spaced = page.font();
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        page.setFont(spaced);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QLabel* label = entry->label();
        QCOMPARE(label->font().letterSpacing(), 4.0);
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(QString::number(label->width())));
        QVERIFY(label->geometry().right() < entry->width());
    }

    void iconCheckBoxPassesClicksOn()
    {
        QIconCheckBox entry;
        entry.resize(132, 30);
        // The user variant stored here must come back unchanged at the end of the test.
        entry.setUserVariant(4);
        entry.show();
        QVERIFY(QTest::qWaitForWindowExposed(&entry));
        QSignalSpy clicked(&entry, &QIconCheckBox::emitClicked);
        // Clicking the inner box emits emitClicked once with true, and the entry then reports
        // checked.
        QTest::mouseClick(entry.checkBox(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toBool(), true);
        QVERIFY(entry.isChecked());
        // Partially checked also counts as checked for isChecked. Only setChecked(false) clears
        // it.
        entry.setCheckState(Qt::PartiallyChecked);
        QCOMPARE(entry.checkState(), Qt::PartiallyChecked);
        QVERIFY(entry.isChecked());
        entry.setChecked(false);
        QVERIFY(!entry.isChecked());
        QCOMPARE(entry.getUserVariant().toInt(), 4);
    }
};

QTEST_MAIN(TestCheckBox)
#include "tst_checkbox.moc"
