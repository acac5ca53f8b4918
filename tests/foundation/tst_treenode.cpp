/*
 * Exercises QTreeNode's counters of checked, file and deleted-file descendants, its full and valid
 * child lists, sorted and indexed insertion, the incremental CheckWalk tick, and
 * QFileUtil::releaseAllItem. Check states are used as 0 unchecked, 1 partly checked and 2 checked,
 * and only files at state 2 add to a checked count. Forest keeps every node of a test alive, Chain
 * and WalkTree build fixed shapes from it, and Counts with its operator== and toString lets a
 * single QCOMPARE check all three counters and print them on failure. The last two tests instead
 * build with new and hand the subtree to QFileUtil::releaseAllItem.
 */
#include "QFileUtil.h"
#include "QTreeNode.h"

#include <QtTest>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// The three counters every node reports, gathered so the expectations can be written as brace
// literals such as {2, 3, 0}.
struct Counts
{
    int checked;
    int files;
    int deleted;
};

// Reads the counters in the field order checked, files, deleted, which is the order every expected
// Counts literal below uses.
Counts countsOf(const QTreeNode& node)
{
    return { node.getCheckCount(), node.getFileCount(), node.getDeleteFileCount() };
}

// QCOMPARE needs this equality; because Counts sits in the same unnamed namespace,
// argument-dependent lookup finds it.
bool operator==(const Counts& a, const Counts& b)
{
    return a.checked == b.checked && a.files == b.files && a.deleted == b.deleted;
}

// QTest calls a toString overload found for the compared type to print both sides of a failed
// QCOMPARE; QTest::toString of a QString returns a new[] buffer that QTest frees.
char* toString(const Counts& counts)
{
    return QTest::toString(QStringLiteral("checked %1, files %2, deleted %3")
                               .arg(counts.checked).arg(counts.files).arg(counts.deleted));
}

// Owns the nodes of one test; the tree itself owns nothing.
class Forest
{
public:
    // The constructor's parent argument is only passed through: the tests below expect such a node
    // to reach no parent's counters until addChildren attaches it.
    QTreeNode* folder(const char* name = "folder", QTreeNode* builtWithParent = nullptr)
    {
        m_nodes.push_back(std::make_unique<QTreeNode>(name, 1, builtWithParent));
        return m_nodes.back().get();
    }

    // The file and deleted flags are set before any attach, so the node already counts as a file,
    // and as a deleted one if asked, when a parent takes it.
    QTreeNode* file(bool deleted = false, QTreeNode* builtWithParent = nullptr)
    {
        m_nodes.push_back(std::make_unique<QTreeNode>("file", 1, builtWithParent));
        m_nodes.back()->setIsFile(true);
        m_nodes.back()->setIsDeleted(deleted);
        return m_nodes.back().get();
    }

    // A plain folder whose sort value decides its place under addChildrenSort.
    QTreeNode* sorted(double value)
    {
        QTreeNode* node = folder("sorted");
        node->setSortValue(value);
        return node;
    }

private:
    // Each node lives in its own heap block, so pointers handed out stay valid when the vector
    // grows, and all nodes are destroyed with the Forest at the end of the test.
    std::vector<std::unique_ptr<QTreeNode>> m_nodes;
};

// root > middle > three files
struct Chain
{
    QTreeNode* root;
    QTreeNode* middle;
    // Filled by buildChain in order; files[0] is the first child of middle.
    QTreeNode* files[3];
};

// The braced initializer evaluates left to right, so root is built before middle. The files start
// unchecked, so a fresh chain reads {0, 3, 0} at root and at middle.
Chain buildChain(Forest& forest)
{
    Chain chain { forest.folder("root"), forest.folder("middle"), {} };
    chain.root->addChildren(chain.middle);
    for (QTreeNode*& file : chain.files) {
        file = forest.file();
        chain.middle->addChildren(file);
    }
    return chain;
}

// Flattens a child list into its sort values so that an order can be compared as a QList.
QList<double> sortValues(const std::vector<QTreeNode*>& nodes)
{
    QList<double> values;
    for (const QTreeNode* node : nodes)
        values.append(node->getSortValue());
    return values;
}

// top > 3 chats > 2 days > 2,500 files, every third file ticked, a file
// holding two files, and a day moved to another parent.
struct WalkTree
{
    // Each day has 2,500 files, and f % 3 == 0 holds for f = 0, 3, …, 2499, so 834 are ticked per
    // day. Each chat also has a holder file with two files, the second ticked. The whole tree has
    // 15,009 files.
    WalkTree()
    {
        // Both roots go through add with no parent, so they are recorded in nodes without being
        // attached anywhere.
        top = add(nullptr, forest.folder("top"));
        QTreeNode* elsewhere = add(nullptr, forest.folder("elsewhere"));
        for (int c = 0; c < 3; ++c) {
            QTreeNode* chat = add(top, forest.folder("chat"));
            for (int d = 0; d < 2; ++d) {
                QTreeNode* day = add(chat, forest.folder("day"));
                for (int f = 0; f < 2500; ++f)
                    add(day, forest.file())->SetCheck(f % 3 == 0 ? 2 : 0);
            }
            QTreeNode* holder = add(chat, forest.file());
            add(holder, forest.file());
            add(holder, forest.file())->SetCheck(2);
        }
        // Index 2 is the third chat; within it index 1 is the second day, because the days come
        // before the holder.
        top->getChildren(2)->getChildren(1)->setParent(elsewhere);
    }

    // nodes keeps creation order, and sameAs relies on it to pair the nodes of two trees built by
    // this same constructor.
    QTreeNode* add(QTreeNode* parent, QTreeNode* node)
    {
        if (parent)
            parent->addChildren(node);
        nodes.push_back(node);
        return node;
    }

    // Each node's counter holds the checked files it is the parent chain of,
    // itself included (the moved day counts in elsewhere).
    bool countsRight() const
    {
        std::map<const QTreeNode*, int> files;
        for (const QTreeNode* node : nodes) {
            files[node];
            for (const QTreeNode* up = node; node->isFile() && node->GetCheck() == 2 && up; up = up->getParent())
                ++files[up];
        }
        return std::all_of(nodes.begin(), nodes.end(),
                           [&](const QTreeNode* node) { return node->getCheckCount() == files.at(node); });
    }

    // Pairs nodes by creation order and compares each node's own check state and its three
    // counters.
    bool sameAs(const WalkTree& other) const
    {
        if (nodes.size() != other.nodes.size())
            return false;
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (nodes[i]->GetCheck() != other.nodes[i]->GetCheck() || !(countsOf(*nodes[i]) == countsOf(*other.nodes[i])))
                return false;
        }
        return true;
    }

    Forest forest;
    std::vector<QTreeNode*> nodes;
    // Stays null until the constructor assigns it, which is the node CheckWalk and setCheckAllItem
    // start from.
    QTreeNode* top = nullptr;
};

} // namespace

class TestTreeNode : public QObject
{
    Q_OBJECT

private slots:
    // With no children the state reads 2. A single partly checked child, or a mix of 0 and 2,
    // gives 1.
    void parentStateFollowsItsChildren_data()
    {
        QTest::addColumn<QList<int>>("children");
        QTest::addColumn<int>("expected");
        QTest::newRow("no children reads checked") << QList<int>() << 2;
        QTest::newRow("all checked") << QList<int> { 2, 2, 2 } << 2;
        QTest::newRow("none checked") << QList<int> { 0, 0 } << 0;
        QTest::newRow("checked and unchecked") << QList<int> { 2, 0, 2 } << 1;
        QTest::newRow("a partial child last") << QList<int> { 2, 2, 1 } << 1;
        QTest::newRow("a partial child among unchecked") << QList<int> { 0, 1 } << 1;
    }

    // Every child is a folder that is valid by default, so the valid-only state must agree with
    // the full one.
    void parentStateFollowsItsChildren()
    {
        QFETCH(QList<int>, children);
        QFETCH(int, expected);
        Forest forest;
        QTreeNode* parent = forest.folder();
        for (int state : children) {
            QTreeNode* child = forest.folder();
            child->SetCheck(state);
            parent->addChildren(child);
        }
        QCOMPARE(parent->getCheckStateForChild(), expected);
        QCOMPARE(parent->getValidCheckStateForChild(), expected);
    }

    // Ticking two of the three files gives 2 at both middle and root, and middle reads partly
    // checked (1) until the third file is ticked.
    void checkingFilesCountsAlongTheAncestorChain()
    {
        Forest forest;
        const Chain chain = buildChain(forest);
        QCOMPARE(countsOf(*chain.root), (Counts { 0, 3, 0 }));

        chain.files[0]->SetCheck(2);
        chain.files[1]->SetCheck(2);
        QCOMPARE(countsOf(*chain.middle), (Counts { 2, 3, 0 }));
        QCOMPARE(countsOf(*chain.root), (Counts { 2, 3, 0 }));
        QCOMPARE(chain.middle->getCheckStateForChild(), 1);

        chain.files[2]->SetCheck(2);
        QCOMPARE(chain.root->getCheckCount(), 3);
        QCOMPARE(chain.middle->getCheckStateForChild(), 2);

        // Partly checked is not checked; unchecking gives the count back; repeats change nothing.
        chain.files[0]->SetCheck(1);
        QCOMPARE(chain.root->getCheckCount(), 2);
        chain.files[0]->SetCheck(0);
        chain.files[1]->SetCheck(0);
        chain.files[1]->SetCheck(0);
        // Only files[2] is still ticked, so both ancestors hold 1.
        QCOMPARE(chain.root->getCheckCount(), 1);
        QCOMPARE(chain.middle->getCheckCount(), 1);
    }

    // Only files add to the checked counter, so ticking the folder between them leaves root at 0.
    void checkingFoldersCountsNothing()
    {
        Forest forest;
        const Chain chain = buildChain(forest);
        chain.middle->SetCheck(2);
        QCOMPARE(chain.root->getCheckCount(), 0);
    }

    // setCheckAllItem ticks every descendant while the node keeps its own state 0. The three files
    // reach root's count, and the untick of the valid subtree takes all three off again.
    void checkAllSetsTheWholeSubtreeButNotTheNode()
    {
        Forest forest;
        const Chain chain = buildChain(forest);
        chain.root->setCheckAllItem(true);
        QCOMPARE(chain.root->GetCheck(), 0);
        QCOMPARE(chain.middle->GetCheck(), 2);
        QCOMPARE(chain.root->getCheckCount(), 3);
        QCOMPARE(chain.root->getCheckStateForChild(), 2);

        chain.root->setCheckAllValidItem(false);
        QCOMPARE(chain.root->getCheckCount(), 0);
        QCOMPARE(chain.files[2]->GetCheck(), 0);
    }

    // Runs the comparison for both states and for both the full and the valid-only variants of
    // check-all.
    void checkAllCountsAsCheckingEachNodeDoes_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("validOnly");
        QTest::newRow("tick all") << true << false;
        QTest::newRow("untick all") << false << false;
        QTest::newRow("tick the valid") << true << true;
        QTest::newRow("untick the valid") << false << true;
    }

    // The walk moves the counters itself: every node ends as a node-by-node
    // SetCheck leaves it, whatever the tree's shape and the states before.
    void checkAllCountsAsCheckingEachNodeDoes()
    {
        QFETCH(bool, checked);
        QFETCH(bool, validOnly);
        // Records only nodes attached through add, so both trees list their nodes in the same
        // order.
        struct Tree
        {
            Forest forest;
            std::vector<QTreeNode*> nodes;
            QTreeNode* add(QTreeNode* parent, QTreeNode* node)
            {
                parent->addChildren(node);
                nodes.push_back(node);
                return node;
            }
        };
        // top > ticked > {chat > {day > {3 files, one ticked, one partly}, a file holding two files},
        // a node moved to another parent that its old list still holds}
        const auto build = [](Tree& tree) {
            QTreeNode* top = tree.forest.folder("top");
            QTreeNode* ticked = tree.add(top, tree.forest.folder("ticked"));
            QTreeNode* chat = tree.add(ticked, tree.forest.folder("chat"));
            QTreeNode* day = tree.add(chat, tree.forest.folder("day"));
            for (int i = 0; i < 3; ++i)
                tree.add(day, tree.forest.file(i == 2));
            day->getChildren(0)->SetCheck(2);
            day->getChildren(1)->SetCheck(1);
            QTreeNode* holder = tree.add(chat, tree.forest.file());
            tree.add(holder, tree.forest.file());
            tree.add(holder, tree.forest.file())->SetCheck(2);
            QTreeNode* invalid = tree.forest.file();
            invalid->setIsValid(false);
            tree.add(chat, invalid);
            QTreeNode* elsewhere = tree.forest.folder("elsewhere");
            top->addChildren(elsewhere);
            QTreeNode* moved = tree.add(ticked, tree.forest.folder("moved"));
            tree.add(moved, tree.forest.file());
            moved->setParent(elsewhere);
            // top and elsewhere were never passed to add, so they are put at the front here,
            // keeping the two trees' node lists aligned.
            tree.nodes.insert(tree.nodes.begin(), {top, elsewhere});
            return ticked;
        };
        Tree walked;
        QTreeNode* walkedTop = build(walked);
        if (validOnly)
            walkedTop->setCheckAllValidItem(checked);
        else
            walkedTop->setCheckAllItem(checked);
        Tree byNode;
        QTreeNode* ticked = build(byNode);
        // Deepest first, as the walk sets them.
        const std::function<void(QTreeNode*)> setBelow = [&](QTreeNode* node) {
            const int count = validOnly ? node->getValidChildrenCount() : node->getChildrenCount();
            for (int i = 0; i < count; ++i) {
                QTreeNode* child = validOnly ? node->getValidChildren(i) : node->getChildren(i);
                setBelow(child);
                // SetCheck is applied to each child and never to the starting node, just as
                // check-all leaves the node it is called on.
                child->SetCheck(checked ? 2 : 0);
            }
        };
        setBelow(ticked);
        QCOMPARE(walked.nodes.size(), byNode.nodes.size());
        for (size_t i = 0; i < byNode.nodes.size(); ++i) {
            QCOMPARE(walked.nodes[i]->GetCheck(), byNode.nodes[i]->GetCheck());
            QCOMPARE(countsOf(*walked.nodes[i]), countsOf(*byNode.nodes[i]));
        }
    }

    // INT_MAX makes the whole tree a single part. Parts of 1 and 700 force the walk to stop many
    // times.
    void aWalkInPartsEndsAsCheckAllAndCountsRightBetween_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("filesAPart");
        QTest::newRow("tick, parts of one") << true << 1;
        QTest::newRow("tick, parts of 700") << true << 700;
        QTest::newRow("untick, parts of 700") << false << 700;
        QTest::newRow("tick at once") << true << INT_MAX;
    }

    // A category of millions of nodes is ticked a part at a time: subtrees
    // larger than a part are entered, the rest set whole. After every part each
    // node's counter holds its checked files, so a walk may be left anywhere.
    void aWalkInPartsEndsAsCheckAllAndCountsRightBetween()
    {
        QFETCH(bool, checked);
        QFETCH(int, filesAPart);
        WalkTree walked;
        // The walk starts at top with the state to give; each walkOn handles about filesAPart
        // files and returns true once nothing is left.
        QTreeNode::CheckWalk walk(walked.top, checked);
        int parts = 0;
        while (!walk.walkOn(filesAPart)) {
            ++parts;
            // Stops a walk that never reports its end from looping forever.
            QVERIFY(parts < 100000);
            QVERIFY(walked.countsRight());
        }
        // With 15,009 files, parts below 1,000 must stop several times, which proves the walk is
        // really split.
        if (filesAPart < 1000)
            QVERIFY(parts > 3);
        // The reference tree is ticked in one call; every node's state and counters must then
        // match the walked tree.
        WalkTree whole;
        whole.top->setCheckAllItem(checked);
        QVERIFY(walked.sameAs(whole));
    }

    void aCheckChangedWhileAWalkIsUnderWayStays_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("partsBefore");
        QTest::addColumn<int>("chat");
        QTest::addColumn<bool>("wholeChat");
        // Parts of 700 files: the first sets the first chat's first day, the
        // third ends the first chat and starts the second.
        QTest::newRow("a file of the chat under way") << true << 1 << 0 << false;
        QTest::newRow("a file of a chat walked") << true << 3 << 0 << false;
        QTest::newRow("a file of a chat not reached") << true << 1 << 2 << false;
        QTest::newRow("the chat under way") << true << 1 << 0 << true;
        QTest::newRow("a chat not reached") << true << 1 << 2 << true;
        QTest::newRow("untick, a file of a chat not reached") << false << 1 << 2 << false;
    }

    // A check the user changes while a tick walks is set by the walk first
    // and then left: the change stays, the counters are right after every
    // part and the walk's end is known from them.
    void aCheckChangedWhileAWalkIsUnderWayStays()
    {
        QFETCH(bool, checked);
        QFETCH(int, partsBefore);
        QFETCH(int, chat);
        QFETCH(bool, wholeChat);
        // The second file of the first day was not ticked before: changing it to
        // what it holds still sets it against the walk.
        const auto change = [&](WalkTree& tree) {
            // chat indexes top's children. A whole-chat change first sets its subtree against the
            // walk and then sets the chat's own state the same way.
            QTreeNode* changed = tree.top->getChildren(chat);
            if (wholeChat) {
                changed->setCheckAllItem(!checked);
                changed->SetCheck(checked ? 0 : 2);
                return;
            }
            changed->getChildren(0)->getChildren(1)->SetCheck(checked ? 0 : 2);
            // The first day is also marked partly checked, which changes the day's own state only.
            changed->getChildren(0)->SetCheck(1);
        };
        WalkTree walked;
        QTreeNode::CheckWalk walk(walked.top, checked);
        // Every part before the change must leave work, so the change lands while the walk is
        // still running.
        for (int part = 0; part < partsBefore; ++part)
            QVERIFY(!walk.walkOn(700));
        change(walked);
        // These predictions are read right after the change. The loop checks that they hold
        // steady, and the end of the walk must meet them.
        const int checkedOnceWalked = walk.checkedFilesOnceWalked();
        const int chatOnceWalked = walk.stateOnceWalked(*walked.top->getChildren(chat));
        while (!walk.walkOn(700)) {
            QVERIFY(walked.countsRight());
            QCOMPARE(walk.checkedFilesOnceWalked(), checkedOnceWalked);
        }
        QCOMPARE(walked.top->getCheckCount(), checkedOnceWalked);
        QCOMPARE(walked.top->getChildren(chat)->GetCheck(), chatOnceWalked);
        // The reference applies the same change after a finished tick, so the walked tree must end
        // exactly as an interrupted walk that respects user changes would.
        WalkTree whole;
        whole.top->setCheckAllItem(checked);
        change(whole);
        QVERIFY(walked.sameAs(whole));
    }

    void detachingTakesTheCountsOffOnce()
    {
        Forest forest;
        const Chain chain = buildChain(forest);
        // A fourth file under middle, so check-all brings root to 4.
        QTreeNode* extra = forest.file();
        chain.middle->addChildren(extra);
        chain.root->setCheckAllItem(true);
        QCOMPARE(chain.root->getCheckCount(), 4);

        // Detaching succeeds once; a second attempt or a null child returns false and changes
        // nothing.
        QVERIFY(chain.middle->removeChildNote(chain.files[1]));
        QVERIFY(!chain.middle->removeChildNote(chain.files[1]));
        QVERIFY(!chain.middle->removeChildNote(nullptr));
        QCOMPARE(chain.files[1]->getParent(), nullptr);
        // files[1] was checked and was a file, so both counters drop by one: {4, 4, 0} becomes {3,
        // 3, 0}. Three valid children remain: files[0], files[2] and extra.
        QCOMPARE(countsOf(*chain.root), (Counts { 3, 3, 0 }));
        QCOMPARE(chain.middle->getValidChildrenCount(), 3);

        // Removing all children takes their counts off middle and off root, and clears each
        // child's parent.
        chain.middle->removeAllchildren();
        QCOMPARE(countsOf(*chain.middle), (Counts { 0, 0, 0 }));
        QCOMPARE(countsOf(*chain.root), (Counts { 0, 0, 0 }));
        QCOMPARE(chain.middle->getChildrenCount(), 0);
        QCOMPARE(chain.middle->getValidChildrenCount(), 0);
        QCOMPARE(chain.files[0]->getParent(), nullptr);

        // A detached file keeps its own state; changing it no longer reaches the old tree.
        chain.files[0]->SetCheck(0);
        QCOMPARE(chain.root->getCheckCount(), 0);
    }

    // Attaching a subtree adds its existing 1 checked of 3 files to top, and later ticks inside it
    // keep reaching top.
    void attachingASubtreeBringsItsCountsUp()
    {
        Forest forest;
        const Chain chain = buildChain(forest);
        chain.files[0]->SetCheck(2);
        QTreeNode* top = forest.folder("top");
        top->addChildren(chain.root);
        QCOMPARE(countsOf(*top), (Counts { 1, 3, 0 }));
        chain.files[1]->SetCheck(2);
        QCOMPARE(top->getCheckCount(), 2);
    }

    void movingACheckedFileMovesItsCounts()
    {
        Forest forest;
        QTreeNode* oldRoot = forest.folder();
        QTreeNode* oldParent = forest.folder();
        QTreeNode* newRoot = forest.folder();
        QTreeNode* newParent = forest.folder();
        oldRoot->addChildren(oldParent);
        newRoot->addChildren(newParent);
        QTreeNode* file = forest.file();
        oldParent->addChildren(file);
        file->SetCheck(2);

        // setParent takes the file's counts off the whole old chain and adds them to the whole new
        // one, both ancestors included.
        file->setParent(newParent);
        QCOMPARE(countsOf(*oldRoot), (Counts { 0, 0, 0 }));
        QCOMPARE(countsOf(*oldParent), (Counts { 0, 0, 0 }));
        QCOMPARE(countsOf(*newRoot), (Counts { 1, 1, 0 }));
        QCOMPARE(countsOf(*newParent), (Counts { 1, 1, 0 }));
    }

    // Built with namedParent but attached to realParent: only realParent's counters move. The
    // deleted flag makes it {1, 1, 1}, and unticking leaves the file and deleted counts in place:
    // {0, 1, 1}.
    void aNodeBuiltWithOneParentAndAttachedToAnother()
    {
        Forest forest;
        QTreeNode* namedParent = forest.folder();
        QTreeNode* realParent = forest.folder();
        QTreeNode* file = forest.file(true, namedParent);
        file->SetCheck(2);
        QCOMPARE(countsOf(*namedParent), (Counts { 0, 0, 0 }));

        realParent->addChildren(file);
        QCOMPARE(countsOf(*namedParent), (Counts { 0, 0, 0 }));
        QCOMPARE(countsOf(*realParent), (Counts { 1, 1, 1 }));
        QCOMPARE(file->getParent(), realParent);

        file->SetCheck(0);
        QCOMPARE(countsOf(*namedParent), (Counts { 0, 0, 0 }));
        QCOMPARE(countsOf(*realParent), (Counts { 0, 1, 1 }));
    }

    // A parent passed to the constructor does not count the file, so the later addChildren counts
    // it exactly once, giving 1 rather than 2 at both levels.
    void aNodeBuiltWithItsParentIsCountedOnce()
    {
        Forest forest;
        QTreeNode* root = forest.folder();
        QTreeNode* parent = forest.folder();
        root->addChildren(parent);
        QTreeNode* file = forest.file(false, parent);
        file->SetCheck(2);
        QCOMPARE(root->getCheckCount(), 0);

        parent->addChildren(file);
        QCOMPARE(countsOf(*parent), (Counts { 1, 1, 0 }));
        QCOMPARE(countsOf(*root), (Counts { 1, 1, 0 }));
    }

    // The day is built naming root but is not attached, so its ticked file stays out of root until
    // addChildren brings the day's counts along.
    void countsOfAParentNotYetAttachedArriveWithIt()
    {
        Forest forest;
        QTreeNode* root = forest.folder();
        QTreeNode* day = forest.folder("day", root);
        QTreeNode* file = forest.file();
        day->addChildren(file);
        file->SetCheck(2);
        QCOMPARE(root->getCheckCount(), 0);
        root->addChildren(day);
        QCOMPARE(countsOf(*root), (Counts { 1, 1, 0 }));
    }

    void deletedFilesAreCountedApart()
    {
        Forest forest;
        QTreeNode* root = forest.folder();
        QTreeNode* parent = forest.folder();
        root->addChildren(parent);
        parent->addChildren(forest.file());
        // The deleted file is inserted at the front; it adds to both the file count and the
        // deleted count, giving {0, 2, 1}.
        parent->insertChildren(forest.file(true), 0);
        QCOMPARE(countsOf(*parent), (Counts { 0, 2, 1 }));
        QCOMPARE(countsOf(*root), (Counts { 0, 2, 1 }));
        QVERIFY(parent->getChildren(0u)->isDeleted());
    }

    // The new value is always 2. Ascending into {1, 2, 2, 3}, it goes after the equal values, at
    // index 3; descending into {3, 2, 2, 1}, it goes before them, at index 1.
    void sortedInsertion_data()
    {
        QTest::addColumn<QList<double>>("existing");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<int>("position");
        QTest::newRow("ascending after equals") << QList<double> { 1, 2, 2, 3 } << true << 3;
        QTest::newRow("descending before equals") << QList<double> { 3, 2, 2, 1 } << false << 1;
        QTest::newRow("ascending into empty") << QList<double>() << true << 0;
        QTest::newRow("ascending at the end") << QList<double> { 0, 1 } << true << 2;
        QTest::newRow("descending at the end") << QList<double> { 5, 4 } << false << 2;
    }

    // The node is marked invalid, yet the test expects addChildrenSort to give it the same index
    // in the valid list as in the full list, and to set its parent.
    void sortedInsertion()
    {
        QFETCH(QList<double>, existing);
        QFETCH(bool, ascending);
        QFETCH(int, position);
        Forest forest;
        QTreeNode* parent = forest.folder();
        for (double value : existing)
            parent->addChildren(forest.sorted(value));
        QTreeNode* node = forest.sorted(2);
        node->setIsValid(false);
        parent->addChildrenSort(node, ascending);
        QCOMPARE(parent->indexOf(node), position);
        QCOMPARE(parent->indexOfValid(node), position);
        QCOMPARE(node->getParent(), parent);
    }

    // Six values, including a repeated 1, inserted one at a time ascending must come out in sorted
    // order.
    void sortedInsertionsBuildASortedList()
    {
        Forest forest;
        QTreeNode* parent = forest.folder();
        for (double value : { 5.0, 1.0, 4.0, 2.0, 3.0, 1.0 })
            parent->addChildrenSort(forest.sorted(value), true);
        QCOMPARE(sortValues(parent->getChildrenList()), (QList<double> { 1, 1, 2, 3, 4, 5 }));
    }

    // Index 5 and index -1 both lie outside the list and append. Index 0 then goes in front,
    // giving front, first, beyond, negative.
    void insertionOutsideTheListAppends()
    {
        Forest forest;
        QTreeNode* parent = forest.folder();
        QTreeNode* first = forest.folder();
        parent->addChildren(first);
        QTreeNode* beyond = forest.folder();
        QTreeNode* negative = forest.folder();
        QTreeNode* front = forest.folder();
        parent->insertChildren(beyond, 5);
        parent->insertChildren(negative, -1);
        parent->insertChildren(front, 0);
        QCOMPARE(parent->indexOf(front), 0);
        QCOMPARE(parent->indexOf(first), 1);
        QCOMPARE(parent->indexOf(beyond), 2);
        QCOMPARE(parent->indexOf(negative), 3);
    }

    // With 3 columns, (row, column) maps to row * 3 + column: (1, 2) is child 5 and (1, 0) is
    // child 3. Casting -1 to unsigned gives the largest value, which must read as null just like
    // index 6.
    void childrenByIndexAndByRowAndColumn()
    {
        Forest forest;
        QTreeNode parent("grid", 3);
        std::vector<QTreeNode*> children;
        for (int i = 0; i < 6; ++i) {
            children.push_back(forest.folder());
            parent.addChildren(children.back());
        }
        QCOMPARE(parent.getChildren(5u), children[5]);
        QCOMPARE(parent.getChildren(6u), nullptr);
        QCOMPARE(parent.getChildren(static_cast<unsigned int>(-1)), nullptr);
        QCOMPARE(parent.getChildren(1u, 2u), children[5]);
        QCOMPARE(parent.getValidChildren(1u, 0u), children[3]);
    }

    void positionsInEmptyAndForeignLists()
    {
        Forest forest;
        QTreeNode* parent = forest.folder();
        QTreeNode* stranger = forest.folder();
        QCOMPARE(parent->indexOf(stranger), -1);
        parent->addChildren(forest.folder());
        parent->addChildren(forest.folder());
        QCOMPARE(parent->indexOf(stranger), 1);
    }

    // Only valid children join the valid list. Check-all on the valid list therefore leaves hidden
    // at 0, so the valid state is 2 while the full state is mixed (1), and only one file counts.
    void invalidChildrenStayOutOfTheValidList()
    {
        Forest forest;
        QTreeNode* parent = forest.folder();
        QTreeNode* hidden = forest.file();
        hidden->setIsValid(false);
        QTreeNode* shown = forest.file();
        parent->addChildren(hidden);
        parent->addChildren(shown);
        QCOMPARE(parent->getChildrenCount(), 2);
        QCOMPARE(parent->getValidChildrenCount(), 1);
        QCOMPARE(parent->getValidChildren(0u), shown);

        // Checking the valid children leaves the others alone.
        parent->setCheckAllValidItem(true);
        QCOMPARE(hidden->GetCheck(), 0);
        QCOMPARE(parent->getValidCheckStateForChild(), 2);
        QCOMPARE(parent->getCheckStateForChild(), 1);
        QCOMPARE(parent->getCheckCount(), 1);

        // Clearing the valid list leaves the children in place, and addValidItem puts even an
        // invalid node into it.
        parent->removeAllValidItem();
        QCOMPARE(parent->getValidChildrenCount(), 0);
        parent->addValidItem(hidden);
        QCOMPARE(parent->getValidChildren(0u), hidden);
    }

    // The valid list is the children until a change makes them differ; from
    // then on each follows its own changes.
    void validListFollowsTheChildrenUntilTheyPart()
    {
        Forest forest;
        QTreeNode* parent = forest.folder();
        QTreeNode* first = forest.file();
        QTreeNode* second = forest.file();
        parent->addChildren(first);
        // An insert at the front also reaches the valid list while the two lists still agree.
        parent->insertChildren(second, 0);
        QCOMPARE(parent->getValidChildren(0u), second);
        QVERIFY(parent->removeChildNote(second));
        QCOMPARE(parent->getValidChildrenCount(), 1);
        QCOMPARE(parent->indexOfValid(first), 0);

        QTreeNode* hidden = forest.file();
        hidden->setIsValid(false);
        parent->addChildren(hidden);
        // second goes into both lists, while hidden joins only the full list, where it sits
        // between first and second.
        parent->addChildrenSort(second, true);
        // Fitting the lists to their children changes neither.
        parent->fitChildLists();
        QCOMPARE(parent->getChildrenCount(), 3);
        QCOMPARE(parent->getValidChildrenCount(), 2);
        QCOMPARE(parent->getChildren(1u), hidden);
        QVERIFY(parent->removeChildNote(first));
        QCOMPARE(parent->getValidChildrenCount(), 1);
        QCOMPARE(parent->getValidChildren(0u), second);

        // After a full clear, both lists start over together, so second and hidden are no longer
        // children and cannot be removed.
        parent->removeAllchildren();
        QCOMPARE(parent->getValidChildrenCount(), 0);
        parent->addChildren(first);
        QCOMPARE(parent->getValidChildren(0u), first);
        for (QTreeNode* node : {second, hidden})
            QVERIFY(!parent->removeChildNote(node));
        parent->addChildren(second);
        parent->addChildren(hidden);
    }

    // A bare node is not a file, is collapsed, not hovered and enabled. The test expects the
    // out-of-range state 7 to be ignored, so the state stays at NodeState2.
    void nodeFlagsAndState()
    {
        QTreeNode node("name");
        QVERIFY(!node.isFile());
        QVERIFY(!node.getExpanded());
        QVERIFY(!node.getBoolValue(QTreeNode::kHoverKey));
        QVERIFY(node.getEnable());
        node.setEnable(false);
        QVERIFY(!node.getEnable());
        node.setExpanded(true);
        QVERIFY(node.getExpanded());
        node.setNodeState(QTreeNode::NodeState2);
        node.setNodeState(static_cast<QTreeNode::tagNodeState>(7));
        QCOMPARE(node.getNodeState(), QTreeNode::NodeState2);
        // checkupValid accepts only an index inside the given vector, and returns false for a null
        // vector.
        std::vector<IBaseChunk*> chunks { &node };
        QVERIFY(QTreeNode::checkupValid(0, &chunks));
        QVERIFY(!QTreeNode::checkupValid(1, &chunks));
        QVERIFY(!QTreeNode::checkupValid(-1, &chunks));
        QVERIFY(!QTreeNode::checkupValid(0, nullptr));
    }

    // root lives on the stack while the rest are made with new for releaseAllItem. Three ticked
    // day files, one of them deleted, plus the unticked kept file give {3, 4, 1}.
    void releasingASubtreeLowersTheAncestors()
    {
        QTreeNode root("root");
        auto* middle = new QTreeNode("middle");
        root.addChildren(middle);
        auto* day = new QTreeNode("day");
        middle->addChildren(day);
        for (int i = 0; i < 3; ++i) {
            auto* file = new QTreeNode("file");
            file->setIsFile(true);
            file->setIsDeleted(i == 0);
            day->addChildren(file);
            file->SetCheck(2);
        }
        auto* kept = new QTreeNode("kept");
        kept->setIsFile(true);
        root.addChildren(kept);
        QCOMPARE(countsOf(root), (Counts { 3, 4, 1 }));

        // Releasing middle removes it from root and takes its whole subtree's counts off, leaving
        // only kept: {0, 1, 0}. A null argument is accepted.
        QFileUtil::releaseAllItem(middle);
        QCOMPARE(root.getChildrenCount(), 1);
        QCOMPARE(countsOf(root), (Counts { 0, 1, 0 }));
        QFileUtil::releaseAllItem(nullptr);
        QFileUtil::releaseAllItem(kept);
        QCOMPARE(root.getChildrenCount(), 0);
        QCOMPARE(root.getFileCount(), 0);
    }

    // moved is attached to old and then to other, so old still lists it while its parent is other.
    // The test expects releasing old to leave other with no children and no file count.
    void releasingATreeLeavesAChildItsNewParentHolds()
    {
        QTreeNode other("other");
        auto* old = new QTreeNode("old");
        auto* moved = new QTreeNode("moved");
        moved->setIsFile(true);
        old->addChildren(moved);
        other.addChildren(moved);
        QCOMPARE(old->getChildrenCount(), 1);
        QCOMPARE(moved->getParent(), &other);

        QFileUtil::releaseAllItem(old);
        QCOMPARE(other.getChildrenCount(), 0);
        QCOMPARE(other.getFileCount(), 0);
    }
};

QTEST_APPLESS_MAIN(TestTreeNode)
#include "tst_treenode.moc"
