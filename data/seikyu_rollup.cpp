// The line tree records and the roll-up of an invoice's lines: expense,
// subtotal and total lines, parent lines and the header's line sum,
// recomputed along the path from a changed line to the top of the tree.
#include "data/dm_db_m.h"
#include "data/mitsumori_line_p.h"

using namespace mline;

ISeikyuEditor *F_seikyu_sub = nullptr;

namespace {

QString text(ds::ClientDataSet &d, const char *name) { return F(d, name).AsString(); }

const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");
const QString kKeihiSyokei = QStringLiteral("経費(小計)");
const QString kKeihiKaisou = QStringLiteral("経費(階層)");
const QString kKeihiTyokuzen = QStringLiteral("経費(直前)");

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
    r.R_KUBUN_FLG = text(d, "KUBUN_FLG");
    r.R_KOMOKU_NO = text(d, "KOMOKU_NO");
    r.R_KOMOKU_NAME = text(d, "KOMOKU_NAME");
    r.R_SHIYO = text(d, "SHIYO");
    r.R_TANI = text(d, "TANI");
    r.R_TEKIYO = text(d, "TEKIYO");
    r.R_TEIKA = num(F(d, "TEIKA"));
    r.R_NEBIKI_RITSU = num(F(d, "NEBIKI_RITSU"));
    r.R_S_SU = num(F(d, "S_SU"));
    r.R_S_TANKA = num(F(d, "S_TANKA"));
    r.R_S_KEI = num(F(d, "S_KEI"));
    r.R_S_SYOKEI = num(F(d, "S_SYOKEI"));
    r.R_KEIHI_RITSU = num(F(d, "KEIHI_RITSU"));
    r.R_KEIHI_RIEKI_RITSU = num(F(d, "KEIHI_RIEKI_RITSU"));
    r.R_TENKI_KUBUN = text(d, "TENKI_KUBUN");
    r.R_HIDE_CHILD_FLG = text(d, "HIDE_CHILD_FLG");
    r.R_KEIHI_MARUME = num(F(d, "KEIHI_MARUME"));
    r.R_KEIHI_HASU_SYORI = text(d, "KEIHI_HASU_SYORI");
    r.R_TAX_FLG = text(d, "TAX_FLG");
    r.R_ROUMUHI_FLG = text(d, "ROUMUHI_FLG");
    const ds::Field &m = F(d, "TANKA_MARUME");
    r.R_TANKA_MARUME = m.IsNull() ? 0 : m.AsInteger();
}

bool TDM_db_m::Seikyu_TreeData_Set(PVirtualNode Node, ds::ClientDataSet &DataSet)
{
    if (!F_seikyu_sub || Node == tree::NoNode)
        return true;
    TSeikyuTree &t = F_seikyu_sub->VST();
    TSeikyuTreeData r;
    Seikyu_TreeData_Read(r, DataSet);
    t.SetKey(Node, r.R_S_SUB_ID);
    t.Data(Node) = std::move(r);
    return true;
}

void TDM_db_m::Seikyu_TreeBuild(TSeikyuTree &Tree, ds::ClientDataSet &DataSet)
{
    Tree.Clear();
    QHash<QString, PVirtualNode> byLink;
    DataSet.DisableControls();
    const int recNo = DataSet.RecNo();
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        const QString parentLink = text(DataSet, "P_S_LINK_ID");
        const ds::Field &level = F(DataSet, "NODE_LEVEL");
        PVirtualNode parent = tree::NoNode;
        if (!(level.IsNull() || level.AsInteger() == 0) && !IsTopLevelLinkId(parentLink))
            parent = byLink.value(parentLink, tree::NoNode);
        const PVirtualNode n = Tree.AddChild(parent);
        TSeikyuTreeData &r = Tree.Data(n);
        Seikyu_TreeData_Read(r, DataSet);
        Tree.SetKey(n, r.R_S_SUB_ID);
        if (!r.R_S_LINK_ID.isEmpty())
            byLink.insert(r.R_S_LINK_ID, n);
    }
    if (recNo > 0)
        DataSet.SetRecNo(recNo);
    DataSet.EnableControls();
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
    auto finish = [&](PVirtualNode n) {
        clone.Post();
        Seikyu_TreeData_Set(n, clone);
    };

    Money level;
    PVirtualNode reached = Node;
    for (int k = t.Level(Node); k >= 0; --k) {
        const PVirtualNode parent = k > 0 ? t.Parent(reached) : tree::NoNode;
        Money section, subtotalBase, levelBase;
        level = Money{};
        for (PVirtualNode n = t.FirstChild(parent); n != tree::NoNode; n = t.NextSibling(n)) {
            const TSeikyuTreeData &d = t.Data(n);
            if (!d.R_KEIHI_RITSU.isZero()) {
                if (locate(clone, d.R_S_SUB_ID)) {
                    Money base;
                    if (d.R_KUBUN_FLG == kKeihiKaisou) {
                        base = levelBase;
                    } else if (d.R_KUBUN_FLG == kKeihiSyokei) {
                        base = subtotalBase;
                    } else if (d.R_KUBUN_FLG == kKeihiTyokuzen) {
                        for (PVirtualNode p = t.PrevSibling(n); p != tree::NoNode; p = t.PrevSibling(p)) {
                            const TSeikyuTreeData &pd = t.Data(p);
                            if (pd.R_KUBUN_FLG == kSyokei) {
                                base = pd.R_S_SYOKEI;
                                break;
                            }
                            if (pd.R_KUBUN_FLG.isEmpty()) {
                                base = pd.R_S_KEI;
                                break;
                            }
                        }
                    }
                    const Money unit = d.R_KEIHI_MARUME.isZero() ? Money::fromInt(1) : d.R_KEIHI_MARUME;
                    const Money::Rounding r = ToMoneyRounding(RoundModeOfExpenseText(d.R_KEIHI_HASU_SYORI));
                    clone.Edit();
                    putMoney(F(clone, "S_KEI"), Money::mulDiv(base, d.R_KEIHI_RITSU, hundred * unit, r, 0) * unit);
                    finish(n);
                }
                subtotalBase = levelBase = Money{};
            } else if (d.R_KUBUN_FLG == kSyokei) {
                if (locate(clone, d.R_S_SUB_ID)) {
                    clone.Edit();
                    putMoney(F(clone, "S_SYOKEI"), section);
                    finish(n);
                }
                section = subtotalBase = Money{};
            } else if (d.R_KUBUN_FLG == kGokei) {
                if (locate(clone, d.R_S_SUB_ID)) {
                    clone.Edit();
                    putMoney(F(clone, "S_SYOKEI"), level);
                    finish(n);
                }
                section = subtotalBase = levelBase = Money{};
            }
            const TSeikyuTreeData &now = t.Data(n);
            section += now.R_S_KEI;
            level += now.R_S_KEI;
            if (now.R_KEIHI_RITSU.isZero()) {
                subtotalBase += now.R_S_KEI;
                levelBase += now.R_S_KEI;
            }
        }

        if (parent != tree::NoNode) {
            if (locate(clone, t.Data(parent).R_S_SUB_ID)) {
                const int childCount = t.ChildCount(parent);
                clone.Edit();
                putInt(F(clone, "CHILD_COUNT"), childCount);
                if (F(clone, "TENKI_KUBUN").AsString() != u"金額") {
                    putMoney(F(clone, "S_TANKA"), level);
                    S_KEI_CALC(F(clone, "S_TANKA"), childCount);
                } else {
                    clear(F(clone, "S_TANKA"));
                    putMoney(F(clone, "S_KEI"), level);
                    S_KEI_CALC(F(clone, "S_SU"), childCount);
                }
                finish(parent);
            }
            reached = parent;
        }
    }

    if (CDS_SEIKYU && CDS_SEIKYU->Active()) {
        ds::ClientDataSet &h = *CDS_SEIKYU;
        if (h.State() == ds::DataSetState::Browse)
            h.Edit();
        putMoney(F(h, "S_SUM_UCHIWAKE"), level);
        S_HIKAZEI_KESTREL();
        S_ROUMUHI_KESTREL();
    }
    return true;
}
