// The arithmetic of an invoice's lines: field and dataset events of the
// lines dataset and the routines they call.
#include "data/rules/document_lines_p.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "platform/prompt/message_box.h"


using namespace mline;

// Reacts to edits of an invoice line by deriving price, rate and amount from each other, then
// posting the line, which leads to the roll-up. The field events run first, BeforePost fills ids,
// level and parent from the tree, and AfterPost recomputes sums and page ends. Shared flags break
// the loops: TANKA_CHANGE_FLG and RITSU_CHANGE_FLG keep price and rate from rewriting each other,
// CHANGE_POST_FLG holds back posts during a calculation, and ON_CALC_FLG stops the amount
// calculation.
const QString TDM_db_m::SeikyuTenkiKingakuWarningText = QStringLiteral(
    "下層金額の転記先が 「金額」 になっています。\r\n\r\n請求数量が 1 以外の場合、請求単価が逆算される設定です。\r\n"
    "意図した計算方法であるか確認してください。\r\n\r\n※転記先を「単価」に変更する場合は行を右クリックしてメニューから"
    "「行の設定」を選択し「下層の設定」画面を呼び出してください。");

namespace {

PVirtualNode focusedNode() { return dlines::focusedNode(F_seikyu_sub); }
using dlines::headerText;

// Needs an open editor: callers return beforehand when focusedNode() is NoNode.
int childCountOfFocused() { return F_seikyu_sub->VST().ChildCount(F_seikyu_sub->VST().FocusedNode); }

}  // namespace

// ---- Amounts, prices and rates ----

void TDM_db_m::S_KEI_CALC(ds::Field &Sender, int CHILD_COUNT)
{
    if (ON_CALC_FLG)
        return;
    // The last argument says whether the unit price itself was changed. It compares addresses, so
    // the S_TANKA field of another cursor, such as the roll-up's clone, does not count.
    lineAmount(Sender.DataSet(), CHILD_COUNT, "S_SU", "S_TANKA", "S_KEI",
               RoundModeOfAmountText(headerText(CDS_SEIKYU, "KEI_HASU")),
               CDS_SEIKYU_SUB && &Sender == CDS_SEIKYU_SUB->FindField(QStringLiteral("S_TANKA")));
}

void TDM_db_m::S_TANKA_CALC(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (ON_CALC_FLG || TANKA_CHANGE_FLG || !CDS_SEIKYU_SUB)
        return;
    const PVirtualNode n = focusedNode();
    // Only a line without children takes its price from the list price; on a parent line this
    // returns with S_TANKA untouched.
    if (n == tree::NoNode || F_seikyu_sub->VST().HasChildren(n))
        return;
    // Writing S_TANKA fires its change event, which would work the rate out again and overwrite
    // the one just typed; the flag makes S_NEBIKI_RITSU_CALC return. A list price of 2,000 at rate
    // 85 gives 1,700.
    FlagGuard g(RITSU_CHANGE_FLG, true, false);
    ds::ClientDataSet &d = *CDS_SEIKYU_SUB;
    ds::Field &teika = F(d, "TEIKA");
    if (teika.IsNull())
        clear(F(d, "S_TANKA"));
    else
        putMoney(F(d, "S_TANKA"),
                 MulDivByMode(teika.AsMoney(), num(F(d, "NEBIKI_RITSU")), Money::fromInt(100),
                              RoundModeOfAmountText(headerText(CDS_SEIKYU, "KEI_HASU"))));
}

void TDM_db_m::S_NEBIKI_RITSU_CALC(ds::Field &Sender)
{
    if (RITSU_CHANGE_FLG)
        return;
    // The counterpart guard: the new rate's change event reaches S_TANKA_CALC, which would
    // otherwise replace the typed price. 1,700 against a list price of 2,000 gives rate 85; a list
    // price of 0 or NULL has no rate.
    FlagGuard g(TANKA_CHANGE_FLG, true, false);
    ds::ClientDataSet &d = Sender.DataSet();
    const Money teika = num(F(d, "TEIKA"));
    if (teika.isZero())
        clear(F(d, "NEBIKI_RITSU"));
    else
        putMoney(F(d, "NEBIKI_RITSU"), num(F(d, "S_TANKA")) / teika * Money::fromInt(100));
}

void TDM_db_m::S_CHANGE_POST(ds::Field &Sender)
{
    if (!CHANGE_POST_FLG || ON_CALC_FLG || ON_POST_FLG)
        return;
    if (!dlines::changePost(Sender.DataSet(), ON_POST_FLG))
        CalcSeikyuSumKin(focusedNode());
}

// ---- Field events ----

void TDM_db_m::CDS_SEIKYU_SUBS_SUChange(ds::Field &Sender)
{
    if (ON_CALC_FLG || focusedNode() == tree::NoNode)
        return;
    ds::ClientDataSet &d = Sender.DataSet();
    {
        // Writing S_KEI fires S_CHANGE_POST too. With the flag off that call returns, and the line
        // is posted once, after the calculation, when the guard has set the flag back to true.
        FlagGuard g(CHANGE_POST_FLG, false, true);
        S_KEI_CALC(Sender, childCountOfFocused());
    }
    S_CHANGE_POST(Sender);
    const ds::Field &cc = F(d, "CHILD_COUNT");
    // Warns for example at quantity 2 on a line with child lines whose TENKI_KUBUN is 金額. The
    // quantity is already in the field and has been through S_CHANGE_POST, so the message does not
    // hold it back.
    if (!Sender.IsNull() && Sender.AsMoney() != Money::fromInt(1) && !cc.IsNull() && cc.AsInteger() > 0 &&
        F(d, "TENKI_KUBUN").AsString() == u"金額")
        MessageBox::information(SeikyuTenkiKingakuWarningText, WindowOwner);
}

void TDM_db_m::CDS_SEIKYU_SUBS_TANKAChange(ds::Field &Sender)
{
    if (ON_CALC_FLG || focusedNode() == tree::NoNode)
        return;
    {
        FlagGuard g(CHANGE_POST_FLG, false, true);
        S_NEBIKI_RITSU_CALC(Sender);
        S_KEI_CALC(Sender, childCountOfFocused());
    }
    S_CHANGE_POST(Sender);
}

void TDM_db_m::CDS_SEIKYU_SUBTANIChange(ds::Field &Sender)
{
    S_VST_KOMOKU_NAME_UPDATE(Sender);
    if (ON_CALC_FLG || focusedNode() == tree::NoNode)
        return;
    {
        FlagGuard g(CHANGE_POST_FLG, false, true);
        S_KEI_CALC(Sender, childCountOfFocused());
    }
    S_CHANGE_POST(Sender);
}

void TDM_db_m::CDS_SEIKYU_SUBTEIKAChange(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    const PVirtualNode n = focusedNode();
    if (n == tree::NoNode)
        return;
    // A parent line keeps its price and the rate follows; a leaf keeps its rate and the price
    // follows. With the list price going from 2,000 to 2,500, a leaf at rate 80 moves from 1,600
    // to 2,000, while a parent priced 2,000 moves from rate 100 to 80.
    if (F_seikyu_sub->VST().HasChildren(n))
        S_NEBIKI_RITSU_CALC(Sender);
    else
        S_TANKA_CALC(Sender);
}

void TDM_db_m::CDS_SEIKYU_SUBTAX_FLGSetText(ds::Field &Sender, const QString &Text)
{
    dlines::markSetText(F_seikyu_sub, Sender, Text, QStringLiteral("※"));
}

void TDM_db_m::CDS_SEIKYU_SUBROUMUHI_FLGSetText(ds::Field &Sender, const QString &Text)
{
    dlines::markSetText(F_seikyu_sub, Sender, Text, QStringLiteral("●"));
}

void TDM_db_m::S_VST_KOMOKU_NAME_UPDATE(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    const PVirtualNode n = focusedNode();
    if (n == tree::NoNode)
        return;
    Seikyu_TreeData_Set(n, Sender.DataSet());
}

// ---- Dataset events ----

void TDM_db_m::CDS_SEIKYU_SUBBeforeInsert(ds::ClientDataSet &DataSet)
{
    Q_UNUSED(DataSet);
    if (!DB_CONNECT_CHK())
        ds::Abort();
}

void TDM_db_m::CDS_SEIKYU_SUBNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "S_ID").SetAsString(headerText(CDS_SEIKYU, "S_ID"));
    F(DataSet, "S_SUB_ID").SetAsString(NewRowId("STR_GET_S_SUB_ID"));
    F(DataSet, "CHILD_COUNT").SetAsInteger(0);
}

void TDM_db_m::CDS_SEIKYU_SUBAfterInsert(ds::ClientDataSet &DataSet)
{
    dlines::insertNode(F_seikyu_sub, DataSet);
}

void TDM_db_m::CDS_SEIKYU_SUBBeforePost(ds::ClientDataSet &DataSet)
{
    if (ON_BEFORE_POST_FLG)
        return;
    FlagGuard g(ON_BEFORE_POST_FLG, true, false);
    ds::Field &link = F(DataSet, "S_LINK_ID");
    // Child lines refer to this id through P_S_LINK_ID, so an existing one is kept.
    if (link.IsNull() || link.AsString().isEmpty())
        link.SetAsString(NewRowId("STR_GET_S_LINK_ID"));
    if (!num(F(DataSet, "S_KEI")).isZero())
        clear(F(DataSet, "S_PRINT_FLG"));
    const PVirtualNode n = focusedNode();
    // Without a node there is no tree to ask: the line counts as top level, yet a real parent id
    // is kept.
    if (n == tree::NoNode) {
        putInt(F(DataSet, "NODE_LEVEL"), 0);
        putInt(F(DataSet, "CHILD_COUNT"), 0);
        if (IsTopLevelLinkId(F(DataSet, "P_S_LINK_ID").AsString()))
            putText(F(DataSet, "P_S_LINK_ID"), NO_ID);
        return;
    }
    TSeikyuTree &t = F_seikyu_sub->VST();
    const int level = t.Level(n);
    putInt(F(DataSet, "NODE_LEVEL"), level);
    putInt(F(DataSet, "CHILD_COUNT"), t.ChildCount(n));
    // A top-level line has the "none" parent, as on the estimate.
    putText(F(DataSet, "P_S_LINK_ID"), level > 0 ? t.Data(t.Parent(n)).R_S_LINK_ID : NO_ID);
    if (!ON_CALC_FLG)
        SEIKIKA(DataSet);
    // Comes last so that the node's copy has the link ids and whatever SEIKIKA changed.
    Seikyu_TreeData_Set(n, DataSet);
}

void TDM_db_m::CDS_SEIKYU_SUBAfterPost(ds::ClientDataSet &DataSet)
{
    Q_UNUSED(DataSet);
    // A paste posts line after line and sets the sums and page ends once at
    // its end: each post reading every line for the page ends made a paste
    // of thousands of rows take minutes.
    if (ON_PASTE_FLG)
        return;
    CalcSeikyuSumKin(focusedNode());
    S_KAI_P_ROW_SET();
    if (F_seikyu_sub)
        F_seikyu_sub->PageRowsChanged();
}

void TDM_db_m::CDS_SEIKYU_SUBAfterScroll(ds::ClientDataSet &DataSet)
{
    Q_UNUSED(DataSet);
    if (!F_seikyu_sub)
        return;
    F_seikyu_sub->A_ACTION_CONTROL();
    if (SEIKYU_SV_POINT_WRITE_FLG)
        F_seikyu_sub->A_SV_POINT();
}

void TDM_db_m::AttachSeikyuLineRules()
{
    if (!CDS_SEIKYU_SUB)
        return;
    ds::ClientDataSet &d = *CDS_SEIKYU_SUB;
    const dlines::FieldHooks hooks{*this, d};
    for (const char *n : {"KOMOKU_NO", "KOMOKU_NAME", "SHIYO"})
        hooks.onChange(n, &TDM_db_m::S_VST_KOMOKU_NAME_UPDATE);
    hooks.onChange("S_SU", &TDM_db_m::CDS_SEIKYU_SUBS_SUChange);
    hooks.onChange("S_TANKA", &TDM_db_m::CDS_SEIKYU_SUBS_TANKAChange);
    hooks.onChange("TEIKA", &TDM_db_m::CDS_SEIKYU_SUBTEIKAChange);
    hooks.onChange("NEBIKI_RITSU", &TDM_db_m::S_TANKA_CALC);
    hooks.onChange("TANI", &TDM_db_m::CDS_SEIKYU_SUBTANIChange);
    // A typed S_KEI goes straight to posting; quantity and price are not worked back from it here.
    hooks.onChange("S_KEI", &TDM_db_m::S_CHANGE_POST);
    hooks.onSetText("TAX_FLG", &TDM_db_m::CDS_SEIKYU_SUBTAX_FLGSetText);
    hooks.onSetText("ROUMUHI_FLG", &TDM_db_m::CDS_SEIKYU_SUBROUMUHI_FLGSetText);
    d.BeforeInsert = [this](ds::ClientDataSet &x) { CDS_SEIKYU_SUBBeforeInsert(x); };
    d.OnNewRecord = [this](ds::ClientDataSet &x) { CDS_SEIKYU_SUBNewRecord(x); };
    d.AfterInsert = [this](ds::ClientDataSet &x) { CDS_SEIKYU_SUBAfterInsert(x); };
    d.BeforePost = [this](ds::ClientDataSet &x) { CDS_SEIKYU_SUBBeforePost(x); };
    d.AfterPost = [this](ds::ClientDataSet &x) { CDS_SEIKYU_SUBAfterPost(x); };
    d.AfterScroll = [this](ds::ClientDataSet &x) { CDS_SEIKYU_SUBAfterScroll(x); };
}
