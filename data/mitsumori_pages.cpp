// Where the printed breakdown of an estimate starts a new page: the ids of
// the lines that end a page, for the level of lines the editor shows.
#include "data/dm_db_lookup.h"
#include "data/dm_db_m.h"
#include "data/mitsumori_line_p.h"

#include <vector>

using namespace mline;

namespace {

const QString kMark = QStringLiteral("○");
const QString kHiddenOnly = QStringLiteral("●");

// True when the current line of `d` takes a printed row.
bool takesRow(ds::ClientDataSet &d, bool costLinesPrinted)
{
    if (costLinesPrinted)
        return true;
    const ds::Field &mSu = F(d, "M_SU");
    if (!mSu.IsNull())
        return true;
    const ds::Field &children = F(d, "CHILD_COUNT");
    const ds::Field &mSyokei = F(d, "M_SYOKEI");
    if ((children.IsNull() || children.AsInteger() == 0) && F(d, "Y_SU").IsNull() && mSyokei.IsNull())
        return true;
    if (!num(F(d, "M_KEI")).isZero())
        return true;
    const QString kubun = F(d, "KUBUN_FLG").AsString();
    if (kubun == u"小計" || kubun == u"合計")
        return !num(mSyokei).isZero() || num(F(d, "Y_SYOKEI")).isZero();
    return false;
}

// The running row count and the row at which the current page ends.
struct PageCounter {
    int rows = 0;
    int limit = 0;
    int pageSize = 0;  // rows of every following page
    bool costLinesPrinted = false;
    QStringList *ends = nullptr;

    void countLine(ds::ClientDataSet &d)
    {
        if (!takesRow(d, costLinesPrinted))
            return;
        ++rows;
        if (rows == limit) {
            ends->append(F(d, "M_SUB_ID").AsString());
            limit += pageSize;
        }
    }
    void countAll(ds::ClientDataSet &d)
    {
        for (d.First(); !d.Eof(); d.Next())
            countLine(d);
    }
};

}  // namespace

void TDM_db_m::M_KAI_P_ROW_SET()
{
    M_KAI_P_ROW_LIST.clear();
    if (!CDS_MITSUMORI || !CDS_MITSUMORI->Active() || !CDS_MITSUMORI_SUB || !CDS_MITSUMORI_SUB->Active())
        return;
    const QString formatId = F(*CDS_MITSUMORI, "FORMAT_ID").AsString();
    ds::ClientDataSet *format = DM_db_lookup ? DM_db_lookup->CDS_T_FORMAT : nullptr;
    if (formatId.isEmpty() || !format || !format->Active())
        return;
    const QString key = QStringLiteral("FORMAT_ID");
    if (format->Lookup(key, formatId, key).isNull())
        return;
    auto fmtText = [&](const char *n) { return format->Lookup(key, formatId, QString::fromLatin1(n)).toString(); };
    auto fmtInt = [&](const char *n) { return format->Lookup(key, formatId, QString::fromLatin1(n)).toInt(); };
    const QString hideChildPrint = fmtText("HIDE_CHILD_PRINT_FLG");

    PageCounter pc;
    pc.pageSize = fmtInt("RECORD_SU2");
    pc.costLinesPrinted = fmtText("Y_FLG") == kMark;
    pc.ends = &M_KAI_P_ROW_LIST;

    // The shown level, with the lines dataset's filter and order.
    ds::ClientDataSet shown;
    shown.CloneCursor(*CDS_MITSUMORI_SUB, false);
    shown.First();
    if (shown.Eof())
        return;
    if (IsTopLevelLinkId(F(shown, "P_M_LINK_ID").AsString())) {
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
    if (!F_mitsumori_sub)
        return;
    const TMitsumoriTree &t = F_mitsumori_sub->VST();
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
    QStringList parents;  // link ids in tree order
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        if (t.HasChildren(n) && printed(n))
            parents.append(t.Data(n).R_M_LINK_ID);
        if (n == shownParent)
            break;
    }
    if (parents.isEmpty())
        return;

    ds::ClientDataSet all;
    all.CloneCursor(*CDS_MITSUMORI_SUB, true);
    for (const QString &link : parents) {
        QString quoted = link;
        quoted.replace(u'\'', QStringLiteral("''"));
        all.SetFilter(QStringLiteral("P_M_LINK_ID = '%1'").arg(quoted));
        all.SetFiltered(true);
        // Heading row: it may fill a page but marks no line.
        if (++pc.rows == pc.limit)
            pc.limit += pc.pageSize;
        pc.countAll(all);
        // Closing row, unless the last line has just filled a page.
        if (pc.rows != pc.limit - pc.pageSize && ++pc.rows == pc.limit) {
            all.Last();
            if (all.RecordCount() > 0)
                M_KAI_P_ROW_LIST.append(F(all, "M_SUB_ID").AsString());
            pc.limit += pc.pageSize;
        }
    }
}
