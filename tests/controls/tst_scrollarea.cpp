/*
 * Checks the list widget that stacks item widgets in a scroll area, using three fixed 40 x 30
 * items in a 200 x 200 list. Item positions are read relative to the scroll area's viewport to
 * test each direction's stacking and packing. Other slots cover background colour, constructor
 * defaults, lookups by index and by widget, and that removed or cleared items survive without a
 * parent.
 */
#include "QTKScrollAreaWgt.h"

#include <QBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QtTest>

namespace {

QWidget* fixedItem(QSize size)
{
    // The item starts with no parent and gets one only by being added to a list.
    auto* item = new QWidget;
    item->setFixedSize(size);
    return item;
}

// Three 40 x 30 items in a 200 x 200 list, laid out and shown.
struct ThreeItems
{
    explicit ThreeItems(QTKScrollAreaWgt::Direction direction)
        : area(direction)
    {
        area.resize(200, 200);
        for (QWidget*& item : items) {
            item = fixedItem(QSize(40, 30));
            area.addItemWgt(item);
        }
        area.show();
        if (!QTest::qWaitForWindowExposed(&area))
            qWarning("the list was not shown");
    }

    QPoint position(int index) const
    {
        // Mapping to the viewport's origin gives positions relative to the visible area, not to
        // the inner content widget.
        return items[index]->mapTo(area.scrollArea()->viewport(), QPoint(0, 0));
    }

    QTKScrollAreaWgt area;
    QWidget* items[3] = {};
};

} // namespace

class TestScrollArea : public QObject
{
    Q_OBJECT

private slots:
    void directionChoosesStackingAndPacking_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("step");
        // Vertical steps are 30 + 12 spacing = 42. At the bottom the first item sits at 200 - 30 -
        // 84 = 86, and centred, the block of 3 * 30 + 2 * 12 = 114 starts at 43. Horizontal steps
        // are the bare width 40, so the centred block of 120 starts at (200 - 120) / 2 = 40.
        QTest::newRow("vertical from the top") << 6 << QPoint(0, 0) << QPoint(0, 42);
        QTest::newRow("vertical at the bottom") << 10 << QPoint(0, 200 - 30 - 2 * 42) << QPoint(0, 42);
        QTest::newRow("vertical centred") << 2 << QPoint(0, (200 - 114) / 2) << QPoint(0, 42);
        QTest::newRow("horizontal from the left") << 5 << QPoint(0, 0) << QPoint(40, 0);
        QTest::newRow("horizontal at the right") << 9 << QPoint(200 - 120, 0) << QPoint(40, 0);
        QTest::newRow("horizontal centred") << 1 << QPoint(40, 0) << QPoint(40, 0);
    }

    void directionChoosesStackingAndPacking()
    {
        QFETCH(int, direction);
        QFETCH(QPoint, first);
        QFETCH(QPoint, step);
        ThreeItems list(direction);
        // Odd direction values are the horizontal ones, and only the coordinate along the stacking
        // axis is compared.
        const bool horizontal = direction & 1;
        for (int i = 0; i < 3; ++i) {
            const QPoint expected = first + i * step;
            const QPoint actual = list.position(i);
            QCOMPARE(horizontal ? actual.x() : actual.y(), horizontal ? expected.x() : expected.y());
        }
    }

    void emptySpaceBelowAVerticalListIsWhite()
    {
        ThreeItems list(QTKScrollAreaWgt::VerticalAtStart);
        const QImage image = list.area.grab().toImage();
        // Below three stacked items, y 190 shows the list colour, which is white by default.
        QCOMPARE(image.pixelColor(100, 190), QColor(Qt::white));
        QCOMPARE(list.area.wgtMainLayout()->spacing(), 12);

        list.area.setScrollAreaColor(QColor(10, 20, 30));
        QCOMPARE(list.area.grab().toImage().pixelColor(100, 190), QColor(10, 20, 30));
    }

    void constructorWithoutDirectionStacksFromTheTop()
    {
        QTKScrollAreaWgt area;
        QCOMPARE(area.wgtMainLayout()->direction(), QBoxLayout::TopToBottom);
        QCOMPARE(area.scrollArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(area.scrollArea()->widgetResizable());
    }

    void itemsAreFoundByIndexAndWidget()
    {
        ThreeItems list(QTKScrollAreaWgt::VerticalAtStart);
        QCOMPARE(list.area.count(), 3);
        QCOMPARE(list.area.getItmeWgt(1), list.items[1]);
        // An index past the end or a negative one gives null, and a widget not in the list gives
        // -1.
        QCOMPARE(list.area.getItmeWgt(3), nullptr);
        QCOMPARE(list.area.getItmeWgt(-1), nullptr);
        QCOMPARE(list.area.getItemWgtIndex(list.items[2]), 2);

        QWidget stranger;
        QCOMPARE(list.area.getItemWgtIndex(&stranger), -1);
    }

    void removingAnItemHandsItToTheCaller()
    {
        ThreeItems list(QTKScrollAreaWgt::VerticalAtStart);
        // The unique_ptr owns the item because removal clears its parent, and the later items move
        // up one index.
        std::unique_ptr<QWidget> removed(list.items[0]);
        list.area.removeItemWgt(removed.get());
        QCOMPARE(removed->parent(), nullptr);
        QCOMPARE(list.area.count(), 2);
        QCOMPARE(list.area.getItmeWgt(0), list.items[1]);

        QWidget holder;
        auto* stranger = new QWidget(&holder);
        // Removing a widget not in the list still clears its parent but keeps the count at 2, so
        // the test deletes it itself.
        list.area.removeItemWgt(stranger);
        QCOMPARE(stranger->parent(), nullptr);
        QCOMPARE(list.area.count(), 2);
        delete stranger;
    }

    void clearingKeepsTheItemsWithoutAParent()
    {
        ThreeItems list(QTKScrollAreaWgt::HorizontalAtStart);
        // QPointer would turn null if clearAll deleted the items, so these checks show they
        // survive without a parent. The list still takes new items afterwards.
        QPointer<QWidget> kept[3];
        for (int i = 0; i < 3; ++i)
            kept[i] = list.items[i];
        list.area.clearAll();
        QCOMPARE(list.area.count(), 0);
        for (QPointer<QWidget>& item : kept) {
            QVERIFY(item);
            QCOMPARE(item->parent(), nullptr);
            delete item;
        }
        list.area.addItemWgt(fixedItem(QSize(10, 10)));
        QCOMPARE(list.area.count(), 1);
    }
};

QTEST_MAIN(TestScrollArea)
#include "tst_scrollarea.moc"
