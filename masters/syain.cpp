/*
 * Supplies the employee side of the shared pick list and master window: two specs, built from
 * EmployeeKind, tell the generic classes which columns, conditions and delete rules to use. Both
 * specs take their delete from deleteEmployee and their use check from EmployeeUsedBy, so the list
 * and the window judge an employee by the same tables. PickEmployee runs the list modally and
 * returns the chosen id with a copy of its row. F_syain_list is set just for the length of that
 * call, while F_syain is cleared by the window's destructor.
 */
#include "masters/syain.h"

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

// False also when the data module does not exist, so the caller sees a failed delete.
bool deleteEmployee(const QString &id)
{
    return DM_db_m && DM_db_m->SYAIN_DELETE(id);
}

constexpr int kCodeWidth = 10;  // characters of SYAIN_CD

// The code prefix: a value matched at the start of the code, never a part
// of the statement. One longer than the code itself matches nothing (NULL).
SearchStatement codePrefix(const QString &prefix)
{
    // An empty prefix adds no condition, which lists every code.
    if (prefix.isEmpty())
        return {};
    // Ten characters are bound as typed, eleven become NULL, and STARTING WITH NULL is true for no
    // row.
    const QVariant value = UnicodeStrUtils::CountChars(prefix) > kCodeWidth ? QVariant() : QVariant(prefix);
    return {QStringLiteral("AND  SYAIN_CD STARTING WITH :P "), {{QStringLiteral("P"), value}}};
}

KanaPickListSpec listSpec()
{
    KanaPickListSpec k = PartyListSpec(EmployeeKind(), 225);
    k.list.keyWidth = kCodeWidth;
    // 編集 and 削除 follow the rows, not the grid's focus.
    k.list.masterEditNeedsFocus = false;
    k.list.masterFocusOutDisables = false;
    k.conditions = [](const TKanaPickList &, const QString &word) { return codePrefix(word); };
    k.savedCodeToWordBox = false;
    // The message comes from the first table that names the employee. The delete is refused here,
    // before deleteRow is reached.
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
    return k;
}

MasterWindowSpec windowSpec()
{
    MasterWindowSpec s = PartyWindowSpec(EmployeeKind(), {{QStringLiteral("BIRTH"), QStringLiteral("生年月日")}},
                                         {{QStringLiteral("IMAGE1"), QStringLiteral("印鑑画像")},
                                          {QStringLiteral("TAISYOKU"), QStringLiteral("退職"), false}});
    // The condition on SYAIN_ID gives the statement its WHERE, so further conditions can follow as
    // "AND ...".
    s.searchHead = QStringLiteral("SELECT  T_SYAIN. * FROM  T_SYAIN WHERE  SYAIN_ID IS NOT NULL ");
    s.allKeepsKanaRow = true;
    grid::GridColumn image = grid::Column("IMAGE1", {}, 100);
    image.visible = false;
    s.columns = {grid::Column("SYAIN_CD", {}, 80), grid::Column("SYAIN_NAME", {}, 120),
                 grid::Column("TAISYOKU", {}, 40, Qt::AlignCenter)};
    s.columns += PartyContactColumns();
    s.columns += {image, grid::Column("SYAIN_BIKOU", {}, 300)};
    s.initialDirection = QStringLiteral("昇順");
    // Appended to the question PartyWindowSpec has set, so s must be filled by it first.
    s.deleteQuestion += QStringLiteral("\r\n　　使用されている社員は削除されません。");
    s.deleteRow = deleteEmployee;
    // A plain yes or no, without the table's message that the pick list shows.
    s.inUse = [](const QString &id) { return EmployeeUsedBy(id).has_value(); };
    s.printCaption = QStringLiteral("印刷");
    // An employee who has left is marked in red.
    s.drawCell = [](grid::CellDraw &c) {
        if (c.field && c.field->FieldName() == QLatin1String("TAISYOKU") &&
            c.value(QStringLiteral("TAISYOKU")).toString() == kSyainLeftMark)
            c.textColor = Qt::red;
    };
    return s;
}

}  // namespace

// Built once and kept for the program's life, so the returned reference stays valid. The order
// decides which message an employee used in several tables gets.
const QList<EmployeeUse> &EmployeeUses()
{
    static const QList<EmployeeUse> uses = {
        {"T_MITSUMORI", "見積書で使用されているので削除できません。"},
        {"T_SEIKYU", "請求書で使用されているので削除できません。"},
        {"T_TYUMON", "注文書で使用されているので削除できません。"},
    };
    return uses;
}

// Asks the tables one after the other and stops at the first with a row for the id. The data
// module must exist, as its connection is used directly.
std::optional<EmployeeUse> EmployeeUsedBy(const QString &id)
{
    for (const EmployeeUse &u : EmployeeUses()) {
        // A table name cannot be a statement parameter, so it is put into the text from the fixed
        // list above; the id is bound.
        fb::Statement q(
            DM_db_m->SQLC_DB,
            QStringLiteral("SELECT COUNT(*) AS SU FROM %1 WHERE SYAIN_ID = :ID").arg(QLatin1String(u.table)));
        q.set(QStringLiteral("ID"), id);
        q.open();
        // COUNT(*) yields a row even when nothing matches, so the number decides, not the fetch.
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
    // With the word box hidden, the action that would focus it is disabled and gives up its key.
    A_ID_SETFOCUS->setEnabled(false);
    A_ID_SETFOCUS->setShortcut({});
}

TF_syain_list::~TF_syain_list() = default;

// An empty result means either no connection or a list closed without a choice; the caller cannot
// tell which.
std::optional<PickResult> PickEmployee(const PickRequest &request, QWidget *owner)
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return std::nullopt;
    TF_syain_list list(owner);
    F_syain_list = &list;
    // Declared after the list, so the global is cleared before the list is destroyed, on every way
    // out.
    auto clear = qScopeGuard([] { F_syain_list = nullptr; });
    const bool byCode = !request.filter.isEmpty();
    // A filter wins over a locate value when both are given.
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
    // The row is copied by field name while the dataset still stands on the choice; with no row,
    // the value comes back alone.
    if (d->Active() && !d->IsEmpty())
        for (ds::Field *f : d->Fields())
            r.row.insert(f->FieldName(), f->Value());
    return r;
}

// ---------------------------------------------------------------- master window

TF_syain::TF_syain(QWidget *owner) : TMasterWindow(windowSpec(), owner) {}

TF_syain::~TF_syain()
{
    // Another instance may be the registered one, and its pointer must survive this one's end.
    if (F_syain == this)
        F_syain = nullptr;
}

void RegisterEmployeeWindow() { RegisterPartyWindow(QStringLiteral("TF_syain"), F_syain); }

}  // namespace masters
