/*
 * Drives QTKTreeView with synthesised presses, double clicks, moves and leave events over a
 * QStandardItemModel whose items carry QTreeNode pointers under TK_UI::ChunkPointerRole. A press
 * inside a check box makes the view emit emitCheckStateChange with the state it asks for, without
 * changing the node or the selection. A press in the expand box toggles expansion, and other
 * presses select as usual. Hover is recorded by setting QTreeNode::kHoverKey on the node under the
 * mouse. init builds a fresh tree and view for each test, and click points come from the same
 * constants init passes to the view.
 */
#include "QTKTreeView.h"
#include "QTreeNode.h"
#include "TKViewRoles.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// Row height given to every item's size hint; expandBoxToggles derives the expand box position
// from it.
constexpr int rowHeight = 30;
// checkLeft and checkSide go to setRootCheckBoxRect in init, so a press at rect.left() + 30 + 8
// lands in the middle of a top-level box.
constexpr int checkLeft = 30;
constexpr int checkSide = 16;

// Three chats (partly checked, checked, unchecked) with two messages each, in a
// model that hands out the nodes under the pointer role as the tree model does.
struct ChatTree
{
    // Starts with no rows and two columns; each chat adds a node-carrying item and a plain
    // "details" item.
    ChatTree()
        : model(0, 2)
    {
        // Indexed by chat row; topLevelCheckPressRequestsState depends on this order.
        const int states[] = {Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked};
        for (int chat = 0; chat < 3; ++chat) {
            QStandardItem* chatItem = item(QStringLiteral("Chat %1").arg(chat), states[chat]);
            for (int message = 0; message < 2; ++message)
                chatItem->appendRow(item(QStringLiteral("Message %1.%2").arg(chat).arg(message), Qt::Unchecked));
            model.appendRow({chatItem, new QStandardItem(QStringLiteral("details"))});
        }
    }

    // The node is heap-owned through unique_ptr, so the raw pointer stored in the item stays valid
    // when the vector grows.
    QStandardItem* item(const QString& name, int check)
    {
        nodes.push_back(std::make_unique<QTreeNode>(name.toStdString()));
        nodes.back()->SetCheck(check);
        auto* result = new QStandardItem(name);
        result->setData(QVariant::fromValue<void*>(nodes.back().get()), TK_UI::ChunkPointerRole);
        // Fixes rows at 30 pixels, which every click position in the tests assumes.
        result->setData(QSize(200, rowHeight), Qt::SizeHintRole);
        return result;
    }

    QTreeNode* node(const QModelIndex& index) { return QTKTreeView::dataForIndex(index); }

    // Declared before model so that, with members destroyed in reverse order, the nodes outlive
    // the items that point at them.
    std::vector<std::unique_ptr<QTreeNode>> nodes;
    QStandardItemModel model;
};

// Sends a button-less move straight to the viewport, driving hover tracking without moving the
// real cursor.
void moveMouse(QTKTreeView& view, const QPoint& position)
{
    QMouseEvent move(QEvent::MouseMove, position, view.viewport()->mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
}

bool hovered(QTreeNode* node)
{
    return node->getBoolValue(QTreeNode::kHoverKey);
}

} // namespace

class TreeViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void topLevelCheckPressRequestsState_data();
    void topLevelCheckPressRequestsState();
    void expandBoxToggles();
    void pressOnSecondColumnIsIgnored();
    void childCheckBox();
    void hoverMovesTheNodeKey();
    void modelResetForgetsHoveredNode();
    void doubleClickBesideRowsToggles();

private:
    std::unique_ptr<ChatTree> m_tree;
    std::unique_ptr<QTKTreeView> m_view;
};

void TreeViewTest::init()
{
    m_tree = std::make_unique<ChatTree>();
    m_view = std::make_unique<QTKTreeView>();
    // With no root decoration or indentation, a top-level row's visual rect starts where the box
    // offsets are measured from.
    m_view->setRootIsDecorated(false);
    m_view->setIndentation(0);
    m_view->setModel(&m_tree->model);
    m_view->setExpandedRect(-1, -1, 10, 10);
    m_view->setRootCheckBoxRect(checkLeft, -1, checkSide, checkSide);
    // Box for child rows at (4, 6) within the item; childCheckBox adds the frame margins to it.
    m_view->setItemCheckBoxRect(4, 6, checkSide, checkSide);
    m_view->resize(400, 400);
    m_view->show();
    // Waits until the window is shown so that visualRect and mouse positions refer to laid-out
    // rows.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TreeViewTest::cleanup()
{
    // The view goes first because it still points at the tree's model.
    m_view.reset();
    m_tree.reset();
}

void TreeViewTest::topLevelCheckPressRequestsState_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("requested");
    // Partly checked and unchecked rows both ask for 2, and a checked row asks for 0.
    QTest::newRow("partly checked asks for checked") << 0 << 2;
    QTest::newRow("checked asks for unchecked") << 1 << 0;
    QTest::newRow("unchecked asks for checked") << 2 << 2;
}

void TreeViewTest::topLevelCheckPressRequestsState()
{
    QFETCH(int, row);
    QFETCH(int, requested);
    QSignalSpy requests(m_view.get(), &QTKTreeView::emitCheckStateChange);

    const QModelIndex chat = m_tree->model.index(row, 0);
    const QRect rect = m_view->visualRect(chat);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + checkLeft + checkSide / 2, rect.center().y()));

    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toModelIndex(), chat);
    QCOMPARE(requests.at(0).at(1).toInt(), requested);
    // The view asks; it neither checks the node nor selects the row.
    QCOMPARE(m_tree->node(chat)->GetCheck(), row == 0 ? 1 : row == 1 ? 2 : 0);
    QVERIFY(!m_view->selectionModel()->hasSelection());
}

void TreeViewTest::expandBoxToggles()
{
    const QModelIndex chat = m_tree->model.index(1, 0);
    const QRect rect = m_view->visualRect(chat);
    // The 10 pixel arrow is centred in a square as wide as the row is high; presses count 5 pixels around it.
    const QPoint arrowEdge(rect.left() + (rowHeight - 10) / 2 - 4, rect.center().y());
    QSignalSpy requests(m_view.get(), &QTKTreeView::emitCheckStateChange);

    // arrowEdge is left + 6. The arrow starts at (30 - 10) / 2 = 10, so the press is 4 pixels
    // outside it but within the margin.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, arrowEdge);
    QVERIFY(m_view->isExpanded(chat));
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, arrowEdge);
    QVERIFY(!m_view->isExpanded(chat));
    // Toggling emits no check request and selects nothing.
    QCOMPARE(requests.count(), 0);
    QVERIFY(!m_view->selectionModel()->hasSelection());

    // Outside both boxes the press selects as usual.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 70, rect.center().y()));
    // x = left + 70 is past the check box, which ends at left + 46.
    QVERIFY(m_view->selectionModel()->isSelected(chat));
}

void TreeViewTest::pressOnSecondColumnIsIgnored()
{
    const QModelIndex details = m_tree->model.index(1, 1);
    const QModelIndex current = m_view->currentIndex();
    // Column 1 items carry no node; the press must neither select nor move the current index.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, m_view->visualRect(details).center());
    QVERIFY(!m_view->selectionModel()->hasSelection());
    QCOMPARE(m_view->currentIndex(), current);
}

void TreeViewTest::childCheckBox()
{
    const QModelIndex chat = m_tree->model.index(0, 0);
    // Messages are laid out only once their chat is expanded.
    m_view->expand(chat);
    const QModelIndex message = m_tree->model.index(1, 0, chat);
    const QRect rect = m_view->visualRect(message);
    QSignalSpy requests(m_view.get(), &QTKTreeView::emitCheckStateChange);

    // Frame margins of 5, 20 more in the first column, then the box's own place (4, 6).
    const QPoint inBox(rect.left() + 5 + 20 + 4 + 2, rect.top() + 5 + 6 + 2);
    // inBox works out to left + 31, top + 13: two pixels inside the box's top-left corner at left
    // + 29, top + 11.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, inBox);
    QCOMPARE(requests.count(), 1);
    QCOMPARE(requests.at(0).at(0).toModelIndex(), message);
    QCOMPARE(requests.at(0).at(1).toInt(), 2);
    QVERIFY(!m_view->selectionModel()->hasSelection());

    // The offsets widen the box.
    const QPoint leftOfBox = inBox - QPoint(5, 0);
    // leftOfBox is left + 26, three pixels left of the box, so at first it selects the message
    // instead of emitting a request.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, leftOfBox);
    QCOMPARE(requests.count(), 1);
    QVERIFY(m_view->selectionModel()->isSelected(message));
    m_view->setCheckboxOffest(4);
    // An offset of 4 takes in left + 26, so the same press now asks for a check.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, leftOfBox);
    QCOMPARE(requests.count(), 2);

    // With check boxes off the press only selects.
    m_view->setCheckboxEnable(false);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, inBox);
    QCOMPARE(requests.count(), 2);
}

void TreeViewTest::hoverMovesTheNodeKey()
{
    const QModelIndex chat = m_tree->model.index(2, 0);
    m_view->expand(chat);
    QTreeNode* first = m_tree->node(m_tree->model.index(0, 0, chat));
    QTreeNode* second = m_tree->node(m_tree->model.index(1, 0, chat));

    // Moving to the next message moves the flag: the first node loses it as the second gains it.
    moveMouse(*m_view, m_view->visualRect(m_tree->model.index(0, 0, chat)).center());
    QVERIFY(hovered(first));
    moveMouse(*m_view, m_view->visualRect(m_tree->model.index(1, 0, chat)).center());
    QVERIFY(!hovered(first));
    QVERIFY(hovered(second));

    // A point near the viewport's bottom lies below all five shown rows (150 pixels) and clears
    // the flag.
    moveMouse(*m_view, QPoint(10, m_view->viewport()->height() - 5));
    QVERIFY(!hovered(second));

    moveMouse(*m_view, m_view->visualRect(m_tree->model.index(1, 0, chat)).center());
    // A Leave sent to the view itself also clears the flag on the node last hovered.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_view.get(), &leave);
    QVERIFY(!hovered(second));
}

void TreeViewTest::modelResetForgetsHoveredNode()
{
    QTreeNode* chat = m_tree->node(m_tree->model.index(1, 0));
    moveMouse(*m_view, m_view->visualRect(m_tree->model.index(1, 0)).center());
    QVERIFY(hovered(chat));

    // After a reset the old nodes may be gone: the view must not write into them again.
    m_tree->model.clear();
    moveMouse(*m_view, QPoint(10, 10));
    // The flag stays set on the old node, showing the view wrote nothing to it after the reset.
    QVERIFY(hovered(chat));

    // The same holds for a page that announces the replacement itself.
    ChatTree fresh;
    m_view->setModel(&fresh.model);
    QTreeNode* freshChat = fresh.node(fresh.model.index(0, 0));
    moveMouse(*m_view, m_view->visualRect(fresh.model.index(0, 0)).center());
    QVERIFY(hovered(freshChat));
    // dataReseted announces the replacement without a model reset; afterwards the view must leave
    // freshChat's flag untouched.
    m_view->dataReseted();
    moveMouse(*m_view, QPoint(10, m_view->viewport()->height() - 5));
    QVERIFY(hovered(freshChat));
    // Switches back before fresh is destroyed, so the view never points at a freed model.
    m_view->setModel(&m_tree->model);
}

void TreeViewTest::doubleClickBesideRowsToggles()
{
    // Columns of 150 and 60 pixels with no stretching leave x = 300 beside every row, where
    // indexAt finds nothing.
    m_view->setColumnWidth(0, 150);
    m_view->setColumnWidth(1, 60);
    m_view->header()->setStretchLastSection(false);
    const QModelIndex chat = m_tree->model.index(2, 0);
    const int y = m_view->visualRect(chat).center().y();
    QVERIFY(!m_view->indexAt(QPoint(300, y)).isValid());

    // A double click on the blank space beside chat 2's row expands it.
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(300, y));
    QVERIFY(m_view->isExpanded(chat));

    // A double click on the check box does not open the chat.
    const QModelIndex other = m_tree->model.index(0, 0);
    const QRect rect = m_view->visualRect(other);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {},
                       QPoint(rect.left() + checkLeft + checkSide / 2, rect.center().y()));
    QVERIFY(!m_view->isExpanded(other));

    m_view->setExpandsOnDoubleClick(false);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(300, y));
    // The chat stays expanded because, with double-click expansion off, the press no longer
    // toggles it.
    QVERIFY(m_view->isExpanded(chat));
}

// QTEST_MAIN creates a full QApplication, which the shown widget needs.
QTEST_MAIN(TreeViewTest)
#include "tst_treeview.moc"
