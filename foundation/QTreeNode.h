#pragma once

#include "IBaseChunk.h"
#include "QSparseFields.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// A record arranged as a tree. Every node keeps, for its subtree, the number
// of checked file nodes, of file nodes and of deleted file nodes; every attach,
// detach and check change moves them along the ancestor chain. A node does not
// own its children (QFileUtil::releaseAllItem deletes a subtree).
class QTreeNode : public IBaseChunk
{
public:
    // Stored for the views that give them meaning.
    enum tagNodeState {
        NodeState0 = 0,
        NodeState1 = 1,
        NodeState2 = 2
    };

    static constexpr const char* kExpandedKey = "Item_expanded_key";
    static constexpr const char* kHoverKey = "b_tree_node_hover";

    // The parent is only remembered: the node joins its lists and counters when
    // the parent attaches it with addChildren, addChildrenSort or insertChildren.
    QTreeNode(std::string itemName, int columnCount = 1, QTreeNode* parent = nullptr, bool ownMutex = false);
    // Touches neither parent nor children: detach a node before deleting it,
    // or delete a whole subtree with QFileUtil::releaseAllItem.
    ~QTreeNode() override;

    void SetCheck(int state) override;
    // A state read from the nodes below (a day's from its messages): it
    // changes none of theirs, so a walk under way is left to set the node.
    void setCheckFromBelow(int state);
    void setEnable(bool enable) override;
    bool getEnable() const override;
    void setIsDeleted(bool deleted) override;
    bool isDeleted() const override;

    virtual void setNodeState(tagNodeState state);
    virtual tagNodeState getNodeState() const;
    virtual void setItemName(std::string name);
    virtual std::string getItemName() const;
    // Moves this node's counters from the old parent's chain to the new one's.
    virtual void setParent(QTreeNode* parent);
    virtual QTreeNode* getParent() const;
    virtual void setExpanded(bool expanded);
    virtual bool getExpanded() const;
    virtual void setIsFile(bool isFile);
    virtual bool isFile() const;
    // Whether the node stands for files not made yet (the messages of a chat
    // read later): it counts as that many (setStandsForFiles), all checked
    // or none as its own state, until it is detached and they take its place.
    virtual bool standsForFiles() const;

    virtual int getChildrenCount() const;
    virtual QTreeNode* getChildren(unsigned int index) const;
    virtual QTreeNode* getChildren(unsigned int row, unsigned int column) const;
    virtual void addChildren(QTreeNode* child);
    // Binary insertion by sort value into lists already in that order; among
    // equal values an ascending insert goes last, a descending one first.
    virtual void addChildrenSort(QTreeNode* child, bool ascending);
    // Out-of-range positions append.
    virtual void insertChildren(QTreeNode* child, int position);
    // Detaches without deleting; false for null or a node that is no child.
    virtual bool removeChildNote(QTreeNode* child, bool unused = true);
    virtual void removeAllchildren();
    // Gives back the room the lists keep for more children, for a node that
    // has all of them: a chat of a thousand days kept room for 2,048.
    virtual void fitChildLists();
    // Grows one child list that lacks room for more children; false when
    // none did (QListRoom::makeRoomAhead).
    bool makeChildRoomAhead(size_t more);
    // -1 for an empty list; a node not in a non-empty list gives the last position.
    virtual int indexOf(QTreeNode* child) const;
    // Sets every descendant (not this node) to 2 or 0, deepest first.
    virtual void setCheckAllItem(bool checked);
    // Before this node's children change under a walk (CheckWalk) under way:
    // the walk sets the part of its tree that holds the node first, then
    // leaves it, as after a change the user made.
    void letWalksSetFirst();
    class CheckWalk;
    // 1 as soon as a child is 1; 2 when every child is 2 (so also without children); else 1 or 0.
    virtual int getCheckStateForChild() const;

    virtual int getValidChildrenCount() const;
    virtual int indexOfValid(QTreeNode* child) const;
    virtual QTreeNode* getValidChildren(unsigned int index) const;
    virtual QTreeNode* getValidChildren(unsigned int row, unsigned int column) const;
    virtual void setCheckAllValidItem(bool checked);
    virtual int getValidCheckStateForChild() const;

    virtual void setDataNode(QTreeNode* node);
    virtual QTreeNode* getDataNode() const;

    // Each adds n to this node and to every ancestor it is attached to.
    void addCheckCount(int n);
    void addFileCount(int n);
    void addDeleteCount(int n);
    int getCheckCount() const;
    int getFileCount() const;
    int getDeleteFileCount() const;

    // Whether addChildren also lists the node among its parent's valid children.
    bool getIsValid() const;
    void setIsValid(bool valid);
    void addValidItem(QTreeNode* node);
    void removeAllValidItem();
    const std::vector<QTreeNode*>& getChildrenList() const;
    static bool checkupValid(int index, std::vector<IBaseChunk*>* chunks);

protected:
    // Before the node is attached, by a node that standsForFiles: the files it counts as.
    void setStandsForFiles(int files);

    int m_checkCount = 0;
    int m_fileCount = 0;
    int m_deleteCount = 0;

private:
    struct Contribution
    {
        int checked;
        int files;
        int deleted;
    };

    enum class ChildList { All, Valid };

    Contribution contribution() const;
    // Applies sign times the contribution to node and each ancestor it is attached to.
    static void applyToChain(QTreeNode* node, const Contribution& part, int sign);
    void attachChild(QTreeNode* child);
    void detachChild(QTreeNode* child);
    const std::vector<QTreeNode*>& list(ChildList which) const;
    QTreeNode* childAt(ChildList which, unsigned int index) const;
    int positionIn(ChildList which, QTreeNode* child) const;
    void checkAll(ChildList which, bool checked);
    // Sets every node of the lists below this one to state and moves their
    // counters; gives what this node's counters are to move by.
    int checkBelow(ChildList which, int state);
    // Sets node to state, with below every node under it too, and moves the
    // node's counter; gives what it moved by, for its ancestors.
    static int checkNode(QTreeNode* node, ChildList which, int state, bool below);
    int checkStateOf(ChildList which) const;

    // Most nodes of a chat backup are messages, which have no children, and
    // most others are days: 40 bytes, a heap block of 48 where 64 took one of 80.
    struct Links
    {
        std::vector<QTreeNode*> children;
        // Null while the valid children are the children, as they are for
        // nearly every node: they are not held twice.
        std::unique_ptr<std::vector<QTreeNode*>> validChildren;
        QTreeNode* dataNode = nullptr;
    };

    std::vector<QTreeNode*>& editList(ChildList which);
    // Whether the valid children are the children themselves.
    bool validIsAll() const;

    int m_columnCount;
    QTreeNode* m_parent;
    QSparseFields<Links> m_links;
    // A byte, not the enum's int: the flags below and a subclass's own then
    // share the node's last word, as a chat backup makes hundreds of thousands.
    unsigned char m_nodeState = NodeState0;
    bool m_valid = true;
    bool m_enable = true;
    // True while this node's counters are added to its parent's chain.
    bool m_attached = false;
    // A member, not a key of the store: ticking a category reads it once a node.
    bool m_isFile = false;
};

// setCheckAllItem a part at a time: a heavy user's category holds millions of
// nodes, more than a second of walking. Every counter is right for the nodes
// set so far after each part, so a walk may be left anywhere; nothing may
// change the tree's lists while it is under way. A check changed meanwhile
// (SetCheck, setCheckAllItem) below the root on the walk's thread first has
// the walk set the root's child that holds the node (a chat, a file), which it
// then leaves as it is: what the user changes after the tick stays, at the
// cost of that child, and a state the walk gives anyway costs nothing.
class QTreeNode::CheckWalk
{
public:
    CheckWalk(QTreeNode* root, bool checked);
    ~CheckWalk();
    CheckWalk(const CheckWalk&) = delete;
    CheckWalk& operator=(const CheckWalk&) = delete;

    // Sets about files more nodes; true once every node below the root is set.
    bool walkOn(int files);
    // The root's checked files once every node is set, with the changes made meanwhile.
    int checkedFilesOnceWalked() const;
    // The state a child of the root holds once every node is set.
    int stateOnceWalked(const QTreeNode& child) const;

private:
    friend class QTreeNode;

    struct Frame
    {
        QTreeNode* node;
        size_t next;
    };

    // Before node changes to state (with below, its subtree too), on every
    // walk under way on this thread.
    static void settleBefore(QTreeNode& node, int state, bool below);
    void settle(QTreeNode& node, int state, bool below);
    // Walks on while more than depth frames are open.
    void walkDeeperThan(size_t depth, int files);
    // Sets node (with below, its subtree too) and moves its ancestors' counters.
    void set(QTreeNode* node, bool below) const;

    QTreeNode* const m_root;
    const bool m_checked;
    // The nodes whose subtrees are being set, the root first.
    std::vector<Frame> m_frames;
    // The root's children set out of turn, then left to the user.
    std::unordered_set<const QTreeNode*> m_settled;
};

Q_DECLARE_METATYPE(QTreeNode*)
