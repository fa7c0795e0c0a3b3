#include "masters/hattyusaki.h"

#include "app/common/main_helpers.h"
#include "app/frame/main_frame.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "masters/hattyusaki_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace masters {

TF_hattyusaki_list *F_hattyusaki_list = nullptr;
TF_hattyusaki *F_hattyusaki = nullptr;

namespace {

const QString kListMark = QStringLiteral("●");
const QString kJoinHead = QStringLiteral(
    "SELECT  T_HATTYUSAKI. *,  T_H_SYOZOKU. SYOZOKU_CD,  T_H_SYOZOKU. SYOZOKU_NAME FROM  T_HATTYUSAKI "
    "LEFT OUTER JOIN T_H_SYOZOKU ON  T_HATTYUSAKI. SYOZOKU_ID = T_H_SYOZOKU. SYOZOKU_ID ");

// The searched columns of the pick list; the master window adds the
// category name after KEISYO.
QList<SearchColumn> supplierColumns(bool withCategory)
{
    QList<SearchColumn> c = {{QStringLiteral("HATTYUSAKI_CD"), 10},
                             {QStringLiteral("HATTYUSAKI_NAME"), 200},
                             {QStringLiteral("HATTYUSAKI_NAME_KANA"), 200},
                             {QStringLiteral("KEISYO"), 20}};
    if (withCategory)
        c.append({QStringLiteral("SYOZOKU_NAME"), 80});
    c.append({{QStringLiteral("YUBIN"), 16},
              {QStringLiteral("ADDRESS1"), 16},
              {QStringLiteral("ADDRESS2"), 60},
              {QStringLiteral("ADDRESS3"), 80},
              {QStringLiteral("ADDRESS4"), 120},
              {QStringLiteral("ADDRESS5"), 120},
              {QStringLiteral("TEL"), 26},
              {QStringLiteral("FAX"), 26},
              {QStringLiteral("MAIL"), 100},
              {QStringLiteral("HATTYUSAKI_BIKOU"), 400}});
    return c;
}

void refreshSupplierLookup()
{
    if (DM_db_lookup && DM_db_lookup->CDS_T_HATTYUSAKI && DM_db_lookup->CDS_T_HATTYUSAKI->Active())
        DM_db_lookup->CDS_T_HATTYUSAKI->Refresh();
}

// The category condition of the pick list: the shown name's id (the first
// category of that name); an unknown name matches no supplier.
SearchStatement categoryCondition(const QString &name)
{
    SearchStatement st;
    if (name == kAllCategories || name.isEmpty())
        return st;
    QString id;
    ds::ClientDataSet *l = DM_db_lookup ? DM_db_lookup->CDS_T_H_SYOZOKU : nullptr;
    if (l && l->Active()) {
        const QVariant v = l->Lookup(QStringLiteral("SYOZOKU_NAME"), name, QStringLiteral("SYOZOKU_ID"));
        id = v.isNull() ? QString() : v.toString();
    }
    st.sql = QStringLiteral("AND   SYOZOKU_ID = :SYOZOKU_ID ");
    st.params.insert(QStringLiteral("SYOZOKU_ID"), id);
    return st;
}

KanaPickListSpec listSpec()
{
    KanaPickListSpec k;
    PickListSpec &s = k.list;
    s.formName = QStringLiteral("F_hattyusaki_list");
    s.caption = QStringLiteral("発注先リスト");
    s.clientSize = {330, 400};
    s.minimumSize = {330, 100};
    s.masterDataSet = [] { return DM_db_list ? DM_db_list->CDS_HATTYUSAKI_LIST : nullptr; };
    s.masterTable = QStringLiteral("T_HATTYUSAKI");
    s.keyField = QStringLiteral("HATTYUSAKI_ID");
    s.keyWidth = 10;
    s.masterColumns = {grid::Column("HATTYUSAKI_CD", QStringLiteral("コードNo"), 80, Qt::AlignCenter),
                       grid::Column("HATTYUSAKI_NAME", QStringLiteral("発注先名"), 220)};
    s.insertHint = QStringLiteral("発注先を新規登録します。");
    s.loadHint = QStringLiteral("選択している発注先を編集します。");
    s.deleteHint = QStringLiteral("選択している発注先を削除します。");
    s.deleteQuestion =
        QStringLiteral("選択している発注先を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
    k.codeField = QStringLiteral("HATTYUSAKI_CD");
    k.kanaField = QStringLiteral("HATTYUSAKI_NAME_KANA");
    k.searchColumns = supplierColumns(false);
    k.selectHead = QStringLiteral("SELECT  * FROM  T_HATTYUSAKI WHERE  LIST_FLG = '●' ");
    k.orderBy = QStringLiteral(" HATTYUSAKI_CD ");
    k.conditions = [](const TKanaPickList &list, const QString &word) {
        SearchStatement st = WordCondition(list.KanaSpec().searchColumns, word);
        if (auto *self = qobject_cast<const TF_hattyusaki_list *>(&list); self && self->E_H_SYOZOKU) {
            const SearchStatement c = categoryCondition(self->E_H_SYOZOKU->currentText());
            st.sql += c.sql;
            for (auto it = c.params.begin(); it != c.params.end(); ++it)
                st.params.insert(it.key(), it.value());
        }
        return st;
    };
    k.titleSort = {{QStringLiteral("HATTYUSAKI_NAME"), QStringLiteral("HATTYUSAKI_NAME_KANA;HATTYUSAKI_ID")},
                   {QStringLiteral("HATTYUSAKI_CD"), QStringLiteral("HATTYUSAKI_CD;HATTYUSAKI_ID")}};
    k.rightsAction = QStringLiteral("A_M_HATTYUSAKI");
    k.dialogOpen = [] { return F_hattyusaki_sub != nullptr; };
    k.busyText = kSupplierBusyText;
    k.savedCodeToWordBox = false;
    k.recordDialog = [](TKanaPickList &list, const RecordRequest &rq) -> std::optional<SavedRow> {
        const bool edit = rq.kind == RecordRequest::Edit;
        const QString oldCode =
            edit ? list.MasterDataSet()->FieldByName(QStringLiteral("HATTYUSAKI_CD")).AsString() : QString();
        return RunSupplierEditor(&list, edit ? rq.key : QString(), oldCode);
    };
    k.deleteAllowed = [](TKanaPickList &list) {
        if (!SupplierInUse(list.MasterDataSet()->FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString()))
            return true;
        MessageBox::warning(kSupplierInUseText, &list);
        return false;
    };
    k.refreshLookup = refreshSupplierLookup;
    k.wordHint = QStringLiteral("文字列を入力してリストを絞り込みます。(Ctrl+F)");
    return k;
}

void drawListMark(grid::CellDraw &c)
{
    if (!c.gridColumn || c.gridColumn->fieldName != u"LIST_FLG" || !c.painter)
        return;
    c.skipDefault = true;
    c.painter->fillRect(c.rect, c.background);
    if (c.value(QStringLiteral("LIST_FLG")).toString() != kListMark)
        return;
    const int centre = c.rect.left() + c.rect.width() / 2;
    const int top = c.rect.top();
    c.painter->save();
    c.painter->setRenderHint(QPainter::Antialiasing, false);
    c.painter->setPen(QPen(QColor(Qt::darkBlue), 2));
    const QPoint tick[] = {{centre - 5, top + 9}, {centre - 2, top + 12}, {centre + 5, top + 5}};
    c.painter->drawPolyline(tick, 3);
    c.painter->restore();
}

MasterWindowSpec windowSpec()
{
    MasterWindowSpec s;
    s.formName = QStringLiteral("F_hattyusaki");
    s.caption = QStringLiteral("発注先");
    s.title = QStringLiteral("【発注先】");
    s.menuTitle = QStringLiteral("発注先(&A)");
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_Q_HATTYUSAKI : nullptr; };
    s.table = QStringLiteral("T_HATTYUSAKI");
    s.idField = QStringLiteral("HATTYUSAKI_ID");
    s.codeField = QStringLiteral("HATTYUSAKI_CD");
    s.kanaField = QStringLiteral("HATTYUSAKI_NAME_KANA");
    s.searchHead = kJoinHead + QStringLiteral("WHERE  HATTYUSAKI_ID IS NOT NULL ");
    s.allHead = kJoinHead;
    s.searchColumns = supplierColumns(true);
    s.columns = {grid::Column("LIST_FLG", {}, 40, Qt::AlignCenter),
                 grid::Column("HATTYUSAKI_CD", {}, 80),
                 grid::Column("HATTYUSAKI_NAME", {}, 160),
                 grid::Column("SYOZOKU_NAME", {}, 120, Qt::AlignCenter),
                 grid::Column("TEL", {}, 90, Qt::AlignCenter),
                 grid::Column("FAX", {}, 90, Qt::AlignCenter),
                 grid::Column("MAIL", {}, 200),
                 grid::Column("ADDRESS", {}, 300),
                 grid::Column("HATTYUSAKI_BIKOU", {}, 300)};
    s.sortColumnOf = {{QStringLiteral("HATTYUSAKI_NAME"), QStringLiteral("HATTYUSAKI_NAME_KANA")},
                      {QStringLiteral("ADDRESS"), QStringLiteral("YUBIN")}};
    s.initialDirection = QStringLiteral("昇順");
    s.labels = {{QStringLiteral("HATTYUSAKI_CD"), QStringLiteral("コードNo")},
                {QStringLiteral("HATTYUSAKI_NAME"), QStringLiteral("発注先名")},
                {QStringLiteral("HATTYUSAKI_NAME_KANA"), QStringLiteral("ふりがな")},
                {QStringLiteral("KEISYO"), QStringLiteral("敬称")},
                {QStringLiteral("SYOZOKU_CD"), QStringLiteral("発注先区分コードNo")},
                {QStringLiteral("SYOZOKU_NAME"), QStringLiteral("発注先区分")},
                {QStringLiteral("TEL"), QStringLiteral("TEL")},
                {QStringLiteral("FAX"), QStringLiteral("FAX")},
                {QStringLiteral("MAIL"), QStringLiteral("E-mail")},
                {QStringLiteral("YUBIN"), QStringLiteral("郵便番号")},
                {QStringLiteral("ADDRESS1"), QStringLiteral("都道府県")},
                {QStringLiteral("ADDRESS2"), QStringLiteral("市区町村")},
                {QStringLiteral("ADDRESS3"), QStringLiteral("町域")},
                {QStringLiteral("ADDRESS4"), QStringLiteral("番地")},
                {QStringLiteral("ADDRESS5"), QStringLiteral("ビル名等")},
                {QStringLiteral("HATTYUSAKI_BIKOU"), QStringLiteral("備考")}};
    for (int i = 1; i <= 9; ++i)
        s.labels.append({QStringLiteral("T_KOMOKU%1_STR").arg(i), QStringLiteral("タイトル%1").arg(i)});
    for (int i = 1; i <= 9; ++i)
        s.labels.append({QStringLiteral("T_KOMOKU%1").arg(i), QStringLiteral("内容%1").arg(i)});
    s.labels.append({QStringLiteral("LIST_FLG"), QStringLiteral("リスト")});
    s.labels.append({QStringLiteral("ADDRESS"), QStringLiteral("住所"), false});
    s.recordDialog = [](TMasterWindow &w, const QString &id, const QString &code) -> std::optional<QString> {
        const std::optional<SavedRow> saved = RunSupplierEditor(&w, id, code);
        return saved ? std::optional<QString>(saved->id) : std::nullopt;
    };
    s.dialogOpen = [] { return F_hattyusaki_sub != nullptr; };
    s.busyText = kSupplierBusyText;
    s.deleteQuestion = QStringLiteral(
        "選択している発注先を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。\r\n"
        "　　使用されている発注先は削除されません。");
    s.deleteRow = [](const QString &id) { return DM_db_m && DM_db_m->HATTYUSAKI_DELETE(id); };
    s.inUse = SupplierInUse;
    s.refreshLookup = refreshSupplierLookup;
    s.importCall = QStringLiteral("発注先");
    s.printCall = QStringLiteral("発注先一覧表");
    s.printCaption = QStringLiteral("一覧表");
    s.printHint = QStringLiteral("発注先一覧表を印刷します。");
    s.bookCall = QStringLiteral("発注先");
    s.labelCall = QStringLiteral("発注先一覧");
    s.wordHint = QStringLiteral("発注先を検索する文字列を入力します。 (Ctrl+F)");
    s.gridHint = QStringLiteral("ダブルクリックで選択している発注先を編集します。");
    s.insertHint = QStringLiteral("発注先を新規登録します。");
    s.loadHint = QStringLiteral("選択している発注先を編集します。");
    s.deleteHint = QStringLiteral("選択している発注先を削除します。");
    s.allHint = QStringLiteral("登録されているすべての発注先を表示します。");
    s.drawCell = drawListMark;
    return s;
}

}  // namespace

bool SupplierInUse(const QString &HATTYUSAKI_ID)
{
    if (!DM_db_m)
        return true;
    // Estimate and invoice lines, then orders.
    for (const char *table : {"T_MITSUMORI_SUB", "T_TYUMON"}) {
        fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT COUNT(*) AS SU FROM %1 WHERE HATTYUSAKI_ID = :ID")
                                              .arg(QLatin1String(table)));
        q.set(QStringLiteral("ID"), HATTYUSAKI_ID);
        q.open();
        if (q.fetch() && q.asInt64(0) > 0)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- pick list

TF_hattyusaki_list::TF_hattyusaki_list(QWidget *owner) : TKanaPickList(listSpec(), owner)
{
    E_H_SYOZOKU = new QComboBox(TabSheet1);
    E_H_SYOZOKU->setObjectName(QStringLiteral("E_H_SYOZOKU"));
    E_H_SYOZOKU->setEditable(false);
    E_H_SYOZOKU->setToolTip(QStringLiteral("発注先区分を選択します。"));
    MainHelpers::SetImeMode(E_H_SYOZOKU, imClose);
    // The category drop-down at the left of the word box.
    if (auto *box = qobject_cast<QVBoxLayout *>(TabSheet1->layout())) {
        const int at = box->indexOf(E_ID);
        box->removeWidget(E_ID);
        auto *row = new QHBoxLayout;
        row->addWidget(E_H_SYOZOKU, 1);
        row->addWidget(E_ID, 2);
        box->insertLayout(at < 0 ? 0 : at, row);
    }
    setTabOrder(RxDBGrid1, E_H_SYOZOKU);
    setTabOrder(E_H_SYOZOKU, E_ID);

    A_CB_READ = new QAction(this);
    A_CB_READ->setObjectName(QStringLiteral("A_CB_READ"));
    connect(A_CB_READ, &QAction::triggered, this, [this] { A_CB_READExecute(); });
    A_CB_READExecute();
    connect(E_H_SYOZOKU, &QComboBox::currentIndexChanged, this, [this] {
        if (isActiveWindow())
            HATTYUSAKI_LIST_OPEN();
    });
}

TF_hattyusaki_list::~TF_hattyusaki_list()
{
    if (ds::ClientDataSet *d = MasterDataSet(); d && d->Active())
        d->Close();
}

void TF_hattyusaki_list::HATTYUSAKI_LIST_OPEN() { LIST_OPEN(E_ID->currentText()); }

void TF_hattyusaki_list::A_CB_READExecute()
{
    const QSignalBlocker quiet(E_H_SYOZOKU);
    E_H_SYOZOKU->clear();
    E_H_SYOZOKU->addItem(kAllCategories);
    ds::ClientDataSet *l = DM_db_lookup ? DM_db_lookup->CDS_T_H_SYOZOKU : nullptr;
    if (l && l->Active()) {
        const int name = l->FieldByName(QStringLiteral("SYOZOKU_NAME")).Index();
        for (int row = 0; row < l->RecordCount(); ++row)
            E_H_SYOZOKU->addItem(l->VisibleValue(row, name).toString());
    }
    E_H_SYOZOKU->setCurrentIndex(0);
}

std::optional<PickResult> PickSupplier(const PickRequest &request, QWidget *owner)
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return std::nullopt;
    TF_hattyusaki_list list(owner);
    F_hattyusaki_list = &list;
    auto clear = qScopeGuard([] { F_hattyusaki_list = nullptr; });
    list.HATTYUSAKI_LIST_OPEN();
    ds::ClientDataSet *d = list.MasterDataSet();
    if (!request.locate.isEmpty())
        d->Locate(QStringLiteral("HATTYUSAKI_ID"), request.locate);
    return ShowForPick(list);
}

// ---------------------------------------------------------------- master window

TF_hattyusaki::TF_hattyusaki(QWidget *owner) : TMasterWindow(windowSpec(), owner) {}

TF_hattyusaki::~TF_hattyusaki()
{
    if (F_hattyusaki == this)
        F_hattyusaki = nullptr;
}

void RegisterSupplierWindow()
{
    TMainFrame::RegisterChildWindow(QStringLiteral("TF_hattyusaki"), [](TMainFrame &m) -> QWidget * {
        F_hattyusaki = new TF_hattyusaki(&m);
        return F_hattyusaki;
    });
}

}  // namespace masters
