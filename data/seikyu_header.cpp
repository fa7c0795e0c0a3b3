// The header totals of an invoice: works total, labour and welfare cost, the
// non-taxable part, the tax of the invoice's own work, the tax shown with the
// previous billing, the amount invoiced and the balance after the advance
// payments. Every rule is a field event of the header.
#include "data/dm_db_m.h"
#include "data/mitsumori_line_p.h"
#include "platform/ui/message_box.h"

#include <QWidget>

using namespace mline;

namespace {

const QString kZeikomi = QStringLiteral("税込");
const QString kZeinuki = QStringLiteral("税抜");
const QString kTaxBetto = QStringLiteral("消費税別途");
const QString kTaxPrint = QStringLiteral("消費税出力");
const QString kSekisan = QStringLiteral("積算");
const QString kRoumuhiRitsu = QStringLiteral("労務費率");
const QString kTanka = QStringLiteral("単価");

ds::ClientDataSet &header(TDM_db_m &dm) { return *dm.CDS_SEIKYU; }
bool headerOpen(const TDM_db_m &dm) { return dm.CDS_SEIKYU && dm.CDS_SEIKYU->Active(); }
QString htext(TDM_db_m &dm, const char *name) { return F(header(dm), name).AsString(); }
Money hnum(TDM_db_m &dm, const char *name) { return num(F(header(dm), name)); }
void editHeader(TDM_db_m &dm)
{
    if (header(dm).State() == ds::DataSetState::Browse)
        header(dm).Edit();
}
// A write that fires the field's change event even when the value is equal.
void always(ds::Field &f, Money v) { f.SetAsMoney(v); }

RoundMode keiMode(TDM_db_m &dm) { return RoundModeOfAmountText(htext(dm, "KEI_HASU")); }
RoundMode taxMode(TDM_db_m &dm) { return RoundModeOfAmountText(htext(dm, "TAX_HASU")); }

// Sum of the leaf lines carrying `mark` in `flag` (subtotal and total lines
// never count), each amount times the quantities of its ancestors whose
// TENKI_KUBUN is "単価". With `roundFactor` the factor is kept to four
// decimals after each multiplication; otherwise it is carried more precisely
// and only each product is rounded to four decimals.
Money markedLineSum(QString TSeikyuTreeData::*flag, const QString &mark, bool roundFactor)
{
    Money s;
    if (!F_seikyu_sub)
        return s;
    const TSeikyuTree &t = F_seikyu_sub->VST();
    constexpr int64_t kFine = 100000000;
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        const TSeikyuTreeData &d = t.Data(n);
        if (t.HasChildren(n) || d.R_KUBUN_FLG == u"小計" || d.R_KUBUN_FLG == u"合計" || d.*flag != mark)
            continue;
        Money f = Money::fromInt(1);
        i128 exact = Money::kScale * kFine;
        for (PVirtualNode p = t.Parent(n); p != tree::NoNode; p = t.Parent(p)) {
            const TSeikyuTreeData &pd = t.Data(p);
            if (pd.R_TENKI_KUBUN != kTanka)
                continue;
            if (roundFactor)
                f = f * pd.R_S_SU;
            else
                exact = divHalfEven(exact * pd.R_S_SU.raw(), Money::kScale);
        }
        if (roundFactor)
            s += f * d.R_S_KEI;
        else
            s += Money::fromRaw(divHalfEven(exact * d.R_S_KEI.raw(), i128(Money::kScale) * kFine));
    }
    return s;
}

struct Insurance {
    const char *ratio, *rate, *amount;
};
constexpr Insurance kInsurances[] = {
    {"KENPO_K_RITSU", "KENPO_RITSU", "S_H_FUKURIHI_KENPO"}, {"KAIGO_K_RITSU", "KAIGO_RITSU", "S_H_FUKURIHI_KAIGO"},
    {"KOSEI_K_RITSU", "KOSEI_RITSU", "S_H_FUKURIHI_KOSEI"}, {"JIDO_K_RITSU", "JIDO_RITSU", "S_H_FUKURIHI_JIDO"},
    {"KOYO_K_RITSU", "KOYO_RITSU", "S_H_FUKURIHI_KOYO"},    {"ROSAI_K_RITSU", "ROSAI_RITSU", "S_H_FUKURIHI_ROSAI"},
};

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
    const Money v = RoundByMode(
        Money::mulDiv(hnum(*this, "S_KOJI_KEI"), hnum(*this, "ROUMUHI_RITSU"), Money::fromInt(100)), keiMode(*this));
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
    ds::ClientDataSet &h = header(*this);
    editHeader(*this);
    if (htext(*this, "H_FUKURIHI_CALC_FLG").isEmpty()) {
        for (const Insurance &x : kInsurances)
            clear(F(h, x.amount));
        clear(F(h, "S_H_FUKURIHI"));
        return;
    }
    const RoundMode mode = keiMode(*this);
    const Money labour = hnum(*this, "S_ROUMUHI");
    Money sum, rates;
    for (const Insurance &x : kInsurances) {
        const Money rate = hnum(*this, x.rate);
        const Money v = welfarePart(labour, hnum(*this, x.ratio), rate, mode);
        putMoney(F(h, x.amount), v);
        sum += v;
        rates += rate;
    }
    putMoney(F(h, "S_H_FUKURIHI"), sum);
    putMoney(F(h, "HOKENRYO_RITSU"), rates);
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
    const Money r = hnum(*this, "TAX_RITSU") / Money::fromInt(100);
    const Money kei = hnum(*this, "S_KOJI_KEI") + hnum(*this, "S_H_FUKURIHI");
    always(F(h, "S_KEI"), kei);
    S_HIKAZEI_KESTREL();
    capNonTaxable(F(h, "S_HIKAZEI"), kei);
    const Money tax = RoundByMode((kei - hnum(*this, "S_HIKAZEI")) * r, taxMode(*this));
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
    const Money one = Money::fromInt(1);
    const Money r = hnum(*this, "TAX_RITSU") / Money::fromInt(100);
    const Money own = hnum(*this, "S_KOJI_KEI") + hnum(*this, "S_H_FUKURIHI");
    const Money komi = own + hnum(*this, "S_KISEIKYU");
    always(F(h, "S_KEI_KOMI"), komi);
    S_HIKAZEI_KESTREL();
    // The non-taxable part is a part of this invoice's own work: its cap is
    // the own works total, never a total already lowered by the previous
    // billing.
    capNonTaxable(F(h, "S_HIKAZEI"), own);
    Money tax;
    if (r != -one)
        tax = RoundByMode(Money::mulDiv(r, own - hnum(*this, "S_HIKAZEI"), one + r), taxMode(*this));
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
    ds::ClientDataSet &h = Sender.DataSet();
    if (Sender.AsString() == kZeikomi) {
        if (!num(F(h, "S_BE_NEBIKI")).isZero()) {
            MessageBox::warning(ZeikomiBeNebikiWarningText, WindowOwner);
            F(h, "S_BE_NEBIKI").Clear();
        }
        if (F(h, "TAX_PRINT").AsString() == kTaxBetto) {
            MessageBox::warning(ZeikomiTaxBettoWarningText, WindowOwner);
            F(h, "TAX_PRINT").SetAsString(kTaxPrint);
        }
    }
    CalcSeikyuSumKin(focusedNode());
}

void TDM_db_m::CDS_SEIKYUTAX_PRINTSetText(ds::Field &Sender, const QString &Text)
{
    if (Text == kTaxBetto && F(Sender.DataSet(), "TANKA_KUBUN").AsString() == kZeikomi) {
        MessageBox::warning(ZeikomiTaxBettoWarningText, WindowOwner);
        Sender.SetAsString(kTaxPrint);
        return;
    }
    STR_SIZE_CHK(Sender, Text);
}

void TDM_db_m::CDS_SEIKYUCalcFields(ds::ClientDataSet &DataSet)
{
    auto s = [&DataSet](const char *n) { return F(DataSet, n).AsString(); };
    const QString parts = s("ADDRESS1") + s("ADDRESS2") + s("ADDRESS3") + s("ADDRESS4");
    putText(F(DataSet, "ADDRESS1234"), s("YUBIN") + u' ' + parts);
    putText(F(DataSet, "ADDRESS"), s("YUBIN") + u' ' + parts + s("ADDRESS5"));
    putMoney(F(DataSet, "UCHIKIN_PLUS"), -num(F(DataSet, "UCHIKIN")));
    putMoney(F(DataSet, "S_KEI_NUKI"), num(F(DataSet, "S_KEI_KOMI")) - num(F(DataSet, "S_TAX")));
}

void TDM_db_m::AttachSeikyuRules()
{
    if (CDS_SEIKYU) {
        ds::ClientDataSet &h = *CDS_SEIKYU;
        auto onChange = [&h, this](const char *name, void (TDM_db_m::*fn)(ds::Field &)) {
            F(h, name).OnChange = [this, fn](ds::Field &f) { (this->*fn)(f); };
        };
        auto onSetText = [&h, this](const char *name, void (TDM_db_m::*fn)(ds::Field &, const QString &)) {
            F(h, name).OnSetText = [this, fn](ds::Field &f, const QString &t) { (this->*fn)(f, t); };
        };
        for (const char *n : {"S_SUM_UCHIWAKE", "TAX_RITSU", "TAX_HASU"})
            onChange(n, &TDM_db_m::CALC_S_KOJI_KEI);
        onChange("S_BE_NEBIKI", &TDM_db_m::CDS_SEIKYUS_BE_NEBIKIChange);
        onSetText("S_BE_NEBIKI", &TDM_db_m::CDS_SEIKYUS_BE_NEBIKISetText);
        onChange("S_AF_NEBIKI", &TDM_db_m::CDS_SEIKYUS_AF_NEBIKIChange);
        for (const char *n : {"S_AF_NEBIKI", "S_KISEIKYU", "S_KISEIKYU_TAX"})
            onSetText(n, &TDM_db_m::ADD_MINUS);
        for (const char *n : {"S_KISEIKYU", "S_KISEIKYU_TAX", "S_H_FUKURIHI", "S_HIKAZEI"})
            onChange(n, &TDM_db_m::CALC_S_GOKEI);
        onChange("S_KOJI_KEI", &TDM_db_m::CDS_SEIKYUS_KOJI_KEIChange);
        onChange("S_ROUMUHI", &TDM_db_m::CALC_S_H_FUKURIHI);
        onChange("H_FUKURIHI_CALC_FLG", &TDM_db_m::CALC_S_H_FUKURIHI);
        for (const Insurance &x : kInsurances) {
            onChange(x.ratio, &TDM_db_m::CALC_S_H_FUKURIHI);
            onChange(x.rate, &TDM_db_m::CALC_S_H_FUKURIHI);
        }
        onChange("S_KEI_KOMI", &TDM_db_m::CALC_SASHIHIKI);
        onChange("UCHIKIN", &TDM_db_m::CALC_SASHIHIKI);
        onChange("ROUMUHI_HOU", &TDM_db_m::CDS_SEIKYUROUMUHI_HOUChange);
        onChange("ROUMUHI_RITSU", &TDM_db_m::CDS_SEIKYUROUMUHI_RITSUChange);
        onChange("TANKA_KUBUN", &TDM_db_m::CDS_SEIKYUTANKA_KUBUNChange);
        onSetText("TAX_PRINT", &TDM_db_m::CDS_SEIKYUTAX_PRINTSetText);
        h.OnCalcFields = [this](ds::ClientDataSet &x) { CDS_SEIKYUCalcFields(x); };
    }
    AttachSeikyuLineRules();
}
