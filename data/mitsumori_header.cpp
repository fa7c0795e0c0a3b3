// The header totals of an estimate: construction total, labour cost, the
// statutory welfare cost of six insurances, the non-taxable part, the tax and
// the totals without and with tax. Every rule is a field event of the header,
// so one change runs through the chain and leaves all totals consistent.
#include "data/dm_db_m.h"
#include "data/mitsumori_line_p.h"
#include "platform/ui/message_box.h"

#include <QWidget>

using namespace mline;

const QString TDM_db_m::ZeikomiBeNebikiWarningText =
    QStringLiteral("税込単価では税抜値引きは使用できません。値引き額をクリアします。");
const QString TDM_db_m::ZeikomiTaxBettoWarningText = QStringLiteral("税込単価では消費税別途は選択できません。");
const QString TDM_db_m::TankaMitsumoriNebikiWarningText =
    QStringLiteral("単価見積では値引きは使用できません。値引き額をクリアします。");
const QString TDM_db_m::TankaMitsumoriFukurihiWarningText =
    QStringLiteral("単価見積では法定福利費の計算はできません。");

namespace {

// These texts are compared exactly with the values held in the header and line fields, so a
// changed character here makes the rules miss existing records.
const QString kZeikomi = QStringLiteral("税込");
const QString kZeinuki = QStringLiteral("税抜");
const QString kTankaMitsumori = QStringLiteral("単価見積");
const QString kTaxBetto = QStringLiteral("消費税別途");
const QString kTaxPrint = QStringLiteral("消費税出力");
const QString kSekisan = QStringLiteral("積算");
const QString kRoumuhiRitsu = QStringLiteral("労務費率");
const QString kTanka = QStringLiteral("単価");

// Dereferences the dataset pointer unchecked, so the rules test headerOpen first.
ds::ClientDataSet &header(TDM_db_m &dm) { return *dm.CDS_MITSUMORI; }
bool headerOpen(const TDM_db_m &dm) { return dm.CDS_MITSUMORI && dm.CDS_MITSUMORI->Active(); }
QString htext(TDM_db_m &dm, const char *name) { return F(header(dm), name).AsString(); }
Money hnum(TDM_db_m &dm, const char *name) { return num(F(header(dm), name)); }
void editHeader(TDM_db_m &dm)
{
    // A header already being edited or inserted is left in its state; only a browsing one is
    // switched to editing.
    if (header(dm).State() == ds::DataSetState::Browse)
        header(dm).Edit();
}
// A write that fires the field's change event even when the value is equal.
void always(ds::Field &f, Money v) { f.SetAsMoney(v); }

RoundMode keiMode(TDM_db_m &dm) { return RoundModeOfAmountText(htext(dm, "KEI_HASU")); }
RoundMode taxMode(TDM_db_m &dm) { return RoundModeOfAmountText(htext(dm, "TAX_HASU")); }

// Sums of the leaf lines carrying `mark` in the field `flag` of their record
// (subtotal and total lines never count), each line's amount times the
// quantities of its ancestors whose TENKI_KUBUN is "単価". With
// `roundFactor` the factor is kept to four decimals after each
// multiplication; otherwise it is carried far more precisely and only each
// product is rounded to four decimals.
struct SideSums {
    Money m, y;
};
SideSums markedLineSums(QString TMitsumoriTreeData::*flag, const QString &mark, bool roundFactor)
{
    SideSums s;
    // Without the estimate window there are no lines to read, and both sums stay zero.
    if (!F_mitsumori_sub)
        return s;
    const TMitsumoriTree &t = F_mitsumori_sub->VST();
    constexpr int64_t kFine = 100000000;  // extra digits of the unrounded factor
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        const TMitsumoriTreeData &d = t.Data(n);
        // A line with children is skipped whatever its mark, since counting it beside its leaves
        // would add the same work twice.
        if (t.HasChildren(n) || d.R_KUBUN_FLG == u"小計" || d.R_KUBUN_FLG == u"合計" || d.*flag != mark)
            continue;
        Money fm = Money::fromInt(1), fy = Money::fromInt(1);
        i128 exactM = Money::kScale * kFine, exactY = Money::kScale * kFine;  // factor × 10^12
        // Climbs from the leaf to the root. A leaf of 1,000 below a "単価" parent with quantity 3,
        // itself below a parent of another kind with quantity 2, counts as 3,000: the 2 is passed
        // over.
        for (PVirtualNode p = t.Parent(n); p != tree::NoNode; p = t.Parent(p)) {
            const TMitsumoriTreeData &pd = t.Data(p);
            if (pd.R_TENKI_KUBUN != kTanka)
                continue;
            // The two ways can differ. Two nested quantities of 0.3333 give the factor 0.1111 when
            // rounded but 0.11108889 when carried, so a line of 10,000 counts as 1,111 or as
            // 1,110.8889.
            if (roundFactor) {
                fm = fm * pd.R_M_SU;
                fy = fy * pd.R_Y_SU;
            } else {
                // raw() is the quantity times 10^4, so dividing by kScale keeps the factor at
                // 10^12: a quantity of 1.5 turns 10^12 into 10^12 × 15,000 / 10,000 = 1.5 × 10^12.
                exactM = divHalfEven(exactM * pd.R_M_SU.raw(), Money::kScale);
                exactY = divHalfEven(exactY * pd.R_Y_SU.raw(), Money::kScale);
            }
        }
        if (roundFactor) {
            s.m += fm * d.R_M_KEI;
            s.y += fy * d.R_Y_KEI;
        } else {
            // Takes the whole 10^12 out again and leaves a raw amount: 1.5 × 10^12 times 2,000,000
            // (an amount of 200) gives 3,000,000, which is 300.
            const i128 scale = i128(Money::kScale) * kFine;
            s.m += Money::fromRaw(divHalfEven(exactM * d.R_M_KEI.raw(), scale));
            s.y += Money::fromRaw(divHalfEven(exactY * d.R_Y_KEI.raw(), scale));
        }
    }
    return s;
}

// Field names of one insurance: ratio and rate are read, m and y receive the two cost parts.
struct Insurance {
    const char *ratio, *rate, *m, *y;
};
// The table drives the calculation, the clearing and the attaching of change events alike, so a
// new row takes part in all three.
constexpr Insurance kInsurances[] = {
    {"KENPO_K_RITSU", "KENPO_RITSU", "M_H_FUKURIHI_KENPO", "Y_H_FUKURIHI_KENPO"},
    {"KAIGO_K_RITSU", "KAIGO_RITSU", "M_H_FUKURIHI_KAIGO", "Y_H_FUKURIHI_KAIGO"},
    {"KOSEI_K_RITSU", "KOSEI_RITSU", "M_H_FUKURIHI_KOSEI", "Y_H_FUKURIHI_KOSEI"},
    {"JIDO_K_RITSU", "JIDO_RITSU", "M_H_FUKURIHI_JIDO", "Y_H_FUKURIHI_JIDO"},
    {"KOYO_K_RITSU", "KOYO_RITSU", "M_H_FUKURIHI_KOYO", "Y_H_FUKURIHI_KOYO"},
    {"ROSAI_K_RITSU", "ROSAI_RITSU", "M_H_FUKURIHI_ROSAI", "Y_H_FUKURIHI_ROSAI"},
};

}  // namespace

// ---- Construction total, labour and welfare cost ----

void TDM_db_m::CALC_M_KOJI_KEI(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (!headerOpen(*this))
        return;
    editHeader(*this);
    // With tax-included unit prices the after-tax discount belongs to the construction total;
    // otherwise the before-tax one does. It is added, so a discount lowers the total when it is
    // held as a negative number: 100,000 and -5,000 give 95,000.
    const bool zeikomi = htext(*this, "TANKA_KUBUN") == kZeikomi;
    const Money discount = hnum(*this, zeikomi ? "M_AF_NEBIKI" : "M_BE_NEBIKI");
    // The forced event matters when TAX_RITSU or TAX_HASU changes: the construction total stays
    // equal, yet its change event is what leads on to the tax. This first write runs the chain
    // with the old Y_KOJI_KEI; the write below runs it again with both values new.
    always(F(header(*this), "M_KOJI_KEI"), hnum(*this, "M_SUM_UCHIWAKE") + discount);
    always(F(header(*this), "Y_KOJI_KEI"), hnum(*this, "Y_SUM_UCHIWAKE"));
}

void TDM_db_m::M_ROUMUHI_KESTREL()
{
    // Leaves the labour cost alone while the totals are being calculated, and when it is not taken
    // from the marked lines.
    if (ON_CALC_FLG || !headerOpen(*this) || htext(*this, "ROUMUHI_HOU") != kSekisan)
        return;
    const SideSums s = markedLineSums(&TMitsumoriTreeData::R_ROUMUHI_FLG, QStringLiteral("●"), true);
    editHeader(*this);
    // Both fields trigger the welfare cost, which reads the two of them, so a run started by this
    // write may still see the old Y_ROUMUHI; the next write settles it.
    putMoney(F(header(*this), "M_ROUMUHI"), s.m);
    putMoney(F(header(*this), "Y_ROUMUHI"), s.y);
}

void TDM_db_m::M_HIKAZEI_KESTREL()
{
    // ON_CALC_FLG is deliberately not tested: both total calculations call this while they hold
    // the flag, and they need the fresh amounts.
    if (!headerOpen(*this))
        return;
    SideSums s = markedLineSums(&TMitsumoriTreeData::R_TAX_FLG, QStringLiteral("※"), false);
    // A unit-price estimate has no non-taxable part, whatever its lines are marked with.
    if (htext(*this, "TANKA_M_FLG") == kTankaMitsumori)
        s = SideSums{};
    editHeader(*this);
    putMoney(F(header(*this), "M_HIKAZEI"), s.m);
    putMoney(F(header(*this), "Y_HIKAZEI"), s.y);
}

void TDM_db_m::CDS_MITSUMORIROUMUHI_RITSUChange(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (ON_CALC_FLG || !headerOpen(*this) || htext(*this, "ROUMUHI_HOU") != kRoumuhiRitsu)
        return;
    const Money rate = hnum(*this, "ROUMUHI_RITSU");
    const Money hundred = Money::fromInt(100);
    const RoundMode mode = keiMode(*this);
    editHeader(*this);
    // The percentage goes in undivided, as rate / 100 could lose digits: 12.345 would need five
    // decimals and Money holds four. A total of 1,234,500 at 25 gives 308,625 before rounding.
    putMoney(F(header(*this), "M_ROUMUHI"),
             RoundByMode(Money::mulDiv(hnum(*this, "M_KOJI_KEI"), rate, hundred), mode));
    putMoney(F(header(*this), "Y_ROUMUHI"),
             RoundByMode(Money::mulDiv(hnum(*this, "Y_KOJI_KEI"), rate, hundred), mode));
}

void TDM_db_m::CDS_MITSUMORIROUMUHI_HOUChange(ds::Field &Sender)
{
    // The method is read from Sender, so callers must pass the ROUMUHI_HOU field itself. With any
    // text other than the two known ones nothing is recalculated and the labour cost keeps its
    // value.
    const QString hou = Sender.AsString();
    if (hou == kSekisan)
        M_ROUMUHI_KESTREL();
    else if (hou == kRoumuhiRitsu)
        CDS_MITSUMORIROUMUHI_RITSUChange(Sender);
}

void TDM_db_m::CALC_M_H_FUKURIHI(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (!headerOpen(*this))
        return;
    ds::ClientDataSet &h = header(*this);
    editHeader(*this);
    // An empty flag switches the welfare cost off. Parts and totals are cleared, and the change
    // events of the two totals carry this on into the estimate's totals.
    if (htext(*this, "H_FUKURIHI_CALC_FLG").isEmpty()) {
        for (const Insurance &x : kInsurances) {
            clear(F(h, x.m));
            clear(F(h, x.y));
        }
        clear(F(h, "M_H_FUKURIHI"));
        clear(F(h, "Y_H_FUKURIHI"));
        return;
    }
    const RoundMode mode = keiMode(*this);
    const Money mLabour = hnum(*this, "M_ROUMUHI");
    const Money yLabour = hnum(*this, "Y_ROUMUHI");
    Money mSum, ySum, rates;
    for (const Insurance &x : kInsurances) {
        const Money ratio = hnum(*this, x.ratio);
        const Money rate = hnum(*this, x.rate);
        const Money m = welfarePart(mLabour, ratio, rate, mode);
        const Money y = welfarePart(yLabour, ratio, rate, mode);
        putMoney(F(h, x.m), m);
        putMoney(F(h, x.y), y);
        // The totals add up the parts as they are stored, so they agree with the single
        // insurances. Parts of 10.6 and 10.6 that are rounded down give 20, not the 21 of their
        // rounded sum.
        mSum += m;
        ySum += y;
        rates += rate;
    }
    putMoney(F(h, "M_H_FUKURIHI"), mSum);
    putMoney(F(h, "Y_H_FUKURIHI"), ySum);
    // Plain sum of the rates; the ratios do not enter it.
    putMoney(F(h, "HOKENRYO_RITSU"), rates);
}

// ---- Totals and tax ----

void TDM_db_m::CALC_M_GOKEI(ds::Field &Sender)
{
    if (!headerOpen(*this))
        return;
    // Tax is added on top of the total unless the unit prices include it, in which case it is
    // taken out of the total. An empty TANKA_KUBUN therefore counts as tax-excluded.
    if (htext(*this, "TANKA_KUBUN") != kZeikomi)
        MITSUMORI_TOTAL_CALC(Sender);
    else
        MITSUMORI_TOTAL_CALC2(Sender);
}

void TDM_db_m::MITSUMORI_TOTAL_CALC(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (ON_CALC_FLG || !headerOpen(*this))
        return;
    // Writing M_HIKAZEI or Y_HIKAZEI below fires an event that leads back to the totals; while the
    // flag is set, that nested call returns at once.
    FlagGuard g(ON_CALC_FLG, true, false);
    ds::ClientDataSet &h = header(*this);
    editHeader(*this);
    const Money r = hnum(*this, "TAX_RITSU") / Money::fromInt(100);
    const RoundMode mode = taxMode(*this);
    const Money mKei = hnum(*this, "M_KOJI_KEI") + hnum(*this, "M_H_FUKURIHI");
    const Money yKei = hnum(*this, "Y_KOJI_KEI") + hnum(*this, "Y_H_FUKURIHI");
    always(F(h, "M_KEI"), mKei);
    always(F(h, "Y_KEI"), yKei);
    // The order counts: the lines give the non-taxable part, it is capped against the new totals,
    // and the tax then reads the capped fields. An amount typed into M_HIKAZEI is replaced by the
    // sum of the lines here.
    M_HIKAZEI_KESTREL();
    capNonTaxable(F(h, "M_HIKAZEI"), mKei);
    capNonTaxable(F(h, "Y_HIKAZEI"), yKei);
    // With a total of 110,000, a non-taxable part of 10,000 and a rate of 10, the tax is 100,000 ×
    // 0.1 = 10,000.
    const Money mTax = RoundByMode((mKei - hnum(*this, "M_HIKAZEI")) * r, mode);
    const Money yTax = RoundByMode((yKei - hnum(*this, "Y_HIKAZEI")) * r, mode);
    always(F(h, "M_TAX"), mTax);
    always(F(h, "Y_TAX"), yTax);
    // The after-tax discount enters after the tax is fixed and does not reduce it: 110,000 +
    // 10,000 - 1,000 = 119,000. The Y side has no discount.
    always(F(h, "M_KEI_KOMI"), mKei + mTax + hnum(*this, "M_AF_NEBIKI"));
    always(F(h, "Y_KEI_KOMI"), yKei + yTax);
}

void TDM_db_m::MITSUMORI_TOTAL_CALC2(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (ON_CALC_FLG || !headerOpen(*this))
        return;
    FlagGuard g(ON_CALC_FLG, true, false);
    ds::ClientDataSet &h = header(*this);
    editHeader(*this);
    const Money one = Money::fromInt(1);
    const Money r = hnum(*this, "TAX_RITSU") / Money::fromInt(100);
    const RoundMode mode = taxMode(*this);
    // Here the sum already includes tax, and M_AF_NEBIKI is already part of M_KOJI_KEI, so it is
    // not added again.
    const Money mKomi = hnum(*this, "M_KOJI_KEI") + hnum(*this, "M_H_FUKURIHI");
    const Money yKomi = hnum(*this, "Y_KOJI_KEI") + hnum(*this, "Y_H_FUKURIHI");
    always(F(h, "M_KEI_KOMI"), mKomi);
    always(F(h, "Y_KEI_KOMI"), yKomi);
    M_HIKAZEI_KESTREL();
    capNonTaxable(F(h, "M_HIKAZEI"), mKomi);
    capNonTaxable(F(h, "Y_HIKAZEI"), yKomi);
    Money mTax, yTax;
    // A rate of -100 would make the divisor 1 + r zero; the tax then stays zero. Otherwise 110,000
    // at 10 holds 0.1 × 110,000 / 1.1 = 10,000 tax, which leaves 100,000 for M_KEI.
    if (r != -one) {
        mTax = RoundByMode(Money::mulDiv(r, mKomi - hnum(*this, "M_HIKAZEI"), one + r), mode);
        yTax = RoundByMode(Money::mulDiv(r, yKomi - hnum(*this, "Y_HIKAZEI"), one + r), mode);
    }
    always(F(h, "M_TAX"), mTax);
    always(F(h, "Y_TAX"), yTax);
    always(F(h, "M_KEI"), mKomi - mTax);
    always(F(h, "Y_KEI"), yKomi - yTax);
}

// ---- Discounts and modes ----

void TDM_db_m::CDS_MITSUMORIM_BE_NEBIKIChange(ds::Field &Sender)
{
    CALC_M_KOJI_KEI(Sender);
    // Passes the ROUMUHI_HOU field instead of Sender, because the labour rule chooses its method
    // from the text of the field it is given.
    if (headerOpen(*this) && htext(*this, "TANKA_KUBUN") == kZeinuki)
        CDS_MITSUMORIROUMUHI_HOUChange(F(header(*this), "ROUMUHI_HOU"));
}

void TDM_db_m::CDS_MITSUMORIM_AF_NEBIKIChange(ds::Field &Sender)
{
    if (!headerOpen(*this))
        return;
    // With tax-excluded prices this discount touches nothing before the total with tax, so the
    // totals suffice. With tax-included ones it is part of the construction total, and the chain
    // has to start there.
    if (htext(*this, "TANKA_KUBUN") != kZeikomi) {
        CALC_M_GOKEI(Sender);
    } else {
        CALC_M_KOJI_KEI(Sender);
        CDS_MITSUMORIROUMUHI_HOUChange(F(header(*this), "ROUMUHI_HOU"));
    }
}

void TDM_db_m::CDS_MITSUMORIM_BE_NEBIKISetText(ds::Field &Sender, const QString &Text)
{
    ds::ClientDataSet &h = Sender.DataSet();
    // Unit-price estimates and tax-included unit prices do not go with a before-tax discount; the
    // flag tells discountSetText that one of them is set.
    discountSetText(Sender, Text,
                    F(h, "TANKA_M_FLG").AsString() == kTankaMitsumori || F(h, "TANKA_KUBUN").AsString() == kZeikomi);
}

void TDM_db_m::CDS_MITSUMORIM_AF_NEBIKISetText(ds::Field &Sender, const QString &Text)
{
    ds::ClientDataSet &h = Sender.DataSet();
    // The after-tax discount conflicts with other settings: a unit-price estimate, or tax shown as
    // separate.
    discountSetText(Sender, Text,
                    F(h, "TANKA_M_FLG").AsString() == kTankaMitsumori || F(h, "TAX_PRINT").AsString() == kTaxBetto);
}

void TDM_db_m::CDS_MITSUMORIM_KOJI_KEIChange(ds::Field &Sender)
{
    // Labour comes first, because its change updates the welfare cost that the totals add in. The
    // closing call is still needed when labour does not follow the rate or no welfare cost is
    // calculated.
    if (headerOpen(*this) && htext(*this, "ROUMUHI_HOU") == kRoumuhiRitsu)
        CDS_MITSUMORIROUMUHI_RITSUChange(Sender);
    CALC_M_GOKEI(Sender);
}

namespace {

PVirtualNode focusedNode() { return F_mitsumori_sub ? F_mitsumori_sub->VST().FocusedNode : tree::NoNode; }

}  // namespace

void TDM_db_m::CDS_MITSUMORITANKA_KUBUNChange(ds::Field &Sender)
{
    ds::ClientDataSet &h = Sender.DataSet();
    if (Sender.AsString() == kZeikomi) {
        // The message appears only when there is an amount to lose; an empty or zero discount
        // passes silently.
        if (!num(F(h, "M_BE_NEBIKI")).isZero()) {
            MessageBox::warning(ZeikomiBeNebikiWarningText, WindowOwner);
            F(h, "M_BE_NEBIKI").Clear();
        }
        if (F(h, "TAX_PRINT").AsString() == kTaxBetto) {
            MessageBox::warning(ZeikomiTaxBettoWarningText, WindowOwner);
            F(h, "TAX_PRINT").SetAsString(kTaxPrint);
        }
    }
    // Runs for every value of the field, and after the conflicting entries are gone, so the sums
    // are not built on settings about to change.
    CalcMitsumoriSumKin(focusedNode());
}

void TDM_db_m::CDS_MITSUMORITANKA_M_FLGChange(ds::Field &Sender)
{
    ds::ClientDataSet &h = Sender.DataSet();
    if (Sender.AsString() == kTankaMitsumori) {
        // One message covers both discounts, even when just one of them is filled.
        if (!num(F(h, "M_BE_NEBIKI")).isZero() || !num(F(h, "M_AF_NEBIKI")).isZero()) {
            MessageBox::warning(TankaMitsumoriNebikiWarningText, WindowOwner);
            F(h, "M_BE_NEBIKI").Clear();
            F(h, "M_AF_NEBIKI").Clear();
        }
        // Switching the flag off also clears the welfare amounts through its change event.
        if (F(h, "H_FUKURIHI_CALC_FLG").AsString() == u"1") {
            MessageBox::warning(TankaMitsumoriFukurihiWarningText, WindowOwner);
            F(h, "H_FUKURIHI_CALC_FLG").Clear();
        }
    }
    CalcMitsumoriSumKin(focusedNode());
}

void TDM_db_m::CDS_MITSUMORITAX_PRINTSetText(ds::Field &Sender, const QString &Text)
{
    // The refused choice is replaced by "消費税出力", and the return keeps the typed text from being
    // stored over it.
    if (Text == kTaxBetto && F(Sender.DataSet(), "TANKA_KUBUN").AsString() == kZeikomi) {
        MessageBox::warning(ZeikomiTaxBettoWarningText, WindowOwner);
        Sender.SetAsString(kTaxPrint);
        return;
    }
    STR_SIZE_CHK(Sender, Text);
}

void TDM_db_m::CDS_MITSUMORICalcFields(ds::ClientDataSet &DataSet)
{
    auto s = [&DataSet](const char *n) { return F(DataSet, n).AsString(); };
    // ADDRESS5 is left out here, as only the longer ADDRESS carries it.
    const QString parts = s("ADDRESS1") + s("ADDRESS2") + s("ADDRESS3") + s("ADDRESS4");
    putText(F(DataSet, "ADDRESS1234"), s("YUBIN") + u' ' + parts);
    putText(F(DataSet, "ADDRESS"), s("YUBIN") + u' ' + parts + s("ADDRESS5"));
    const Money hundred = Money::fromInt(100);
    auto profit = [&](const char *m, const char *y, const char *rieki, const char *ritsu) {
        const Money mv = num(F(DataSet, m));
        const Money diff = mv - num(F(DataSet, y));
        putMoney(F(DataSet, rieki), diff);
        // No margin can be given for a zero sales amount, and the division must not run. Otherwise
        // 120,000 against 90,000 gives 30,000 and 25 percent. The quotient is formed first with
        // four decimals, so 10,000 of 30,000 becomes 0.3333 and then 33.33.
        if (mv.isZero())
            clear(F(DataSet, ritsu));
        else
            putMoney(F(DataSet, ritsu), diff / mv * hundred);
    };
    profit("M_KOJI_KEI", "Y_KOJI_KEI", "KOJI_KEI_RIEKI", "KOJI_KEI_RIEKI_RITSU");
    profit("M_KEI", "Y_KEI", "KEI_RIEKI", "KEI_RIEKI_RITSU");
    profit("M_KEI_KOMI", "Y_KEI_KOMI", "KEI_KOMI_RIEKI", "KEI_KOMI_RIEKI_RITSU");
}

void TDM_db_m::AttachMitsumoriHeaderRules()
{
    if (!CDS_MITSUMORI)
        return;
    ds::ClientDataSet &h = *CDS_MITSUMORI;
    auto onChange = [&h, this](const char *name, void (TDM_db_m::*fn)(ds::Field &)) {
        // The stored handler copies this and fn and holds no reference to the locals here, so it
        // stays valid after the method returns; the module must outlive the field events.
        F(h, name).OnChange = [this, fn](ds::Field &f) { (this->*fn)(f); };
    };
    auto onSetText = [&h, this](const char *name, void (TDM_db_m::*fn)(ds::Field &, const QString &)) {
        F(h, name).OnSetText = [this, fn](ds::Field &f, const QString &t) { (this->*fn)(f, t); };
    };
    // The tax fields enter at the construction total too, so a new rate passes through the same
    // chain as a new line sum.
    for (const char *n : {"M_SUM_UCHIWAKE", "Y_SUM_UCHIWAKE", "TAX_RITSU", "TAX_HASU"})
        onChange(n, &TDM_db_m::CALC_M_KOJI_KEI);
    onChange("M_BE_NEBIKI", &TDM_db_m::CDS_MITSUMORIM_BE_NEBIKIChange);
    onChange("M_AF_NEBIKI", &TDM_db_m::CDS_MITSUMORIM_AF_NEBIKIChange);
    onSetText("M_BE_NEBIKI", &TDM_db_m::CDS_MITSUMORIM_BE_NEBIKISetText);
    onSetText("M_AF_NEBIKI", &TDM_db_m::CDS_MITSUMORIM_AF_NEBIKISetText);
    onChange("M_KOJI_KEI", &TDM_db_m::CDS_MITSUMORIM_KOJI_KEIChange);
    onChange("Y_KOJI_KEI", &TDM_db_m::CDS_MITSUMORIM_KOJI_KEIChange);
    onChange("ROUMUHI_HOU", &TDM_db_m::CDS_MITSUMORIROUMUHI_HOUChange);
    onChange("ROUMUHI_RITSU", &TDM_db_m::CDS_MITSUMORIROUMUHI_RITSUChange);
    onChange("M_ROUMUHI", &TDM_db_m::CALC_M_H_FUKURIHI);
    onChange("Y_ROUMUHI", &TDM_db_m::CALC_M_H_FUKURIHI);
    onChange("H_FUKURIHI_CALC_FLG", &TDM_db_m::CALC_M_H_FUKURIHI);
    for (const Insurance &x : kInsurances) {
        onChange(x.ratio, &TDM_db_m::CALC_M_H_FUKURIHI);
        onChange(x.rate, &TDM_db_m::CALC_M_H_FUKURIHI);
    }
    // Last link of the chain: changed welfare or non-taxable amounts recalculate the totals,
    // except while a total calculation is writing them itself.
    for (const char *n : {"M_H_FUKURIHI", "Y_H_FUKURIHI", "M_HIKAZEI", "Y_HIKAZEI"})
        onChange(n, &TDM_db_m::CALC_M_GOKEI);
    onChange("TANKA_KUBUN", &TDM_db_m::CDS_MITSUMORITANKA_KUBUNChange);
    onChange("TANKA_M_FLG", &TDM_db_m::CDS_MITSUMORITANKA_M_FLGChange);
    onSetText("TAX_PRINT", &TDM_db_m::CDS_MITSUMORITAX_PRINTSetText);
    h.OnCalcFields = [this](ds::ClientDataSet &x) { CDS_MITSUMORICalcFields(x); };
}
