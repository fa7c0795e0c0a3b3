#pragma once
// The tree view of the category and folder trees: a QTreeView over a node
// store through NodeTreeModel. The store stays the owner of the structure;
// after the owner rebuilt it, Rebuilt() resets the view and focuses a node by
// its key (the first node when the key is gone) with its ancestors expanded.
// A change of the current node is reported 250 ms after the last change, so
// that walking the tree with the arrow keys runs one query, not one per step.
// Drops are accepted only on a node (never above, below or beside one) and
// are handed to the owner with the target node.

#include "platform/tree/tree_model.h"

#include <QTimer>
#include <QTreeView>

#include <functional>

namespace tree {

class NodeTreeView : public QTreeView {
    Q_OBJECT
public:
    NodeTreeView(NodeStore &store, NodeTreeModel::TextFunction text, QWidget *parent = nullptr);

    NodeStore &Store() const { return model_.Store(); }
    NodeTreeModel &Model() { return model_; }

    // The focused node (NoNode when none).
    NodeId Focused() const { return Store().FocusedNode; }
    // The key of the focused node, empty when none.
    QString FocusedKey() const;
    // Focuses and selects `n`, expanding its ancestors; the change report
    // follows after the delay like any other.
    void FocusNode(NodeId n);
    // True when a node with that key was found and focused.
    bool FocusKey(const QString &key);

    // After a rebuild of the store: reset the model, collapse everything,
    // focus the node with `key` (else the first node) and expand its
    // ancestors and itself.
    void Rebuilt(const QString &key);

    // The delay of the change report (250 ms).
    void SetChangeDelay(int ms) { timer_.setInterval(ms); }
    // A focus change is waiting for the delay to report it.
    bool ChangePending() const { return timer_.isActive(); }
    // Reports now a change that is still waiting for its delay.
    void FlushChange();

    // Decides whether a drag may drop on a node; the default accepts any
    // drag on any node when a drop handler is set.
    std::function<bool(const QMimeData *, NodeId)> CanDrop;
    std::function<void(const QMimeData *, NodeId)> Dropped;

signals:
    // The current node changed (delayed).
    void FocusChanged(tree::NodeId node);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    // The node under a drop position, NoNode when the position is not on a
    // node's own row.
    NodeId dropTarget(const QPoint &pos, const QMimeData *data) const;

    NodeTreeModel model_;
    QTimer timer_;
};

}  // namespace tree
