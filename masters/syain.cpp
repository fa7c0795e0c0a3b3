#include "masters/syain.h"

#include "app/frame/main_frame.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "masters/syain_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/text/unicode_str_utils.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QComboBox>
#include <QScopeGuard>

namespace masters {

TF_syain_list *F_syain_list = nullptr;
TF_syain *F_syain = nullptr;

namespace {

const QString kBusyText = QStringLiteral("すでに社員登録画面が開かれています。");
const QString kDeleteQuestion =
    QStringLiteral("選択している社員を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");

void refreshEmployeeLookup()
{
    if (DM_db_lookup && DM_db_lookup->CDS_T_SYAIN && DM_db_lookup->CDS_T_SYAIN->Active())
        DM_db_lookup->CDS_T_SYAIN->Refresh();
}

bool deleteEmployee(const QString &id)
{
    return DM_db_m && DM_db_m->SYAIN_DELETE(id);
}

constexpr int kCodeWidth = 10;  // characters of SYAIN_CD

// The code prefix: a value matched at the start of the code, never a part
// of the statement. One longer than the code itself matches nothing (NULL).
SearchStatement codePrefix(const QString &prefix)
{
    if (prefix.isEmpty())
        return {};
    const QVariant value = UnicodeStrUtils::CountChars(prefix) > kCodeWidth ? QVariant() : QVariant(prefix);
    return {QStringLiteral("AND  SYAIN_CD STARTING WITH :P "), {{QStringLiteral("P"), value}}};
}

KanaPickListSpec listSpec()
{
    KanaPickListSpec k;
    PickListSpec &s = k.list;
    s.formName = QStringLiteral("F_syain_list");
    s.caption = QStringLiteral("社員リスト");
    s.clientSize = {330, 400};
    s.minimumSize = {330, 100};
    s.masterDataSet = [] { return DM_db_list ? DM_db_list->CDS_SYAIN_LIST : nullptr; };
    s.masterTable = QStringLiteral("T_SYAIN");
    s.keyField = QStringLiteral("SYAIN_ID");
    s.keyWidth = kCodeWidth;
    s.masterColumns = {grid::Column("SYAIN_CD", QStringLiteral("コードNo"), 80, Qt::AlignCenter),
                       grid::Column("SYAIN_NAME", QStringLiteral("氏名"), 225)};
    s.insertHint = QStringLiteral("社員を新規登録します。");
    s.loadHint = QStringLiteral("選択している社員を編集します。");
    s.deleteHint = QStringLiteral("選択している社員を削除します。");
    s.deleteQuestion = kDeleteQuestion;
    // 編集 and 削除 follow the rows, not the grid's focus.
    s.masterEditNeedsFocus = false;
    s.masterFocusOutDisables = false;
    k.codeField = QStringLiteral("SYAIN_CD");
    k.kanaField = QStringLiteral("SYAIN_NAME_KANA");
    k.conditions = [](const TKanaPickList &, const QString &word) { return codePrefix(word); };
    k.selectHead = QStringLiteral("SELECT  * FROM  T_SYAIN WHERE  SYAIN_ID IS NOT NULL ");
    k.orderBy = QStringLiteral(" SYAIN_CD ");
    k.titleSort = {{QStringLiteral("SYAIN_NAME"), QStringLiteral("SYAIN_NAME_KANA;SYAIN_ID")},
                   {QStringLiteral("SYAIN_CD"), QStringLiteral("SYAIN_CD;SYAIN_ID")}};
    k.rightsAction = QStringLiteral("A_M_SYAIN");
    k.dialogOpen = [] { return F_syain_sub != nullptr; };
    k.busyText = kBusyText;
    k.recordDialog = [](TKanaPickList &list, const RecordRequest &rq) -> std::optional<SavedRow> {
        QString oldCode;
        if (rq.kind == RecordRequest::Edit)
            oldCode = list.MasterDataSet()->FieldByName(QStringLiteral("SYAIN_CD")).AsString();
        return RunEmployeeEditor(&list, rq.kind == RecordRequest::Edit ? rq.key : QString(), oldCode);
    };
    k.savedCodeToWordBox = false;
    k.deleteAllowed = [](TKanaPickList &list) {
        const QString id = list.MasterDataSet()->FieldByName(QStringLiteral("SYAIN_ID")).AsString();
        if (const std::optional<EmployeeUse> use = EmployeeUsedBy(id)) {
            MessageBox::warning(QString::fromUtf8(use->refusal), &list);
            return false;
        }
        return true;
    };
    k.deleteRow = deleteEmployee;
    k.deleteFailedText = QStringLiteral("社員削除に失敗しました。");
    k.refreshLookup = refreshEmployeeLookup;
    return k;
}

MasterWindowSpec windowSpec()
{
    MasterWindowSpec s;
    s.formName = QStringLiteral("F_syain");
    s.caption = QStringLiteral("社員");
    s.title = QStringLiteral("【社員】");
    s.menuTitle = QStringLiteral("社員(&A)");
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_Q_SYAIN : nullptr; };
    s.table = QStringLiteral("T_SYAIN");
    s.idField = QStringLiteral("SYAIN_ID");
    s.codeField = QStringLiteral("SYAIN_CD");
    s.kanaField = QStringLiteral("SYAIN_NAME_KANA");
    s.searchHead = QStringLiteral("SELECT  T_SYAIN. * FROM  T_SYAIN WHERE  SYAIN_ID IS NOT NULL ");
    s.allKeepsKanaRow = true;
    grid::GridColumn image = grid::Column("IMAGE1", {}, 100);
    image.visible = false;
    s.columns = {grid::Column("SYAIN_CD", {}, 80),
                 grid::Column("SYAIN_NAME", {}, 120),
                 grid::Column("TAISYOKU", {}, 40, Qt::AlignCenter),
                 grid::Column("TEL", {}, 90, Qt::AlignCenter),
                 grid::Column("FAX", {}, 90, Qt::AlignCenter),
                 grid::Column("MAIL", {}, 200),
                 grid::Column("ADDRESS", {}, 300),
                 image,
                 grid::Column("SYAIN_BIKOU", {}, 300)};
    s.sortColumnOf = {{QStringLiteral("SYAIN_NAME"), QStringLiteral("SYAIN_NAME_KANA")},
                      {QStringLiteral("ADDRESS"), QStringLiteral("YUBIN")}};
    s.initialDirection = QStringLiteral("昇順");
    s.labels = {{QStringLiteral("SYAIN_CD"), QStringLiteral("コードNo")},
                {QStringLiteral("SYAIN_NAME"), QStringLiteral("氏名")},
                {QStringLiteral("SYAIN_NAME_KANA"), QStringLiteral("ふりがな")},
                {QStringLiteral("BIRTH"), QStringLiteral("生年月日")},
                {QStringLiteral("TEL"), QStringLiteral("TEL")},
                {QStringLiteral("FAX"), QStringLiteral("FAX")},
                {QStringLiteral("MAIL"), QStringLiteral("E-mail")},
                {QStringLiteral("YUBIN"), QStringLiteral("郵便番号")},
                {QStringLiteral("ADDRESS1"), QStringLiteral("都道府県")},
                {QStringLiteral("ADDRESS2"), QStringLiteral("市区町村")},
                {QStringLiteral("ADDRESS3"), QStringLiteral("町域")},
                {QStringLiteral("ADDRESS4"), QStringLiteral("番地")},
                {QStringLiteral("ADDRESS5"), QStringLiteral("ビル名等")},
                {QStringLiteral("SYAIN_BIKOU"), QStringLiteral("備考")},
                {QStringLiteral("IMAGE1"), QStringLiteral("印鑑画像")},
                {QStringLiteral("TAISYOKU"), QStringLiteral("退職"), false},
                {QStringLiteral("ADDRESS"), QStringLiteral("住所"), false}};
    s.recordDialog = [](TMasterWindow &w, const QString &id, const QString &code) -> std::optional<QString> {
        const std::optional<SavedRow> saved = RunEmployeeEditor(&w, id, code);
        return saved ? std::optional<QString>(saved->id) : std::nullopt;
    };
    s.dialogOpen = [] { return F_syain_sub != nullptr; };
    s.busyText = kBusyText;
    s.deleteQuestion = kDeleteQuestion + QStringLiteral("\r\n　　使用されている社員は削除されません。");
    s.deleteRow = deleteEmployee;
    s.inUse = [](const QString &id) { return EmployeeUsedBy(id).has_value(); };
    s.refreshLookup = refreshEmployeeLookup;
    s.importCall = QStringLiteral("社員");
    s.printCall = QStringLiteral("社員一覧表");
    s.printCaption = QStringLiteral("印刷");
    s.printHint = QStringLiteral("社員一覧表を印刷します。");
    s.bookCall = QStringLiteral("社員");
    s.gridHint = QStringLiteral("ダブルクリックで選択している社員を編集します。");
    s.insertHint = QStringLiteral("社員を新規登録します。");
    s.loadHint = QStringLiteral("選択している社員を編集します。");
    s.deleteHint = QStringLiteral("選択している社員を削除します。");
    s.allHint = QStringLiteral("登録されているすべての社員を表示します。");
    // An employee who has left is marked in red.
    s.drawCell = [](grid::CellDraw &c) {
        if (c.field && c.field->FieldName() == QLatin1String("TAISYOKU") &&
            c.value(QStringLiteral("TAISYOKU")).toString() == kSyainLeftMark)
            c.textColor = Qt::red;
    };
    return s;
}

}  // namespace

const QList<EmployeeUse> &EmployeeUses()
{
    static const QList<EmployeeUse> uses = {
        {"T_MITSUMORI", "見積書で使用されているので削除できません。"},
        {"T_SEIKYU", "請求書で使用されているので削除できません。"},
        {"T_TYUMON", "注文書で使用されているので削除できません。"},
    };
    return uses;
}

std::optional<EmployeeUse> EmployeeUsedBy(const QString &id)
{
    for (const EmployeeUse &u : EmployeeUses()) {
        fb::Statement q(
            DM_db_m->SQLC_DB,
            QStringLiteral("SELECT COUNT(*) AS SU FROM %1 WHERE SYAIN_ID = :ID").arg(QLatin1String(u.table)));
        q.set(QStringLiteral("ID"), id);
        q.open();
        if (q.fetch() && q.asInt64(0) > 0)
            return u;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- pick list

TF_syain_list::TF_syain_list(QWidget *owner) : TKanaPickList(listSpec(), owner)
{
    // No word box and no Ctrl+F: the list is narrowed by kana row alone.
    E_ID->setVisible(false);
    A_ID_SETFOCUS->setEnabled(false);
    A_ID_SETFOCUS->setShortcut({});
}

TF_syain_list::~TF_syain_list() = default;

std::optional<PickResult> PickEmployee(const PickRequest &request, QWidget *owner)
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return std::nullopt;
    TF_syain_list list(owner);
    F_syain_list = &list;
    auto clear = qScopeGuard([] { F_syain_list = nullptr; });
    const bool byCode = !request.filter.isEmpty();
    const QString wanted = byCode ? request.filter : request.locate;
    list.LIST_DATASET_OPEN(QString());
    ds::ClientDataSet *d = list.MasterDataSet();
    if (!d->Locate(byCode ? QStringLiteral("SYAIN_CD") : QStringLiteral("SYAIN_ID"), wanted))
        list.LIST_DATASET_OPEN(wanted);
    list.exec();
    if (!list.SELECT_FLG)
        return std::nullopt;
    PickResult r;
    r.value = list.SYAIN_ID;
    if (d->Active() && !d->IsEmpty())
        for (ds::Field *f : d->Fields())
            r.row.insert(f->FieldName(), f->Value());
    return r;
}

// ---------------------------------------------------------------- master window

TF_syain::TF_syain(QWidget *owner) : TMasterWindow(windowSpec(), owner) {}

TF_syain::~TF_syain()
{
    if (F_syain == this)
        F_syain = nullptr;
}

void RegisterEmployeeWindow()
{
    TMainFrame::RegisterChildWindow(QStringLiteral("TF_syain"), [](TMainFrame &m) -> QWidget * {
        F_syain = new TF_syain(&m);
        return F_syain;
    });
}

}  // namespace masters
