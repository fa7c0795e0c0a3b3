#include "masters/custmor_sub.h"

#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QComboBox>
#include <QLineEdit>

namespace masters {

TF_custmor_sub *F_custmor_sub = nullptr;

namespace {

// The estimate's customer fields a new customer starts with, in this order
// (the postal code before the address, whose lookup it would overwrite).
const char *const kFromEstimate[] = {"CUST_NAME", "KEISYO",   "M_SAKI",   "YUBIN", "ADDRESS1", "ADDRESS2",
                                     "ADDRESS3",  "ADDRESS4", "ADDRESS5", "TEL",   "FAX"};

}  // namespace

const PartyKind &CustomerKind()
{
    static const PartyKind kind{.noun = QStringLiteral("顧客"), .prefix = QStringLiteral("CUST"),
                                .table = QStringLiteral("T_CUSTMOR"), .nameCaption = QStringLiteral("顧客名"),
                                .busyText = QStringLiteral("すでに顧客登録画面が開かれています。"), .windowForm = QStringLiteral("F_custmor"),
                                .listForm = QStringLiteral("F_cust_list"), .recordSet = &TDM_db_m::CDS_CUSTMOR, .windowSet = &TDM_db_m::CDS_Q_CUSTMOR,
                                .listSet = &TDM_db_list::CDS_CUST_LIST, .lookupSet = &TDM_db_lookup::CDS_T_CUSTMOR,
                                .editorOpen = [] { return F_custmor_sub != nullptr; }, .runEditor = RunCustomerEditor};
    return kind;
}

TF_custmor_sub::TF_custmor_sub(QWidget *owner) : TPartyDialog(CustomerKind(), owner)
{
    AddCodeRow();
    AddNameRows(KeisyoBox());
    DBE_M_SAKI = Line("DBE_M_SAKI", QStringLiteral("M_SAKI"), QStringLiteral("見積先・請求先を入力します。"), imOpen);
    AddRow(QStringLiteral("見積・請求先"), DBE_M_SAKI);
    AddContactRows();
    AddMemoRow();
}

QVariantMap TF_custmor_sub::StartValues() const { return {{QStringLiteral("LIST_FLG"), QStringLiteral("●")}}; }

void TF_custmor_sub::FirstShown()
{
    ds::ClientDataSet *d = DataSet();
    ds::ClientDataSet *estimate = DM_db_m ? DM_db_m->CDS_MITSUMORI : nullptr;
    if (IsNew() && d && d->Active() && estimate && estimate->Active() && !estimate->IsEmpty()) {
        for (const char *name : kFromEstimate) {
            ds::Field *from = estimate->FindField(QLatin1String(name));
            ds::Field *to = d->FindField(QLatin1String(name));
            if (from && to && !from->IsNull())
                to->SetText(from->AsString());
        }
    }
}

std::optional<SavedRow> RunCustomerEditor(QWidget *owner, const QString &id, const QString &oldCode)
{
    return RunPartyEditor(F_custmor_sub, CustomerKind(), owner, id, oldCode);
}

}  // namespace masters
