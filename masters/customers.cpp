#include "masters/customers.h"

#include "app/frame/main_frame.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "masters/custmor_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QScopeGuard>

namespace masters {

TF_cust_list *F_cust_list = nullptr;
TF_custmor *F_custmor = nullptr;

namespace {

const QString kDeleteQuestion =
    QStringLiteral("選択している顧客を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");

void refreshCustomerLookup()
{
    if (DM_db_lookup && DM_db_lookup->CDS_T_CUSTMOR && DM_db_lookup->CDS_T_CUSTMOR->Active())
        DM_db_lookup->CDS_T_CUSTMOR->Refresh();
}

KanaPickListSpec listSpec()
{
    KanaPickListSpec k;
    PickListSpec &s = k.list;
    s.formName = QStringLiteral("F_cust_list");
    s.caption = QStringLiteral("顧客リスト");
    s.clientSize = {330, 400};
    s.minimumSize = {330, 100};
    s.masterDataSet = [] { return DM_db_list ? DM_db_list->CDS_CUST_LIST : nullptr; };
    s.masterTable = QStringLiteral("T_CUSTMOR");
    s.keyField = QStringLiteral("CUST_ID");
    s.keyWidth = 10;
    s.masterColumns = {grid::Column("CUST_CD", QStringLiteral("コードNo"), 80, Qt::AlignCenter),
                       grid::Column("CUST_NAME", QStringLiteral("顧客名"), 220)};
    s.insertHint = QStringLiteral("顧客を新規登録します。");
    s.loadHint = QStringLiteral("選択している顧客を編集します。");
    s.deleteHint = QStringLiteral("選択している顧客を削除します。");
    s.deleteQuestion = kDeleteQuestion;
    s.findAction = QStringLiteral("A_CB_WORD_SETFOCUS");
    k.codeField = QStringLiteral("CUST_CD");
    k.kanaField = QStringLiteral("CUST_NAME_KANA");
    k.searchColumns = CustomerSearchColumns();
    k.selectHead = QStringLiteral("SELECT  * FROM  T_CUSTMOR WHERE  CUST_ID IS NOT NULL ");
    k.orderBy = QStringLiteral(" CUST_CD ");
    k.titleSort = {{QStringLiteral("CUST_NAME"), QStringLiteral("CUST_NAME_KANA;CUST_ID")},
                   {QStringLiteral("CUST_CD"), QStringLiteral("CUST_CD;CUST_ID")}};
    k.rightsAction = QStringLiteral("A_M_CUSTMOR");
    k.dialogOpen = [] { return F_custmor_sub != nullptr; };
    k.busyText = QStringLiteral("すでに顧客登録画面が開かれています。");
    k.recordDialog = [](TKanaPickList &list, const RecordRequest &rq) -> std::optional<SavedRow> {
        QString oldCode;
        if (rq.kind == RecordRequest::Edit)
            oldCode = list.MasterDataSet()->FieldByName(QStringLiteral("CUST_CD")).AsString();
        return RunCustomerEditor(&list, rq.kind == RecordRequest::Edit ? rq.key : QString(), oldCode);
    };
    k.refreshLookup = refreshCustomerLookup;
    k.wordHint = QStringLiteral("検索文字列を入力します。(Ctrl+F)");
    return k;
}

MasterWindowSpec windowSpec()
{
    MasterWindowSpec s;
    s.formName = QStringLiteral("F_custmor");
    s.caption = QStringLiteral("顧客");
    s.title = QStringLiteral("【顧客】");
    s.menuTitle = QStringLiteral("顧客(&A)");
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_Q_CUSTMOR : nullptr; };
    s.table = QStringLiteral("T_CUSTMOR");
    s.idField = QStringLiteral("CUST_ID");
    s.codeField = QStringLiteral("CUST_CD");
    s.kanaField = QStringLiteral("CUST_NAME_KANA");
    s.searchHead = QStringLiteral("SELECT  * FROM  T_CUSTMOR WHERE  CUST_ID IS NOT NULL ");
    s.allHead = QStringLiteral("SELECT  * FROM  T_CUSTMOR ");
    s.searchColumns = CustomerSearchColumns();
    s.columns = {grid::Column("CUST_CD", {}, 80),           grid::Column("CUST_NAME", {}, 160),
                 grid::Column("M_SAKI", {}, 120),           grid::Column("TEL", {}, 90, Qt::AlignCenter),
                 grid::Column("FAX", {}, 90, Qt::AlignCenter), grid::Column("MAIL", {}, 200),
                 grid::Column("ADDRESS", {}, 300),          grid::Column("CUST_BIKOU", {}, 300)};
    s.sortColumnOf = {{QStringLiteral("CUST_NAME"), QStringLiteral("CUST_NAME_KANA")},
                      {QStringLiteral("ADDRESS"), QStringLiteral("YUBIN")}};
    s.labels = {{QStringLiteral("CUST_CD"), QStringLiteral("コードNo")},
                {QStringLiteral("CUST_NAME"), QStringLiteral("顧客名")},
                {QStringLiteral("CUST_NAME_KANA"), QStringLiteral("ふりがな")},
                {QStringLiteral("KEISYO"), QStringLiteral("敬称")},
                {QStringLiteral("M_SAKI"), QStringLiteral("見積・請求先")},
                {QStringLiteral("TEL"), QStringLiteral("TEL")},
                {QStringLiteral("FAX"), QStringLiteral("FAX")},
                {QStringLiteral("MAIL"), QStringLiteral("E-mail")},
                {QStringLiteral("YUBIN"), QStringLiteral("郵便番号")},
                {QStringLiteral("ADDRESS1"), QStringLiteral("都道府県")},
                {QStringLiteral("ADDRESS2"), QStringLiteral("市区町村")},
                {QStringLiteral("ADDRESS3"), QStringLiteral("町域")},
                {QStringLiteral("ADDRESS4"), QStringLiteral("番地")},
                {QStringLiteral("ADDRESS5"), QStringLiteral("ビル名等")},
                {QStringLiteral("CUST_BIKOU"), QStringLiteral("備考")},
                {QStringLiteral("ADDRESS"), QStringLiteral("住所"), false}};
    s.recordDialog = [](TMasterWindow &w, const QString &id, const QString &code) -> std::optional<QString> {
        const std::optional<SavedRow> saved = RunCustomerEditor(&w, id, code);
        return saved ? std::optional<QString>(saved->id) : std::nullopt;
    };
    s.dialogOpen = [] { return F_custmor_sub != nullptr; };
    s.busyText = QStringLiteral("すでに顧客登録画面が開かれています。");
    s.deleteQuestion = kDeleteQuestion;
    s.deleteRow = [](const QString &id) { return DM_db_m && DM_db_m->CUST_DELETE(id); };
    s.refreshLookup = refreshCustomerLookup;
    s.importCall = QStringLiteral("顧客");
    s.printCall = QStringLiteral("顧客一覧表");
    s.printCaption = QStringLiteral("一覧表");
    s.printHint = QStringLiteral("顧客一覧表を印刷します。");
    s.bookCall = QStringLiteral("顧客");
    s.labelCall = QStringLiteral("顧客一覧");
    s.wordHint = QStringLiteral("顧客を検索する文字列を入力します。 (Ctrl+F)");
    s.gridHint = QStringLiteral("ダブルクリックで選択している顧客を編集します。");
    s.insertHint = QStringLiteral("顧客を新規登録します。");
    s.loadHint = QStringLiteral("選択している顧客を編集します。");
    s.deleteHint = QStringLiteral("選択している顧客を削除します。");
    s.allHint = QStringLiteral("登録されているすべての顧客を表示します。");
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

void RegisterCustomerWindow()
{
    TMainFrame::RegisterChildWindow(QStringLiteral("TF_custmor"), [](TMainFrame &m) -> QWidget * {
        F_custmor = new TF_custmor(&m);
        return F_custmor;
    });
}

}  // namespace masters
