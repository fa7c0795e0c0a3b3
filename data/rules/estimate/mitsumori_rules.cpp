// The arithmetic of an estimate's lines: field and dataset events of the
// lines dataset and the routines they call.
#include "data/rules/document_lines_p.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "platform/prompt/message_box.h"


using namespace mline;

// Starts out null, so code here tests it before touching the tree. Handlers that got a real node
// from focusedNode() use it without a second test.
IMitsumoriEditor *F_mitsumori_sub = nullptr;

const QString TDM_db_m::TenkiKingakuWarningText = QStringLiteral(
    "下層金額の転記先が 「金額」 になっています。\r\n\r\n見積数量が 1 以外の場合、見積単価が逆算される設定です。\r\n"
    "意図した計算方法であるか確認してください。\r\n\r\n※転記先を「単価」に変更する場合は行を右クリックしてメニューから"
    "「行の設定」を選択し「下層の設定」画面を呼び出してください。");

namespace {

// These three are compared with stored or editor text for exact equality, so a change of spelling
// here silently turns the dependent branches off.
const QString kKingaku = QStringLiteral("金額");
const QString kMitsumoriFirst = QStringLiteral("見積→実行");
const QString kJikkoFirst = QStringLiteral("実行→見積");

PVirtualNode focusedNode() { return dlines::focusedNode(F_mitsumori_sub); }
using dlines::headerText;

}  // namespace

// An empty parent link and NO_ID both mean the top level. CDS_MITSUMORI_SUBBeforePost uses this to
// turn the empty form into NO_ID when a row is posted.
bool TDM_db_m::IsTopLevelLinkId(const QString &P_M_LINK_ID)
{
    return P_M_LINK_ID.isEmpty() || P_M_LINK_ID == NO_ID;
}

// ---- Amounts, prices and rates ----

namespace {

// The fields of one price side of a line: selling (見積) or cost (実行).
struct Side {
    // Field names rather than field pointers, so that the same pair of constants works on the
    // lines dataset and on a clone of it.
    const char *su, *tanka, *kei;
};
constexpr Side kSellingSide{"M_SU", "M_TANKA", "M_KEI"};
constexpr Side kCostSide{"Y_SU", "Y_TANKA", "Y_KEI"};

// The amount of one side: quantity × unit price ("%" units: ÷ 100), rounded
// by the document's mode. A parent taking its children's sum as an amount
// derives its unit price from the amount instead.
void keiCalc(TDM_db_m &dm, ds::Field &Sender, int CHILD_COUNT, const Side &side)
{
    // While ON_CALC_FLG is set the amounts are left alone; the change handlers below return early
    // on the same flag.
    if (dm.ON_CALC_FLG)
        return;
    ds::ClientDataSet &d = Sender.DataSet();
    const RoundMode mode = RoundModeOfAmountText(headerText(dm.CDS_MITSUMORI, "KEI_HASU"));
    // The last argument is true only when the unit price of the live dataset itself changed;
    // lineAmount then leaves a "金額" parent's price as typed. A sender from a clone is a different
    // object, so in a roll-up the price is computed back: amount 1,000 at quantity 4 gives 250.
    lineAmount(d, CHILD_COUNT, side.su, side.tanka, side.kei, mode,
               dm.CDS_MITSUMORI_SUB && &Sender == dm.CDS_MITSUMORI_SUB->FindField(QString::fromLatin1(side.tanka)));
}

}  // namespace

void TDM_db_m::M_KEI_CALC(ds::Field &Sender, int CHILD_COUNT)
{
    keiCalc(*this, Sender, CHILD_COUNT, kSellingSide);
}

void TDM_db_m::Y_KEI_CALC(ds::Field &Sender, int CHILD_COUNT)
{
    keiCalc(*this, Sender, CHILD_COUNT, kCostSide);
}

namespace {

// Unit price from list price and rate: TEIKA × rate ÷ 100, exact, rounded once.
void tankaFromRate(ds::ClientDataSet &d, const char *rate, const char *price, RoundMode mode)
{
    // TEIKA 1,200 at rate 85 gives 1,020. Without a list price there is nothing to derive from and
    // the price is cleared, whereas an empty rate counts as 0 and gives a price of 0.
    ds::Field &teika = F(d, "TEIKA");
    if (teika.IsNull())
        clear(F(d, price));
    else
        putMoney(F(d, price), MulDivByMode(teika.AsMoney(), num(F(d, rate)), Money::fromInt(100), mode));
}

// Rate from unit price: price ÷ TEIKA × 100.
void rateFromTanka(ds::ClientDataSet &d, const char *price, const char *rate)
{
    // The reverse of tankaFromRate: price 1,020 on TEIKA 1,200 gives 85. A list price of 0 or NULL
    // would be a division by zero, so the rate is cleared instead.
    const Money teika = num(F(d, "TEIKA"));
    if (teika.isZero())
        clear(F(d, rate));
    else
        putMoney(F(d, rate), num(F(d, price)) / teika * Money::fromInt(100));
}

// A rate typed on a line without children sets its unit price.
void tankaFromRateOfLine(TDM_db_m &dm, const char *rate, const char *price)
{
    // TANKA_CHANGE_FLG is set while a rate is being computed from a price. The change event of
    // that rate lands here and must stop, or price and rate would keep rewriting each other.
    if (dm.ON_CALC_FLG || dm.TANKA_CHANGE_FLG || !dm.CDS_MITSUMORI_SUB)
        return;
    const PVirtualNode node = focusedNode();
    // A parent's price is not derived from its rate; for parents CDS_MITSUMORI_SUBTEIKAChange
    // recomputes the rates from the price instead.
    if (node == tree::NoNode || F_mitsumori_sub->VST().HasChildren(node))
        return;
    // The price written below raises its own change event. With this flag set the event skips the
    // rate, so the typed rate keeps its exact value, but still goes on to the amount.
    FlagGuard g(dm.RITSU_CHANGE_FLG, true, false);
    tankaFromRate(*dm.CDS_MITSUMORI_SUB, rate, price, RoundModeOfAmountText(headerText(dm.CDS_MITSUMORI, "KEI_HASU")));
}

}  // namespace

void TDM_db_m::M_TANKA_CALC(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    tankaFromRateOfLine(*this, "NEBIKI_RITSU", "M_TANKA");
}

void TDM_db_m::Y_TANKA_CALC(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    tankaFromRateOfLine(*this, "SHIKIRI_RITSU", "Y_TANKA");
}

void TDM_db_m::M_NEBIKI_RITSU_CALC(ds::Field &Sender)
{
    // Set while tankaFromRateOfLine writes a price: the rate is then the source and must not be
    // recomputed from the rounded price.
    if (RITSU_CHANGE_FLG)
        return;
    FlagGuard g(TANKA_CHANGE_FLG, true, false);
    rateFromTanka(Sender.DataSet(), "M_TANKA", "NEBIKI_RITSU");
}

void TDM_db_m::M_SHIKIRI_RITSU_CALC(ds::Field &Sender)
{
    if (RITSU_CHANGE_FLG)
        return;
    FlagGuard g(TANKA_CHANGE_FLG, true, false);
    rateFromTanka(Sender.DataSet(), "Y_TANKA", "SHIKIRI_RITSU");
}

void TDM_db_m::M_CHANGE_POST(ds::Field &Sender)
{
    // CHANGE_POST_FLG is off while a handler still has several fields to write, and ON_POST_FLG is
    // on during a post started from here. Either way the line must not be posted again from
    // inside.
    if (!CHANGE_POST_FLG || ON_CALC_FLG || ON_POST_FLG)
        return;
    // A post brings its own roll-up through CDS_MITSUMORI_SUBAfterPost, so the roll-up is called
    // directly only when changePost returns false.
    if (!dlines::changePost(Sender.DataSet(), ON_POST_FLG))
        CalcMitsumoriSumKin(focusedNode());
}

// ---- Field events ----

namespace {

// The number of children of the current line: the focused node's when the
// editor shows it, else the stored count.
int childCountOfCurrent(ds::ClientDataSet &d)
{
    // The tree is asked first because the stored CHILD_COUNT is brought up to date only when the
    // row is posted.
    const PVirtualNode n = focusedNode();
    if (n != tree::NoNode)
        return F_mitsumori_sub->VST().ChildCount(n);
    ds::Field &c = F(d, "CHILD_COUNT");
    return c.IsNull() ? 0 : c.AsInteger();
}

}  // namespace

void TDM_db_m::CDS_MITSUMORI_SUBTEIKAChange(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    const PVirtualNode n = focusedNode();
    if (n == tree::NoNode)
        return;
    // On a parent the prices stand and the rates follow: price 900 goes from 90 to 75 when TEIKA
    // rises from 1,000 to 1,200. On a line without children the rates stand and the prices follow:
    // rate 80 moves the price from 800 to 960.
    if (F_mitsumori_sub->VST().HasChildren(n)) {
        M_NEBIKI_RITSU_CALC(Sender);
        M_SHIKIRI_RITSU_CALC(Sender);
    } else {
        M_TANKA_CALC(Sender);
        Y_TANKA_CALC(Sender);
    }
}

void TDM_db_m::CDS_MITSUMORI_SUBM_SUChange(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    ds::ClientDataSet &d = Sender.DataSet();
    {
        FlagGuard g(CHANGE_POST_FLG, false, true);
        ds::Field &ySu = F(d, "Y_SU");
        // With selling entered first, the quantity is copied to the cost side only while that side
        // is NULL. A later correction of M_SU therefore does not overwrite a Y_SU already present.
        if (F_mitsumori_sub && F_mitsumori_sub->M_Y_INPUT_ORDER() == kMitsumoriFirst && ySu.IsNull() &&
            !Sender.IsNull())
            ySu.SetAsMoney(Sender.AsMoney());
        M_KEI_CALC(Sender, childCountOfCurrent(d));
    }
    M_CHANGE_POST(Sender);
    const ds::Field &cc = F(d, "CHILD_COUNT");
    // No warning for quantity 1 or an empty one, since lineAmount computes no price back there,
    // nor for lines without stored children. The check comes after the post, so the message box
    // does not hold up the calculation.
    if (!Sender.IsNull() && Sender.AsMoney() != Money::fromInt(1) && !cc.IsNull() && cc.AsInteger() > 0 &&
        F(d, "TENKI_KUBUN").AsString() == kKingaku)
        MessageBox::information(TenkiKingakuWarningText, WindowOwner);
}

void TDM_db_m::CDS_MITSUMORI_SUBY_SUChange(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    ds::ClientDataSet &d = Sender.DataSet();
    {
        FlagGuard g(CHANGE_POST_FLG, false, true);
        ds::Field &mSu = F(d, "M_SU");
        // The mirror of the rule in CDS_MITSUMORI_SUBM_SUChange, for the opposite input order.
        // Only one of the two orders can match, so the quantities never copy back and forth.
        if (F_mitsumori_sub && F_mitsumori_sub->M_Y_INPUT_ORDER() == kJikkoFirst && mSu.IsNull() &&
            !Sender.IsNull())
            mSu.SetAsMoney(Sender.AsMoney());
        Y_KEI_CALC(Sender, childCountOfCurrent(d));
    }
    M_CHANGE_POST(Sender);
}

void TDM_db_m::CDS_MITSUMORI_SUBM_TANKAChange(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    ds::ClientDataSet &d = Sender.DataSet();
    {
        // M_KEI_CALC may write M_KEI, whose change event is M_CHANGE_POST. With the flag off that
        // inner call returns at once, and the block ends before the call below so that the line is
        // posted there, with rate and amount both in place.
        FlagGuard g(CHANGE_POST_FLG, false, true);
        M_NEBIKI_RITSU_CALC(Sender);
        M_KEI_CALC(Sender, childCountOfCurrent(d));
    }
    M_CHANGE_POST(Sender);
}

void TDM_db_m::CDS_MITSUMORI_SUBY_TANKAChange(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    ds::ClientDataSet &d = Sender.DataSet();
    {
        FlagGuard g(CHANGE_POST_FLG, false, true);
        ds::Field &mTanka = F(d, "M_TANKA");
        const QString iniRitsu = headerText(CDS_MITSUMORI, "INI_RIEKI_RITSU");
        // A selling price is proposed only where none has been entered and the header has an
        // initial profit rate. An existing M_TANKA, even 0, is kept.
        if (!Sender.IsNull() && !iniRitsu.isEmpty() && mTanka.IsNull()) {
            ds::Field &ini = F(*CDS_MITSUMORI, "INI_RIEKI_RITSU");
            const Money r = ini.AsMoney();
            const Money y = Sender.AsMoney();
            const Money hundred = Money::fromInt(100);
            Money k = CDS_MITSUMORI->FieldByName(QStringLiteral("MARUME_KETA")).IsNull()
                          ? Money{}
                          : CDS_MITSUMORI->FieldByName(QStringLiteral("MARUME_KETA")).AsMoney();
            // MARUME_KETA is used as the rounding unit itself, not as a number of digits: 100
            // means multiples of 100. NULL or 0 falls back to whole units.
            if (k.isZero())
                k = Money::fromInt(1);
            QString modeText = headerText(CDS_MITSUMORI, "MARUME_HASU");
            if (modeText.isEmpty())
                modeText = headerText(CDS_MITSUMORI, "KEI_HASU");
            const RoundMode mode = RoundModeOfAmountText(modeText);
            std::optional<Money> v;
            // Cost 800 at rate 20 gives 960 as a markup on cost (120 × 800 ÷ 100) and 1,000 as a
            // margin on the selling price (800 × 100 ÷ 80). A margin of 100 would divide by zero,
            // so v stays empty and M_TANKA stays NULL.
            if (headerText(CDS_MITSUMORI, "TANKA_HOU") == u"上乗せ率")
                v = (r + hundred) * y / hundred;
            else if (r != hundred)
                v = y * hundred / (hundred - r);
            if (v) {
                // The flag is still on when the cost price came from a typed SHIKIRI_RITSU. Turned
                // off, it lets the change event of M_TANKA compute NEBIKI_RITSU for the proposed
                // price.
                RITSU_CHANGE_FLG = false;
                putMoney(mTanka, RoundToUnit(*v, k, mode));
            }
        }
        M_SHIKIRI_RITSU_CALC(Sender);
        Y_KEI_CALC(Sender, childCountOfCurrent(d));
    }
    M_CHANGE_POST(Sender);
}

void TDM_db_m::CDS_MITSUMORI_SUBTANIChange(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    M_VST_KOMOKU_NAME_UPDATE(Sender);
    ds::ClientDataSet &d = Sender.DataSet();
    {
        // Both amounts depend on the unit: 10 × 5,000 is 50,000, but 500 once the unit is "%". The
        // flag holds back the post until both sides are rewritten.
        FlagGuard g(CHANGE_POST_FLG, false, true);
        M_KEI_CALC(Sender, childCountOfCurrent(d));
        Y_KEI_CALC(Sender, childCountOfCurrent(d));
    }
    M_CHANGE_POST(Sender);
}

void TDM_db_m::CDS_MITSUMORI_SUBHATTYUSAKI_IDChange(ds::Field &Sender)
{
    if (ON_CALC_FLG || !F_mitsumori_sub || F_mitsumori_sub->ON_INSERT_FLG())
        return;
    // Tells CDS_MITSUMORI_SUBBeforePost not to replace the supplier with the parent's, which would
    // undo the change as soon as the row is posted.
    FlagGuard g(ON_HATTYUSAKI_ID_CHANGE_FLG, true, false);
    ds::ClientDataSet &d = Sender.DataSet();
    const QString supplier = Sender.AsString();
    // The change may itself come from CDS_MITSUMORI_SUBBeforePost passing down the parent's
    // supplier. A post is already running then and must not be started again.
    if (!ON_BEFORE_POST_FLG && d.Editing())
        d.Post();
    TMitsumoriTree &t = F_mitsumori_sub->VST();
    const PVirtualNode focused = t.FocusedNode;
    if (focused == tree::NoNode)
        return;
    if (t.HasChildren(focused) && CDS_MITSUMORI_SUB) {
        ds::ClientDataSet clone;
        // Descendants are written through a clone, so the current record of the lines dataset does
        // not move.
        clone.CloneCursor(*CDS_MITSUMORI_SUB, true);
        const int level = t.Level(focused);
        // Next walks the tree in display order, so the subtree is the run of nodes deeper than the
        // focused one; the first node at its level or above ends it. An empty supplier is passed
        // down too and clears theirs.
        for (PVirtualNode m = t.Next(focused); m != tree::NoNode && t.Level(m) > level; m = t.Next(m)) {
            if (!locateLine(clone, t.Data(m).R_M_SUB_ID))
                continue;
            clone.Edit();
            putText(F(clone, "HATTYUSAKI_ID"), supplier);
            clone.Post();
            Mitsumori_TreeData_Set(m, clone);
        }
    }
    CalcMitsumoriSumKin(focused);
}

void TDM_db_m::CDS_MITSUMORI_SUBTAX_FLGSetText(ds::Field &Sender, const QString &Text)
{
    dlines::markSetText(F_mitsumori_sub, Sender, Text, QStringLiteral("※"));
}

void TDM_db_m::CDS_MITSUMORI_SUBROUMUHI_FLGSetText(ds::Field &Sender, const QString &Text)
{
    dlines::markSetText(F_mitsumori_sub, Sender, Text, QStringLiteral("●"));
}

void TDM_db_m::M_VST_KOMOKU_NAME_UPDATE(ds::Field &Sender)
{
    if (ON_CALC_FLG)
        return;
    const PVirtualNode n = focusedNode();
    if (n == tree::NoNode)
        return;
    Mitsumori_TreeData_Set(n, Sender.DataSet());
}

// ---- Dataset events ----

void TDM_db_m::CDS_MITSUMORI_SUBBeforeInsert(ds::ClientDataSet &DataSet)
{
    Q_UNUSED(DataSet);
    if (!DB_CONNECT_CHK())
        ds::Abort();
}

void TDM_db_m::CDS_MITSUMORI_SUBNewRecord(ds::ClientDataSet &DataSet)
{
    // The new row takes its estimate from the open header and gets its own id at once, because the
    // tree and locateLine find lines by M_SUB_ID.
    F(DataSet, "M_ID").SetAsString(headerText(CDS_MITSUMORI, "M_ID"));
    F(DataSet, "M_SUB_ID").SetAsString(NewRowId("STR_GET_M_SUB_ID"));
    F(DataSet, "CHILD_COUNT").SetAsInteger(0);
}

// The budget cover belongs to the estimate open in the header.
void TDM_db_m::CDS_MITSUMORI_YNewRecord(ds::ClientDataSet &DataSet)
{
    F(DataSet, "M_ID").SetAsString(headerText(CDS_MITSUMORI, "M_ID"));
}

void TDM_db_m::CDS_MITSUMORI_SUBAfterInsert(ds::ClientDataSet &DataSet)
{
    dlines::insertNode(F_mitsumori_sub, DataSet);
}

void TDM_db_m::CDS_MITSUMORI_SUBBeforePost(ds::ClientDataSet &DataSet)
{
    // Writes made below can raise change events that lead back to a post; the flag keeps this
    // routine from running inside itself.
    if (ON_BEFORE_POST_FLG)
        return;
    FlagGuard g(ON_BEFORE_POST_FLG, true, false);
    // Children point to their parent by this id through P_M_LINK_ID, so a row must have one before
    // it is stored. An existing id is kept, or the children would lose their parent.
    ds::Field &link = F(DataSet, "M_LINK_ID");
    if (link.IsNull() || link.AsString().isEmpty())
        link.SetAsString(NewRowId("STR_GET_M_LINK_ID"));
    if (!num(F(DataSet, "M_KEI")).isZero())
        clear(F(DataSet, "M_PRINT_FLG"));

    const PVirtualNode n = focusedNode();
    // Without a focused node there is no tree position to read: the row gets level 0 and no
    // children, and a real parent link it already has is left as it is.
    if (n == tree::NoNode) {
        putInt(F(DataSet, "NODE_LEVEL"), 0);
        putInt(F(DataSet, "CHILD_COUNT"), 0);
        if (IsTopLevelLinkId(F(DataSet, "P_M_LINK_ID").AsString()))
            putText(F(DataSet, "P_M_LINK_ID"), NO_ID);
        return;
    }
    TMitsumoriTree &t = F_mitsumori_sub->VST();
    const int level = t.Level(n);
    putInt(F(DataSet, "NODE_LEVEL"), level);
    putInt(F(DataSet, "CHILD_COUNT"), t.ChildCount(n));
    // The parent is taken from the tree, not from the stored link, so the posted row records where
    // the line now stands. A parent with a supplier imposes it on the child; one without leaves
    // the child's own.
    if (level > 0) {
        const TMitsumoriTreeData &parent = t.Data(t.Parent(n));
        putText(F(DataSet, "P_M_LINK_ID"), parent.R_M_LINK_ID);
        if (!ON_HATTYUSAKI_ID_CHANGE_FLG && !parent.R_HATTYUSAKI_ID.isEmpty())
            putText(F(DataSet, "HATTYUSAKI_ID"), parent.R_HATTYUSAKI_ID);
    } else {
        putText(F(DataSet, "P_M_LINK_ID"), NO_ID);
    }
    if (!ON_CALC_FLG)
        SEIKIKA(DataSet);
    // Comes last so that the node's record picks up the link, level, supplier and whatever SEIKIKA
    // changed.
    Mitsumori_TreeData_Set(n, DataSet);
}

void TDM_db_m::CDS_MITSUMORI_SUBAfterPost(ds::ClientDataSet &DataSet)
{
    Q_UNUSED(DataSet);
    // The roll-up has to precede the page ends: takesRow decides by amounts and subtotals whether
    // a line takes a printed row.
    CalcMitsumoriSumKin(focusedNode());
    if (F_mitsumori_sub)
        F_mitsumori_sub->M_KAI_P_ROW_SET();
}

void TDM_db_m::CDS_MITSUMORI_SUBAfterScroll(ds::ClientDataSet &DataSet)
{
    Q_UNUSED(DataSet);
    if (!F_mitsumori_sub)
        return;
    F_mitsumori_sub->A_ACTION_CONTROL();
    if (MITSUMORI_SV_POINT_WRITE_FLG)
        F_mitsumori_sub->A_SV_POINT();
}

// Also called directly by the roll-up on its clone before each post, so it must work only on the
// dataset passed in.
void TDM_db_m::CDS_MITSUMORI_SUBCalcFields(ds::ClientDataSet &DataSet)
{
    if (F_mitsumori_sub && F_mitsumori_sub->ON_INSERT_FLG())
        return;
    const ds::Field &mKei = F(DataSet, "M_KEI");
    const ds::Field &yKei = F(DataSet, "Y_KEI");
    const Money hundred = Money::fromInt(100);
    // The profit is blank only when both amounts are NULL; a single missing one counts as 0.
    // Selling 1,000 and cost 800 give 200 and 20 percent, while a selling amount of 0 leaves the
    // rate empty because it is the divisor.
    if (mKei.IsNull() && yKei.IsNull()) {
        clear(F(DataSet, "RIEKI"));
        clear(F(DataSet, "RIEKI_RITSU"));
    } else {
        const Money rieki = num(mKei) - num(yKei);
        putMoney(F(DataSet, "RIEKI"), rieki);
        if (num(mKei).isZero())
            clear(F(DataSet, "RIEKI_RITSU"));
        else
            putMoney(F(DataSet, "RIEKI_RITSU"), rieki / num(mKei) * hundred);
    }
    const QString kubun = F(DataSet, "KUBUN_FLG").AsString();
    // Subtotal and total lines carry a second pair of figures from M_SYOKEI and Y_SYOKEI, computed
    // by the same rule. Other lines do not have these two fields touched.
    if (kubun == u"小計" || kubun == u"合計") {
        const Money m = num(F(DataSet, "M_SYOKEI"));
        const Money rieki = m - num(F(DataSet, "Y_SYOKEI"));
        putMoney(F(DataSet, "SYOKEI_RIEKI"), rieki);
        if (m.isZero())
            clear(F(DataSet, "SYOKEI_RIEKI_RITSU"));
        else
            putMoney(F(DataSet, "SYOKEI_RIEKI_RITSU"), rieki / m * hundred);
    }
}

void TDM_db_m::AttachMitsumoriRules()
{
    if (!CDS_MITSUMORI_SUB)
        return;
    ds::ClientDataSet &d = *CDS_MITSUMORI_SUB;
    // The handlers registered from here on are bound to this module, so it has to outlive their
    // use by the datasets.
    const dlines::FieldHooks hooks{*this, d};
    for (const char *n : {"KOMOKU_NO", "KOMOKU_NAME", "SHIYO"})
        hooks.onChange(n, &TDM_db_m::M_VST_KOMOKU_NAME_UPDATE);
    hooks.onChange("TEIKA", &TDM_db_m::CDS_MITSUMORI_SUBTEIKAChange);
    hooks.onChange("NEBIKI_RITSU", &TDM_db_m::M_TANKA_CALC);
    hooks.onChange("SHIKIRI_RITSU", &TDM_db_m::Y_TANKA_CALC);
    hooks.onChange("M_SU", &TDM_db_m::CDS_MITSUMORI_SUBM_SUChange);
    hooks.onChange("Y_SU", &TDM_db_m::CDS_MITSUMORI_SUBY_SUChange);
    hooks.onChange("M_TANKA", &TDM_db_m::CDS_MITSUMORI_SUBM_TANKAChange);
    hooks.onChange("Y_TANKA", &TDM_db_m::CDS_MITSUMORI_SUBY_TANKAChange);
    hooks.onChange("TANI", &TDM_db_m::CDS_MITSUMORI_SUBTANIChange);
    // An amount typed by hand goes straight to post and roll-up. One written by a quantity, price
    // or unit handler arrives here as well and is held back by CHANGE_POST_FLG.
    hooks.onChange("M_KEI", &TDM_db_m::M_CHANGE_POST);
    hooks.onChange("Y_KEI", &TDM_db_m::M_CHANGE_POST);
    hooks.onChange("HATTYUSAKI_ID", &TDM_db_m::CDS_MITSUMORI_SUBHATTYUSAKI_IDChange);
    hooks.onSetText("TAX_FLG", &TDM_db_m::CDS_MITSUMORI_SUBTAX_FLGSetText);
    hooks.onSetText("ROUMUHI_FLG", &TDM_db_m::CDS_MITSUMORI_SUBROUMUHI_FLGSetText);
    d.BeforeInsert = [this](ds::ClientDataSet &x) { CDS_MITSUMORI_SUBBeforeInsert(x); };
    d.OnNewRecord = [this](ds::ClientDataSet &x) { CDS_MITSUMORI_SUBNewRecord(x); };
    d.AfterInsert = [this](ds::ClientDataSet &x) { CDS_MITSUMORI_SUBAfterInsert(x); };
    d.BeforePost = [this](ds::ClientDataSet &x) { CDS_MITSUMORI_SUBBeforePost(x); };
    d.AfterPost = [this](ds::ClientDataSet &x) { CDS_MITSUMORI_SUBAfterPost(x); };
    d.AfterScroll = [this](ds::ClientDataSet &x) { CDS_MITSUMORI_SUBAfterScroll(x); };
    d.OnCalcFields = [this](ds::ClientDataSet &x) { CDS_MITSUMORI_SUBCalcFields(x); };
    if (CDS_MITSUMORI_Y)
        CDS_MITSUMORI_Y->OnNewRecord = [this](ds::ClientDataSet &x) { CDS_MITSUMORI_YNewRecord(x); };
    // The read dataset shares the profit calculation, so it needs every field that
    // CDS_MITSUMORI_SUBCalcFields looks up.
    if (CDS_MITSUMORI_READ)
        CDS_MITSUMORI_READ->OnCalcFields = [this](ds::ClientDataSet &x) { CDS_MITSUMORI_SUBCalcFields(x); };
}
