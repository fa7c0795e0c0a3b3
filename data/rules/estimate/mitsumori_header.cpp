// The header totals of an estimate: the shared header chain
// (document_header_p.h) on the customer's and the cost side, and what only
// the estimate has: the unit-price estimate switch, the discount after tax
// refused with the tax printed apart, the profit fields.
#include "data/rules/document_header_p.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "platform/prompt/message_box.h"


using namespace mline;

const QString TDM_db_m::ZeikomiBeNebikiWarningText =
    QStringLiteral("税込単価では税抜値引きは使用できません。値引き額をクリアします。");
const QString TDM_db_m::ZeikomiTaxBettoWarningText = QStringLiteral("税込単価では消費税別途は選択できません。");
const QString TDM_db_m::TankaMitsumoriNebikiWarningText =
    QStringLiteral("単価見積では値引きは使用できません。値引き額をクリアします。");
const QString TDM_db_m::TankaMitsumoriFukurihiWarningText =
    QStringLiteral("単価見積では法定福利費の計算はできません。");

namespace {

const QString kTankaMitsumori = QStringLiteral("単価見積");
const QString kTaxBetto = QStringLiteral("消費税別途");

// Gives null while no editor is open. kHeader stores this function rather than a tree, so
// F_mitsumori_sub is read at each call and a window opened or closed later is picked up.
TMitsumoriTree *editorTree() { return F_mitsumori_sub ? &F_mitsumori_sub->VST() : nullptr; }

// The estimate's side of the shared header chain: the customer's and the
// cost side, the unit-price estimate switch.
using Line = TMitsumoriTreeData;
// In each pair the first entry is the customer's side (M_) and the second the cost side (Y_). Keep
// that order the same in all the lists, or one side's prefix is combined with the other side's
// quantity and amount.
const dlines::HeaderKind<2, Line> kHeader{&TDM_db_m::CDS_MITSUMORI, {"M_", "Y_"}, {&Line::R_M_SU, &Line::R_Y_SU},
    {&Line::R_M_KEI, &Line::R_Y_KEI}, &editorTree, &TDM_db_m::CalcMitsumoriSumKin, "TANKA_M_FLG"};

}  // namespace

void TDM_db_m::CALC_M_KOJI_KEI(ds::Field &) { dlines::HeaderRules(*this, kHeader).kojiKei(); }
void TDM_db_m::M_ROUMUHI_KESTREL() { dlines::HeaderRules(*this, kHeader).roumuhiKestrel(); }
void TDM_db_m::M_HIKAZEI_KESTREL() { dlines::HeaderRules(*this, kHeader).hikazeiKestrel(); }
void TDM_db_m::CALC_M_H_FUKURIHI(ds::Field &) { dlines::HeaderRules(*this, kHeader).welfare(); }

// Either condition alone sets the flag handed to discountSetText: a unit-price estimate, or tax
// printed apart. Both are exact text comparisons, so the constants must match the stored field
// values.
void TDM_db_m::CDS_MITSUMORIM_AF_NEBIKISetText(ds::Field &Sender, const QString &Text)
{
    ds::ClientDataSet &h = Sender.DataSet();
    discountSetText(Sender, Text,
                    F(h, "TANKA_M_FLG").AsString() == kTankaMitsumori || F(h, "TAX_PRINT").AsString() == kTaxBetto);
}

// Only a change to the unit-price estimate clears fields. Changing back does not restore the
// discounts or the welfare flag.
void TDM_db_m::CDS_MITSUMORITANKA_M_FLGChange(ds::Field &Sender)
{
    ds::ClientDataSet &h = Sender.DataSet();
    if (Sender.AsString() == kTankaMitsumori) {
        // One warning covers both discounts, and it is shown only when at least one is not zero.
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
    // Runs for a change in either direction, and after the clearing above so that the sums no
    // longer include the removed discounts.
    CalcMitsumoriSumKin(dlines::focusedNode(F_mitsumori_sub));
}

void TDM_db_m::CDS_MITSUMORICalcFields(ds::ClientDataSet &DataSet)
{
    dlines::addressFields(DataSet);
    const Money hundred = Money::fromInt(100);
    // Profit is m minus y, and the rate is a percentage of m, not of the cost: 1000 against 800
    // gives 200 and 20, while 800 against 1000 gives -200 and -25.
    auto profit = [&](const char *m, const char *y, const char *rieki, const char *ritsu) {
        const Money mv = num(F(DataSet, m));
        const Money diff = mv - num(F(DataSet, y));
        putMoney(F(DataSet, rieki), diff);
        // A zero m would divide by zero, so the rate is left blank while the profit is still
        // written: 0 against 500 gives -500.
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
    dlines::HeaderRules(*this, kHeader).attach();
    const dlines::FieldHooks hooks{*this, h};
    hooks.onSetText("M_AF_NEBIKI", &TDM_db_m::CDS_MITSUMORIM_AF_NEBIKISetText);
    hooks.onChange("TANKA_M_FLG", &TDM_db_m::CDS_MITSUMORITANKA_M_FLGChange);
    // The lambda captures this, so the data module must outlive the dataset's use of the handler.
    h.OnCalcFields = [this](ds::ClientDataSet &x) { CDS_MITSUMORICalcFields(x); };
}
