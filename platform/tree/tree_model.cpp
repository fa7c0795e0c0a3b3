/*
 * Presents a NodeStore to Qt views by packing the node id into each index and translating back
 * through NodeOf. Row numbers, which the store does not keep, come from two caches filled together
 * by children(): the child list per parent and the row per node. Counts and parents are read from
 * the store directly, so after a structural change they are ahead of the cached rows until Reset
 * is called. Cell contents come from the owner's functions.
 */
#include "platform/tree/tree_model.h"

namespace tree {

// The store is held by reference and must outlive the model.
NodeTreeModel::NodeTreeModel(NodeStore &store, TextFunction text, QObject *parent)
    : QAbstractItemModel(parent), store_(store), text_(std::move(text))
{
}

void NodeTreeModel::clearCache()
{
    // Both go together: a row left in rows_ would count as known and keep rowOf from reading the
    // children again.
    children_.clear();
    rows_.clear();
}

void NodeTreeModel::Reset()
{
    // Dropped first: a view that asks while the reset is announced already
    // sees the new structure.
    clearCache();
    beginResetModel();
    endResetModel();
}

// The reference points into children_, so use it before another call that may add or remove a
// list.
const std::vector<NodeId> &NodeTreeModel::children(NodeId parent) const
{
    auto it = children_.find(parent);
    if (it != children_.end())
        return *it;
    std::vector<NodeId> list;
    list.reserve(static_cast<size_t>(store_.ChildCount(parent)));
    for (NodeId c = store_.FirstChild(parent); c != NoNode; c = store_.NextSibling(c)) {
        // rows_ is indexed by node id, not by position; the gaps get -1, which rowOf reads as
        // unknown.
        if (static_cast<size_t>(c) >= rows_.size())
            rows_.resize(static_cast<size_t>(c) + 1, -1);
        rows_[static_cast<size_t>(c)] = static_cast<int>(list.size());
        list.push_back(c);
    }
    return *children_.insert(parent, std::move(list));
}

int NodeTreeModel::rowOf(NodeId n) const
{
    const auto known = [this, n] { return static_cast<size_t>(n) < rows_.size() && rows_[static_cast<size_t>(n)] >= 0; };
    if (!known()) {
        // Its parent's children not read yet, or read before the node was
        // added (the owner has not reset the model yet): read them again.
        children_.remove(store_.Parent(n));
        // Called for its side effect of filling rows_. Had the old list stayed cached, it would be
        // returned at once and the row would still be missing.
        children(store_.Parent(n));
    }
    return known() ? rows_[static_cast<size_t>(n)] : -1;
}

QModelIndex NodeTreeModel::IndexOf(NodeId n) const
{
    // NoNode fails this test too, which is how parent() yields the invalid root index for a
    // top-level node.
    if (!store_.IsValid(n))
        return {};
    return createIndex(rowOf(n), 0, static_cast<quintptr>(n));
}

NodeId NodeTreeModel::NodeOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return NoNode;
    const auto n = static_cast<NodeId>(index.internalId());
    return store_.IsValid(n) ? n : NoNode;
}

void NodeTreeModel::NodeChanged(NodeId n)
{
    const QModelIndex i = IndexOf(n);
    // The range spans from column 0 to the last column, so the node's whole row is refreshed.
    if (i.isValid())
        emit dataChanged(i, columns_ > 1 ? i.siblingAtColumn(columns_ - 1) : i);
}

void NodeTreeModel::SetColumns(int count, CellFunction cell, HeaderFunction header)
{
    beginResetModel();
    // At least one column remains, so that column 0, which carries the tree, exists.
    columns_ = count < 1 ? 1 : count;
    cell_ = std::move(cell);
    header_ = std::move(header);
    clearCache();
    endResetModel();
}

QVariant NodeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && header_)
        return header_(section, role);
    // Without a header function Qt's default applies, which numbers the sections from 1.
    return QAbstractItemModel::headerData(section, orientation, role);
}

QModelIndex NodeTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= columns_ || row < 0)
        return {};
    const NodeId p = parent.isValid() ? NodeOf(parent) : NoNode;
    // NodeOf gives NoNode for a vanished node as well as for the root. Without this test a dead
    // parent would appear to contain the top-level rows.
    if (parent.isValid() && p == NoNode)
        return {};
    const std::vector<NodeId> &list = children(p);
    if (static_cast<size_t>(row) >= list.size())
        return {};
    return createIndex(row, column, static_cast<quintptr>(list[static_cast<size_t>(row)]));
}

QModelIndex NodeTreeModel::parent(const QModelIndex &child) const
{
    const NodeId n = NodeOf(child);
    if (n == NoNode)
        return {};
    return IndexOf(store_.Parent(n));
}

int NodeTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return store_.ChildCount(NoNode);
    // By Qt's convention children hang under column 0; the other cells of a row report none.
    if (parent.column() != 0)
        return 0;
    const NodeId p = NodeOf(parent);
    return p == NoNode ? 0 : store_.ChildCount(p);
}

int NodeTreeModel::columnCount(const QModelIndex &) const { return columns_; }

bool NodeTreeModel::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

QVariant NodeTreeModel::data(const QModelIndex &index, int role) const
{
    // Once set, the cell function answers all roles itself, and neither Decoration nor the text
    // function is asked.
    if (cell_) {
        const NodeId n = NodeOf(index);
        return n == NoNode ? QVariant() : cell_(n, index.column(), role);
    }
    // Calling an empty std::function throws, so an unset one is skipped and the role ends in an
    // empty value below.
    if (role == Qt::DecorationRole && Decoration) {
        const NodeId n = NodeOf(index);
        return n == NoNode ? QVariant() : Decoration(n);
    }
    if (role != Qt::DisplayRole || !text_)
        return {};
    const NodeId n = NodeOf(index);
    if (n == NoNode)
        return {};
    return text_(n);
}

Qt::ItemFlags NodeTreeModel::flags(const QModelIndex &index) const
{
    // The root and indexes whose node is gone get no flags; live nodes can be selected but not
    // edited.
    if (NodeOf(index) == NoNode)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace tree
