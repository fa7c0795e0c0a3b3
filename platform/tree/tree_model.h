#pragma once
// A one-column Qt item model over a node store, for a QTreeView: an index's
// internal id is its node, its row the node's place among its siblings. The
// store stays the owner of the structure, the focus and the expanded flags;
// the model only shows it. The display text comes from the owner, so every
// record type (estimate, invoice) uses the same model.
//
// The sibling rows are cached per parent, filled on first use: a page of
// thousands of lines costs one walk over its children, not one per row. The
// cache holds until Reset(): after any change to the structure of the store
// (build, rebuild, insert, move, remove) the owner calls Reset(). A change of
// a node's record alone needs only NodeChanged().

#include "platform/tree/node_store.h"

#include <QAbstractItemModel>
#include <QHash>

#include <functional>
#include <vector>

namespace tree {

class NodeTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using TextFunction = std::function<QString(NodeId)>;

    explicit NodeTreeModel(NodeStore &store, TextFunction text = {}, QObject *parent = nullptr);

    NodeStore &Store() const { return store_; }

    // Tells the views that the store's structure changed: every index and
    // every cached row is dropped.
    void Reset();
    // The index of a node; invalid for NoNode or a node not in the store.
    QModelIndex IndexOf(NodeId n) const;
    // The node of an index of this model; NoNode for the root, an index of
    // another model or a node that is gone.
    NodeId NodeOf(const QModelIndex &index) const;
    // The node's text (or what data() shows) changed.
    void NodeChanged(NodeId n);
    // The node's picture (Qt::DecorationRole: a QIcon or QPixmap); none when unset.
    std::function<QVariant(NodeId)> Decoration;

    // ---- More than one column ----
    // Every role of every cell: `cell(node, column, role)`; the header's
    // texts (or any header role) from `header(section, role)`. Without
    // them the model has the one column of the text function.
    using CellFunction = std::function<QVariant(NodeId, int column, int role)>;
    using HeaderFunction = std::function<QVariant(int section, int role)>;
    void SetColumns(int count, CellFunction cell, HeaderFunction header = {});

    // ---- QAbstractItemModel ----
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The children of `parent` (NoNode: the top level) in order; fills the
    // row of each on the way.
    const std::vector<NodeId> &children(NodeId parent) const;
    int rowOf(NodeId n) const;
    void clearCache();

    NodeStore &store_;
    TextFunction text_;
    int columns_ = 1;
    CellFunction cell_;
    HeaderFunction header_;
    mutable QHash<NodeId, std::vector<NodeId>> children_;
    mutable std::vector<int> rows_;  // by node id; -1 while its parent is not cached
};

}  // namespace tree
