// The header totals of an estimate: construction total, labour cost, the
// statutory welfare cost of six insurances, the non-taxable part, the tax and
// the totals without and with tax. Every rule is a field event of the header,
// so one change runs through the chain and leaves all totals consistent.
#include "data/rules/document_lines_p.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "platform/prompt/message_box.h"


using namespace mline;
using dlines::always;
using dlines::Insurance;
using dlines::kInsurances;

const QString TDM_db_m::ZeikomiBeNebikiWarningText =
    QStringLiteral("税込単価では税抜値引きは使用できません。値引き額をクリアします。");
const QString TDM_db_m::ZeikomiTaxBettoWarningText = QStringLiteral("税込単価では消費税別途は選択できません。");
const QString TDM_db_m::TankaMitsumoriNebikiWarningText =
    QStringLiteral("単価見積では値引きは使用できません。値引き額をクリアします。");
const QString TDM_db_m::TankaMitsumoriFukurihiWarningText =
    QStringLiteral("単価見積では法定福利費の計算はできません。");

namespace {

const QString kZeikomi = QStringLiteral("税込");
const QString kZeinuki = QStringLiteral("税抜");
const QString kTankaMitsumori = QStringLiteral("単価見積");
const QString kTaxBetto = QStringLiteral("消費税別途");
const QString kSekisan = QStringLiteral("積算");
const QString kRoumuhiRitsu = QStringLiteral("労務費率");

using Header = dlines::HeaderOf<&TDM_db_m::CDS_MITSUMORI>;
constexpr auto header = &Header::header;
constexpr auto headerOpen = &Header::open;
constexpr auto htext = &Header::text;
constexpr auto hnum = &Header::num;
constexpr auto editHeader = &Header::edit;
constexpr auto keiMode = &Header::keiMode;
constexpr auto taxMode = &Header::taxMode;

// The marked lines' sums of both sides (see dlines::markedLineSums).
struct SideSums {
    Money m, y;
};
SideSums markedLineSums(QString TMitsumoriTreeData::*flag, const QString &mark, bool roundFactor)
{
    const std::array<Money, 2> s = dlines::markedLineSums<2>(
        F_mitsumori_sub ? &F_mitsumori_sub->VST() : nullptr, flag, mark, roundFactor,
        {&TMitsumoriTreeData::R_M_SU, &TMitsumoriTreeData::R_Y_SU},
        {&TMitsumoriTreeData::R_M_KEI, &TMitsumoriTreeData::R_Y_KEI});
    return {s[0], s[1]};
}

}  // namespace

// ---- Construction total, labour and welfare cost ----

void TDM_db_m::CALC_M_KOJI_KEI(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (!headerOpen(*this))
        return;
    editHeader(*this);
    const bool zeikomi = htext(*this, "TANKA_KUBUN") == kZeikomi;
    const Money discount = hnum(*this, zeikomi ? "M_AF_NEBIKI" : "M_BE_NEBIKI");
    always(F(header(*this), "M_KOJI_KEI"), hnum(*this, "M_SUM_UCHIWAKE") + discount);
    always(F(header(*this), "Y_KOJI_KEI"), hnum(*this, "Y_SUM_UCHIWAKE"));
}

void TDM_db_m::M_ROUMUHI_KESTREL()
{
    if (ON_CALC_FLG || !headerOpen(*this) || htext(*this, "ROUMUHI_HOU") != kSekisan)
        return;
    const SideSums s = markedLineSums(&TMitsumoriTreeData::R_ROUMUHI_FLG, QStringLiteral("●"), true);
    editHeader(*this);
    putMoney(F(header(*this), "M_ROUMUHI"), s.m);
    putMoney(F(header(*this), "Y_ROUMUHI"), s.y);
}

void TDM_db_m::M_HIKAZEI_KESTREL()
{
    if (!headerOpen(*this))
        return;
    SideSums s = markedLineSums(&TMitsumoriTreeData::R_TAX_FLG, QStringLiteral("※"), false);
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
    // The product to four decimals, then ÷ 100 to four decimals, then the mode.
    putMoney(F(header(*this), "M_ROUMUHI"), RoundByMode(hnum(*this, "M_KOJI_KEI") * rate / hundred, mode));
    putMoney(F(header(*this), "Y_ROUMUHI"), RoundByMode(hnum(*this, "Y_KOJI_KEI") * rate / hundred, mode));
}

void TDM_db_m::CDS_MITSUMORIROUMUHI_HOUChange(ds::Field &Sender)
{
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
    editHeader(*this);
    dlines::welfareCost<2>(header(*this), {"M_", "Y_"}, keiMode(*this));
}

// ---- Totals and tax ----

void TDM_db_m::CALC_M_GOKEI(ds::Field &Sender)
{
    if (!headerOpen(*this))
        return;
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
    FlagGuard g(ON_CALC_FLG, true, false);
    ds::ClientDataSet &h = header(*this);
    editHeader(*this);
    const Money rate = hnum(*this, "TAX_RITSU");
    const RoundMode mode = taxMode(*this);
    const Money mKei = hnum(*this, "M_KOJI_KEI") + hnum(*this, "M_H_FUKURIHI");
    const Money yKei = hnum(*this, "Y_KOJI_KEI") + hnum(*this, "Y_H_FUKURIHI");
    always(F(h, "M_KEI"), mKei);
    always(F(h, "Y_KEI"), yKei);
    M_HIKAZEI_KESTREL();
    capNonTaxable(F(h, "M_HIKAZEI"), mKei);
    capNonTaxable(F(h, "Y_HIKAZEI"), yKei);
    const Money mTax = TaxOnTop(mKei - hnum(*this, "M_HIKAZEI"), rate, mode);
    const Money yTax = TaxOnTop(yKei - hnum(*this, "Y_HIKAZEI"), rate, mode);
    always(F(h, "M_TAX"), mTax);
    always(F(h, "Y_TAX"), yTax);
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
    const Money rate = hnum(*this, "TAX_RITSU");
    const RoundMode mode = taxMode(*this);
    const Money mKomi = hnum(*this, "M_KOJI_KEI") + hnum(*this, "M_H_FUKURIHI");
    const Money yKomi = hnum(*this, "Y_KOJI_KEI") + hnum(*this, "Y_H_FUKURIHI");
    always(F(h, "M_KEI_KOMI"), mKomi);
    always(F(h, "Y_KEI_KOMI"), yKomi);
    M_HIKAZEI_KESTREL();
    capNonTaxable(F(h, "M_HIKAZEI"), mKomi);
    capNonTaxable(F(h, "Y_HIKAZEI"), yKomi);
    const Money mTax = TaxWithin(mKomi - hnum(*this, "M_HIKAZEI"), rate, mode);
    const Money yTax = TaxWithin(yKomi - hnum(*this, "Y_HIKAZEI"), rate, mode);
    always(F(h, "M_TAX"), mTax);
    always(F(h, "Y_TAX"), yTax);
    always(F(h, "M_KEI"), mKomi - mTax);
    always(F(h, "Y_KEI"), yKomi - yTax);
}

// ---- Discounts and modes ----

void TDM_db_m::CDS_MITSUMORIM_BE_NEBIKIChange(ds::Field &Sender)
{
    CALC_M_KOJI_KEI(Sender);
    if (headerOpen(*this) && htext(*this, "TANKA_KUBUN") == kZeinuki)
        CDS_MITSUMORIROUMUHI_HOUChange(F(header(*this), "ROUMUHI_HOU"));
}

void TDM_db_m::CDS_MITSUMORIM_AF_NEBIKIChange(ds::Field &Sender)
{
    if (!headerOpen(*this))
        return;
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
    discountSetText(Sender, Text,
                    F(h, "TANKA_M_FLG").AsString() == kTankaMitsumori || F(h, "TANKA_KUBUN").AsString() == kZeikomi);
}

void TDM_db_m::CDS_MITSUMORIM_AF_NEBIKISetText(ds::Field &Sender, const QString &Text)
{
    ds::ClientDataSet &h = Sender.DataSet();
    discountSetText(Sender, Text,
                    F(h, "TANKA_M_FLG").AsString() == kTankaMitsumori || F(h, "TAX_PRINT").AsString() == kTaxBetto);
}

void TDM_db_m::CDS_MITSUMORIM_KOJI_KEIChange(ds::Field &Sender)
{
    if (headerOpen(*this) && htext(*this, "ROUMUHI_HOU") == kRoumuhiRitsu)
        CDS_MITSUMORIROUMUHI_RITSUChange(Sender);
    CALC_M_GOKEI(Sender);
}

namespace {

PVirtualNode focusedNode() { return F_mitsumori_sub ? F_mitsumori_sub->VST().FocusedNode : tree::NoNode; }

}  // namespace

void TDM_db_m::CDS_MITSUMORITANKA_KUBUNChange(ds::Field &Sender)
{
    dlines::zeikomiChecks(*this, Sender, "M_BE_NEBIKI");
    CalcMitsumoriSumKin(focusedNode());
}

void TDM_db_m::CDS_MITSUMORITANKA_M_FLGChange(ds::Field &Sender)
{
    ds::ClientDataSet &h = Sender.DataSet();
    if (Sender.AsString() == kTankaMitsumori) {
        if (!num(F(h, "M_BE_NEBIKI")).isZero() || !num(F(h, "M_AF_NEBIKI")).isZero()) {
            MessageBox::warning(TankaMitsumoriNebikiWarningText, WindowOwner);
            F(h, "M_BE_NEBIKI").Clear();
            F(h, "M_AF_NEBIKI").Clear();
        }
        if (F(h, "H_FUKURIHI_CALC_FLG").AsString() == u"1") {
            MessageBox::warning(TankaMitsumoriFukurihiWarningText, WindowOwner);
            F(h, "H_FUKURIHI_CALC_FLG").Clear();
        }
    }
    CalcMitsumoriSumKin(focusedNode());
}

void TDM_db_m::CDS_MITSUMORITAX_PRINTSetText(ds::Field &Sender, const QString &Text)
{
    dlines::taxPrintSetText(*this, Sender, Text);
}

void TDM_db_m::CDS_MITSUMORICalcFields(ds::ClientDataSet &DataSet)
{
    dlines::addressFields(DataSet);
    const Money hundred = Money::fromInt(100);
    auto profit = [&](const char *m, const char *y, const char *rieki, const char *ritsu) {
        const Money mv = num(F(DataSet, m));
        const Money diff = mv - num(F(DataSet, y));
        putMoney(F(DataSet, rieki), diff);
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
    const dlines::FieldHooks hooks{*this, h};
    for (const char *n : {"M_SUM_UCHIWAKE", "Y_SUM_UCHIWAKE", "TAX_RITSU", "TAX_HASU"})
        hooks.onChange(n, &TDM_db_m::CALC_M_KOJI_KEI);
    hooks.onChange("M_BE_NEBIKI", &TDM_db_m::CDS_MITSUMORIM_BE_NEBIKIChange);
    hooks.onChange("M_AF_NEBIKI", &TDM_db_m::CDS_MITSUMORIM_AF_NEBIKIChange);
    hooks.onSetText("M_BE_NEBIKI", &TDM_db_m::CDS_MITSUMORIM_BE_NEBIKISetText);
    hooks.onSetText("M_AF_NEBIKI", &TDM_db_m::CDS_MITSUMORIM_AF_NEBIKISetText);
    hooks.onChange("M_KOJI_KEI", &TDM_db_m::CDS_MITSUMORIM_KOJI_KEIChange);
    hooks.onChange("Y_KOJI_KEI", &TDM_db_m::CDS_MITSUMORIM_KOJI_KEIChange);
    hooks.onChange("ROUMUHI_HOU", &TDM_db_m::CDS_MITSUMORIROUMUHI_HOUChange);
    hooks.onChange("ROUMUHI_RITSU", &TDM_db_m::CDS_MITSUMORIROUMUHI_RITSUChange);
    hooks.onChange("M_ROUMUHI", &TDM_db_m::CALC_M_H_FUKURIHI);
    hooks.onChange("Y_ROUMUHI", &TDM_db_m::CALC_M_H_FUKURIHI);
    hooks.onChange("H_FUKURIHI_CALC_FLG", &TDM_db_m::CALC_M_H_FUKURIHI);
    for (const Insurance &x : kInsurances) {
        hooks.onChange(x.ratio, &TDM_db_m::CALC_M_H_FUKURIHI);
        hooks.onChange(x.rate, &TDM_db_m::CALC_M_H_FUKURIHI);
    }
    for (const char *n : {"M_H_FUKURIHI", "Y_H_FUKURIHI", "M_HIKAZEI", "Y_HIKAZEI"})
        hooks.onChange(n, &TDM_db_m::CALC_M_GOKEI);
    hooks.onChange("TANKA_KUBUN", &TDM_db_m::CDS_MITSUMORITANKA_KUBUNChange);
    hooks.onChange("TANKA_M_FLG", &TDM_db_m::CDS_MITSUMORITANKA_M_FLGChange);
    hooks.onSetText("TAX_PRINT", &TDM_db_m::CDS_MITSUMORITAX_PRINTSetText);
    h.OnCalcFields = [this](ds::ClientDataSet &x) { CDS_MITSUMORICalcFields(x); };
}
