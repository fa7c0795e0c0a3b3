// The line tree records and the roll-up of an invoice's lines: expense,
// subtotal and total lines, parent lines and the header's line sum,
// recomputed along the path from a changed line to the top of the tree.
#include "data/modules/dm_db_m.h"
#include "data/rules/document_lines_p.h"
#include "data/rules/estimate/mitsumori_line_p.h"

using namespace mline;

// Keeps the tree nodes' copies of invoice lines in step with the lines dataset and carries a
// changed amount up to the header. CalcSeikyuSumKin edits rows through a clone cursor, refreshes
// each posted row's node with Seikyu_TreeData_Set, then writes the top-level sum and runs the two
// header steps. The pointer below gates the roll-up, which returns false and changes nothing while
// it is null.
ISeikyuEditor *F_seikyu_sub = nullptr;

namespace {

QString text(ds::ClientDataSet &d, const char *name) { return F(d, name).AsString(); }

const dlines::LineKind<TSeikyuTreeData> kLines{"S_SUB_ID", "P_S_LINK_ID", &TSeikyuTreeData::R_S_SUB_ID,
                                               &TSeikyuTreeData::R_S_LINK_ID};

bool locate(ds::ClientDataSet &clone, const QString &id)
{
    return !id.isEmpty() && clone.Locate(QStringLiteral("S_SUB_ID"), id);
}

}  // namespace

void TDM_db_m::Seikyu_TreeData_Read(TSeikyuTreeData &r, ds::ClientDataSet &d)
{
    r.R_S_SUB_ID = text(d, "S_SUB_ID");
    r.R_S_LINK_ID = text(d, "S_LINK_ID");
    r.R_P_S_LINK_ID = text(d, "P_S_LINK_ID");
    dlines::readCommon(r, d);
    r.R_S_SU = num(F(d, "S_SU"));
    r.R_S_TANKA = num(F(d, "S_TANKA"));
    r.R_S_KEI = num(F(d, "S_KEI"));
    r.R_S_SYOKEI = num(F(d, "S_SYOKEI"));
}

bool TDM_db_m::Seikyu_TreeData_Set(PVirtualNode Node, ds::ClientDataSet &DataSet)
{
    dlines::setNode(F_seikyu_sub, Node, DataSet, kLines, &TDM_db_m::Seikyu_TreeData_Read);
    // True in every case, so the result does not tell whether a node was written.
    return true;
}

void TDM_db_m::Seikyu_TreeBuild(TSeikyuTree &Tree, ds::ClientDataSet &DataSet)
{
    dlines::buildTree(Tree, DataSet, kLines, &TDM_db_m::Seikyu_TreeData_Read);
}

bool TDM_db_m::CalcSeikyuSumKin(PVirtualNode Node)
{
    if (!F_seikyu_sub || F_seikyu_sub->ON_INSERT_FLG() || ON_CALC_FLG || ON_PASTE_FLG || Node == tree::NoNode ||
        !CDS_SEIKYU_SUB || !CDS_SEIKYU_SUB->Active())
        return false;
    TSeikyuTree &t = F_seikyu_sub->VST();
    if (!t.IsValid(Node))
        return false;

    ds::ClientDataSet clone;
    clone.CloneCursor(*CDS_SEIKYU_SUB, true);
    const Money hundred = Money::fromInt(100);
    static const std::array<dlines::Side<TSeikyuTreeData>, 1> sides{{
        {"S_KEI", "S_SYOKEI", "S_TANKA", "S_SU", &TSeikyuTreeData::R_S_KEI, &TSeikyuTreeData::R_S_SYOKEI},
    }};

    const Money level = dlines::rollUp<false>(
        t, Node, clone, sides, &TSeikyuTreeData::R_S_SUB_ID, locate,
        [&](PVirtualNode n) {
            // Posted first, so the node copies the row as the dataset finally holds it.
            clone.Post();
            Seikyu_TreeData_Set(n, clone);
        },
        [&](const TSeikyuTreeData &d, Money base, Money::Rounding r, Money unit) {
            // Dividing by 100 × unit before rounding and multiplying by unit after puts the amount
            // on a multiple of unit: base 123,456 at rate 5 with unit 100 gives 61.728, so 6,200
            // rounded up or 6,100 rounded down.
            putMoney(F(clone, "S_KEI"), Money::mulDiv(base, d.R_KEIHI_RITSU, hundred * unit, r, 0) * unit);
        },
        [this](std::size_t, ds::Field &sender, int childCount) { S_KEI_CALC(sender, childCount); })[0];

    if (CDS_SEIKYU && CDS_SEIKYU->Active()) {
        ds::ClientDataSet &h = *CDS_SEIKYU;
        // A header already in edit or insert keeps its state; this routine does not post it.
        if (h.State() == ds::DataSetState::Browse)
            h.Edit();
        putMoney(F(h, "S_SUM_UCHIWAKE"), level);
        S_HIKAZEI_KESTREL();
        S_ROUMUHI_KESTREL();
    }
    return true;
}
