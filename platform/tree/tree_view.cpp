/*
 * Shows a node store as a single-selection tree and keeps the store's focused node in step with
 * the current index. A move of that index, by the user or through FocusNode, arrives in
 * currentChanged, which writes the node to the store and restarts a one-shot timer. The timer or
 * FlushChange then reports whichever node is focused by that time. Drag moves and the drop itself
 * both ask dropTarget, so they follow one rule.
 */
#include "platform/tree/tree_view.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>

namespace tree {

NodeTreeView::NodeTreeView(NodeStore &store, NodeTreeModel::TextFunction text, QWidget *parent)
    : QTreeView(parent), model_(store, std::move(text))
{
    setModel(&model_);
    header()->hide();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    timer_.setSingleShot(true);
    timer_.setInterval(250);
    connect(&timer_, &QTimer::timeout, this, [this] { emit FocusChanged(Focused()); });
}

QString NodeTreeView::FocusedKey() const
{
    const NodeId n = Focused();
    return Store().IsValid(n) ? Store().Key(n) : QString();
}

void NodeTreeView::FocusNode(NodeId n)
{
    if (!Store().IsValid(n))
        return;
    // The walk starts at the parent, so `n` itself keeps its state; the store's flag and the view
    // are set together for each ancestor.
    for (NodeId p = Store().Parent(n); p != NoNode; p = Store().Parent(p)) {
        Store().SetExpanded(p, true);
        expand(model_.IndexOf(p));
    }
    const QModelIndex i = model_.IndexOf(n);
    setCurrentIndex(i);
    scrollTo(i);
}

bool NodeTreeView::FocusKey(const QString &key)
{
    const NodeId n = Store().Find(key);
    if (n == NoNode)
        return false;
    FocusNode(n);
    return true;
}

void NodeTreeView::Rebuilt(const QString &key)
{
    // Signals stay off so that the reset does not reach currentChanged and write a node to the
    // store; restoring the earlier state keeps a caller's own block in force.
    const bool blocked = selectionModel()->blockSignals(true);
    model_.Reset();
    selectionModel()->blockSignals(blocked);
    collapseAll();
    for (NodeId n = Store().First(); n != NoNode; n = Store().Next(n))
        Store().SetExpanded(n, false);
    Store().FocusedNode = NoNode;
    NodeId n = key.isEmpty() ? NoNode : Store().Find(key);
    if (n == NoNode)
        n = Store().First();
    // An empty tree has no index to move to, so the timer is started by hand and listeners still
    // hear of NoNode.
    if (n == NoNode) {
        timer_.start();
        return;
    }
    FocusNode(n);
    Store().SetExpanded(n, true);
    expand(model_.IndexOf(n));
}

void NodeTreeView::FlushChange()
{
    if (!timer_.isActive())
        return;
    timer_.stop();
    emit FocusChanged(Focused());
}

void NodeTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    const NodeId n = model_.NodeOf(current);
    if (n != NoNode && !selectionModel()->isSelected(current))
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    Store().FocusedNode = n;
    timer_.start();
}

NodeId NodeTreeView::dropTarget(const QPoint &pos, const QMimeData *data) const
{
    const QModelIndex i = indexAt(pos);
    const NodeId n = model_.NodeOf(i);
    // The node's own row, less a thin band at its top and bottom edge where
    // the pointer is between two nodes rather than on one.
    constexpr int kEdge = 2;
    // A row spanning y 40 to 59 takes drops from 42 to 57.
    const QRect rect = visualRect(i).adjusted(0, kEdge, 0, -kEdge);
    if (n == NoNode || !rect.contains(pos))
        return NoNode;
    if (!Dropped)
        return NoNode;
    if (CanDrop && !CanDrop(data, n))
        return NoNode;
    return n;
}

void NodeTreeView::dragEnterEvent(QDragEnterEvent *e)
{
    // The node is not checked yet: a drag refused on entry gets no move events, and dragMoveEvent
    // decides by position.
    if (Dropped)
        e->acceptProposedAction();
    else
        e->ignore();
}

void NodeTreeView::dragMoveEvent(QDragMoveEvent *e)
{
    if (dropTarget(e->position().toPoint(), e->mimeData()) != NoNode)
        e->acceptProposedAction();
    else
        e->ignore();
}

void NodeTreeView::dropEvent(QDropEvent *e)
{
    const NodeId n = dropTarget(e->position().toPoint(), e->mimeData());
    if (n == NoNode) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    Dropped(e->mimeData(), n);
}

}  // namespace tree
