/*
 * Keeps a tree whose child lists, separate valid-children list and data link live in a sparse
 * Links record made on first edit, and whose checked, file and deleted counters are subtree totals
 * along each attached chain. Attaching, detaching and each check change work out a node's
 * contribution once and apply it up the chain with applyToChain, which stops at the first node
 * that is not attached. Bulk ticking goes through checkNode, which sets states with IBaseChunk's
 * own SetCheck and returns the counter change, so that ancestors move only once. CheckWalk spreads
 * the same ticking over calls to walkOn, and any check change made on its thread in the meantime
 * first has each walk settle the root's child that holds the node.
 */
#include "QTreeNode.h"

#include "QListRoom.h"

#include <algorithm>
#include <climits>

namespace {

// The item name, kept in the value store with the record's other texts.
constexpr const char* kItemNameKey = "Item_name_key";

// Check states as IBaseChunk holds them; checkStateOf derives a parent's state from its children's
// in these three values.
constexpr int kChecked = 2;
constexpr int kPartlyChecked = 1;
constexpr int kUnchecked = 0;

// Nodes come off their lists mostly last first (see QFileUtil::releaseAllItem),
// so the search runs from the back.
bool eraseFromBack(std::vector<QTreeNode*>& nodes, QTreeNode* node)
{
    const auto found = std::find(nodes.rbegin(), nodes.rend(), node);
    if (found == nodes.rend())
        return false;
    // A reverse iterator's base points one past its element, so the base of the next one is the
    // element found.
    nodes.erase(std::next(found).base());
    return true;
}

void insertAt(std::vector<QTreeNode*>& nodes, QTreeNode* node, int position)
{
    // A valid position goes before the node now there; a negative position, or one equal to or
    // above the size, appends.
    if (position >= 0 && position < static_cast<int>(nodes.size()))
        nodes.insert(nodes.begin() + position, node);
    else
        nodes.push_back(node);
}

void insertSorted(std::vector<QTreeNode*>& nodes, QTreeNode* node, bool ascending)
{
    const double value = node->getSortValue();
    // Ascending, upper_bound places a new value after its equals: 2 into [1,2,2,3] lands at index
    // 3. Descending, lower_bound with > finds the first value not above it: 2 into [3,2,2,1] lands
    // at index 1, before its equals.
    const auto at = ascending
        ? std::upper_bound(nodes.begin(), nodes.end(), value,
                           [](double key, const QTreeNode* other) { return key < other->getSortValue(); })
        : std::lower_bound(nodes.begin(), nodes.end(), value,
                           [](const QTreeNode* other, double key) { return other->getSortValue() > key; });
    nodes.insert(at, node);
}

// The walks under way on this thread: a change of a check made on it settles
// their part first. Other threads build trees of their own.
thread_local std::vector<QTreeNode::CheckWalk*> tWalksUnderWay;

} // namespace

// The node starts unattached with zero counters, so a parent given here adds nothing until
// attachChild runs.
QTreeNode::QTreeNode(std::string itemName, int columnCount, QTreeNode* parent, bool ownMutex)
    : IBaseChunk(ownMutex)
    , m_columnCount(columnCount)
    , m_parent(parent)
{
    static_assert(sizeof(void*) != 8 || sizeof(Links) <= 40, "a node's links grew past a heap block of 48");
    // The hover flag starts false, as a missing key reads.
    setStringValue(kItemNameKey, itemName);
}

QTreeNode::~QTreeNode() = default;

void QTreeNode::SetCheck(int state)
{
    // Also when the state is the node's already: a walk under way may not
    // have reached it, and would overwrite it.
    CheckWalk::settleBefore(*this, state, false);
    // Moves this node's counter and its chain's for the new state.
    setCheckFromBelow(state);
}

void QTreeNode::setCheckFromBelow(int state)
{
    const int old = GetCheck();
    if (old == state)
        return;
    IBaseChunk::SetCheck(state);
    // A node standing for files jumps to all of them or none: with 10 files and 0 checked,
    // checking it adds 10 and unchecking takes the 10 back.
    if (!isFile() && standsForFiles()) {
        addCheckCount((state == kChecked ? m_fileCount : 0) - m_checkCount);
        return;
    }
    // Any other inner node's count comes only from its children, so its own state moves nothing.
    if (!isFile())
        return;
    // A file counts one while it is checked: going from partly checked to unchecked moves nothing,
    // and going from checked to either other state takes one away.
    if (state == kChecked)
        addCheckCount(1);
    else if (old == kChecked)
        addCheckCount(-1);
}

void QTreeNode::setEnable(bool enable) { m_enable = enable; }
bool QTreeNode::getEnable() const { return m_enable; }
void QTreeNode::setIsDeleted(bool deleted) { IBaseChunk::setIsDeleted(deleted); }
bool QTreeNode::isDeleted() const { return IBaseChunk::isDeleted(); }

void QTreeNode::setNodeState(tagNodeState state)
{
    // Any value outside the three is ignored, so the byte only ever holds one of them.
    if (state == NodeState0 || state == NodeState1 || state == NodeState2)
        m_nodeState = static_cast<unsigned char>(state);
}

QTreeNode::tagNodeState QTreeNode::getNodeState() const { return static_cast<tagNodeState>(m_nodeState); }
void QTreeNode::setItemName(std::string name) { setStringValue(kItemNameKey, name); }
std::string QTreeNode::getItemName() const { return getStringValue(kItemNameKey); }

void QTreeNode::setParent(QTreeNode* parent)
{
    // Only an attached node's counters sit in the old chain, and taking them out first keeps them
    // from counting twice.
    if (m_attached && m_parent)
        applyToChain(m_parent, contribution(), -1);
    m_parent = parent;
    m_attached = parent != nullptr;
    // From here on the node is counted in the new parent's chain, even if no list of that parent
    // holds it.
    if (parent)
        applyToChain(parent, contribution(), 1);
}

QTreeNode* QTreeNode::getParent() const { return m_parent; }
void QTreeNode::setExpanded(bool expanded) { setBoolValue(kExpandedKey, expanded); }
bool QTreeNode::getExpanded() const { return getBoolValue(kExpandedKey); }
void QTreeNode::setIsFile(bool isFile) { m_isFile = isFile; }

bool QTreeNode::standsForFiles() const { return false; }

void QTreeNode::setStandsForFiles(int files)
{
    m_fileCount = files;
    m_checkCount = GetCheck() == kChecked ? files : 0;
}

bool QTreeNode::isFile() const { return m_isFile; }

int QTreeNode::getChildrenCount() const { return static_cast<int>(list(ChildList::All).size()); }
QTreeNode* QTreeNode::getChildren(unsigned int index) const { return childAt(ChildList::All, index); }

QTreeNode* QTreeNode::getChildren(unsigned int row, unsigned int column) const
{
    // Cells are laid out row by row: with 3 columns, row 2, column 1 is child 7.
    return childAt(ChildList::All, row * static_cast<unsigned int>(m_columnCount) + column);
}

void QTreeNode::addChildren(QTreeNode* child)
{
    if (!child)
        return;
    // An invalid child parts the valid list from the children.
    if (!child->getIsValid())
        editList(ChildList::Valid);
    // The valid list is copied before this push, so an invalid child lands only in the children; a
    // valid child goes into both lists only when they are separate, otherwise the shared list
    // already holds it.
    editList(ChildList::All).push_back(child);
    if (child->getIsValid() && !validIsAll())
        editList(ChildList::Valid).push_back(child);
    attachChild(child);
}

void QTreeNode::addChildrenSort(QTreeNode* child, bool ascending)
{
    if (!child)
        return;
    // The binary search needs both lists already in sort order; a separate valid list takes the
    // child at its own sorted place.
    insertSorted(editList(ChildList::All), child, ascending);
    if (!validIsAll())
        insertSorted(editList(ChildList::Valid), child, ascending);
    attachChild(child);
}

void QTreeNode::insertChildren(QTreeNode* child, int position)
{
    if (!child)
        return;
    insertAt(editList(ChildList::All), child, position);
    if (!validIsAll())
        insertAt(editList(ChildList::Valid), child, position);
    attachChild(child);
}

bool QTreeNode::removeChildNote(QTreeNode* child, bool)
{
    // The empty check comes first, since editList would make the Links of a node that has no
    // children.
    if (!child || list(ChildList::All).empty() || !eraseFromBack(editList(ChildList::All), child))
        return false;
    // The unused flag changes nothing; the counters leave the chain before the valid list is
    // touched.
    detachChild(child);
    if (!validIsAll())
        eraseFromBack(editList(ChildList::Valid), child);
    return true;
}

void QTreeNode::removeAllchildren()
{
    // A node whose Links were never made has no children, and made() would create them.
    if (!m_links.find())
        return;
    for (QTreeNode* child : list(ChildList::All))
        detachChild(child);
    Links& links = m_links.made();
    links.children.clear();
    // Dropping the separate valid list makes the valid children the children again.
    links.validChildren.reset();
}

void QTreeNode::fitChildLists()
{
    if (!m_links.find())
        return;
    Links& links = m_links.made();
    links.children.shrink_to_fit();
    if (links.validChildren)
        links.validChildren->shrink_to_fit();
}

bool QTreeNode::makeChildRoomAhead(size_t more)
{
    Links& links = m_links.made();
    // Short-circuit: once the children list has grown, the valid list is not tried in the same
    // call.
    return QListRoom::makeRoomAhead(links.children, more)
        || (links.validChildren && QListRoom::makeRoomAhead(*links.validChildren, more));
}

int QTreeNode::indexOf(QTreeNode* child) const { return positionIn(ChildList::All, child); }
void QTreeNode::setCheckAllItem(bool checked) { checkAll(ChildList::All, checked); }

void QTreeNode::letWalksSetFirst()
{
    // No state a walk gives: whatever it gives, it sets the part first.
    CheckWalk::settleBefore(*this, -1, false);
}
int QTreeNode::getCheckStateForChild() const { return checkStateOf(ChildList::All); }

int QTreeNode::getValidChildrenCount() const { return static_cast<int>(list(ChildList::Valid).size()); }
int QTreeNode::indexOfValid(QTreeNode* child) const { return positionIn(ChildList::Valid, child); }
QTreeNode* QTreeNode::getValidChildren(unsigned int index) const { return childAt(ChildList::Valid, index); }

QTreeNode* QTreeNode::getValidChildren(unsigned int row, unsigned int column) const
{
    return childAt(ChildList::Valid, row * static_cast<unsigned int>(m_columnCount) + column);
}

void QTreeNode::setCheckAllValidItem(bool checked) { checkAll(ChildList::Valid, checked); }
int QTreeNode::getValidCheckStateForChild() const { return checkStateOf(ChildList::Valid); }

void QTreeNode::setDataNode(QTreeNode* node) { m_links.set(&Links::dataNode, node); }
QTreeNode* QTreeNode::getDataNode() const { return m_links.get(&Links::dataNode); }

// Each starts at this node itself and stops after the first node that is not attached.
void QTreeNode::addCheckCount(int n) { applyToChain(this, { n, 0, 0 }, 1); }
void QTreeNode::addFileCount(int n) { applyToChain(this, { 0, n, 0 }, 1); }
void QTreeNode::addDeleteCount(int n) { applyToChain(this, { 0, 0, n }, 1); }
int QTreeNode::getCheckCount() const { return m_checkCount; }
int QTreeNode::getFileCount() const { return m_fileCount; }
int QTreeNode::getDeleteFileCount() const { return m_deleteCount; }

bool QTreeNode::getIsValid() const { return m_valid; }
void QTreeNode::setIsValid(bool valid) { m_valid = valid; }

void QTreeNode::addValidItem(QTreeNode* node)
{
    if (node)
        editList(ChildList::Valid).push_back(node);
}

void QTreeNode::removeAllValidItem()
{
    // Clearing goes through editList, which first makes a separate copy, so the node then has no
    // valid children rather than all of its children.
    if (m_links.find())
        editList(ChildList::Valid).clear();
}

const std::vector<QTreeNode*>& QTreeNode::getChildrenList() const { return list(ChildList::All); }

bool QTreeNode::checkupValid(int index, std::vector<IBaseChunk*>* chunks)
{
    return chunks && index >= 0 && index < static_cast<int>(chunks->size());
}

QTreeNode::Contribution QTreeNode::contribution() const
{
    // A file node counts as one file; any other node passes on its subtree's counts.
    if (isFile())
        return { m_checkCount, 1, isDeleted() ? 1 : 0 };
    return { m_checkCount, m_fileCount, m_deleteCount };
}

void QTreeNode::applyToChain(QTreeNode* node, const Contribution& part, int sign)
{
    // The chain ends at the first node that is not attached: a root, or a child built with this
    // parent that no attachChild has counted yet. For example, with a message, a day and a chat
    // attached under an unattached root, adding 1 at the message moves all four, the root
    // included.
    for (QTreeNode* current = node; current; current = current->m_attached ? current->m_parent : nullptr) {
        current->m_checkCount += sign * part.checked;
        current->m_fileCount += sign * part.files;
        current->m_deleteCount += sign * part.deleted;
    }
}

void QTreeNode::attachChild(QTreeNode* child)
{
    // A child of another parent is moved with setParent. One built with this parent is counted
    // here once. One already attached here is left alone, so adding it twice counts it only once.
    if (child->m_parent != this) {
        child->setParent(this);
    } else if (!child->m_attached) {
        // Built with this node as parent: its counters arrive now, once.
        applyToChain(this, child->contribution(), 1);
        child->m_attached = true;
    }
}

void QTreeNode::detachChild(QTreeNode* child)
{
    // A child moved elsewhere by setParent keeps its new parent.
    if (child->m_parent == this)
        child->setParent(nullptr);
}

const std::vector<QTreeNode*>& QTreeNode::list(ChildList which) const
{
    // A shared empty list for nodes without Links, so reading never creates them.
    static const std::vector<QTreeNode*> kNone;
    const Links* links = m_links.find();
    if (!links)
        return kNone;
    // A null valid list reads as the children themselves.
    return which == ChildList::All || !links->validChildren ? links->children : *links->validChildren;
}

std::vector<QTreeNode*>& QTreeNode::editList(ChildList which)
{
    Links& links = m_links.made();
    if (which == ChildList::All)
        return links.children;
    // The valid list is to differ from the children: it becomes a list of its own.
    if (!links.validChildren)
        links.validChildren = std::make_unique<std::vector<QTreeNode*>>(links.children);
    return *links.validChildren;
}

bool QTreeNode::validIsAll() const
{
    const Links* links = m_links.find();
    return !links || !links->validChildren;
}

QTreeNode* QTreeNode::childAt(ChildList which, unsigned int index) const
{
    const std::vector<QTreeNode*>& nodes = list(which);
    return index < nodes.size() ? nodes[index] : nullptr;
}

int QTreeNode::positionIn(ChildList which, QTreeNode* child) const
{
    const std::vector<QTreeNode*>& nodes = list(which);
    if (nodes.empty())
        return -1;
    const auto found = std::find(nodes.begin(), nodes.end(), child);
    if (found == nodes.end())
        return static_cast<int>(nodes.size()) - 1;
    return static_cast<int>(found - nodes.begin());
}

void QTreeNode::checkAll(ChildList which, bool checked)
{
    // Each node's counter moves once, not once for each file below it, and
    // the ancestors' once at the end: a category of half a million messages
    // is ticked in one pass over its nodes.
    CheckWalk::settleBefore(*this, checked ? kChecked : kUnchecked, which == ChildList::All);
    const int moved = checkBelow(which, checked ? kChecked : kUnchecked);
    // applyToChain starts at this node, so its own counter moves here, which checkBelow left
    // alone.
    if (moved != 0)
        applyToChain(this, { moved, 0, 0 }, 1);
}

int QTreeNode::checkBelow(ChildList which, int state)
{
    int moved = 0;
    for (QTreeNode* child : list(which)) {
        const int childMoved = checkNode(child, which, state, true);
        // An unattached child's count stays its own, since it is in no chain.
        if (childMoved == 0 || !child->m_attached)
            continue;
        // A child listed here but parented elsewhere, as addValidItem or setParent can leave one,
        // moves its real parent's chain at once.
        if (child->m_parent == this)
            moved += childMoved;
        else
            applyToChain(child->m_parent, { childMoved, 0, 0 }, 1);
    }
    return moved;
}

int QTreeNode::checkNode(QTreeNode* node, ChildList which, int state, bool below)
{
    // Descendants go first, so moved holds their change before the node's own change is added.
    int moved = below ? node->checkBelow(which, state) : 0;
    const int old = node->GetCheck();
    if (old != state) {
        IBaseChunk* chunk = node;
        // The qualified call skips QTreeNode::SetCheck, which would settle walks and move the
        // whole chain for each node; the caller moves the ancestors once.
        chunk->IBaseChunk::SetCheck(state);
        if (node->isFile())
            moved += (state == kChecked ? 1 : 0) - (old == kChecked ? 1 : 0);
        else if (node->standsForFiles())
            moved += (state == kChecked ? node->m_fileCount : 0) - node->m_checkCount;
    }
    // Checking a day with 3 unchecked messages moves each message by 1 and the day by 3.
    node->m_checkCount += moved;
    return moved;
}

QTreeNode::CheckWalk::CheckWalk(QTreeNode* root, bool checked)
    : m_root(root)
    , m_checked(checked)
{
    // A null root leaves no frame, so walkOn returns true at once and settle does nothing.
    if (root)
        m_frames.push_back({ root, 0 });
    // The walk is registered for this thread only, so it is to be destroyed on the thread that
    // built it.
    tWalksUnderWay.push_back(this);
}

QTreeNode::CheckWalk::~CheckWalk()
{
    tWalksUnderWay.erase(std::find(tWalksUnderWay.begin(), tWalksUnderWay.end(), this));
}

bool QTreeNode::CheckWalk::walkOn(int files)
{
    // A budget of 0 or less sets nothing.
    walkDeeperThan(0, files);
    return m_frames.empty();
}

int QTreeNode::CheckWalk::checkedFilesOnceWalked() const
{
    if (!m_root)
        return 0;
    int files = 0;
    int checked = 0;
    for (const QTreeNode* child : m_settled) {
        const Contribution part = child->contribution();
        files += part.files;
        checked += part.checked;
    }
    // When checking, every unsettled file ends checked and each settled child keeps its own count:
    // 100 files with one settled child of 10 files, 4 of them checked, give 100 - 10 + 4 = 94.
    // When unchecking, only the settled children's 4 remain.
    return m_checked ? m_root->m_fileCount - files + checked : checked;
}

int QTreeNode::CheckWalk::stateOnceWalked(const QTreeNode& child) const
{
    // After a finished walk, or for a settled child, this is the child's real state; any other
    // child will take the walk's state.
    if (m_frames.empty() || m_settled.count(&child) != 0)
        return child.GetCheck();
    return m_checked ? kChecked : kUnchecked;
}

void QTreeNode::CheckWalk::settleBefore(QTreeNode& node, int state, bool below)
{
    for (CheckWalk* walk : tWalksUnderWay)
        walk->settle(node, state, below);
}

void QTreeNode::CheckWalk::settle(QTreeNode& node, int state, bool below)
{
    if (m_frames.empty())
        return;
    // The root's child that holds node: none for the root itself or a node of another tree.
    QTreeNode* part = &node;
    while (part && part->m_parent != m_root)
        part = part->m_parent;
    if (!part || m_settled.count(part) != 0)
        return;
    // Frame 1 is the root's child that the walk is descending into now, if any.
    const bool underWay = m_frames.size() > 1 && m_frames[1].node == part;
    if (part == &node) {
        // Its own state as the walk leaves it: nothing to settle.
        if (!below && state == (m_checked ? kChecked : kUnchecked))
            return;
        // Every node below it takes the user's state: the walk only leaves it
        // (a file's own state counts, and the walk would have set it).
        if (below && !part->isFile()) {
            if (underWay)
                m_frames.resize(1);
            m_settled.insert(part);
            return;
        }
    }
    // The views derive a day's or a chat's state from what is below it: the
    // whole child takes the walk's state before the change.
    if (underWay)
        walkDeeperThan(1, INT_MAX);
    else
        set(part, true);
    // Once settled, the part is skipped by the walk and keeps whatever the user gives it next.
    m_settled.insert(part);
}

void QTreeNode::CheckWalk::walkDeeperThan(size_t depth, int files)
{
    // A subtree of up to this many files is set in one go.
    constexpr int kFilesInOneGo = 4096;
    // The loop ends once the budget is spent (a single subtree may overshoot it) or once no frame
    // deeper than depth is left.
    while (m_frames.size() > depth && files > 0) {
        QTreeNode* node = m_frames.back().node;
        const std::vector<QTreeNode*>& children = node->list(ChildList::All);
        const size_t next = m_frames.back().next++;
        if (next >= children.size()) {
            // Its children are all set, so the node itself is set without its subtree.
            m_frames.pop_back();
            // The root keeps its own state, as setCheckAllItem leaves it.
            if (!m_frames.empty())
                set(node, false);
            continue;
        }
        QTreeNode* child = children[next];
        // Only the root's children can be settled, so only the root frame checks for them; the
        // empty test saves a hash lookup per node.
        if (m_frames.size() == 1 && !m_settled.empty() && m_settled.count(child) != 0)
            continue;
        // A big inner subtree gets its own frame and is set child by child; a node with no
        // children is set whole, however many files it stands for.
        if (child->m_fileCount > kFilesInOneGo && !child->list(ChildList::All).empty()) {
            m_frames.push_back({ child, 0 });
            continue;
        }
        set(child, true);
        // The cost is the node plus its files: a day of 3,000 messages takes 3,001 from the
        // budget.
        files -= 1 + child->m_fileCount;
    }
}

void QTreeNode::CheckWalk::set(QTreeNode* node, bool below) const
{
    const int moved = checkNode(node, ChildList::All, m_checked ? kChecked : kUnchecked, below);
    // checkNode has already moved the node's own counter; for an attached node, the ancestors move
    // from its parent up.
    if (moved != 0 && node->m_attached)
        applyToChain(node->m_parent, { moved, 0, 0 }, 1);
}

int QTreeNode::checkStateOf(ChildList which) const
{
    const std::vector<QTreeNode*>& nodes = list(which);
    size_t checkedChildren = 0;
    for (const QTreeNode* child : nodes) {
        const int state = child->GetCheck();
        if (state == kPartlyChecked)
            return kPartlyChecked;
        if (state == kChecked)
            ++checkedChildren;
    }
    // An empty list has 0 >= 0 checked children, so it reads as checked.
    if (checkedChildren >= nodes.size())
        return kChecked;
    return checkedChildren > 0 ? kPartlyChecked : kUnchecked;
}
