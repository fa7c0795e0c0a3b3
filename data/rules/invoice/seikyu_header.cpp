// The header totals of an invoice: the shared header chain
// (document_header_p.h) on the invoice's one price side with the previous
// billing, and what only the invoice has: the balance after the advance
// payments and the amounts typed negative.
#include "data/rules/document_header_p.h"
#include "data/rules/estimate/mitsumori_line_p.h"
#include "platform/dataset/errors.h"
#include "platform/prompt/message_box.h"


using namespace mline;

namespace {

TSeikyuTree *editorTree() { return F_seikyu_sub ? &F_seikyu_sub->VST() : nullptr; }

// The invoice's side of the shared header chain: one price side and the
// previous billing, whose tax is shown beside the invoice's own.
const dlines::HeaderKind<1, TSeikyuTreeData> kHeader{&TDM_db_m::CDS_SEIKYU, {"S_"}, {&TSeikyuTreeData::R_S_SU},
    {&TSeikyuTreeData::R_S_KEI}, &editorTree, &TDM_db_m::CalcSeikyuSumKin, nullptr, "S_KISEIKYU", "S_KISEIKYU_TAX",
    "S_KEI_TAX"};

}  // namespace

void TDM_db_m::CALC_S_KOJI_KEI(ds::Field &) { dlines::HeaderRules(*this, kHeader).kojiKei(); }
void TDM_db_m::S_ROUMUHI_KESTREL() { dlines::HeaderRules(*this, kHeader).roumuhiKestrel(); }
void TDM_db_m::S_HIKAZEI_KESTREL() { dlines::HeaderRules(*this, kHeader).hikazeiKestrel(); }
void TDM_db_m::CALC_S_H_FUKURIHI(ds::Field &) { dlines::HeaderRules(*this, kHeader).welfare(); }

// ---- Balance and previous billing ----

namespace {
const QString kBalanceCaption = QStringLiteral("差引請求額");
}  // namespace

void TDM_db_m::CALC_SASHIHIKI(ds::Field &Sender)
{
    Q_UNUSED(Sender);
    using Header = dlines::HeaderOf<&TDM_db_m::CDS_SEIKYU>;
    if (!Header::open(*this))
        return;
    Header::edit(*this);
    // Total and advances each fit; what is left to bill may not, and the
    // refusal names it.
    Money balance;
    try {
        balance = Header::num(*this, "S_KEI_KOMI") + Header::num(*this, "UCHIKIN");
    } catch (const ds::DataSetError &e) {
        throw ds::DataSetError(kBalanceCaption + QStringLiteral("：") + e.text());
    }
    putMoney(F(Header::header(*this), "SASHIHIKI"), balance);
}

void TDM_db_m::ADD_MINUS(ds::Field &Sender, const QString &Text)
{
    discountSetText(Sender, Text, false);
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
        dlines::HeaderRules(*this, kHeader).attach();
        const dlines::FieldHooks hooks{*this, h};
        for (const char *n : {"S_AF_NEBIKI", "S_KISEIKYU", "S_KISEIKYU_TAX"})
            hooks.onSetText(n, &TDM_db_m::ADD_MINUS);
        hooks.onChange("S_KEI_KOMI", &TDM_db_m::CALC_SASHIHIKI);
        hooks.onChange("UCHIKIN", &TDM_db_m::CALC_SASHIHIKI);
        h.OnCalcFields = [this](ds::ClientDataSet &x) { CDS_SEIKYUCalcFields(x); };
    }
    AttachSeikyuLineRules();
}
