// The tree delegate in a real tree view: folder bands with arrows and count
// tags, file cards with buttons, size hints and names in any script.

#include "DelegateFixtures.h"
#include "QDelegateControl.h"
#include "QTKBaseTreeDelegate.h"
#include "QTKFontSubstitution.h"
#include "QTKStyleButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

// Colours the pixel checks expect: the folder band, the arrow, the file card, and the faces of the
// two strip buttons; each button's four-colour list ends with kDisabled, which the disabled row
// should show.
const QColor kBand(240, 240, 240);
const QColor kArrow(145, 145, 145);
const QColor kCard(255, 255, 255);
const QColor kNormal(30, 90, 200);
const QColor kOther(200, 120, 30);
const QColor kDisabled(150, 150, 150);

// Folders under an invisible root; the tree deletes every node it made.
struct Tree
{
    // Hiding the header and the root decoration keeps the first band at the viewport's top-left,
    // which the fixed pixel coordinates in the tests rely on; the delegate is given the view
    // before the view gets the delegate.
    Tree()
        : root("root")
    {
        delegate.setTreeView(&view);
        view.setRootIsDecorated(false);
        view.setHeaderHidden(true);
        view.setItemDelegate(&delegate);
        view.resize(400, 420);
    }

    ~Tree()
    {
        // Only nodes made by add are in the list; root is a member and is not deleted here.
        for (QTreeNode* node : nodes)
            delete node;
    }

    // A top-level folder: not a file, valid, directly under the invisible root.
    QTreeNode* folder(const std::string& name)
    {
        return add(&root, name, false, true);
    }

    // Each node is attached to its parent and also recorded in nodes, so the destructor can delete
    // it; the defaults make a valid file.
    QTreeNode* add(QTreeNode* parent, const std::string& name, bool isFile = true, bool valid = true)
    {
        auto* node = new QTreeNode(name, 1, parent);
        node->setIsFile(isFile);
        node->setIsValid(valid);
        parent->addChildren(node);
        nodes.push_back(node);
        return node;
    }

    void show()
    {
        // The model is built over root only here, and every test adds all its nodes before calling
        // show; reset drops any model made by an earlier call.
        model.reset(new NodeTreeModel(&root));
        view.setModel(model.data());
        view.show();
    }

    // With childRow left at -1 the top-level index is returned, otherwise that child of it:
    // index(0, 0) is the first file in the first folder.
    QModelIndex index(int row, int childRow = -1) const
    {
        const QModelIndex top = model->index(row, 0);
        return childRow < 0 ? top : model->index(childRow, 0, top);
    }
    QRect rect(const QModelIndex& index) const { return view.visualRect(index); }
    // The viewport is grabbed, not the whole widget, so pixel positions match the visualRect
    // coordinates used by rect.
    QImage shot() { return view.viewport()->grab().toImage(); }

    bool send(QEvent::Type type, QPoint point, const QModelIndex& index)
    {
        return sendMouse(view, type, point, index);
    }

    QTreeNode root;
    std::vector<QTreeNode*> nodes;
    QScopedPointer<NodeTreeModel> model;
    QTKBaseTreeDelegate delegate;
    QTreeView view;
};

// Each colour channel is compared within the tolerance and alpha is ignored; the arrow checks pass
// 8 because its edges are antialiased.
bool near(QColor actual, QColor expected, int tolerance = 20)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

class TestTreeDelegate : public QObject
{
    Q_OBJECT

private slots:
    // Fonts are substituted once, before any test paints text.
    void initTestCase() { QTKFontSubstitution::install(); }
    void sizeHintsByKind();
    void rootRowsConsumeEveryEvent_data();
    void rootRowsConsumeEveryEvent();
    void defaultArrow();
    void arrowWithoutViewIsCollapsed();
    void onlyExpandedPicture();
    void countTagCountsValidChildren();
    void namesAreUtf8();
    void childCardReachesUnderIndentation();
    void lowestColumnGroupAndDisabledRows();
};

// Folder rows default to 30 high and file rows to 100. setItemHeight(44, 80) changes only the
// heights, folder first and file second; the widths 100 and 200 stay the same.
void TestTreeDelegate::sizeHintsByKind()
{
    Tree tree;
    QTreeNode* folder = tree.folder("Chats");
    tree.add(folder, "a.jpg");
    tree.show();
    QStyleOptionViewItem option;
    QCOMPARE(tree.delegate.sizeHint(option, tree.index(0)), QSize(100, 30));
    QCOMPARE(tree.delegate.sizeHint(option, tree.index(0, 0)), QSize(200, 100));
    tree.delegate.setItemHeight(44, 80);
    QCOMPARE(tree.delegate.sizeHint(option, tree.index(0)), QSize(100, 44));
    QCOMPARE(tree.delegate.sizeHint(option, tree.index(0, 0)), QSize(200, 80));
}

void TestTreeDelegate::rootRowsConsumeEveryEvent_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("press") << int(QEvent::MouseButtonPress);
    QTest::newRow("release") << int(QEvent::MouseButtonRelease);
    QTest::newRow("double click") << int(QEvent::MouseButtonDblClick);
    QTest::newRow("move") << int(QEvent::MouseMove);
}

// Every mouse event type from the data rows is taken by the folder row. The file row has no button
// group, so the view gets the event.
void TestTreeDelegate::rootRowsConsumeEveryEvent()
{
    QFETCH(int, type);
    Tree tree;
    QTreeNode* folder = tree.folder("Chats");
    tree.add(folder, "a.jpg");
    tree.show();
    tree.view.expandAll();
    const QPoint inFolder = tree.rect(tree.index(0)).center();
    QVERIFY(tree.send(QEvent::Type(type), inFolder, tree.index(0)));
    // A file row without buttons leaves the event to the view.
    QVERIFY(!tree.send(QEvent::Type(type), tree.rect(tree.index(0, 0)).center(), tree.index(0, 0)));
}

// The band is 30 high at the viewport's top-left, so the triangle spans roughly x 10..20 and y
// 10..20. (12, 15) lies in the middle of the right-pointing shape's left edge. (18, 11) is its
// empty top-right corner, and (8, 15) is left of it.
void TestTreeDelegate::defaultArrow()
{
    Tree tree;
    QTreeNode* folder = tree.folder("Chats");
    tree.add(folder, "a.jpg");
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree.view));

    // A 10-wide grey triangle 10 from the band's left and top, pointing right.
    QImage shot = tree.shot();
    QVERIFY(near(shot.pixelColor(12, 15), kArrow, 8));
    QCOMPARE(shot.pixelColor(18, 11), kBand);
    QCOMPARE(shot.pixelColor(8, 15), kBand);

    // Expanded it points down.
    tree.view.expand(tree.index(0));
    shot = tree.shot();
    QVERIFY(near(shot.pixelColor(15, 12), kArrow, 8));
    QCOMPARE(shot.pixelColor(11, 18), kBand);
}

void TestTreeDelegate::arrowWithoutViewIsCollapsed()
{
    Tree tree;
    QTreeNode* folder = tree.folder("Chats");
    tree.add(folder, "a.jpg");
    // Without a view the delegate cannot see whether the row is expanded, so even after expand the
    // collapsed, right-pointing shape is expected.
    tree.delegate.setTreeView(nullptr);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree.view));
    tree.view.expand(tree.index(0));
    const QImage shot = tree.shot();
    QVERIFY(near(shot.pixelColor(12, 15), kArrow, 8));
    QCOMPARE(shot.pixelColor(18, 11), kBand);
}

void TestTreeDelegate::onlyExpandedPicture()
{
    QTemporaryDir folderOnDisk;
    QImage expanded(20, 20, QImage::Format_ARGB32);
    expanded.fill(Qt::red);
    QVERIFY(expanded.save(folderOnDisk.filePath("down.png")));

    Tree tree;
    tree.add(tree.folder("Open"), "a.jpg");
    tree.add(tree.folder("Closed"), "b.jpg");
    // Only the expanded picture is given; the collapsed path is empty.
    tree.delegate.setExpandImage(folderOnDisk.filePath("down.png"), QString());
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree.view));
    tree.view.expand(tree.index(0));
    // The picture is 20 x 20, but the arrow width stays at its default of 10.
    QCOMPARE(tree.delegate.expandWidth(), 10);

    const QImage shot = tree.shot();
    // The expanded folder shows the red picture where the arrow would be. The collapsed folder in
    // row 1 (top at 30) shows plain band at both sample points, so no default arrow is drawn there
    // either.
    QCOMPARE(shot.pixelColor(15, 15), QColor(Qt::red));
    const int closedTop = tree.rect(tree.index(1)).top();
    QCOMPARE(shot.pixelColor(12, closedTop + 15), kBand);
    QCOMPARE(shot.pixelColor(15, closedTop + 15), kBand);
}

void TestTreeDelegate::countTagCountsValidChildren()
{
    Tree tree;
    // Top rows in order: 0 has three invalid children, 1 has one invalid child, 2 has three valid
    // ones, 3 has three valid out of five, and 4 has none.
    QTreeNode* allFiltered = tree.folder("all filtered");
    for (int i = 0; i < 3; ++i)
        tree.add(allFiltered, "hidden", true, false);
    QTreeNode* oneFiltered = tree.folder("one filtered");
    tree.add(oneFiltered, "hidden", true, false);
    QTreeNode* threeShown = tree.folder("three shown");
    for (int i = 0; i < 3; ++i)
        tree.add(threeShown, "shown");
    QTreeNode* threeOfFive = tree.folder("three of five");
    for (int i = 0; i < 5; ++i)
        tree.add(threeOfFive, "file", true, i < 3);
    tree.folder("empty");
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree.view));

    // The tag is 30 x 20, its right edge 21 from the band's right, centred in the 30-pixel row.
    const QImage shot = tree.shot();
    const int width = tree.view.viewport()->width();
    auto tagOf = [&](int row) {
        // The crop is 30 wide starting at width - 51, so its right edge is 21 from the viewport's
        // right, and it starts 5 below the row top.
        return shot.copy(QRect(width - 51, tree.rect(tree.index(row)).top() + 5, 30, 20));
    };
    const QColor tag(174, 174, 174);
    QCOMPARE(tagOf(0).pixelColor(2, 10), tag);
    // Rows 0 and 1 both have zero valid children and give equal tags, as do rows 2 and 3 with
    // three each. Row 0 still draws a tag, while the empty folder in row 4 shows only band.
    QCOMPARE(tagOf(0), tagOf(1));
    QCOMPARE(tagOf(2), tagOf(3));
    QVERIFY(tagOf(0) != tagOf(2));
    QCOMPARE(tagOf(4).pixelColor(2, 10), kBand);
    QCOMPARE(tagOf(4).pixelColor(15, 10), kBand);
}

void TestTreeDelegate::namesAreUtf8()
{
    const QString chinese = QStringLiteral("张伟的聊天");
    const QString party = QStringLiteral("Party \U0001F389");
    Tree tree;
    // Both names go in as UTF-8 through toStdString; the emoji lies outside the 16-bit range, so
    // the QString holds it as a surrogate pair.
    QTreeNode* folder = tree.folder(chinese.toStdString());
    tree.add(folder, party.toStdString());
    // Pixel sizes, as the product's fonts: the same on the screen and in an image.
    QFont font(QStringLiteral("helvetica neue"));
    font.setPixelSize(14);
    tree.delegate.setRootFont(font);
    tree.delegate.setItemFont(font);
    // Zero frame margins and no background image leave the card as plain card colour, so the drawn
    // reference can match it.
    tree.delegate.setItemFrameMargins(0, 0, 0, 0);
    tree.delegate.setImageBgShow(false);
    tree.show();
    tree.view.expandAll();
    QVERIFY(QTest::qWaitForWindowExposed(&tree.view));
    const QImage shot = tree.shot();

    // What the same texts look like drawn directly in the same places.
    const QRect nameRect(25, 1, 200, 28);
    QImage rootExpected(shot.size(), QImage::Format_ARGB32_Premultiplied);
    // The reference is filled with the band colour so antialiased glyph edges blend against the
    // same background as in the view.
    rootExpected.fill(kBand);
    {
        QPainter painter(&rootExpected);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(25, 1, tree.view.viewport()->width() - 26, 28), Qt::AlignLeft | Qt::AlignVCenter,
                         chinese);
    }
    // Both images are converted to RGB32 so a difference in pixel format alone cannot fail the
    // comparison.
    QCOMPARE(shot.copy(nameRect).convertToFormat(QImage::Format_RGB32),
             rootExpected.copy(nameRect).convertToFormat(QImage::Format_RGB32));

    // The card is the cell shifted 20 left, under the indentation, and the text is centred in it
    // with a 1-pixel inset.
    const QRect card = tree.rect(tree.index(0, 0)).adjusted(-20, 0, 0, 0);
    QImage childExpected(shot.size(), QImage::Format_ARGB32_Premultiplied);
    childExpected.fill(kCard);
    {
        QPainter painter(&childExpected);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(card.adjusted(1, 1, -1, -1), Qt::AlignCenter, party);
    }
    // Only a middle strip of the 100-high card is compared: 30 pixels in from each side and rows
    // 35 to 64.
    const QRect textBand(card.left() + 30, card.top() + 35, card.width() - 60, 30);
    QCOMPARE(shot.copy(textBand).convertToFormat(QImage::Format_RGB32),
             childExpected.copy(textBand).convertToFormat(QImage::Format_RGB32));
}

void TestTreeDelegate::childCardReachesUnderIndentation()
{
    Tree tree;
    // An empty name and no background image leave only band and card colours at the sampled
    // points.
    tree.add(tree.folder("Photos"), std::string());
    tree.delegate.setImageBgShow(false);
    tree.show();
    tree.view.expandAll();
    QVERIFY(QTest::qWaitForWindowExposed(&tree.view));
    const QRect cell = tree.rect(tree.index(0, 0));
    // The child cell begins at 20, after one indentation step, while the card is drawn from x 0.
    QCOMPARE(cell.left(), 20);
    const QImage shot = tree.shot();
    const int middle = cell.center().y();
    // The card is the cell moved 20 left, inside the 5-pixel frame margins.
    QCOMPARE(shot.pixelColor(2, middle), kBand);
    QCOMPARE(shot.pixelColor(6, middle), kCard);
    QCOMPARE(shot.pixelColor(cell.right() - 3, middle), kBand);
    QCOMPARE(shot.pixelColor(cell.right() - 6, middle), kCard);
}

void TestTreeDelegate::lowestColumnGroupAndDisabledRows()
{
    Tree tree;
    QTreeNode* folder = tree.folder("Videos");
    tree.add(folder, std::string());
    QTreeNode* locked = tree.add(folder, std::string());
    // Column 0 is disabled on the second child only.
    locked->setColumnEnable(0, false);
    // Both buttons sit at the same offset, but their colours differ, so the painted colour shows
    // which group was drawn.
    QScopedPointer<QTKStyleButton> columnOne(stripButton({kNormal, kNormal, kNormal, kDisabled}, QPoint(10, 10)));
    QScopedPointer<QTKStyleButton> columnTwo(stripButton({kOther, kOther, kOther, kDisabled}, QPoint(10, 10)));
    QDelegateControl groupOne(1);
    QDelegateControl groupTwo(2);
    groupOne.addButton(columnOne.data());
    groupOne.setHoverShow(false);
    groupTwo.addButton(columnTwo.data());
    groupTwo.setHoverShow(false);
    // Group two is added first. The first row still shows kNormal from group one, so the lower
    // column number wins whatever the order of adding.
    tree.delegate.addButtonWidget(&groupTwo);
    tree.delegate.addButtonWidget(&groupOne);
    tree.show();
    tree.view.expandAll();
    QVERIFY(QTest::qWaitForWindowExposed(&tree.view));

    // The card starts at (5, 5) inside its row; the button 10 further in.
    auto buttonPoint = [&](int childRow) { return tree.rect(tree.index(0, childRow)).topLeft() + QPoint(0, 25); };
    const QImage shot = tree.shot();
    QCOMPARE(shot.pixelColor(buttonPoint(0)), kNormal);
    QCOMPARE(shot.pixelColor(buttonPoint(1)), kDisabled);

    QSignalSpy clicked(columnOne.data(), &QTKStyleButton::emitClickIndex);
    // Press and release on the disabled row are both consumed, but no click is emitted.
    QVERIFY(tree.send(QEvent::MouseButtonPress, buttonPoint(1), tree.index(0, 1)));
    QVERIFY(tree.send(QEvent::MouseButtonRelease, buttonPoint(1), tree.index(0, 1)));
    QCOMPARE(clicked.count(), 0);
    // A release alone on the enabled row emits the click, though the press was on another row; the
    // signal carries that row's index.
    QVERIFY(tree.send(QEvent::MouseButtonRelease, buttonPoint(0), tree.index(0, 0)));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toModelIndex(), tree.index(0, 0));
}

QTEST_MAIN(TestTreeDelegate)
#include "tst_treedelegate.moc"
