// The find over the line tree: the node records, not the dataset, so lines
// of every page are found, also inside collapsed branches.

#include "editors/document/document_core.h"
#include "editors/document/line_find.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

PVirtualNode TMitsumoriDocument::FindLine(FindColumn column, const QString &text, bool fromTop) const
{
    return linefind::FindNode(tree_, static_cast<linefind::Field>(column), text, fromTop);
}

namespace linefind {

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
