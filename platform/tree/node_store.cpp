/*
 * Keeps the tree as slots in one vector, where a NodeId is a slot number and parents, children and
 * siblings refer to each other by it. New nodes go through allocate, then link; moves go through
 * unlink, then link; Remove unlinks the top of a branch and returns its slots to the free list. An
 * id can therefore name a different node after a removal or Clear, and Generation, raised by link,
 * unlink and Clear, tells holders of ids to refresh. Ids index the vector unchecked, so apart from
 * the calls that take NoNode as the top level, callers must pass live nodes.
 */
#include "platform/tree/node_store.h"

namespace tree {

void NodeStore::Clear()
{
    ++generation_;
    // Runs before nodes_ is emptied, since the used flags tell which slots still hold a record to
    // reset.
    for (NodeId n = 0; n < static_cast<NodeId>(nodes_.size()); ++n)
        if (nodes_[idx(n)].used)
            slotFreed(n);
    nodes_.clear();
    free_.clear();
    index_.clear();
    firstRoot_ = lastRoot_ = NoNode;
    rootCount_ = 0;
    count_ = 0;
    FocusedNode = NoNode;
}

void NodeStore::Reserve(int count)
{
    if (count <= 0)
        return;
    nodes_.reserve(static_cast<size_t>(count));
    index_.reserve(count);
    slotsReserved(count);
}

NodeId NodeStore::allocate()
{
    NodeId n;
    if (!free_.empty()) {
        // The slot freed last is reused first, and overwriting it removes whatever the former node
        // left.
        n = free_.back();
        free_.pop_back();
        nodes_[idx(n)] = Node{};
    } else {
        n = static_cast<NodeId>(nodes_.size());
        // May move the whole vector, so a reference to a Node must not be held across allocate.
        nodes_.emplace_back();
    }
    nodes_[idx(n)].used = true;
    ++count_;
    slotCreated(n);
    return n;
}

// `n` must be detached but may bring its own children. The ends of the sibling list are taken by
// reference, so one piece of code serves the top level and any parent.
void NodeStore::link(NodeId n, NodeId parent, NodeId before)
{
    ++generation_;
    Node &x = nodes_[idx(n)];
    x.parent = parent;
    NodeId &first = parent == NoNode ? firstRoot_ : nodes_[idx(parent)].first;
    NodeId &last = parent == NoNode ? lastRoot_ : nodes_[idx(parent)].last;
    if (before == NoNode) {
        x.prev = last;
        x.next = NoNode;
        if (last != NoNode)
            nodes_[idx(last)].next = n;
        else
            first = n;
        last = n;
    } else {
        Node &b = nodes_[idx(before)];
        x.prev = b.prev;
        x.next = before;
        if (b.prev != NoNode)
            nodes_[idx(b.prev)].next = n;
        else
            first = n;
        b.prev = n;
    }
    if (parent == NoNode)
        ++rootCount_;
    else
        ++nodes_[idx(parent)].childCount;
    // Comes last because setLevels walks the subtree through the links just made.
    setLevels(n, parent == NoNode ? 0 : nodes_[idx(parent)].level + 1);
}

void NodeStore::unlink(NodeId n)
{
    ++generation_;
    Node &x = nodes_[idx(n)];
    NodeId &first = x.parent == NoNode ? firstRoot_ : nodes_[idx(x.parent)].first;
    NodeId &last = x.parent == NoNode ? lastRoot_ : nodes_[idx(x.parent)].last;
    if (x.prev != NoNode)
        nodes_[idx(x.prev)].next = x.next;
    else
        first = x.next;
    if (x.next != NoNode)
        nodes_[idx(x.next)].prev = x.prev;
    else
        last = x.prev;
    if (x.parent == NoNode)
        --rootCount_;
    else
        --nodes_[idx(x.parent)].childCount;
    // The children and the old level stay: a move takes the branch along, and setLevels needs the
    // old level for its difference.
    x.parent = x.prev = x.next = NoNode;
}

void NodeStore::setLevels(NodeId n, int level)
{
    // The whole branch shifts by one difference: a node moved from level 3 to level 1 gives -2, so
    // its child goes from 4 to 2.
    const int delta = level - nodes_[idx(n)].level;
    if (delta == 0)
        return;
    const NodeId end = NextSkippingChildren(n);
    for (NodeId m = n; m != end && m != NoNode; m = Next(m))
        nodes_[idx(m)].level += delta;
}

NodeId NodeStore::AddChild(NodeId parent)
{
    const NodeId n = allocate();
    link(n, parent, NoNode);
    return n;
}

NodeId NodeStore::InsertAfter(NodeId sibling)
{
    if (sibling == NoNode)
        return AddChild(NoNode);
    const NodeId n = allocate();
    link(n, nodes_[idx(sibling)].parent, nodes_[idx(sibling)].next);
    return n;
}

NodeId NodeStore::InsertBefore(NodeId sibling)
{
    if (sibling == NoNode)
        return AddChild(NoNode);
    const NodeId n = allocate();
    link(n, nodes_[idx(sibling)].parent, sibling);
    return n;
}

std::vector<NodeId> NodeStore::Remove(NodeId n)
{
    std::vector<NodeId> gone;
    // The branch is listed while still linked, because finding its end climbs through the parent
    // of `n`.
    const NodeId end = NextSkippingChildren(n);
    for (NodeId m = n; m != end && m != NoNode; m = Next(m))
        gone.push_back(m);
    unlink(n);
    for (NodeId m : gone) {
        Node &x = nodes_[idx(m)];
        if (!x.key.isEmpty())
            index_.remove(x.key);
        if (FocusedNode == m)
            FocusedNode = NoNode;
        x = Node{};
        free_.push_back(m);
        --count_;
        slotFreed(m);
    }
    // These slots are already free: use the ids to drop what was stored under them, not to read
    // nodes.
    return gone;
}

bool NodeStore::IsInSubtree(NodeId n, NodeId ancestor) const
{
    for (NodeId m = n; m != NoNode; m = nodes_[idx(m)].parent)
        if (m == ancestor)
            return true;
    return false;
}

bool NodeStore::MoveAfter(NodeId n, NodeId target)
{
    if (n == target)
        return true;
    // Linking a node below itself would cut the branch off from the top and close a loop of
    // parents.
    if (IsInSubtree(target, n))
        return false;
    unlink(n);
    // The neighbour is read after unlink because it may have been `n` itself: moving B after A in
    // A, B, C must link B before C, not before B.
    link(n, nodes_[idx(target)].parent, nodes_[idx(target)].next);
    return true;
}

bool NodeStore::MoveBefore(NodeId n, NodeId target)
{
    if (n == target)
        return true;
    if (IsInSubtree(target, n))
        return false;
    unlink(n);
    link(n, nodes_[idx(target)].parent, target);
    return true;
}

bool NodeStore::MoveToLastChild(NodeId n, NodeId parent)
{
    if (parent != NoNode && IsInSubtree(parent, n))
        return false;
    unlink(n);
    link(n, parent, NoNode);
    return true;
}

NodeId NodeStore::Next(NodeId n) const
{
    if (nodes_[idx(n)].first != NoNode)
        return nodes_[idx(n)].first;
    return NextSkippingChildren(n);
}

NodeId NodeStore::NextSkippingChildren(NodeId n) const
{
    // Climbs until a node has a next sibling. If A holds B, B holds C, and D follows A, then C
    // leads past B and A to D.
    for (NodeId m = n; m != NoNode; m = nodes_[idx(m)].parent)
        if (nodes_[idx(m)].next != NoNode)
            return nodes_[idx(m)].next;
    return NoNode;
}

void NodeStore::SetKey(NodeId n, const QString &key)
{
    Node &x = nodes_[idx(n)];
    if (x.key == key)
        return;
    // Two nodes may be given the same key, and the later one takes the index entry. The entry is
    // removed only if it still points here, so that changing the earlier node does not hide the
    // later one.
    if (!x.key.isEmpty() && index_.value(x.key, NoNode) == n)
        index_.remove(x.key);
    x.key = key;
    if (!key.isEmpty())
        index_.insert(key, n);
}

}  // namespace tree
