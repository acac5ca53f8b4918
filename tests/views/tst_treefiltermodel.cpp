/*
 * Checks the filter proxy over a tree model built from a NodeTree, through two levels: top-level
 * rows and their children. A top-level row stays when it or any of its children matches the text.
 * A matching top-level row keeps all its children, and a non-matching one keeps only the children
 * that match. Check states 0, 1 and 2 go down from a row to its visible children only, and come
 * back up as a row state worked out from those children. FilterFixture wires tree, source model
 * and proxy, and turns what the proxy shows and what the nodes hold into strings that each test
 * compares.
 */
#include "NodeTree.h"
#include "QBaseTreeViewModel.h"
#include "QTKBaseTreeFilterModel.h"
#include "TKViewRoles.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// "fruit" holds apple, banana and cherry; "veg" holds carrot and pea; "nuts" is empty.
struct FilterFixture
{
    FilterFixture()
    {
        // The source model receives the tree before the proxy is attached.
        model.setDatas(tree.root);
        proxy.setSourceModel(&model);
    }

    // The visible tree as "row(child child) row()".
    QString visible() const
    {
        // Only two levels are walked, in column 0: with the filter "an" the result is
        // "fruit(banana)".
        QStringList rows;
        for (int row = 0; row < proxy.rowCount(); ++row) {
            const QModelIndex top = proxy.index(row, 0);
            QStringList children;
            for (int child = 0; child < proxy.rowCount(top); ++child)
                children << proxy.index(child, 0, top).data().toString();
            rows << top.data().toString() + "(" + children.join(' ') + ")";
        }
        return rows.join(' ');
    }
    QString states(std::initializer_list<const char*> names) const
    {
        // One digit per name, in the order given: "2020" for fruit, apple, banana and cherry means
        // fruit and banana are at 2.
        QString text;
        for (const char* name : names)
            text += QString::number(tree[name]->GetCheck());
        return text;
    }
    // The text is matched literally and case-insensitively, so "VEG" matches "veg"; an empty text
    // clears the filter.
    void filter(const QString& text) { proxy.setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString)); }
    QModelIndex row(int top) const { return proxy.index(top, 0); }
    QModelIndex child(int top, int child) const { return proxy.index(child, 0, row(top)); }

    NodeTree tree { { "fruit", { "apple", "banana", "cherry" } }, { "veg", { "carrot", "pea" } }, { "nuts", {} } };
    QBaseTreeViewModel model;
    QTKBaseTreeFilterModel proxy;
};

} // namespace

class TestTreeFilterModel : public QObject
{
    Q_OBJECT

private slots:
    void staysConsistentThroughFiltersChecksAndResets()
    {
        FilterFixture f;
        // The tester checks the proxy's structure after every change that follows, including sort,
        // check changes, refresh and clearing the source.
        QAbstractItemModelTester tester(&f.proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.filter("an");
        f.proxy.OnStateChanged(2);
        f.filter("");
        f.proxy.sort(0, Qt::DescendingOrder);
        f.proxy.itemCheckStateChanged(f.child(0, 0), 0);
        f.tree.add(f.tree["nuts"], "hazel", true);
        f.model.refresh();
        // Descending order holds at both levels, and hazel, added to the source after sorting,
        // shows under nuts.
        QCOMPARE(f.visible(), QString("veg(pea carrot) nuts(hazel) fruit(cherry banana apple)"));
        f.model.setDatas(nullptr);
        QCOMPARE(f.proxy.rowCount(), 0);
    }

    void filtersTopLevelRowsByThemselvesOrTheirChildren_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no filter") << "" << "fruit(apple banana cherry) veg(carrot pea) nuts()";
        QTest::newRow("one child") << "nan" << "fruit(banana)";
        // "rr" matches cherry and carrot only, so each parent keeps just that child.
        QTest::newRow("children of two rows") << "rr" << "fruit(cherry) veg(carrot)";
        QTest::newRow("a top-level row keeps all its children") << "VEG" << "veg(carrot pea)";
        QTest::newRow("a row without children") << "nuts" << "nuts()";
        QTest::newRow("nothing") << "kiwi" << "";
    }

    void filtersTopLevelRowsByThemselvesOrTheirChildren()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        FilterFixture f;
        f.filter(text);
        QCOMPARE(f.visible(), expected);
        // The proxy exposes a single column.
        QVERIFY(!f.proxy.index(0, 1).isValid());
    }

    void deeperRowsFollowTheirOwnParent()
    {
        FilterFixture f;
        QTreeNode* stone = f.tree.add(f.tree["fruit"], "stone fruit", false);
        f.tree.add(stone, "plum", true);
        f.tree.add(f.tree["veg"], "pod", false);
        f.tree.add(f.tree["pod"], "bean", true);
        f.model.refresh();
        f.filter("stone");
        const QModelIndex stoneIndex = f.child(0, 0);
        QCOMPARE(stoneIndex.data().toString(), QString("stone fruit"));
        // plum does not match "stone", but it stays because its parent matched.
        QCOMPARE(f.proxy.rowCount(stoneIndex), 1);
        // "pod" stands at row 2, like the top-level "nuts": its child follows "pod".
        f.filter("pod");
        QCOMPARE(f.proxy.rowCount(f.child(0, 0)), 1);
    }

    void checksReachOnlyVisibleChildren()
    {
        FilterFixture f;
        QSignalSpy rootStates(&f.proxy, &QTKBaseTreeFilterModel::rootItemCheckChange);
        QSignalSpy changes(&f.proxy, &QTKBaseTreeFilterModel::checkStateChange);
        f.filter("an");
        QCOMPARE(f.visible(), QString("fruit(banana)"));
        // Setting the filter emits the root state once.
        QCOMPARE(rootStates.count(), 1);

        f.proxy.itemCheckStateChanged(f.row(0), 2);
        // Checking fruit reaches only banana, the one visible child.
        QCOMPARE(f.states({ "fruit", "apple", "banana", "cherry" }), QString("2020"));
        QCOMPARE(rootStates.last().at(0).toInt(), 2);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(f.proxy.getItemChangeState(), 2);

        f.filter("");
        // With apple and cherry unchecked, fruit becomes 1 once the filter is cleared.
        QCOMPARE(f.states({ "fruit", "apple", "banana", "cherry" }), QString("1020"));
        f.tree["fruit"]->SetCheck(2);
        // The row state is worked out again from the children, so the 2 set directly on the node
        // falls back to 1.
        f.proxy.updateAllChildState();
        QCOMPARE(f.tree["fruit"]->GetCheck(), 1);
        QCOMPARE(rootStates.last().at(0).toInt(), 1);
    }

    void uncheckingVisibleChildrenRecomputesTheRow()
    {
        FilterFixture f;
        f.proxy.setData(f.row(1), 2, TK_UI::TreeCheckRole);
        // A 2 on veg is pushed down to both children.
        QCOMPARE(f.states({ "veg", "carrot", "pea" }), QString("222"));
        f.proxy.setData(f.child(1, 0), 0, TK_UI::TreeCheckRole);
        QCOMPARE(f.tree["veg"]->GetCheck(), 1);
        // Qt::CheckStateRole works too: with pea also at 0, veg becomes 0.
        f.proxy.setData(f.child(1, 1), 0, Qt::CheckStateRole);
        QCOMPARE(f.tree["veg"]->GetCheck(), 0);
        // A partly checked row is not pushed down.
        f.proxy.setData(f.row(1), 1, TK_UI::TreeCheckRole);
        QCOMPARE(f.states({ "veg", "carrot", "pea" }), QString("100"));
    }

    void aggregatesOfTheVisibleTree()
    {
        FilterFixture f;
        QCOMPARE(f.proxy.getItemChangeState(), 0);
        QCOMPARE(f.proxy.checkAllItemState(), 0);
        // Every visible row, nuts included, is set to 2.
        f.proxy.setAllItemCheck(2);
        QCOMPARE(f.proxy.getItemChangeState(), 2);
        QCOMPARE(f.proxy.checkAllItemState(), 2);
        f.proxy.setData(f.child(0, 0), 0, TK_UI::TreeCheckRole);
        QCOMPARE(f.proxy.getItemChangeState(), 1);
        QCOMPARE(f.proxy.getCheckStateForChildModel(f.row(0)), 1);
        QCOMPARE(f.proxy.getCheckStateForChildModel(f.row(1)), 2);
        // nuts is 0 here, though setAllItemCheck set the node itself to 2.
        QCOMPARE(f.proxy.getCheckStateForChildModel(f.row(2)), 0); // no visible child
        QCOMPARE(f.proxy.checkAllItemState(), 1);

        QSignalSpy rootStates(&f.proxy, &QTKBaseTreeFilterModel::rootItemCheckChange);
        f.filter("kiwi");
        // With no row visible, the root state and both totals drop to 0.
        QCOMPARE(rootStates.last().at(0).toInt(), 0);
        QCOMPARE(f.proxy.getItemChangeState(), 0);
        QCOMPARE(f.proxy.checkAllItemState(), 0);
    }

    // Every visible row in one go, then one change for the top-level rows and
    // one for the visible children of each: a view told row by row measures
    // its rows again for each of them.
    void checkingEveryRowTellsEachParentOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("checked");
        QTest::newRow("every row") << "" << 3 << "22222222";
        QTest::newRow("one visible child") << "nan" << 2 << "20200000";
        QTest::newRow("nothing visible") << "kiwi" << 0 << "00000000";
    }

    void checkingEveryRowTellsEachParentOnce()
    {
        QFETCH(QString, text);
        QFETCH(int, changes);
        QFETCH(QString, checked);
        FilterFixture f;
        f.filter(text);
        QSignalSpy changed(&f.proxy, &QAbstractItemModel::dataChanged);
        f.proxy.setAllItemCheck(2);
        QCOMPARE(f.states({ "fruit", "apple", "banana", "cherry", "veg", "carrot", "pea", "nuts" }), checked);
        // One change covers the whole top-level range, plus one for each parent with visible
        // children. With no filter that is fruit and veg, so 1 + 2 = 3; "nan" leaves only fruit,
        // giving 2.
        QCOMPARE(changed.count(), changes);
        for (const QList<QVariant>& change : changed) {
            const auto roles = change.at(2).value<QVector<int>>();
            QVERIFY(roles.contains(Qt::CheckStateRole) && roles.contains(TK_UI::TreeCheckRole));
        }
        if (changes > 0) {
            // The first change spans the first to the last visible top-level row.
            QCOMPARE(changed.first().at(0).toModelIndex(), f.row(0));
            QCOMPARE(changed.first().at(1).toModelIndex(), f.row(f.proxy.rowCount() - 1));
        }
    }

    void onlyOnStateChangedSignals()
    {
        FilterFixture f;
        QSignalSpy rootStates(&f.proxy, &QTKBaseTreeFilterModel::rootItemCheckChange);
        QSignalSpy changes(&f.proxy, &QTKBaseTreeFilterModel::checkStateChange);
        f.proxy.setAllItemCheck(2);
        // setAllItemCheck alone emits no root state.
        QCOMPARE(rootStates.count(), 0);
        f.proxy.OnStateChanged(0);
        QCOMPARE(rootStates.count(), 1);
        QCOMPARE(rootStates.last().at(0).toInt(), 0);
        QCOMPARE(changes.count(), 0);
        // An invalid index changes nothing and emits nothing.
        f.proxy.itemCheckStateChanged(QModelIndex(), 2);
        QCOMPARE(rootStates.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTreeFilterModel)
#include "tst_treefiltermodel.moc"
