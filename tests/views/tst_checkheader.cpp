/*
 * Exercises two header views on a small sortable table: QCheckHeaderView's header check box and
 * per-column sort switch, and QSortHeadView's sort arrows drawn from a picture. Pictures are saved
 * as PNG files in a temporary directory that lasts the whole run, then loaded by path. The arrow
 * picture is red over blue, so a grab reveals the drawn arrow's direction and size. Each test
 * builds a fresh Table that shows its view, so the header geometry comes from a real layout.
 * Colours are matched with a tolerance rather than exactly.
 */
#include "QCheckHeaderView.h"
#include "QSortHeadView.h"
#include "QTKCheckBox.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// These are the two arrow halves that grabs are scanned for, within near()'s tolerance.
const QColor arrowTop(220, 0, 0);
const QColor arrowBottom(0, 0, 220);

QString writePicture(const QTemporaryDir& dir, const QString& name, QSize pixels, const QColor& fill)
{
    QImage image(pixels, QImage::Format_ARGB32);
    image.fill(fill);
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    image.save(path);
    return path;
}

// A 2x arrow picture, red above blue, so that the drawn arrow tells which way it points.
QString writeArrow(const QTemporaryDir& dir)
{
    // The picture is 16 x 12 and is drawn at 2x as 8 x 6. The top 6 pixel rows are red and the
    // bottom 6 are blue.
    QImage image(16, 12, QImage::Format_ARGB32);
    image.fill(arrowBottom);
    QPainter(&image).fillRect(0, 0, 16, 6, arrowTop);
    const QString path = dir.filePath(QStringLiteral("arrow.png"));
    image.save(path);
    return path;
}

bool near(const QColor& a, const QColor& b)
{
    // Each channel must be within 39 of the other colour, loose enough for scaled or blended edge
    // pixels.
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

// The bounding box of the pixels of one colour inside an area of a picture.
QRect boxOf(const QImage& image, const QColor& color, const QRect& area)
{
    // The box starts as a null QRect. Uniting a 1 x 1 rect into it gives that rect, so a colour
    // that is never found leaves the box empty.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(image.pixelColor(x, y), color))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// How many 8 x 6 arrows are drawn inside an area.
int arrowsIn(const QImage& image, const QRect& area)
{
    int pixels = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor color = image.pixelColor(x, y);
            pixels += near(color, arrowTop) || near(color, arrowBottom) ? 1 : 0;
        }
    }
    // One 8 x 6 arrow covers 48 pixels, so the count is rounded to whole arrows; for example, 96
    // matching pixels read as 2.
    return qRound(pixels / 48.0);
}

void moveMouse(QHeaderView& header, const QPoint& position)
{
    // No buttons are held. The event goes to the viewport, where the header sees hover, and the
    // global point is mapped from the local one.
    QMouseEvent move(QEvent::MouseMove, position, header.viewport()->mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header.viewport(), &move);
}

// A chat table whose second column is "b", "c", "a" from top to bottom.
struct Table
{
    // setHorizontalHeader gives the header to the view, which deletes it. That is why tests create
    // headers with new.
    explicit Table(QHeaderView* header)
        : model(0, 3)
    {
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date")});
        // Columns 1 and 2 both read "b", "c", "a", so a sort on either one shows "a", "b", "c".
        for (const char* size : {"b", "c", "a"})
            model.appendRow({new QStandardItem(QStringLiteral("chat")), new QStandardItem(QString::fromLatin1(size)),
                             new QStandardItem(QString::fromLatin1(size))});
        view.setHorizontalHeader(header);
        view.setModel(&model);
        view.setSortingEnabled(true);
        // Column 0 is "chat" in every row. The tests expect this first sort to keep the row order
        // b, c, a while column 0 holds the sort indicator.
        view.sortByColumn(0, Qt::AscendingOrder);
        // With stretch off and 120-pixel columns, the sections start at 0, 120 and 240.
        header->setStretchLastSection(false);
        header->setSectionsClickable(true);
        for (int column = 0; column < 3; ++column)
            view.setColumnWidth(column, 120);
        view.resize(400, 200);
        view.show();
    }

    QPoint sectionCentre(int section) const
    {
        const QHeaderView* header = view.horizontalHeader();
        // This is the section's middle in viewport coordinates, halfway down the header.
        return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
    }

    QStringList column(int column) const
    {
        QStringList texts;
        // Texts are read in the model's current row order, which a sort rearranges.
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.item(row, column)->text();
        return texts;
    }

    QStandardItemModel model;
    QTableView view;
};

} // namespace

class CheckHeaderTest : public QObject
{
    Q_OBJECT

private slots:
    void clickOnBox_data();
    void clickOnBox();
    void aggregateState_data();
    void aggregateState();
    void sortEnableList();
    void sortDisabledColumnDoesNotSort();
    void backgroundPicture();
    void sortArrowFollowsOrder();
    void narrowSectionKeepsArrowInside();
    void sortHint_data();
    void sortHint();

private:
    // One directory serves every test, so a later picture with the same name replaces the earlier
    // one.
    QTemporaryDir m_dir;
};

void CheckHeaderTest::clickOnBox_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("emitted");
    // The value carried by checkChange is whether the click left the box checked.
    QTest::newRow("partly checked checks all") << int(Qt::PartiallyChecked) << int(Qt::Checked) << true;
    QTest::newRow("unchecked checks all") << int(Qt::Unchecked) << int(Qt::Checked) << true;
    QTest::newRow("checked unchecks all") << int(Qt::Checked) << int(Qt::Unchecked) << false;
}

void CheckHeaderTest::clickOnBox()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(bool, emitted);

    auto* header = new QCheckHeaderView(Qt::Horizontal);
    Table table(header);
    // Tri-state is turned on so PartiallyChecked can be set before the click.
    header->setTristate(true);
    header->setCheckState(Qt::CheckState(before));
    QSignalSpy changes(header, &QCheckHeaderView::checkChange);

    // The click goes to the box widget itself, not to a header section.
    QTest::mouseClick(header->checkBox(), Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), emitted);
    QCOMPARE(int(header->getCheckState()), after);
}

void CheckHeaderTest::aggregateState_data()
{
    QTest::addColumn<bool>("tristate");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("shown");
    // state is the value passed to OnStateChanged: 0 for none, 1 for some, 2 for all. A two-state
    // box shows "some" as unchecked.
    QTest::newRow("none") << true << 0 << int(Qt::Unchecked);
    QTest::newRow("some, tri-state box") << true << 1 << int(Qt::PartiallyChecked);
    QTest::newRow("some, two-state box") << false << 1 << int(Qt::Unchecked);
    QTest::newRow("all") << false << 2 << int(Qt::Checked);
}

void CheckHeaderTest::aggregateState()
{
    QFETCH(bool, tristate);
    QFETCH(int, state);
    QFETCH(int, shown);
    QCheckHeaderView header(Qt::Horizontal);
    header.setTristate(tristate);
    // Starting from Checked shows that OnStateChanged really overwrites the state, while tristate
    // stays as it was set.
    header.setCheckState(Qt::Checked);
    header.OnStateChanged(state);
    QCOMPARE(int(header.getCheckState()), shown);
    QCOMPARE(header.isTristate(), tristate);
}

void CheckHeaderTest::sortEnableList()
{
    QCheckHeaderView header(Qt::Horizontal);
    // Columns sort by default. Disabling the same column twice still needs only one enable to turn
    // sorting back on.
    QVERIFY(header.sortEnable(3));
    header.setSortEnable(3, false);
    header.setSortEnable(3, false);
    QVERIFY(!header.sortEnable(3));
    header.setSortEnable(3, true);
    QVERIFY(header.sortEnable(3));
}

void CheckHeaderTest::sortDisabledColumnDoesNotSort()
{
    auto* header = new QCheckHeaderView(Qt::Horizontal);
    Table table(header);
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    // This is set after the window shows. The click must then neither move the indicator off
    // column 0 nor reorder the rows.
    header->setSortEnable(1, false);

    // A hover move comes before each click, as with a real pointer.
    moveMouse(*header, table.sectionCentre(1));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, table.sectionCentre(1));
    QCOMPARE(header->sortIndicatorSection(), 0);
    QCOMPARE(table.column(1), QStringList({"b", "c", "a"}));

    // The next sortable column takes the click again.
    moveMouse(*header, table.sectionCentre(2));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, table.sectionCentre(2));
    QCOMPARE(header->sortIndicatorSection(), 2);
    // Column 2 holds the same letters, so its sort gives a, b, c.
    QCOMPARE(table.column(2), QStringList({"a", "b", "c"}));
}

void CheckHeaderTest::backgroundPicture()
{
    auto* header = new QCheckHeaderView(Qt::Horizontal);
    Table table(header);
    header->setCheckImage(writePicture(m_dir, QStringLiteral("checked"), QSize(32, 32), Qt::green),
                          writePicture(m_dir, QStringLiteral("unchecked"), QSize(32, 32), Qt::gray), QString());
    // x is 8. With y given as -1, the box is expected to be centred vertically: (30 - 16) / 2 = 7
    // in a 30-high header.
    header->setCheckPos(8, -1);
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));

    // A 2x picture 60 pixels high makes a header 30 high, with the box centred in the check column.
    QVERIFY(header->setBackgroundImage(writePicture(m_dir, QStringLiteral("head"), QSize(40, 60), Qt::white)));
    QCOMPARE(header->height(), 30);
    // The header is painted before the box position is read.
    header->grab();
    QCOMPARE(header->checkBox()->pos(), QPoint(8, (30 - 16) / 2));

    // A missing picture leaves no background and the height as it was; the header
    // paints as a plain one and leaves the box alone.
    QVERIFY(!header->setBackgroundImage(m_dir.filePath(QStringLiteral("missing.png"))));
    QCOMPARE(header->height(), 30);
    header->setCheckPos(50, 2);
    header->grab();
    QCOMPARE(header->checkBox()->pos(), QPoint(8, 7));
}

void CheckHeaderTest::sortArrowFollowsOrder()
{
    auto* header = new QSortHeadView(Qt::Horizontal);
    Table table(header);
    QVERIFY(header->setBackgroundImage(writePicture(m_dir, QStringLiteral("plain"), QSize(40, 60), Qt::white)));
    QVERIFY(header->setOrderFlagsImage(writeArrow(m_dir)));
    // The picture is read as 2x. The down picture's top-left pixel is blue, so it is the up
    // picture turned upside down.
    QCOMPARE(header->getOrderFlagsUpImg().devicePixelRatio(), 2.0);
    QCOMPARE(header->getOrderFlagsDownImg().toImage().pixelColor(0, 0), arrowBottom);
    // The check box is hidden so the section holds only the title and the arrow.
    header->setCheckVisable(false);
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));

    const QRect section(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
    // The title is taken to start 2 pixels into the section. The arrow must start after it, but
    // less than 30 pixels later.
    const int titleEnd = section.left() + 2 + QFontMetrics(header->font()).horizontalAdvance(QStringLiteral("Name"));

    // Ascending: the picture as it is, half its pixel size, right after the title.
    QImage shot = header->grab().toImage();
    QRect top = boxOf(shot, arrowTop, section);
    QRect bottom = boxOf(shot, arrowBottom, section);
    QVERIFY(!top.isEmpty() && !bottom.isEmpty());
    // Red above blue means an ascending sort draws the picture upright.
    QVERIFY(top.center().y() < bottom.center().y());
    const QRect arrow = top | bottom;
    // One pixel of slack either way allows for edge pixels that pass near(). The width is printed
    // on failure.
    QVERIFY2(qAbs(arrow.width() - 8) <= 1 && qAbs(arrow.height() - 6) <= 1, qPrintable(QString::number(arrow.width())));
    QVERIFY(arrow.left() > titleEnd && arrow.left() < titleEnd + 30);

    // A click on the sorted column turns the order and the arrow.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, table.sectionCentre(0));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    shot = header->grab().toImage();
    top = boxOf(shot, arrowTop, section);
    bottom = boxOf(shot, arrowBottom, section);
    QVERIFY(top.center().y() > bottom.center().y());
    // The box is unchanged, so turning the arrow neither moves nor resizes it.
    QCOMPARE(top | bottom, arrow);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, table.sectionCentre(0));
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

void CheckHeaderTest::narrowSectionKeepsArrowInside()
{
    auto* header = new QSortHeadView(Qt::Horizontal);
    Table table(header);
    QVERIFY(header->setBackgroundImage(writePicture(m_dir, QStringLiteral("plain"), QSize(40, 60), Qt::white)));
    QVERIFY(header->setOrderFlagsImage(writeArrow(m_dir)));
    header->setCheckVisable(false);
    // Too narrow for the title and the arrow's slot: the arrow keeps to the section's right edge.
    const int title = QFontMetrics(header->font()).horizontalAdvance(QStringLiteral("Name"));
    table.view.setColumnWidth(0, title + 20);
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));

    // The section spans the header's full height, so the arrow is found wherever it is drawn
    // vertically.
    const QRect section(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
    const QImage shot = header->grab().toImage();
    const QRect arrow = boxOf(shot, arrowTop, section) | boxOf(shot, arrowBottom, section);
    QVERIFY(!arrow.isEmpty());
    // The default right margin is 3 pixels.
    QVERIFY2(qAbs(arrow.right() - (section.right() - 3)) <= 1, qPrintable(QString::number(arrow.right())));
}

void CheckHeaderTest::sortHint_data()
{
    QTest::addColumn<int>("hoveredSection");
    QTest::addColumn<bool>("sortable");
    QTest::addColumn<int>("arrowsInSection");
    // Section 0 is the sort column, and each row sets whether section 1 sorts.
    QTest::newRow("sortable column shows both arrows") << 1 << true << 2;
    QTest::newRow("sort column shows only its arrow") << 0 << true << 1;
    QTest::newRow("column with sorting off shows none") << 1 << false << 0;
}

void CheckHeaderTest::sortHint()
{
    QFETCH(int, hoveredSection);
    QFETCH(bool, sortable);
    QFETCH(int, arrowsInSection);

    auto* header = new QSortHeadView(Qt::Horizontal);
    Table table(header);
    QVERIFY(header->setBackgroundImage(writePicture(m_dir, QStringLiteral("plain"), QSize(40, 60), Qt::white)));
    QVERIFY(header->setOrderFlagsImage(writeArrow(m_dir)));
    header->setCheckVisable(false);
    header->setSortEnable(1, sortable);
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    const QRect section(header->sectionViewportPosition(hoveredSection), 0, header->sectionSize(hoveredSection),
                        header->height());

    // Enter goes to the header and the move goes to its viewport, together acting as a pointer
    // arriving on the header.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(header, &enter);
    moveMouse(*header, table.sectionCentre(hoveredSection));
    QCOMPARE(arrowsIn(header->grab().toImage(), section), arrowsInSection);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(header, &leave);
    // After the leave, only the sort column keeps its single arrow, and every other section shows
    // none.
    QCOMPARE(arrowsIn(header->grab().toImage(), section), hoveredSection == 0 ? 1 : 0);
}

QTEST_MAIN(CheckHeaderTest)
#include "tst_checkheader.moc"
