#include "masters/customers.h"

#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_m.h"
#include "masters/custmor_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QScopeGuard>

namespace masters {

TF_cust_list *F_cust_list = nullptr;
TF_custmor *F_custmor = nullptr;

namespace {

KanaPickListSpec listSpec()
{
    KanaPickListSpec k = PartyListSpec(CustomerKind(), 220);
    k.list.findAction = QStringLiteral("A_CB_WORD_SETFOCUS");
    k.searchColumns = CustomerSearchColumns();
    return k;
}

MasterWindowSpec windowSpec()
{
    MasterWindowSpec s = PartyWindowSpec(
        CustomerKind(), {{QStringLiteral("KEISYO"), QStringLiteral("敬称")}, {QStringLiteral("M_SAKI"), QStringLiteral("見積・請求先")}},
        {});
    s.allHead = QStringLiteral("SELECT  * FROM  T_CUSTMOR ");
    s.searchColumns = CustomerSearchColumns();
    s.columns = {grid::Column("CUST_CD", {}, 80), grid::Column("CUST_NAME", {}, 160), grid::Column("M_SAKI", {}, 120)};
    s.columns += PartyContactColumns();
    s.columns.append(grid::Column("CUST_BIKOU", {}, 300));
    s.deleteRow = [](const QString &id) { return DM_db_m && DM_db_m->CUST_DELETE(id); };
    s.labelCall = QStringLiteral("顧客一覧");
    s.wordHint = QStringLiteral("顧客を検索する文字列を入力します。 (Ctrl+F)");
    return s;
}

}  // namespace

QList<SearchColumn> CustomerSearchColumns()
{
    return {{QStringLiteral("CUST_CD"), 10},   {QStringLiteral("CUST_NAME"), 400},
            {QStringLiteral("CUST_NAME_KANA"), 400}, {QStringLiteral("KEISYO"), 20},
            {QStringLiteral("YUBIN"), 16},     {QStringLiteral("ADDRESS1"), 16},
            {QStringLiteral("ADDRESS2"), 60},  {QStringLiteral("ADDRESS3"), 80},
            {QStringLiteral("ADDRESS4"), 120}, {QStringLiteral("ADDRESS5"), 120},
            {QStringLiteral("TEL"), 26},       {QStringLiteral("FAX"), 26},
            {QStringLiteral("MAIL"), 100},     {QStringLiteral("CUST_BIKOU"), 400}};
}

// ---------------------------------------------------------------- pick list

TF_cust_list::TF_cust_list(QWidget *owner) : TKanaPickList(listSpec(), owner) {}
TF_cust_list::~TF_cust_list() = default;

std::unique_ptr<IPickList> CreateCustList(QWidget *owner)
{
    auto list = std::make_unique<TF_cust_list>(owner);
    F_cust_list = list.get();
    return std::make_unique<TKanaPickListCall>(std::move(list), [] { F_cust_list = nullptr; });
}

std::optional<PickResult> PickCustomer(const PickRequest &request, QWidget *owner)
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return std::nullopt;
    TF_cust_list list(owner);
    F_cust_list = &list;
    auto clear = qScopeGuard([] { F_cust_list = nullptr; });
    list.CUST_LIST_OPEN(QString());
    ds::ClientDataSet *d = list.MasterDataSet();
    if (!d->Locate(QStringLiteral("CUST_NAME"), request.locate))
        d->First();
    return ShowForPick(list);
}

// ---------------------------------------------------------------- master window

TF_custmor::TF_custmor(QWidget *owner) : TMasterWindow(windowSpec(), owner) {}

TF_custmor::~TF_custmor()
{
    if (F_custmor == this)
        F_custmor = nullptr;
}

void RegisterCustomerWindow() { RegisterPartyWindow(QStringLiteral("TF_custmor"), F_custmor); }

}  // namespace masters
