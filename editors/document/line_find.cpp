// The find over the line tree: the node records, not the dataset, so lines
// of every page are found, also inside collapsed branches.

#include "editors/document/document_core.h"
#include "editors/document/line_find.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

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
        if (linefind::Matches(field, text))
            return n;
    }
    return tree::NoNode;
}

namespace linefind {

bool Matches(const QString &field, const QString &text)
{
    return !field.isEmpty() && !text.isEmpty() && field.contains(text, Qt::CaseSensitive);
}

int FindFlatLine(ds::ClientDataSet &lines, const QString &field, const QString &text, int fromRecNo)
{
    if (text.isEmpty() || !lines.Active() || !lines.FindField(field))
        return 0;
    ds::ClientDataSet clone;
    clone.CloneCursor(lines, false);
    const int count = clone.RecordCount();
    if (fromRecNo < 1)
        fromRecNo = 1;
    if (fromRecNo > count)
        return 0;
    ds::Field &f = clone.FieldByName(field);
    clone.SetRecNo(fromRecNo);
    for (int rec = fromRecNo; !clone.Eof(); clone.Next(), ++rec)
        if (!f.IsNull() && Matches(f.AsString(), text))
            return rec;
    return 0;
}

}  // namespace linefind
