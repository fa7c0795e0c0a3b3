// The header totals of an invoice: works total, labour and welfare cost, the
// non-taxable part, the tax of the invoice's own work, the tax shown with the
// previous billing, the amount invoiced and the balance after the advance
// payments. Every rule is a field event of the header.
#include "data/rules/document_lines_p.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "platform/prompt/message_box.h"


using namespace mline;
using dlines::always;
using dlines::Insurance;
using dlines::kInsurances;

namespace {

const QString kZeikomi = QStringLiteral("税込");
const QString kZeinuki = QStringLiteral("税抜");
const QString kSekisan = QStringLiteral("積算");
const QString kRoumuhiRitsu = QStringLiteral("労務費率");

using Header = dlines::HeaderOf<&TDM_db_m::CDS_SEIKYU>;
constexpr auto header = &Header::header;
constexpr auto headerOpen = &Header::open;
constexpr auto htext = &Header::text;
constexpr auto hnum = &Header::num;
constexpr auto editHeader = &Header::edit;
constexpr auto keiMode = &Header::keiMode;
constexpr auto taxMode = &Header::taxMode;

Money markedLineSum(QString TSeikyuTreeData::*flag, const QString &mark, bool roundFactor)
{
    return dlines::markedLineSums<1>(F_seikyu_sub ? &F_seikyu_sub->VST() : nullptr, flag, mark, roundFactor,
                                     {&TSeikyuTreeData::R_S_SU}, {&TSeikyuTreeData::R_S_KEI})[0];
}

PVirtualNode focusedNode() { return F_seikyu_sub ? F_seikyu_sub->VST().FocusedNode : tree::NoNode; }

}  // namespace

// ---- Works total, labour and welfare cost ----

void TDM_db_m::CALC_S_KOJI_KEI(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (!headerOpen(*this))
        return;
    editHeader(*this);
    const bool zeikomi = htext(*this, "TANKA_KUBUN") == kZeikomi;
    const Money discount = hnum(*this, zeikomi ? "S_AF_NEBIKI" : "S_BE_NEBIKI");
    always(F(header(*this), "S_KOJI_KEI"), hnum(*this, "S_SUM_UCHIWAKE") + discount);
}

void TDM_db_m::S_ROUMUHI_KESTREL()
{
    if (ON_CALC_FLG || !headerOpen(*this) || htext(*this, "ROUMUHI_HOU") != kSekisan)
        return;
    const Money s = markedLineSum(&TSeikyuTreeData::R_ROUMUHI_FLG, QStringLiteral("●"), true);
    editHeader(*this);
    putMoney(F(header(*this), "S_ROUMUHI"), s);
}

void TDM_db_m::S_HIKAZEI_KESTREL()
{
    if (!headerOpen(*this))
        return;
    const Money s = markedLineSum(&TSeikyuTreeData::R_TAX_FLG, QStringLiteral("※"), false);
    editHeader(*this);
    putMoney(F(header(*this), "S_HIKAZEI"), s);
}

void TDM_db_m::CDS_SEIKYUROUMUHI_RITSUChange(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (ON_CALC_FLG || !headerOpen(*this) || htext(*this, "ROUMUHI_HOU") != kRoumuhiRitsu)
        return;
    // The product to four decimals, then ÷ 100 to four decimals, then the mode.
    const Money v =
        RoundByMode(hnum(*this, "S_KOJI_KEI") * hnum(*this, "ROUMUHI_RITSU") / Money::fromInt(100), keiMode(*this));
    editHeader(*this);
    putMoney(F(header(*this), "S_ROUMUHI"), v);
}

void TDM_db_m::CDS_SEIKYUROUMUHI_HOUChange(ds::Field &Sender)
{
    const QString hou = Sender.AsString();
    if (hou == kSekisan)
        S_ROUMUHI_KESTREL();
    else if (hou == kRoumuhiRitsu)
        CDS_SEIKYUROUMUHI_RITSUChange(Sender);
}

void TDM_db_m::CALC_S_H_FUKURIHI(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (!headerOpen(*this))
        return;
    editHeader(*this);
    dlines::welfareCost<1>(header(*this), {"S_"}, keiMode(*this));
}

// ---- Totals, tax and balance ----

void TDM_db_m::CALC_S_GOKEI(ds::Field &Sender)
{
    if (!headerOpen(*this))
        return;
    if (htext(*this, "TANKA_KUBUN") != kZeikomi)
        SEIKYU_TOTAL_CALC(Sender);
    else
        SEIKYU_TOTAL_CALC2(Sender);
}

void TDM_db_m::SEIKYU_TOTAL_CALC(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (ON_CALC_FLG || !headerOpen(*this))
        return;
    FlagGuard g(ON_CALC_FLG, true, false);
    ds::ClientDataSet &h = header(*this);
    editHeader(*this);
    const Money kei = hnum(*this, "S_KOJI_KEI") + hnum(*this, "S_H_FUKURIHI");
    always(F(h, "S_KEI"), kei);
    S_HIKAZEI_KESTREL();
    capNonTaxable(F(h, "S_HIKAZEI"), kei);
    const Money tax = TaxOnTop(kei - hnum(*this, "S_HIKAZEI"), hnum(*this, "TAX_RITSU"), taxMode(*this));
    always(F(h, "S_KEI_TAX"), tax);
    always(F(h, "S_TAX"), tax + hnum(*this, "S_KISEIKYU_TAX"));
    always(F(h, "S_KEI_KOMI"), kei + tax + hnum(*this, "S_AF_NEBIKI") + hnum(*this, "S_KISEIKYU"));
}

void TDM_db_m::SEIKYU_TOTAL_CALC2(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (ON_CALC_FLG || !headerOpen(*this))
        return;
    FlagGuard g(ON_CALC_FLG, true, false);
    ds::ClientDataSet &h = header(*this);
    editHeader(*this);
    const Money own = hnum(*this, "S_KOJI_KEI") + hnum(*this, "S_H_FUKURIHI");
    const Money komi = own + hnum(*this, "S_KISEIKYU");
    always(F(h, "S_KEI_KOMI"), komi);
    S_HIKAZEI_KESTREL();
    // The non-taxable part is a part of this invoice's own work: its cap is
    // the own works total, never a total already lowered by the previous
    // billing.
    capNonTaxable(F(h, "S_HIKAZEI"), own);
    const Money tax = TaxWithin(own - hnum(*this, "S_HIKAZEI"), hnum(*this, "TAX_RITSU"), taxMode(*this));
    always(F(h, "S_KEI_TAX"), tax);
    const Money shown = tax + hnum(*this, "S_KISEIKYU_TAX");
    always(F(h, "S_TAX"), shown);
    always(F(h, "S_KEI"), komi - shown);
}

void TDM_db_m::CALC_SASHIHIKI(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    if (!headerOpen(*this))
        return;
    editHeader(*this);
    putMoney(F(header(*this), "SASHIHIKI"), hnum(*this, "S_KEI_KOMI") + hnum(*this, "UCHIKIN"));
}

// ---- Discounts, previous billing and modes ----

void TDM_db_m::ADD_MINUS(ds::Field &Sender, const QString &Text)
{
    discountSetText(Sender, Text, false);
}

void TDM_db_m::CDS_SEIKYUS_BE_NEBIKISetText(ds::Field &Sender, const QString &Text)
{
    discountSetText(Sender, Text, F(Sender.DataSet(), "TANKA_KUBUN").AsString() == kZeikomi);
}

void TDM_db_m::CDS_SEIKYUS_BE_NEBIKIChange(ds::Field &Sender)
{
    CALC_S_KOJI_KEI(Sender);
    if (headerOpen(*this) && htext(*this, "TANKA_KUBUN") == kZeinuki)
        CDS_SEIKYUROUMUHI_HOUChange(F(header(*this), "ROUMUHI_HOU"));
}

void TDM_db_m::CDS_SEIKYUS_AF_NEBIKIChange(ds::Field &Sender)
{
    if (!headerOpen(*this))
        return;
    if (htext(*this, "TANKA_KUBUN") != kZeikomi) {
        CALC_S_GOKEI(Sender);
    } else {
        CALC_S_KOJI_KEI(Sender);
        CDS_SEIKYUROUMUHI_HOUChange(F(header(*this), "ROUMUHI_HOU"));
    }
}

void TDM_db_m::CDS_SEIKYUS_KOJI_KEIChange(ds::Field &Sender)
{
    if (headerOpen(*this) && htext(*this, "ROUMUHI_HOU") == kRoumuhiRitsu)
        CDS_SEIKYUROUMUHI_RITSUChange(Sender);
    CALC_S_GOKEI(Sender);
}

void TDM_db_m::CDS_SEIKYUTANKA_KUBUNChange(ds::Field &Sender)
{
    dlines::zeikomiChecks(*this, Sender, "S_BE_NEBIKI");
    CalcSeikyuSumKin(focusedNode());
}

void TDM_db_m::CDS_SEIKYUTAX_PRINTSetText(ds::Field &Sender, const QString &Text)
{
    dlines::taxPrintSetText(*this, Sender, Text);
}

void TDM_db_m::CDS_SEIKYUCalcFields(ds::ClientDataSet &DataSet)
{
    dlines::addressFields(DataSet);
    putMoney(F(DataSet, "UCHIKIN_PLUS"), -num(F(DataSet, "UCHIKIN")));
    putMoney(F(DataSet, "S_KEI_NUKI"), num(F(DataSet, "S_KEI_KOMI")) - num(F(DataSet, "S_TAX")));
}

void TDM_db_m::AttachSeikyuRules()
{
    if (CDS_SEIKYU) {
        ds::ClientDataSet &h = *CDS_SEIKYU;
        const dlines::FieldHooks hooks{*this, h};
        for (const char *n : {"S_SUM_UCHIWAKE", "TAX_RITSU", "TAX_HASU"})
            hooks.onChange(n, &TDM_db_m::CALC_S_KOJI_KEI);
        hooks.onChange("S_BE_NEBIKI", &TDM_db_m::CDS_SEIKYUS_BE_NEBIKIChange);
        hooks.onSetText("S_BE_NEBIKI", &TDM_db_m::CDS_SEIKYUS_BE_NEBIKISetText);
        hooks.onChange("S_AF_NEBIKI", &TDM_db_m::CDS_SEIKYUS_AF_NEBIKIChange);
        for (const char *n : {"S_AF_NEBIKI", "S_KISEIKYU", "S_KISEIKYU_TAX"})
            hooks.onSetText(n, &TDM_db_m::ADD_MINUS);
        for (const char *n : {"S_KISEIKYU", "S_KISEIKYU_TAX", "S_H_FUKURIHI", "S_HIKAZEI"})
            hooks.onChange(n, &TDM_db_m::CALC_S_GOKEI);
        hooks.onChange("S_KOJI_KEI", &TDM_db_m::CDS_SEIKYUS_KOJI_KEIChange);
        hooks.onChange("S_ROUMUHI", &TDM_db_m::CALC_S_H_FUKURIHI);
        hooks.onChange("H_FUKURIHI_CALC_FLG", &TDM_db_m::CALC_S_H_FUKURIHI);
        for (const Insurance &x : kInsurances) {
            hooks.onChange(x.ratio, &TDM_db_m::CALC_S_H_FUKURIHI);
            hooks.onChange(x.rate, &TDM_db_m::CALC_S_H_FUKURIHI);
        }
        hooks.onChange("S_KEI_KOMI", &TDM_db_m::CALC_SASHIHIKI);
        hooks.onChange("UCHIKIN", &TDM_db_m::CALC_SASHIHIKI);
        hooks.onChange("ROUMUHI_HOU", &TDM_db_m::CDS_SEIKYUROUMUHI_HOUChange);
        hooks.onChange("ROUMUHI_RITSU", &TDM_db_m::CDS_SEIKYUROUMUHI_RITSUChange);
        hooks.onChange("TANKA_KUBUN", &TDM_db_m::CDS_SEIKYUTANKA_KUBUNChange);
        hooks.onSetText("TAX_PRINT", &TDM_db_m::CDS_SEIKYUTAX_PRINTSetText);
        h.OnCalcFields = [this](ds::ClientDataSet &x) { CDS_SEIKYUCalcFields(x); };
    }
    AttachSeikyuLineRules();
}
