// Where the printed breakdown of an invoice starts a new page: the ids of
// the lines that end a page, for the level of lines the editor shows. Every
// invoice line takes one printed row.
#include "data/dm_db_lookup.h"
#include "data/dm_db_m.h"
#include "data/mitsumori_line_p.h"

using namespace mline;

namespace {

const QString kMark = QStringLiteral("○");
const QString kHiddenOnly = QStringLiteral("●");

struct RowCounter {
    int rows = 0;
    int limit = 0;
    int pageSize = 0;
    QStringList *ends = nullptr;

    void countAll(ds::ClientDataSet &d)
    {
        for (d.First(); !d.Eof(); d.Next()) {
            if (++rows == limit) {
                ends->append(F(d, "S_SUB_ID").AsString());
                limit += pageSize;
            }
        }
    }
};

}  // namespace

void TDM_db_m::S_KAI_P_ROW_SET()
{
    S_KAI_P_ROW_LIST.clear();
    if (!CDS_SEIKYU || !CDS_SEIKYU->Active() || !CDS_SEIKYU_SUB || !CDS_SEIKYU_SUB->Active())
        return;
    const QString formatId = F(*CDS_SEIKYU, "FORMAT_ID").AsString();
    ds::ClientDataSet *format = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr;
    if (formatId.isEmpty() || !format || !format->Active())
        return;
    const QString key = QStringLiteral("FORMAT_ID");
    if (format->Lookup(key, formatId, key).isNull())
        return;
    auto fmtText = [&](const char *n) { return format->Lookup(key, formatId, QString::fromLatin1(n)).toString(); };
    auto fmtInt = [&](const char *n) { return format->Lookup(key, formatId, QString::fromLatin1(n)).toInt(); };
    const QString hideChildPrint = fmtText("HIDE_CHILD_PRINT_FLG");

    RowCounter pc;
    pc.pageSize = fmtInt("RECORD_SU2");
    pc.ends = &S_KAI_P_ROW_LIST;

    ds::ClientDataSet shown;
    shown.CloneCursor(*CDS_SEIKYU_SUB, false);
    shown.First();
    if (shown.Eof())
        return;
    if (IsTopLevelLinkId(F(shown, "P_S_LINK_ID").AsString())) {
        if (hideChildPrint == kHiddenOnly)
            return;
        pc.limit = fmtText("DTL_ON_HYOSHI_FLG") == kMark ? fmtInt("RECORD_SU1") : pc.pageSize;
        pc.countAll(shown);
        return;
    }
    pc.limit = pc.pageSize;
    if (fmtText("DTL_NOT_KAIPAGE_FLG") != kMark) {
        pc.countAll(shown);
        return;
    }

    // Printed continuously: every breakdown printed before the shown one
    // counts, with its heading and closing rows.
    if (!F_seikyu_sub)
        return;
    const TSeikyuTree &t = F_seikyu_sub->VST();
    const PVirtualNode focused = t.FocusedNode;
    if (focused == tree::NoNode || !t.IsValid(focused) || t.Parent(focused) == tree::NoNode)
        return;
    const PVirtualNode shownParent = t.Parent(focused);
    auto underHidden = [&t](PVirtualNode n) {
        for (PVirtualNode p = t.Parent(n); p != tree::NoNode; p = t.Parent(p))
            if (t.Data(p).R_HIDE_CHILD_FLG == kMark)
                return true;
        return false;
    };
    auto printed = [&](PVirtualNode n) {
        if (hideChildPrint == kMark)
            return true;
        const bool hidden = t.Data(n).R_HIDE_CHILD_FLG == kMark || underHidden(n);
        if (hideChildPrint == kHiddenOnly)
            return hidden;
        return t.Data(n).R_HIDE_CHILD_FLG.isEmpty() && !underHidden(n);
    };
    QStringList parents;
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        if (t.HasChildren(n) && printed(n))
            parents.append(t.Data(n).R_S_LINK_ID);
        if (n == shownParent)
            break;
    }
    ds::ClientDataSet all;
    all.CloneCursor(*CDS_SEIKYU_SUB, true);
    for (const QString &link : parents) {
        QString quoted = link;
        quoted.replace(u'\'', QStringLiteral("''"));
        all.SetFilter(QStringLiteral("P_S_LINK_ID = '%1'").arg(quoted));
        all.SetFiltered(true);
        if (++pc.rows == pc.limit)
            pc.limit += pc.pageSize;
        pc.countAll(all);
        if (pc.rows != pc.limit - pc.pageSize && ++pc.rows == pc.limit) {
            all.Last();
            if (all.RecordCount() > 0)
                S_KAI_P_ROW_LIST.append(F(all, "S_SUB_ID").AsString());
            pc.limit += pc.pageSize;
        }
    }
}
