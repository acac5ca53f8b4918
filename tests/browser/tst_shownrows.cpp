// The message view lays out, hit-tests and paints only the rows it shows, from
// its top row down to the viewport's bottom: presses, rects and paints agree
// with the rows where they stand after scrolling, at the end, and after a reset.

#include "BubbleView.h"
#include "QFileUtil.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

constexpr int kDays = 30;
constexpr int kPerDay = 6;
const QColor kViewColor(239, 239, 239);

// A chat of days, each over messages from both sides, some of several lines,
// so that rows differ in height.
QWhatsappMessageNode* makeChat(int days)
{
    auto* chat = new QWhatsappMessageNode("Long");
    chat->setMessageName("Long");
    for (int d = 0; d < days; ++d) {
        auto* day = new QWhatsappMessageNode(std::to_string(d));
        day->setFilterCategory(1);
        chat->addChildren(day);
        for (int m = 0; m < kPerDay; ++m) {
            auto* message = new QWhatsappMessageNode(std::string());
            message->setIsFile(true);
            message->setFilterCategory(1);
            message->setIsSelfSeed(m % 2 == 1);
            QString text = QStringLiteral("day %1 message %2").arg(d).arg(m);
            for (int line = 0; line < m % 3; ++line)
                text += QStringLiteral(" and a sentence long enough to wrap onto another line of the bubble");
            message->setMessage(text.toStdString());
            day->addChildren(message);
        }
    }
    return chat;
}

QImage grabbed(BubbleView& bubbles)
{
    QCoreApplication::processEvents();
    return bubbles.view.viewport()->grab().toImage();
}

} // namespace

class TestShownRows : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aCheckBoxPressAfterScrollingReachesItsRow_data();
    void aCheckBoxPressAfterScrollingReachesItsRow();
    void indexAtAndVisualRectAgree_data();
    void indexAtAndVisualRectAgree();
    void theLastRowShowsWhole_data();
    void theLastRowShowsWhole();
    void aResetToFewerRowsLeavesNoStaleRow();

private:
    using Scroll = std::function<void(BubbleView&)>;
    static void addScrolls();
    // Opens the long chat in the view and scrolls it as the row asks.
    void showScrolled();

    QWhatsappMessageNode* m_chat = nullptr;
    std::unique_ptr<BubbleView> m_bubbles;
};

Q_DECLARE_METATYPE(std::function<void(BubbleView&)>)

void TestShownRows::init()
{
    m_chat = makeChat(kDays);
    m_bubbles = std::make_unique<BubbleView>();
    m_bubbles->delegate.setShowCheckBox(true);
    m_bubbles->view.resize(640, 500);
    m_bubbles->show(m_chat, QMessageTreeViewDelegate::OrdinaryChat);
    m_bubbles->view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_bubbles->view));
}

void TestShownRows::cleanup()
{
    m_bubbles.reset();
    QFileUtil::releaseAllItem(m_chat);
    m_chat = nullptr;
}

void TestShownRows::addScrolls()
{
    QTest::addColumn<Scroll>("scroll");
    QTest::newRow("by the wheel") << Scroll([](BubbleView& bubbles) {
        QWidget* viewport = bubbles.view.viewport();
        const QPoint middle = viewport->rect().center();
        for (int turn = 0; turn < 7; ++turn) {
            QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
    });
    QTest::newRow("by the scroll bar") << Scroll([](BubbleView& bubbles) {
        QScrollBar* bar = bubbles.view.verticalScrollBar();
        bar->setValue(bar->maximum() / 2 + 1);
    });
    QTest::newRow("by Page Down") << Scroll([](BubbleView& bubbles) {
        bubbles.view.setFocus();
        bubbles.view.setCurrentIndex(bubbles.proxy.index(0, 0));
        for (int page = 0; page < 4; ++page)
            QTest::keyClick(&bubbles.view, Qt::Key_PageDown);
    });
    QTest::newRow("to the end") << Scroll([](BubbleView& bubbles) { bubbles.view.scrollToBottom(); });
    QTest::newRow("by End") << Scroll([](BubbleView& bubbles) {
        bubbles.view.setFocus();
        bubbles.view.setCurrentIndex(bubbles.proxy.index(0, 0));
        QTest::keyClick(&bubbles.view, Qt::Key_End);
    });
}

void TestShownRows::showScrolled()
{
    QFETCH(Scroll, scroll);
    scroll(*m_bubbles);
    QCoreApplication::processEvents();
    QVERIFY2(m_bubbles->view.verticalScrollBar()->value() > 0, "the view scrolled");
}

void TestShownRows::aCheckBoxPressAfterScrollingReachesItsRow_data() { addScrolls(); }

// Each message whose box shows whole takes the press on its box, wherever the
// scroll left it, on either side.
void TestShownRows::aCheckBoxPressAfterScrollingReachesItsRow()
{
    showScrolled();
    QMessageTreeView& view = m_bubbles->view;
    const QImage painted = grabbed(*m_bubbles);
    QSignalSpy asks(&view, &QMessageTreeView::emitCheckStateChange);
    int pressed = 0;
    for (int row = view.verticalScrollBar()->value(); row < m_bubbles->proxy.rowCount(); ++row) {
        const QModelIndex index = m_bubbles->proxy.index(row, 0);
        if (view.visualRect(index).isNull())
            break;
        if (m_bubbles->proxy.isDayRow(index))
            continue;
        const QRect box = m_bubbles->delegate.getMsgCheckboxRect(m_bubbles->optionFor(index), index);
        if (box.isNull() || !view.viewport()->rect().contains(box))
            continue;
        // Pressed where the box is painted, not only where the view says it is.
        QVERIFY(painted.pixelColor(box.center()) != kViewColor);
        asks.clear();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
        QCOMPARE(asks.count(), 1);
        QCOMPARE(asks.at(0).at(0).toModelIndex(), index);
        ++pressed;
    }
    QVERIFY2(pressed >= 3, "several boxes show");
}

void TestShownRows::indexAtAndVisualRectAgree_data() { addScrolls(); }

// Every point of the viewport is in the rect of the row found there, and every
// shown row is found at its rect's centre; a row out of the view has no rect.
void TestShownRows::indexAtAndVisualRectAgree()
{
    showScrolled();
    QMessageTreeView& view = m_bubbles->view;
    const int top = view.verticalScrollBar()->value();
    QCOMPARE(view.visualRect(m_bubbles->proxy.index(top - 1, 0)), QRect());
    int shown = 0;
    for (int y = 0; y < view.viewport()->height(); ++y) {
        const QPoint point(view.viewport()->width() / 3, y);
        const QModelIndex index = view.indexAt(point);
        if (!index.isValid())
            continue;
        const QRect rect = view.visualRect(index);
        QVERIFY2(rect.contains(point), qPrintable(QStringLiteral("row %1 at y %2").arg(index.row()).arg(y)));
        if (rect.top() == y) {
            QCOMPARE(view.indexAt(rect.center()), index);
            ++shown;
        }
    }
    QVERIFY(shown >= 3);
    QVERIFY(!view.indexAt(QPoint(view.viewport()->width(), 10)).isValid());
}

void TestShownRows::theLastRowShowsWhole_data()
{
    QTest::addColumn<Scroll>("scroll");
    QTest::newRow("scrolled to the bottom") << Scroll([](BubbleView& bubbles) { bubbles.view.scrollToBottom(); });
    QTest::newRow("scrolled to the last row") << Scroll([](BubbleView& bubbles) {
        bubbles.view.scrollTo(bubbles.proxy.index(bubbles.proxy.rowCount() - 1, 0));
    });
    QTest::newRow("End") << Scroll([](BubbleView& bubbles) {
        bubbles.view.setFocus();
        bubbles.view.setCurrentIndex(bubbles.proxy.index(0, 0));
        QTest::keyClick(&bubbles.view, Qt::Key_End);
    });
    QTest::newRow("scroll bar at its end") << Scroll([](BubbleView& bubbles) {
        QScrollBar* bar = bubbles.view.verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

// The last row stands whole at the bottom, and the row above the top one
// would not have fitted: the view ends with the chat, no further.
void TestShownRows::theLastRowShowsWhole()
{
    showScrolled();
    QMessageTreeView& view = m_bubbles->view;
    const QModelIndex last = m_bubbles->proxy.index(m_bubbles->proxy.rowCount() - 1, 0);
    const QRect rect = view.visualRect(last);
    QVERIFY(!rect.isNull());
    QVERIFY2(view.viewport()->rect().contains(rect), "the last row shows whole");
    const int top = view.verticalScrollBar()->value();
    const QModelIndex above = m_bubbles->proxy.index(top - 1, 0);
    const int aboveHeight = m_bubbles->delegate.sizeHint(m_bubbles->optionFor(above), above).height();
    QVERIFY2(rect.bottom() + 1 + aboveHeight > view.viewport()->height(), "no row more would fit");
    QCOMPARE(view.indexAt(QPoint(10, rect.center().y())), last);
}

// A chat of fewer rows shown in the view scrolled to the end of a long one
// looks as it does at its end in a fresh view: nothing of the long chat stays painted.
void TestShownRows::aResetToFewerRowsLeavesNoStaleRow()
{
    m_bubbles->view.scrollToBottom();
    QVERIFY(m_bubbles->view.verticalScrollBar()->value() > 0);
    grabbed(*m_bubbles);
    QWhatsappMessageNode* shortChat = makeChat(1);
    const auto release = qScopeGuard([this, shortChat] {
        m_bubbles->model.setDatas(nullptr);
        QFileUtil::releaseAllItem(shortChat);
    });
    m_bubbles->show(shortChat, QMessageTreeViewDelegate::OrdinaryChat);
    QVERIFY(m_bubbles->view.verticalScrollBar()->maximum() < kPerDay);
    const QImage afterReset = grabbed(*m_bubbles);

    BubbleView fresh;
    fresh.delegate.setShowCheckBox(true);
    fresh.view.resize(m_bubbles->view.size());
    fresh.show(shortChat, QMessageTreeViewDelegate::OrdinaryChat);
    fresh.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh.view));
    // Kept at the end, as the long chat was.
    fresh.view.scrollToBottom();
    QCOMPARE(fresh.view.verticalScrollBar()->value(), m_bubbles->view.verticalScrollBar()->value());
    QCOMPARE(afterReset, grabbed(fresh));
}

QTEST_MAIN(TestShownRows)
#include "tst_shownrows.moc"
