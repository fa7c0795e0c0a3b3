// The line tree records and the roll-up of an estimate's lines: expense,
// subtotal and total lines, parent lines and the header sums, recomputed
// along the path from a changed line to the top of the tree.
#include "data/dm_db_m.h"
#include "data/mitsumori_line_p.h"

#include <vector>

using namespace mline;

namespace {

QString text(ds::ClientDataSet &d, const char *name) { return F(d, name).AsString(); }

}  // namespace

// Copies the current row into a tree record. Empty numbers arrive as 0, so the record can't tell
// an empty amount from a zero one; CalcMitsumoriSumKin() leans on that when it tests the expense
// rate with isZero().
void TDM_db_m::Mitsumori_TreeData_Read(TMitsumoriTreeData &r, ds::ClientDataSet &d)
{
    r.R_M_SUB_ID = text(d, "M_SUB_ID");
    r.R_M_LINK_ID = text(d, "M_LINK_ID");
    r.R_P_M_LINK_ID = text(d, "P_M_LINK_ID");
    r.R_KUBUN_FLG = text(d, "KUBUN_FLG");
    r.R_KOMOKU_NO = text(d, "KOMOKU_NO");
    r.R_KOMOKU_NAME = text(d, "KOMOKU_NAME");
    r.R_SHIYO = text(d, "SHIYO");
    r.R_TANI = text(d, "TANI");
    r.R_TEKIYO = text(d, "TEKIYO");
    r.R_TEIKA = num(F(d, "TEIKA"));
    r.R_NEBIKI_RITSU = num(F(d, "NEBIKI_RITSU"));
    r.R_SHIKIRI_RITSU = num(F(d, "SHIKIRI_RITSU"));
    r.R_M_SU = num(F(d, "M_SU"));
    r.R_M_TANKA = num(F(d, "M_TANKA"));
    r.R_M_KEI = num(F(d, "M_KEI"));
    r.R_M_SYOKEI = num(F(d, "M_SYOKEI"));
    r.R_Y_SU = num(F(d, "Y_SU"));
    r.R_Y_TANKA = num(F(d, "Y_TANKA"));
    r.R_Y_KEI = num(F(d, "Y_KEI"));
    r.R_Y_SYOKEI = num(F(d, "Y_SYOKEI"));
    r.R_KEIHI_RITSU = num(F(d, "KEIHI_RITSU"));
    r.R_KEIHI_RIEKI_RITSU = num(F(d, "KEIHI_RIEKI_RITSU"));
    r.R_TENKI_KUBUN = text(d, "TENKI_KUBUN");
    r.R_HIDE_CHILD_FLG = text(d, "HIDE_CHILD_FLG");
    r.R_HATTYUSAKI_ID = text(d, "HATTYUSAKI_ID");
    r.R_KEIHI_MARUME = num(F(d, "KEIHI_MARUME"));
    r.R_KEIHI_HASU_SYORI = text(d, "KEIHI_HASU_SYORI");
    r.R_TAX_FLG = text(d, "TAX_FLG");
    r.R_ROUMUHI_FLG = text(d, "ROUMUHI_FLG");
    const ds::Field &m = F(d, "TANKA_MARUME");
    r.R_TANKA_MARUME = m.IsNull() ? 0 : m.AsInteger();
    r.R_MEMO = text(d, "MEMO");
    r.R_SYUKEI_NAME = text(d, "SYUKEI_NAME");
}

// DataSet must already stand on the row that belongs to Node; the row is not compared with the
// node. The result is true also when there is no editor or no node, so it does not tell whether a
// record was stored.
bool TDM_db_m::Mitsumori_TreeData_Set(PVirtualNode Node, ds::ClientDataSet &DataSet)
{
    if (!F_mitsumori_sub || Node == tree::NoNode)
        return true;
    TMitsumoriTree &t = F_mitsumori_sub->VST();
    TMitsumoriTreeData r;
    Mitsumori_TreeData_Read(r, DataSet);
    // The key is set before the move, because r no longer holds a dependable id afterwards.
    t.SetKey(Node, r.R_M_SUB_ID);
    t.Data(Node) = std::move(r);
    return true;
}

// Builds the tree in one pass, so a parent's row has to come before the rows of its children, as
// an order by NODE_LEVEL gives. A line whose parent link has not been met by then is placed at the
// top level.
void TDM_db_m::Mitsumori_TreeBuild(TMitsumoriTree &Tree, ds::ClientDataSet &DataSet)
{
    Tree.Clear();
    QHash<QString, PVirtualNode> byLink;
    DataSet.DisableControls();
    const int recNo = DataSet.RecNo();
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        const QString parentLink = text(DataSet, "P_M_LINK_ID");
        const ds::Field &level = F(DataSet, "NODE_LEVEL");
        PVirtualNode parent = tree::NoNode;
        if (!(level.IsNull() || level.AsInteger() == 0) && !IsTopLevelLinkId(parentLink))
            parent = byLink.value(parentLink, tree::NoNode);
        const PVirtualNode n = Tree.AddChild(parent);
        TMitsumoriTreeData &r = Tree.Data(n);
        Mitsumori_TreeData_Read(r, DataSet);
        Tree.SetKey(n, r.R_M_SUB_ID);
        // A line without a link id can't be found as a parent, so it is not entered. If two lines
        // share an id, the later one takes the children that follow.
        if (!r.R_M_LINK_ID.isEmpty())
            byLink.insert(r.R_M_LINK_ID, n);
    }
    if (recNo > 0)
        DataSet.SetRecNo(recNo);
    DataSet.EnableControls();
}

// Moves Clone to the line with this id and returns whether it was found. The remembered place is
// only a guess: the id is read again there, and on a mismatch the search runs and the new place
// replaces the old.
bool TDM_db_m::locateLine(ds::ClientDataSet &Clone, const QString &M_SUB_ID)
{
    // The clone is unfiltered and unsorted: rows keep their place until lines
    // are inserted or deleted, so the last place found is tried first.
    const auto hint = mitsumoriRowHint_.constFind(M_SUB_ID);
    // After deletions a remembered place can lie past the end, for instance 12 with 10 rows left;
    // it is then skipped in favour of the search.
    if (hint != mitsumoriRowHint_.constEnd() && *hint <= Clone.RecordCount()) {
        Clone.SetRecNo(*hint);
        if (F(Clone, "M_SUB_ID").AsString() == M_SUB_ID)
            return true;
    }
    if (!Clone.Locate(QStringLiteral("M_SUB_ID"), M_SUB_ID))
        return false;
    mitsumoriRowHint_.insert(M_SUB_ID, Clone.RecNo());
    return true;
}

namespace {

const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");
// The three expense kinds differ in the amount their rate is taken of: the lines since the last
// subtotal, those of the level, or the nearest earlier line.
const QString kKeihiSyokei = QStringLiteral("経費(小計)");
const QString kKeihiKaisou = QStringLiteral("経費(階層)");
const QString kKeihiTyokuzen = QStringLiteral("経費(直前)");

}  // namespace

// Sums the siblings of Node in order, writes the expense, subtotal and total lines among them,
// then the parent, and repeats this one level up until the top lines are done and the header gets
// their sums. Returns false, with nothing written, while an insert, calculation or paste flag is
// up.
bool TDM_db_m::CalcMitsumoriSumKin(PVirtualNode Node)
{
    if (!F_mitsumori_sub || F_mitsumori_sub->ON_INSERT_FLG() || ON_CALC_FLG || ON_PASTE_FLG ||
        Node == tree::NoNode || !CDS_MITSUMORI_SUB || !CDS_MITSUMORI_SUB->Active())
        return false;
    TMitsumoriTree &t = F_mitsumori_sub->VST();
    if (!t.IsValid(Node))
        return false;

    // A cursor of its own keeps the editor's current line and filter where they are while rows are
    // edited here.
    ds::ClientDataSet clone;
    clone.CloneCursor(*CDS_MITSUMORI_SUB, true);
    const Money hundred = Money::fromInt(100);

    // Writes the profit fields, posts and refreshes the node's record.
    auto finish = [&](PVirtualNode n) {
        // The profit fields are written while the row is still in edit, and the tree record is
        // read after the post. The sums below come from the tree, so without that refresh they
        // would use old amounts.
        CDS_MITSUMORI_SUBCalcFields(clone);
        clone.Post();
        Mitsumori_TreeData_Set(n, clone);
    };

    // Declared outside the loop because the last pass, k = 0, leaves the top level's sums here for
    // the header. A node at level 2 takes three passes: 2, 1 and 0.
    Money levelM, levelY;
    PVirtualNode reached = Node;
    for (int k = t.Level(Node); k >= 0; --k) {
        const PVirtualNode parent = k > 0 ? t.Parent(reached) : tree::NoNode;
        // The section sums run from the last subtotal or total. The two bases hold what an expense
        // rate may be charged on, which leaves out the expense lines themselves.
        Money sectionM, sectionY, subtotalBase, levelBase;
        levelM = levelY = Money{};
        QString sectionSupplier;
        const PVirtualNode first = t.FirstChild(parent);
        QString levelSupplier = first != tree::NoNode ? t.Data(first).R_HATTYUSAKI_ID : QString();
        bool newSection = true;

        for (PVirtualNode n = first; n != tree::NoNode; n = t.NextSibling(n)) {
            const TMitsumoriTreeData &d = t.Data(n);
            const bool summary = d.R_KUBUN_FLG == kSyokei || d.R_KUBUN_FLG == kGokei;
            if (newSection && !summary) {
                sectionSupplier = d.R_HATTYUSAKI_ID;
                newSection = false;
            } else if (!summary && d.R_HATTYUSAKI_ID != sectionSupplier) {
                sectionSupplier.clear();
            }
            // A supplier survives only while the lines agree on it. Once cleared, the level's
            // supplier stays empty, and the total line and the parent are then written without
            // one.
            if (sectionSupplier != levelSupplier)
                levelSupplier.clear();

            if (!d.R_KEIHI_RITSU.isZero()) {
                if (locateLine(clone, d.R_M_SUB_ID)) {
                    Money base;
                    if (d.R_KUBUN_FLG == kKeihiKaisou) {
                        base = levelBase;
                    } else if (d.R_KUBUN_FLG == kKeihiSyokei) {
                        base = subtotalBase;
                    } else if (d.R_KUBUN_FLG == kKeihiTyokuzen) {
                        // Looks back for the nearest subtotal or ordinary line, passing over
                        // expense and total lines. If there is none, the base stays 0 and so does
                        // the expense.
                        for (PVirtualNode p = t.PrevSibling(n); p != tree::NoNode; p = t.PrevSibling(p)) {
                            const TMitsumoriTreeData &pd = t.Data(p);
                            if (pd.R_KUBUN_FLG == kSyokei) {
                                base = pd.R_M_SYOKEI;
                                break;
                            }
                            if (pd.R_KUBUN_FLG.isEmpty()) {
                                base = pd.R_M_KEI;
                                break;
                            }
                        }
                    }
                    const Money unit = d.R_KEIHI_MARUME.isZero() ? Money::fromInt(1) : d.R_KEIHI_MARUME;
                    const Money::Rounding r = ToMoneyRounding(RoundModeOfExpenseText(d.R_KEIHI_HASU_SYORI));
                    // Rounds to a multiple of the unit: base 123,456 at 5 percent with unit 100
                    // gives 61.728, rounded down 61, so 6,100. The cost side takes its rate of
                    // this rounded amount, 80 percent giving 4,880.
                    const Money mKei = Money::mulDiv(base, d.R_KEIHI_RITSU, hundred * unit, r, 0) * unit;
                    const Money yKei = Money::mulDiv(d.R_KEIHI_RIEKI_RITSU, mKei, hundred, r, 0);
                    clone.Edit();
                    putMoney(F(clone, "M_KEI"), mKei);
                    putMoney(F(clone, "Y_KEI"), yKei);
                    finish(n);
                }
                subtotalBase = levelBase = Money{};
            } else if (d.R_KUBUN_FLG == kSyokei) {
                if (locateLine(clone, d.R_M_SUB_ID)) {
                    clone.Edit();
                    putMoney(F(clone, "M_SYOKEI"), sectionM);
                    putMoney(F(clone, "Y_SYOKEI"), sectionY);
                    putText(F(clone, "HATTYUSAKI_ID"), sectionSupplier);
                    finish(n);
                }
                // The level base is kept here, so a level expense after a subtotal still covers
                // the lines in front of it.
                sectionM = sectionY = subtotalBase = Money{};
                newSection = true;
            } else if (d.R_KUBUN_FLG == kGokei) {
                if (locateLine(clone, d.R_M_SUB_ID)) {
                    clone.Edit();
                    putMoney(F(clone, "M_SYOKEI"), levelM);
                    putMoney(F(clone, "Y_SYOKEI"), levelY);
                    putText(F(clone, "HATTYUSAKI_ID"), levelSupplier);
                    finish(n);
                }
                // The level sums are not reset: a later total line and the parent need the whole
                // level.
                sectionM = sectionY = subtotalBase = levelBase = Money{};
            }

            // Read after the branches, so that an expense amount posted just now counts in the
            // sums.
            const TMitsumoriTreeData &now = t.Data(n);
            sectionM += now.R_M_KEI;
            sectionY += now.R_Y_KEI;
            levelM += now.R_M_KEI;
            levelY += now.R_Y_KEI;
            if (now.R_KEIHI_RITSU.isZero()) {
                subtotalBase += now.R_M_KEI;
                levelBase += now.R_M_KEI;
            }
        }

        if (parent != tree::NoNode) {
            if (locateLine(clone, t.Data(parent).R_M_SUB_ID)) {
                const int childCount = t.ChildCount(parent);
                clone.Edit();
                putInt(F(clone, "CHILD_COUNT"), childCount);
                // With "金額" the children's sums go straight into the parent's amounts and its unit
                // prices are emptied; otherwise the sums become the unit prices and the amounts
                // are left to M_KEI_CALC() and Y_KEI_CALC().
                if (F(clone, "TENKI_KUBUN").AsString() != u"金額") {
                    putMoney(F(clone, "M_TANKA"), levelM);
                    putMoney(F(clone, "Y_TANKA"), levelY);
                    M_KEI_CALC(F(clone, "M_TANKA"), childCount);
                    Y_KEI_CALC(F(clone, "Y_TANKA"), childCount);
                } else {
                    clear(F(clone, "M_TANKA"));
                    clear(F(clone, "Y_TANKA"));
                    putMoney(F(clone, "M_KEI"), levelM);
                    putMoney(F(clone, "Y_KEI"), levelY);
                    M_KEI_CALC(F(clone, "M_SU"), childCount);
                    Y_KEI_CALC(F(clone, "Y_SU"), childCount);
                }
                putText(F(clone, "HATTYUSAKI_ID"), levelSupplier);
                finish(parent);
            }
            // The climb goes on even when the parent's row was not found.
            reached = parent;
        }
    }

    if (CDS_MITSUMORI && CDS_MITSUMORI->Active()) {
        ds::ClientDataSet &h = *CDS_MITSUMORI;
        // The header is put into edit but not posted here, so the new sums stay pending with the
        // user's other header changes.
        if (h.State() == ds::DataSetState::Browse)
            h.Edit();
        // A unit price estimate carries no sum, so the header gets zeros although the lines were
        // rolled up.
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
