// The find over the line tree: the node records, not the dataset, so lines
// of every page are found, also inside collapsed branches.

#include "editors/document/document_core.h"

namespace {

const QString &fieldOf(const TMitsumoriTreeData &d, TMitsumoriDocument::FindColumn column)
{
    switch (column) {
    case TMitsumoriDocument::FindColumn::Shiyo: return d.R_SHIYO;
    case TMitsumoriDocument::FindColumn::Tani: return d.R_TANI;
    case TMitsumoriDocument::FindColumn::Tekiyo: return d.R_TEKIYO;
    case TMitsumoriDocument::FindColumn::KomokuName: break;
    }
    return d.R_KOMOKU_NAME;
}

}  // namespace

PVirtualNode TMitsumoriDocument::FindLine(FindColumn column, const QString &text, bool fromTop) const
{
    if (text.isEmpty())
        return tree::NoNode;
    const TMitsumoriTree &t = tree_;
    PVirtualNode n = t.First();
    if (!fromTop && t.FocusedNode != tree::NoNode && t.IsValid(t.FocusedNode))
        n = t.Next(t.FocusedNode);
    for (; n != tree::NoNode; n = t.Next(n)) {
        const QString &field = fieldOf(t.Data(n), column);
        if (!field.isEmpty() && field.contains(text, Qt::CaseSensitive))
            return n;
    }
    return tree::NoNode;
}
