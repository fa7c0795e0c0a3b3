#pragma once
// Building a node tree from table rows that name their parent by a link
// (category tables, folder tables): rows come in load order (level, parent
// link, code), a level-0 row becomes a top node, any other row the last child
// of the first node placed before it whose link equals the row's parent link.
// A row whose parent was not placed before it is left out, and so is its
// whole branch. Each node is keyed by the row's id, so a view can focus a
// node by id after a rebuild.

#include "platform/tree/node_store.h"

#include <QHash>
#include <QString>

#include <vector>

namespace tree {

template <class R>
struct LinkRow {
    QString id;          // the node's key
    QString link;        // what children point to
    QString parentLink;  // the parent's link
    int level = 0;
    R record{};
};

// Clears the tree and fills it from `rows`; returns the number of rows left out.
template <class R>
int BuildFromLinks(Tree<R> &t, const std::vector<LinkRow<R>> &rows)
{
    t.Clear();
    t.FocusedNode = NoNode;
    QHash<QString, NodeId> byLink;
    int skipped = 0;
    for (const LinkRow<R> &row : rows) {
        NodeId parent = NoNode;
        if (row.level != 0) {
            parent = byLink.value(row.parentLink, NoNode);
            if (parent == NoNode) {
                ++skipped;
                continue;
            }
        }
        const NodeId n = t.AddChild(parent);
        t.Data(n) = row.record;
        t.SetKey(n, row.id);
        if (!byLink.contains(row.link))
            byLink.insert(row.link, n);
    }
    return skipped;
}

}  // namespace tree
