/*
 * Sets up the supplier pick list and the supplier master window by adapting the specs common to
 * parties. In the pick list, HATTYUSAKI_LIST_OPEN passes on the typed word, and the conditions
 * callback joins it with the category chosen in E_H_SYOZOKU. The master window reads suppliers
 * joined with their categories and is described almost wholly by its spec. Both are given
 * SupplierInUse to keep used suppliers from being deleted. PickSupplier runs the list modally and
 * has to load the rows before it can place the cursor.
 */
#include "masters/hattyusaki.h"

#include "app/common/main_helpers.h"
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
// The outer join keeps suppliers that have no category; an inner join would drop them from the
// master window.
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
    // SYOZOKU_NAME comes from the joined table, so it may be searched only where the statement
    // starts with kJoinHead. The pick list reads T_HATTYUSAKI alone and passes false.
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

// The category condition of the pick list: the shown name's id (the first
// category of that name); an unknown name matches no supplier.
SearchStatement categoryCondition(const QString &name)
{
    SearchStatement st;
    // The entry for all categories and an empty text both add no condition, which leaves the word
    // as the only filter.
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
    KanaPickListSpec k = PartyListSpec(SupplierKind(), 220);
    k.searchColumns = supplierColumns(false);
    // Only suppliers carrying the list mark can be picked here. The mark is written out in the
    // SQL, so it has to stay the same character as kListMark.
    k.selectHead = QStringLiteral("SELECT  * FROM  T_HATTYUSAKI WHERE  LIST_FLG = '●' ");
    k.conditions = [](const TKanaPickList &list, const QString &word) {
        SearchStatement st = WordCondition(list.KanaSpec().searchColumns, word);
        // While the base constructor runs, the object is not yet a TF_hattyusaki_list and the cast
        // gives null; the word then filters alone.
        if (auto *self = qobject_cast<const TF_hattyusaki_list *>(&list); self && self->E_H_SYOZOKU) {
            const SearchStatement c = categoryCondition(self->E_H_SYOZOKU->currentText());
            st.sql += c.sql;
            // Parameters are merged by name, and an equal name would overwrite the word's value,
            // so the category's name must differ from those WordCondition uses.
            for (auto it = c.params.begin(); it != c.params.end(); ++it)
                st.params.insert(it.key(), it.value());
        }
        return st;
    };
    k.savedCodeToWordBox = false;
    k.deleteAllowed = [](TKanaPickList &list) {
        if (!SupplierInUse(list.MasterDataSet()->FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString()))
            return true;
        MessageBox::warning(kSupplierInUseText, &list);
        return false;
    };
    k.wordHint = QStringLiteral("文字列を入力してリストを絞り込みます。(Ctrl+F)");
    return k;
}

// Draws a tick in place of the stored mark. Cells of other columns return before anything is
// changed and keep their default drawing.
void drawListMark(grid::CellDraw &c)
{
    if (!c.gridColumn || c.gridColumn->fieldName != u"LIST_FLG" || !c.painter)
        return;
    c.skipDefault = true;
    // Default drawing is switched off for the whole column, so the background has to be filled
    // here even for rows without a mark.
    c.painter->fillRect(c.rect, c.background);
    if (c.value(QStringLiteral("LIST_FLG")).toString() != kListMark)
        return;
    const int centre = c.rect.left() + c.rect.width() / 2;
    const int top = c.rect.top();
    c.painter->save();
    c.painter->setRenderHint(QPainter::Antialiasing, false);
    c.painter->setPen(QPen(QColor(Qt::darkBlue), 2));
    // In a cell 40 wide starting at 0 the centre is 20, and the tick runs through x 15, 18 and 25
    // at 9, 12 and 5 below the top.
    const QPoint tick[] = {{centre - 5, top + 9}, {centre - 2, top + 12}, {centre + 5, top + 5}};
    c.painter->drawPolyline(tick, 3);
    c.painter->restore();
}

MasterWindowSpec windowSpec()
{
    QList<MasterWindowSpec::FieldLabel> tail;
    // The titles come first and the contents after them, in two loops: for 3 these are
    // T_KOMOKU3_STR as "タイトル3" and T_KOMOKU3 as "内容3".
    for (int i = 1; i <= 9; ++i)
        tail.append({QStringLiteral("T_KOMOKU%1_STR").arg(i), QStringLiteral("タイトル%1").arg(i)});
    for (int i = 1; i <= 9; ++i)
        tail.append({QStringLiteral("T_KOMOKU%1").arg(i), QStringLiteral("内容%1").arg(i)});
    tail.append({QStringLiteral("LIST_FLG"), QStringLiteral("リスト")});
    MasterWindowSpec s = PartyWindowSpec(SupplierKind(),
                                         {{QStringLiteral("KEISYO"), QStringLiteral("敬称")},
                                          {QStringLiteral("SYOZOKU_CD"), QStringLiteral("発注先区分コードNo")},
                                          {QStringLiteral("SYOZOKU_NAME"), QStringLiteral("発注先区分")}},
                                         tail);
    // The search head ends in a WHERE so that conditions beginning with AND can follow; the head
    // for all rows has none.
    s.searchHead = kJoinHead + QStringLiteral("WHERE  HATTYUSAKI_ID IS NOT NULL ");
    s.allHead = kJoinHead;
    s.searchColumns = supplierColumns(true);
    s.columns = {grid::Column("LIST_FLG", {}, 40, Qt::AlignCenter), grid::Column("HATTYUSAKI_CD", {}, 80),
                 grid::Column("HATTYUSAKI_NAME", {}, 160), grid::Column("SYOZOKU_NAME", {}, 120, Qt::AlignCenter)};
    s.columns += PartyContactColumns();
    s.columns.append(grid::Column("HATTYUSAKI_BIKOU", {}, 300));
    s.initialDirection = QStringLiteral("昇順");
    // Appended to the question PartyWindowSpec has already filled in, so it must come after that
    // call.
    s.deleteQuestion += QStringLiteral("\r\n　　使用されている発注先は削除されません。");
    s.deleteRow = [](const QString &id) { return DM_db_m && DM_db_m->HATTYUSAKI_DELETE(id); };
    s.inUse = SupplierInUse;
    s.labelCall = QStringLiteral("発注先一覧");
    s.wordHint = QStringLiteral("発注先を検索する文字列を入力します。 (Ctrl+F)");
    s.drawCell = drawListMark;
    return s;
}

}  // namespace

// Counts the rows that refer to the supplier, table by table, and stops at the first table with a
// hit. Without the data module the answer is true, so that a supplier that cannot be checked
// counts as used and is kept.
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
        // The position is taken before E_ID is removed. If it was 1, the next item moves up to 1,
        // and inserting the row there puts it back in the old place.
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
    // Filled before the signal is connected, so building the window starts no query.
    A_CB_READExecute();
    connect(E_H_SYOZOKU, &QComboBox::currentIndexChanged, this, [this] {
        // A change of category requeries only while this window is active, so one made before it
        // is shown does not.
        if (isActiveWindow())
            HATTYUSAKI_LIST_OPEN();
    });
}

TF_hattyusaki_list::~TF_hattyusaki_list()
{
    if (ds::ClientDataSet *d = MasterDataSet(); d && d->Active())
        d->Close();
}

// Passes only the word; the category is read from the drop-down by the conditions callback when
// the query is built.
void TF_hattyusaki_list::HATTYUSAKI_LIST_OPEN() { LIST_OPEN(E_ID->currentText()); }

void TF_hattyusaki_list::A_CB_READExecute()
{
    // Clearing and refilling change the current index, and each change would otherwise requery.
    // The selection goes back to all categories without a signal, so the rows follow only when the
    // list is opened again.
    const QSignalBlocker quiet(E_H_SYOZOKU);
    E_H_SYOZOKU->clear();
    E_H_SYOZOKU->addItem(kAllCategories);
    ds::ClientDataSet *l = DM_db_lookup ? DM_db_lookup->CDS_T_H_SYOZOKU : nullptr;
    // With the lookup closed, the entry for all categories is the only one. Rows are read by
    // number, so this loop does not step the lookup's cursor.
    if (l && l->Active()) {
        const int name = l->FieldByName(QStringLiteral("SYOZOKU_NAME")).Index();
        for (int row = 0; row < l->RecordCount(); ++row)
            E_H_SYOZOKU->addItem(l->VisibleValue(row, name).toString());
    }
    E_H_SYOZOKU->setCurrentIndex(0);
}

// Gives nothing when the connection check fails; otherwise the result is what ShowForPick returns
// for the list.
std::optional<PickResult> PickSupplier(const PickRequest &request, QWidget *owner)
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return std::nullopt;
    TF_hattyusaki_list list(owner);
    F_hattyusaki_list = &list;
    // Runs before the list is destroyed, since it is declared after it, and so clears the global
    // in time on every way out.
    auto clear = qScopeGuard([] { F_hattyusaki_list = nullptr; });
    list.HATTYUSAKI_LIST_OPEN();
    ds::ClientDataSet *d = list.MasterDataSet();
    // Must follow the opening, as only loaded rows can be found. The result is not checked: a
    // supplier without the list mark is not among the rows, and the list is shown all the same.
    if (!request.locate.isEmpty())
        d->Locate(QStringLiteral("HATTYUSAKI_ID"), request.locate);
    return ShowForPick(list);
}

// ---------------------------------------------------------------- master window

TF_hattyusaki::TF_hattyusaki(QWidget *owner) : TMasterWindow(windowSpec(), owner) {}

TF_hattyusaki::~TF_hattyusaki()
{
    // Cleared only if it still points to this window, so that destroying one window does not
    // unregister another.
    if (F_hattyusaki == this)
        F_hattyusaki = nullptr;
}

void RegisterSupplierWindow() { RegisterPartyWindow(QStringLiteral("TF_hattyusaki"), F_hattyusaki); }

}  // namespace masters
