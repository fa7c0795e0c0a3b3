#pragma once
// An ordered tree of nodes without any display: parents, children in order,
// levels, a focused node, a pre-order walk that includes collapsed branches,
// insertion, moves with the subtree and an index from a text key to its node.
// The records the nodes carry live in Tree<Record>; the structure itself
// knows nothing about them, so each document kind keeps its own record type.

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

namespace tree {

using NodeId = int;
constexpr NodeId NoNode = -1;

class NodeStore {
public:
    // ---- Structure ----
    int Count() const { return count_; }
    // Changes with every change of the structure (a node added, removed or
    // moved, the whole cleared): a view that holds node ids is out of date
    // once it differs from the one it was built at.
    uint64_t Generation() const { return generation_; }
    bool IsValid(NodeId n) const { return n >= 0 && n < static_cast<NodeId>(nodes_.size()) && nodes_[idx(n)].used; }
    void Clear();
    // Room for `count` nodes in all, so that adding them allocates nothing
    // more (a build from rows of known number).
    void Reserve(int count);

    // A new last child of `parent` (NoNode: a new last top-level node).
    NodeId AddChild(NodeId parent);
    // A new node right after `sibling` under the same parent; with NoNode a
    // new last top-level node.
    NodeId InsertAfter(NodeId sibling);
    NodeId InsertBefore(NodeId sibling);
    // Removes the node with its subtree; returns the removed nodes.
    std::vector<NodeId> Remove(NodeId n);

    // Moves `n` with its subtree right after / before `target` (same parent
    // as `target`), or as the last child of `parent` (NoNode: top level).
    // Moving a node into its own subtree is refused (false).
    bool MoveAfter(NodeId n, NodeId target);
    bool MoveBefore(NodeId n, NodeId target);
    bool MoveToLastChild(NodeId n, NodeId parent);

    // ---- Navigation ----
    NodeId Parent(NodeId n) const { return nodes_[idx(n)].parent; }
    NodeId FirstChild(NodeId n) const { return n == NoNode ? firstRoot_ : nodes_[idx(n)].first; }
    NodeId LastChild(NodeId n) const { return n == NoNode ? lastRoot_ : nodes_[idx(n)].last; }
    NodeId NextSibling(NodeId n) const { return nodes_[idx(n)].next; }
    NodeId PrevSibling(NodeId n) const { return nodes_[idx(n)].prev; }
    // 0 for top-level nodes.
    int Level(NodeId n) const { return nodes_[idx(n)].level; }
    int ChildCount(NodeId n) const { return n == NoNode ? rootCount_ : nodes_[idx(n)].childCount; }
    bool HasChildren(NodeId n) const { return ChildCount(n) > 0; }
    // True when `n` lies in the subtree of `ancestor` (itself included).
    bool IsInSubtree(NodeId n, NodeId ancestor) const;

    // Pre-order walk over every node, collapsed or not: the first top-level
    // node, then Next until NoNode.
    NodeId First() const { return firstRoot_; }
    NodeId Next(NodeId n) const;
    // The node after the subtree of `n` in pre-order.
    NodeId NextSkippingChildren(NodeId n) const;

    // ---- Focus and expansion (kept for the views) ----
    NodeId FocusedNode = NoNode;
    bool Expanded(NodeId n) const { return nodes_[idx(n)].expanded; }
    void SetExpanded(NodeId n, bool on) { nodes_[idx(n)].expanded = on; }

    // ---- Key index ----
    // Gives the node a key (replacing its former one); an empty key removes it.
    void SetKey(NodeId n, const QString &key);
    const QString &Key(NodeId n) const { return nodes_[idx(n)].key; }
    NodeId Find(const QString &key) const { return index_.value(key, NoNode); }

protected:
    // The slot that a new node takes; Tree<> sizes its records by it.
    virtual void slotCreated(NodeId) {}
    virtual void slotFreed(NodeId) {}
    virtual void slotsReserved(int) {}

public:
    virtual ~NodeStore() = default;

private:
    struct Node {
        NodeId parent = NoNode, first = NoNode, last = NoNode, next = NoNode, prev = NoNode;
        int level = 0;
        int childCount = 0;
        bool used = false;
        bool expanded = false;
        QString key;
    };
    static size_t idx(NodeId n) { return static_cast<size_t>(n); }
    NodeId allocate();
    // Links a detached node as child of `parent` before `before` (NoNode: at the end).
    void link(NodeId n, NodeId parent, NodeId before);
    void unlink(NodeId n);
    void setLevels(NodeId n, int level);

    std::vector<Node> nodes_;
    std::vector<NodeId> free_;
    NodeId firstRoot_ = NoNode, lastRoot_ = NoNode;
    int rootCount_ = 0;
    int count_ = 0;
    uint64_t generation_ = 0;
    QHash<QString, NodeId> index_;
};

// A node store whose nodes carry a record of type R (value-initialised when
// the node is created, reset when it is removed).
template <class R>
class Tree : public NodeStore {
public:
    R &Data(NodeId n) { return records_[static_cast<size_t>(n)]; }
    const R &Data(NodeId n) const { return records_[static_cast<size_t>(n)]; }

protected:
    void slotCreated(NodeId n) override
    {
        if (static_cast<size_t>(n) >= records_.size()) {
            // One more slot; the capacity grows by half so that adding nodes
            // one by one stays linear.
            if (records_.size() == records_.capacity())
                records_.reserve(records_.capacity() + records_.capacity() / 2 + 16);
            records_.emplace_back();
        } else {
            records_[static_cast<size_t>(n)] = R{};
        }
    }
    void slotFreed(NodeId n) override { records_[static_cast<size_t>(n)] = R{}; }
    void slotsReserved(int count) override { records_.reserve(static_cast<size_t>(count)); }

private:
    std::vector<R> records_;
};

}  // namespace tree
