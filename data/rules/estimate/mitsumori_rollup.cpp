// The line tree records and the roll-up of an estimate's lines: expense,
// subtotal and total lines, parent lines and the header sums, recomputed
// along the path from a changed line to the top of the tree.
#include "data/modules/dm_db_m.h"
#include "data/rules/document_lines_p.h"
#include "data/rules/estimate/mitsumori_line_p.h"

using namespace mline;

namespace {

QString text(ds::ClientDataSet &d, const char *name) { return F(d, name).AsString(); }

const dlines::LineKind<TMitsumoriTreeData> kLines{"M_SUB_ID", "P_M_LINK_ID", &TMitsumoriTreeData::R_M_SUB_ID,
                                                  &TMitsumoriTreeData::R_M_LINK_ID};

}  // namespace

namespace {

// The fields of an estimate line, looked up once for a dataset.
struct MitsumoriFields {
    explicit MitsumoriFields(ds::ClientDataSet &d)
        : common(d), subId(&F(d, "M_SUB_ID")), link(&F(d, "M_LINK_ID")), parentLink(&F(d, "P_M_LINK_ID")),
          shikiriRitsu(&F(d, "SHIKIRI_RITSU")), mSu(&F(d, "M_SU")), mTanka(&F(d, "M_TANKA")), mKei(&F(d, "M_KEI")),
          mSyokei(&F(d, "M_SYOKEI")), ySu(&F(d, "Y_SU")), yTanka(&F(d, "Y_TANKA")), yKei(&F(d, "Y_KEI")),
          ySyokei(&F(d, "Y_SYOKEI")), hattyusaki(&F(d, "HATTYUSAKI_ID")), memo(&F(d, "MEMO")),
          syukeiName(&F(d, "SYUKEI_NAME"))
    {
    }
    void read(TMitsumoriTreeData &r) const
    {
        r.R_M_SUB_ID = subId->AsString();
        r.R_M_LINK_ID = link->AsString();
        r.R_P_M_LINK_ID = parentLink->AsString();
        common.read(r);
        r.R_SHIKIRI_RITSU = num(*shikiriRitsu);
        r.R_M_SU = num(*mSu);
        r.R_M_TANKA = num(*mTanka);
        r.R_M_KEI = num(*mKei);
        r.R_M_SYOKEI = num(*mSyokei);
        r.R_Y_SU = num(*ySu);
        r.R_Y_TANKA = num(*yTanka);
        r.R_Y_KEI = num(*yKei);
        r.R_Y_SYOKEI = num(*ySyokei);
        r.R_HATTYUSAKI_ID = hattyusaki->AsString();
        r.R_MEMO = memo->AsString();
        r.R_SYUKEI_NAME = syukeiName->AsString();
    }
    dlines::CommonFields common;
    const ds::Field *subId, *link, *parentLink, *shikiriRitsu, *mSu, *mTanka, *mKei, *mSyokei, *ySu, *yTanka, *yKei,
        *ySyokei, *hattyusaki, *memo, *syukeiName;
};

}  // namespace

void TDM_db_m::Mitsumori_TreeData_Read(TMitsumoriTreeData &r, ds::ClientDataSet &d)
{
    MitsumoriFields(d).read(r);
}

bool TDM_db_m::Mitsumori_TreeData_Set(PVirtualNode Node, ds::ClientDataSet &DataSet)
{
    dlines::setNode(F_mitsumori_sub, Node, DataSet, kLines, &TDM_db_m::Mitsumori_TreeData_Read);
    return true;
}

void TDM_db_m::Mitsumori_TreeBuild(TMitsumoriTree &Tree, ds::ClientDataSet &DataSet)
{
    const MitsumoriFields fields(DataSet);
    dlines::buildTree(Tree, DataSet, kLines, [&fields](TMitsumoriTreeData &r, ds::ClientDataSet &) { fields.read(r); });
}

bool TDM_db_m::locateLine(ds::ClientDataSet &Clone, const QString &M_SUB_ID)
{
    // The clone is unfiltered and unsorted: rows keep their place until lines
    // are inserted, deleted or read anew, so the place last seen is tried
    // first.
    auto atHint = [&] {
        const auto hint = mitsumoriRowHint_.constFind(M_SUB_ID);
        if (hint == mitsumoriRowHint_.constEnd() || *hint > Clone.RecordCount())
            return false;
        Clone.SetRecNo(*hint);
        return F(Clone, "M_SUB_ID").AsString() == M_SUB_ID;
    };
    if (atHint())
        return true;
    // The places have moved: one pass learns them all, rather than one
    // search per line of a roll-up over the whole tree.
    mitsumoriRowHint_.clear();
    const ds::Field &id = F(Clone, "M_SUB_ID");
    for (Clone.First(); !Clone.Eof(); Clone.Next())
        mitsumoriRowHint_.insert(id.AsString(), Clone.RecNo());
    return atHint();
}

bool TDM_db_m::CalcMitsumoriSumKin(PVirtualNode Node)
{
    if (Node == tree::NoNode || !F_mitsumori_sub || !F_mitsumori_sub->VST().IsValid(Node))
        return false;
    return rollUpMitsumori(Node, nullptr);
}

bool TDM_db_m::CalcMitsumoriSumBranches(const std::function<bool(PVirtualNode)> &wanted)
{
    return rollUpMitsumori(tree::NoNode, &wanted);
}

// From `Node` to the top, or (with `wanted`) the wanted branches in one pass.
bool TDM_db_m::rollUpMitsumori(PVirtualNode Node, const std::function<bool(PVirtualNode)> *wanted)
{
    if (!F_mitsumori_sub || F_mitsumori_sub->ON_INSERT_FLG() || ON_CALC_FLG || ON_PASTE_FLG ||
        !CDS_MITSUMORI_SUB || !CDS_MITSUMORI_SUB->Active())
        return false;
    TMitsumoriTree &t = F_mitsumori_sub->VST();
    if (!wanted && !t.IsValid(Node))
        return false;

    ds::ClientDataSet clone;
    clone.CloneCursor(*CDS_MITSUMORI_SUB, true);
    const Money hundred = Money::fromInt(100);
    static const std::array<dlines::Side<TMitsumoriTreeData>, 2> sides{{
        {"M_KEI", "M_SYOKEI", "M_TANKA", "M_SU", &TMitsumoriTreeData::R_M_KEI, &TMitsumoriTreeData::R_M_SYOKEI},
        {"Y_KEI", "Y_SYOKEI", "Y_TANKA", "Y_SU", &TMitsumoriTreeData::R_Y_KEI, &TMitsumoriTreeData::R_Y_SYOKEI},
    }};

    auto locate = [this](ds::ClientDataSet &c, const QString &id) { return locateLine(c, id); };
    // Writes the profit fields, posts and refreshes the node's record.
    auto finish = [&](PVirtualNode n) {
        CDS_MITSUMORI_SUBCalcFields(clone);
        clone.Post();
        Mitsumori_TreeData_Set(n, clone);
    };
    auto expense = [&](const TMitsumoriTreeData &d, Money base, Money::Rounding r, Money unit) {
        const Money mKei = Money::mulDiv(base, d.R_KEIHI_RITSU, hundred * unit, r, 0) * unit;
        const Money yKei = Money::mulDiv(d.R_KEIHI_RIEKI_RITSU, mKei, hundred, r, 0);
        putMoney(F(clone, "M_KEI"), mKei);
        putMoney(F(clone, "Y_KEI"), yKei);
    };
    auto kei = [this](std::size_t side, ds::Field &sender, int childCount) {
        if (side == 0)
            M_KEI_CALC(sender, childCount);
        else
            Y_KEI_CALC(sender, childCount);
    };
    std::array<Money, 2> level;
    if (wanted) {
        const auto sums = dlines::rollUpBranches<true>(t, *wanted, clone, sides, &TMitsumoriTreeData::R_M_SUB_ID,
                                                       locate, finish, expense, kei);
        if (!sums)
            return false;
        level = *sums;
    } else {
        level = dlines::rollUp<true>(t, Node, clone, sides, &TMitsumoriTreeData::R_M_SUB_ID, locate, finish,
                                     expense, kei);
    }
    Money levelM = level[0];
    Money levelY = level[1];

    if (CDS_MITSUMORI && CDS_MITSUMORI->Active()) {
        ds::ClientDataSet &h = *CDS_MITSUMORI;
        if (h.State() == ds::DataSetState::Browse)
            h.Edit();
        if (text(h, "TANKA_M_FLG") == u"単価見積")
            levelM = levelY = Money{};
        M_HIKAZEI_KESTREL();
        putMoney(F(h, "M_SUM_UCHIWAKE"), levelM);
        putMoney(F(h, "Y_SUM_UCHIWAKE"), levelY);
        // Only with the labour method "積算"; a typed or rate-derived labour
        // cost stays as it is.
        M_ROUMUHI_KESTREL();
    }
    return true;
}
