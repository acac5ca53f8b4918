/*
 * Checks QBaseTreeViewModel against a NodeTree of QTreeNode objects. setDatas hands the model the
 * tree's root, and the model shows the root's children as rows in column 0, reading check,
 * expansion, deletion and enable state from the nodes. A check state set on a row is pushed down
 * to its descendants unless it is partly checked, while a child's change recomputes its parent.
 * itemCheckChange reports one state for all top-level rows. Check values follow Qt::CheckState: 0
 * unchecked, 1 partly checked, 2 checked.
 */
#include "NodeTree.h"
#include "QBaseTreeViewModel.h"
#include "TKViewRoles.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest>

namespace {

// Concatenates the check state of each named node in the order given, so "222220" means the first
// five are checked and the last is unchecked.
QString states(const NodeTree& tree, std::initializer_list<const char*> names)
{
    QString text;
    for (const char* name : names)
        text += QString::number(tree[name]->GetCheck());
    return text;
}

} // namespace

class TestTreeModel : public QObject
{
    Q_OBJECT

private slots:
    void staysConsistentThroughResetsAndChecks()
    {
        // "empty" has no children, so the tester also sees a top-level row whose rowCount is 0.
        NodeTree tree { { "fruit", { "apple", "banana" } }, { "veg", { "pea" } }, { "empty", {} } };
        QBaseTreeViewModel model;
        model.setHeaderList({ "Name" });
        // The tester is attached before setDatas so that it watches the reset itself; in QtTest
        // mode any inconsistent signal or index fails this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setDatas(tree.root);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.rowCount(model.index(0, 0)), 2);
        model.OnStateChanged(2);
        model.IndexStateChanged(model.index(1, 0, model.index(0, 0)), 0);
        tree.add(tree["veg"], "bean", true);
        // "bean" was added to the tree directly; refresh makes "veg" show it, giving 2 rows.
        model.refresh();
        QCOMPARE(model.rowCount(model.index(1, 0)), 2);
        // A null root empties the model rather than keeping the old rows.
        model.setDatas(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void withoutRootNothingHappens()
    {
        QBaseTreeViewModel model;
        // Without a root, none of the calls below may emit itemCheckChange.
        QSignalSpy changes(&model, &QBaseTreeViewModel::itemCheckChange);
        model.OnItemStateChange();
        model.setAllItemCheck(2);
        model.OnStateChanged(2);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.indexOf(nullptr), -1);
        // The model has one column even though no header list was ever set.
        QCOMPARE(model.columnCount(), 1);
        QVERIFY(!model.index(0, 0).isValid());
    }

    void structureFollowsTheNodes()
    {
        NodeTree tree { { "fruit", { "apple", "banana" } }, { "veg", { "pea" } } };
        QBaseTreeViewModel model;
        // The header list decides the column count: two names give two columns, and a third header
        // reads as an invalid QVariant.
        model.setHeaderList({ "Name", "Size" });
        model.setDatas(tree.root);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(1, Qt::Horizontal), QVariant("Size"));
        QVERIFY(!model.headerData(2, Qt::Horizontal).isValid());
        QVERIFY(!model.index(0, 1).isValid()); // rows live in column 0 only
        const QModelIndex banana = model.index(1, 0, model.index(0, 0));
        QCOMPARE(banana.data().toString(), QString("banana"));
        QCOMPARE(model.parent(banana), model.index(0, 0));
        QVERIFY(!model.parent(model.index(1, 0)).isValid());
        QCOMPARE(model.indexOf(tree["veg"]), 1);
        // dataForIndex maps an index straight to its node and gives nullptr for an invalid index.
        QCOMPARE(QBaseTreeViewModel::dataForIndex(banana), tree["banana"]);
        QCOMPARE(QBaseTreeViewModel::dataForIndex(QModelIndex()), nullptr);

        // Through a proxy the node comes from the pointer role.
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // The unsorted proxy keeps row 1 as "veg", so the node read through the proxy must match
        // the source's.
        QCOMPARE(QBaseTreeViewModel::dataForIndex(proxy.index(1, 0)), tree["veg"]);
    }

    void rolesAndFlags()
    {
        NodeTree tree { { "fruit", { "apple" } } };
        tree["apple"]->setIsDeleted(true);
        tree["apple"]->setExpanded(true);
        tree["apple"]->SetCheck(1);
        QBaseTreeViewModel model;
        model.setDatas(tree.root);
        const QModelIndex apple = model.index(0, 0, model.index(0, 0));
        QCOMPARE(apple.data(Qt::CheckStateRole).toInt(), 1);
        QCOMPARE(apple.data(TK_UI::TreeExpandedRole).toBool(), true);
        QCOMPARE(apple.data(TK_UI::DeletedRole).toBool(), true);
        QCOMPARE(apple.data(TK_UI::ChunkPointerRole).value<void*>(), static_cast<void*>(tree["apple"]));
        QCOMPARE(apple.data(TK_UI::ColumnEnableRole).toBool(), true);
        // TreeCheckRole is written through setData but not answered by data().
        QVERIFY(!apple.data(TK_UI::TreeCheckRole).isValid());
        QVERIFY(!apple.data(Qt::ToolTipRole).isValid());
        // 49 is ItemIsSelectable (1) | ItemIsUserCheckable (16) | ItemIsEnabled (32); an invalid
        // index gets no flags.
        QCOMPARE(int(model.flags(apple)), 49);
        QCOMPARE(int(model.flags(QModelIndex())), 0);

        model.setCheckEnable(false);
        QVERIFY(!apple.data(Qt::CheckStateRole).isValid());
        // With checks disabled only the user-checkable bit goes, leaving 33. The check state is no
        // longer reported, yet setData still changes the node.
        QCOMPARE(model.flags(apple), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QVERIFY(model.setData(apple, 2, TK_UI::TreeCheckRole));
        QCOMPARE(tree["apple"]->GetCheck(), 2);

        // A disabled node takes no flags, but setData still reaches it.
        model.setCheckEnable(true);
        tree["apple"]->setEnable(false);
        QCOMPARE(int(model.flags(apple)), 0);
        QVERIFY(model.setData(apple, 0, Qt::CheckStateRole));
        QCOMPARE(tree["apple"]->GetCheck(), 0);
        // Only check roles are writable; DisplayRole is refused.
        QVERIFY(!model.setData(apple, 2, Qt::DisplayRole));
    }

    void checkingATopLevelRowReachesEveryLevel()
    {
        NodeTree tree { { "fruit", {} }, { "veg", { "pea" } } };
        // Gives fruit a grandchild level (fruit, stone fruit, then cherry and plum), so the
        // push-down is seen two levels deep.
        QTreeNode* stone = tree.add(tree["fruit"], "stone fruit", false);
        tree.add(stone, "cherry", true);
        tree.add(stone, "plum", true);
        tree.add(tree["fruit"], "apple", true);
        QBaseTreeViewModel model;
        model.setDatas(tree.root);
        QSignalSpy changes(&model, &QBaseTreeViewModel::itemCheckChange);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.IndexStateChanged(model.index(0, 0), 2);
        QCOMPARE(states(tree, { "fruit", "stone fruit", "cherry", "plum", "apple", "veg" }), QString("222220"));
        QCOMPARE(changes.count(), 1);
        // fruit at 2 and veg at 0 make the reported state 1.
        QCOMPARE(changes.last().at(0).toInt(), 1);
        // Every level below the row is announced.
        const QModelIndex stoneIndex = model.index(0, 0, model.index(0, 0));
        bool grandchildrenAnnounced = false;
        // Looks for a dataChanged whose index is a child of stone fruit, that is, cherry or plum.
        for (const QList<QVariant>& arguments : changed)
            grandchildrenAnnounced |= arguments.at(0).toModelIndex().parent() == stoneIndex;
        QVERIFY(grandchildrenAnnounced);

        // The top-level row is not recomputed from its children.
        model.setData(model.index(0, 0), 1, TK_UI::TreeCheckRole);
        // Setting fruit to 1 leaves its children at 2, and fruit is not recomputed back to 2 from
        // them.
        QCOMPARE(states(tree, { "fruit", "stone fruit", "cherry" }), QString("122"));
        model.setData(model.index(1, 0), 2, TK_UI::TreeCheckRole);
        QCOMPARE(changes.last().at(0).toInt(), 1);
        model.setAllItemCheck(2);
        model.OnItemStateChange();
        // Once every item is checked, the reported state is 2.
        QCOMPARE(changes.last().at(0).toInt(), 2);
    }

    void aChildRecomputesItsParent_data()
    {
        QTest::addColumn<QString>("siblings");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("parent");
        // apple and banana take the two digits, then cherry is set to state. For "22" and 0 the
        // children read 2, 2, 0, so fruit must become 1.
        QTest::newRow("last sibling checked") << "22" << 2 << 2;
        QTest::newRow("unchecked among checked") << "22" << 0 << 1;
        QTest::newRow("last one unchecked") << "00" << 0 << 0;
        QTest::newRow("checked among unchecked") << "00" << 2 << 1;
        QTest::newRow("partly checked") << "22" << 1 << 1;
    }

    void aChildRecomputesItsParent()
    {
        QFETCH(QString, siblings);
        QFETCH(int, state);
        QFETCH(int, parent);
        NodeTree tree { { "fruit", { "apple", "banana", "cherry" } } };
        // seed sits under cherry to show whether cherry's new state is pushed down.
        QTreeNode* seed = tree.add(tree["cherry"], "seed", true);
        tree["apple"]->SetCheck(siblings.at(0).digitValue());
        tree["banana"]->SetCheck(siblings.at(1).digitValue());
        QBaseTreeViewModel model;
        model.setDatas(tree.root);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex fruit = model.index(0, 0);
        QVERIFY(model.setData(model.index(2, 0, fruit), state, TK_UI::TreeCheckRole));
        QCOMPARE(tree["fruit"]->GetCheck(), parent);
        // The last dataChanged is for fruit, so the parent is announced after its child.
        QCOMPARE(changed.last().at(0).toModelIndex(), fruit);
        // A partly checked state is never pushed down.
        QCOMPARE(seed->GetCheck(), state == 1 ? 0 : state);
    }

    void updateAllChildStateRecomputesTopLevelRows()
    {
        NodeTree tree { { "fruit", { "apple", "banana" } }, { "veg", { "pea" } }, { "empty", {} } };
        // apple 0 and banana 2 make fruit 1. veg's only child pea at 2 makes veg 2, and "empty"
        // has no children and stays 0.
        tree["banana"]->SetCheck(2);
        tree["pea"]->SetCheck(2);
        QBaseTreeViewModel model;
        model.setDatas(tree.root);
        QSignalSpy changes(&model, &QBaseTreeViewModel::itemCheckChange);
        model.updateAllChildState();
        QCOMPARE(states(tree, { "fruit", "apple", "banana", "veg", "pea", "empty" }), QString("102220"));
        // The last of the two signals carries 1 for the mix of 1, 2 and 0.
        QCOMPARE(changes.count(), 2);
        QCOMPARE(changes.last().at(0).toInt(), 1);
    }

    void aRootWithoutChildrenReadsChecked()
    {
        NodeTree tree {};
        QBaseTreeViewModel model;
        model.setDatas(tree.root);
        QSignalSpy changes(&model, &QBaseTreeViewModel::itemCheckChange);
        model.OnItemStateChange();
        QCOMPARE(changes.count(), 1);
        // A root with no children reports 2 rather than 0.
        QCOMPARE(changes.last().at(0).toInt(), 2);
    }
};

// The model needs no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestTreeModel)
#include "tst_treemodel.moc"
