#pragma once
// The find of the line editors and the budget trees: over a node store in
// tree order (collapsed branches included) or over a flat list of lines (a
// dataset in record order), with one match for both.

#include "platform/tree/node_store.h"

#include <QString>

namespace ds {
class ClientDataSet;
}

namespace linefind {

// Whether a line's text holds the text searched for, as it is typed: case
// and full or half width must agree; an empty field never matches.
inline bool Matches(const QString &field, const QString &text)
{
    return !field.isEmpty() && !text.isEmpty() && field.contains(text, Qt::CaseSensitive);
}

// The four fields a find looks in; every node record that can be searched
// carries R_KOMOKU_NAME, R_SHIYO, R_TANI and R_TEKIYO.
enum class Field { KomokuName, Shiyo, Tani, Tekiyo };

template <class R>
const QString &FieldOf(const R &d, Field f)
{
    switch (f) {
    case Field::Shiyo: return d.R_SHIYO;
    case Field::Tani: return d.R_TANI;
    case Field::Tekiyo: return d.R_TEKIYO;
    case Field::KomokuName: break;
    }
    return d.R_KOMOKU_NAME;
}

// The first node whose text (`text(node)`, a const QString &) matches,
// depth-first over the whole store: from the first top node (fromTop) or
// from the node after the store's focused node. Without a focused node a
// "next" search starts at the top, or finds nothing when `nextNeedsFocus`.
// NoNode when none matches or `text` is empty.
template <class TextOf>
tree::NodeId FindNode(const tree::NodeStore &t, TextOf textOf, const QString &text, bool fromTop,
                      bool nextNeedsFocus = false)
{
    if (text.isEmpty())
        return tree::NoNode;
    tree::NodeId n = t.First();
    if (!fromTop) {
        if (t.FocusedNode != tree::NoNode && t.IsValid(t.FocusedNode))
            n = t.Next(t.FocusedNode);
        else if (nextNeedsFocus)
            return tree::NoNode;
    }
    for (; n != tree::NoNode; n = t.Next(n))
        if (Matches(textOf(n), text))
            return n;
    return tree::NoNode;
}

// The same over a tree of node records, in one of the four fields.
template <class R>
tree::NodeId FindNode(const tree::Tree<R> &t, Field f, const QString &text, bool fromTop, bool nextNeedsFocus = false)
{
    return FindNode(
        static_cast<const tree::NodeStore &>(t),
        [&t, f](tree::NodeId n) -> const QString & { return FieldOf(t.Data(n), f); }, text, fromTop, nextNeedsFocus);
}

// The record number (1-based) of the first line from `fromRecNo` on whose
// `field` matches `text`, read through a second cursor (the lines' cursor
// stays); 0 when none does or `text` is empty.
int FindFlatLine(ds::ClientDataSet &lines, const QString &field, const QString &text, int fromRecNo);

}  // namespace linefind
