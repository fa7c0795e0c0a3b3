/*
 * Builds the search-condition dialogs of the estimate, invoice, order, payment and project lists
 * on top of the shared dialog base. Each constructor makes its boxes, adds the rows in screen
 * order, attaches pickers and text handlers, and calls FinishBuilding last, so the saved
 * conditions are loaded through handlers already in place. A code typed, picked or loaded is
 * looked up to fill the name box beside it and a hidden id. State then gathers the rows by number
 * into a plain struct, from which Clauses and Summary are made. The row numbers thus tie
 * constructor, State and registry keys together and must agree in all of them.
 */
#include "lists/conditions/condition_dialogs.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/prompt/wait_cursor.h"

#include <QComboBox>
#include <QCheckBox>
#include <QScopeGuard>

namespace lists::conditions {

// A destructor clears its pointer only while it still points to the dialog being destroyed, so the
// end of one instance doesn't wipe a pointer to another.
TF_mitsumori_sql *F_mitsumori_sql = nullptr;
TF_tyumon_sql *F_tyumon_sql = nullptr;
TF_seikyu_sql *F_seikyu_sql = nullptr;
TF_nyukin_sql *F_nyukin_sql = nullptr;
TF_koji_sql *F_koji_sql = nullptr;

namespace {

// Looks the code up twice, first for its id and then for its name. An empty code, a null or closed
// dataset, an unknown code and a failed lookup all give the same empty match. Callers copy both
// fields unconditionally, so an unknown code also clears the name and id left by the previous one.
CodeMatch findCode(ds::ClientDataSet *d, const char *codeField, const char *nameField, const char *idField,
                   const QString &code)
{
    if (code.isEmpty() || !d)
        return {};
    try {
        if (!d->Active())
            return {};
        const QVariant id = d->Lookup(QLatin1String(codeField), code, QLatin1String(idField));
        if (id.isNull())
            return {};
        return {id.toString(), d->Lookup(QLatin1String(codeField), code, QLatin1String(nameField)).toString()};
    } catch (...) {
        // The lookups run inside textChanged handlers, and Qt doesn't support exceptions thrown
        // out of a slot.
        return {};
    }
}

// The way back from findCode: pick lists return an id, while the box shows a code. It gives an
// empty string when the dataset is absent or closed, or the lookup fails.
QString codeOf(ds::ClientDataSet *d, const char *idField, const char *codeField, const QString &id)
{
    try {
        if (d && d->Active())
            return d->Lookup(QLatin1String(idField), id, QLatin1String(codeField)).toString();
    } catch (...) {
    }
    return {};
}

bool connected() { return DM_db_m && DM_db_m->DB_CONNECT_CHK(); }

// An empty result means there is nothing to write, and the pickers below then leave their box as
// it was. That covers a missing pick list service or connection as well as a pick without a
// result.
std::optional<PickResult> pick(PickKind kind, const PickRequest &rq, QWidget *owner)
{
    if (!PickLists || !connected())
        return std::nullopt;
    // Lives until the function returns, so the cursor object covers the whole pick.
    WaitCursor wait;
    return PickLists->Pick(kind, rq, owner);
}

// Both may be null while the lookup module doesn't exist; findCode and codeOf accept that.
ds::ClientDataSet *employees() { return DM_db_lookup ? DM_db_lookup->CDS_T_SYAIN : nullptr; }
ds::ClientDataSet *suppliers() { return DM_db_lookup ? DM_db_lookup->CDS_T_HATTYUSAKI : nullptr; }

// The pickers shared by the dialogs.
void pickStatus(QWidget *owner, QLineEdit *box)
{
    if (auto r = pick(PickKind::JyokyoFlg, {}, owner))
        TConditionDialog::SetTextWhole(box, r->value);
}

void pickCustomer(QWidget *owner, QLineEdit *box)
{
    // The box's text is passed as the place to start from, not as a filter. What comes back into
    // the box is the customer's name from the picked row, not the result's value.
    PickRequest rq;
    rq.locate = box->text();
    if (auto r = pick(PickKind::Cust, rq, owner))
        TConditionDialog::SetTextWhole(box, r->row.value(QStringLiteral("CUST_NAME")).toString());
}

void pickEmployee(QWidget *owner, QLineEdit *code)
{
    PickRequest rq;
    rq.filter = code->text();
    // Only the code is written here. The change of text triggers the code box's own handler, which
    // fills the name and the id, so the three stay in step. An id that codeOf can't resolve
    // empties the box, and the handler then clears the other two.
    if (auto r = pick(PickKind::Syain, rq, owner))
        TConditionDialog::SetTextWhole(code, codeOf(employees(), "SYAIN_ID", "SYAIN_CD", r->value));
}

void pickSupplier(QWidget *owner, QLineEdit *code, const QString &currentId)
{
    // Suppliers are located by id, so the caller passes the id that belongs to the code now in the
    // box rather than the code itself.
    PickRequest rq;
    rq.locate = currentId;
    if (auto r = pick(PickKind::Hattyusaki, rq, owner))
        TConditionDialog::SetTextWhole(code, codeOf(suppliers(), "HATTYUSAKI_ID", "HATTYUSAKI_CD", r->value));
}

void pickPhrase(QWidget *owner, PickKind kind, QLineEdit *box, const QString &restrict,
                const QString &call = QStringLiteral("見積"))
{
    PickRequest rq;
    rq.filter = box->text();
    rq.call = call;
    // The same restriction goes into both fields of the request; an empty one, as the item picker
    // passes, names no item.
    rq.parentName = restrict;
    rq.komokuName = restrict;
    if (auto r = pick(kind, rq, owner))
        TConditionDialog::SetTextWhole(box, r->value);
}

}  // namespace

CodeMatch FindEmployee(const QString &code) { return findCode(employees(), "SYAIN_CD", "SYAIN_NAME", "SYAIN_ID", code); }
CodeMatch FindSupplier(const QString &code)
{
    return findCode(suppliers(), "HATTYUSAKI_CD", "HATTYUSAKI_NAME", "HATTYUSAKI_ID", code);
}

// ---------------------------------------------------------------- estimates and invoices

// The employee row of every list's conditions (declared with the dialog
// base, built here beside the employee pick list and code lookup).
void TConditionDialog::MakeEmployeeBoxes(ui::ButtonEdit *&code, QLineEdit *&name)
{
    // The two flags keep the input method closed for the code and centre its text.
    code = MakeButtonEdit("E_SYAIN_CD", 10, "担当のコード番号を入力します。", false, true);
    name = MakeNameBox("E_SYAIN_NAME");
}

TConditionDialog::Row &TConditionDialog::AddEmployeeRow(int n, ui::ButtonEdit *code, QLineEdit *name, QString &id,
                                                        QGridLayout *grid)
{
    // `id` is captured by reference in the handler below, so it must live as long as the dialog;
    // the callers pass a member of their own.
    Row &row = AddCodeRow(n, "担当者", code, name, grid);
    SetPicker(code, [this, code] { pickEmployee(this, code); });
    PickOnEnterWhenUnknown(code, name);
    // textChanged also fires for text set by the program, so typing, picking and loading a saved
    // code all pass through here. It has to be connected before FinishBuilding, or a loaded code
    // would come up without its name and id.
    connect(code, &QLineEdit::textChanged, this, [code, name, &id] {
        const CodeMatch m = FindEmployee(code->text());
        name->setText(m.name);
        id = m.id;
    });
    return row;
}

// The common body of the estimate and invoice dialogs; the form supplies the texts, the size, the
// length limit of the status and the kind. form.kind is dereferenced at once, so it must not be
// null.
TDocumentSqlDialog::TDocumentSqlDialog(const DocumentSqlForm &form, QWidget *owner)
    : TConditionDialog(form.formName, form.listKey, form.caption, form.instruction, owner), kind_(*form.kind)
{
    resize(form.width, form.height);
    // The kind's name becomes part of the labels and hints: a name of 見積 would give the titles
    // 見積No, 見積日 and 見積先.
    const QString &word = kind_.name;
    E_JYOKYO_FLG = MakeButtonEdit("E_JYOKYO_FLG", form.statusLength, "状況を入力します。", true);
    E_M_NO = MakeEdit("E_M_NO", 38, word + "Noを入力します。", false);
    E_CUST_NAME = MakeButtonEdit("E_CUST_NAME", 398, "顧客名を入力します。", true);
    E_M_SAKI = MakeEdit("E_M_SAKI", 198, word + "先を入力します。", true);
    E_KOJI_NAME = MakeEdit("E_KOJI_NAME", 198, "工事名を入力します。", true);
    E_KOJI_BASYO = MakeEdit("E_KOJI_BASYO", 198, "工事場所を入力します。", true);
    MakeEmployeeBoxes(E_SYAIN_CD, E_SYAIN_NAME);
    E_BIKOU = MakeEdit("E_BIKOU", 200, "メモを入力します。", true);
    E_KOMOKU_NAME = MakeButtonEdit("E_KOMOKU_NAME", 398, "項目を入力します。", true);
    E_SHIYO = MakeButtonEdit("E_SHIYO", 398, "規格・摘要を入力します。", true);
    E_TEKIYO = MakeButtonEdit("E_TEKIYO", 198, "備考を入力します。", true);
    // Only kinds with a supplier line get these two boxes. The later steps test E_HATTYUSAKI_CD
    // for null instead of asking the kind again.
    if (kind_.supplierLine) {
        E_HATTYUSAKI_CD = MakeButtonEdit("E_HATTYUSAKI_CD", 10, "発注先のコード番号を入力します。", false, true);
        E_HATTYUSAKI_NAME = MakeNameBox("E_HATTYUSAKI_NAME");
    }
    E_MEMO = MakeEdit("E_MEMO", 200, "メモを入力します。", true);

    // The order of the calls sets the order on screen and of saving, while the number only
    // identifies a row. Number 8 comes first here, for example, and State still reads the status
    // as row 8. Rows can be moved freely, but a changed number must be changed in State too.
    QGridLayout *head = AddGroup(QStringLiteral(" 表紙 "));
    AddTextRow(8, "状況", E_JYOKYO_FLG, Ops::Two, head);
    AddTextRow(7, word + "No", E_M_NO, Ops::Three, head);
    AddDateRow(3, word + "日", word + "日", word + "日を入力します。", head);
    AddTextRow(2, "顧客名", E_CUST_NAME, Ops::Three, head);
    AddTextRow(1, word + "先", E_M_SAKI, Ops::Three, head);
    AddTextRow(4, "工事名", E_KOJI_NAME, Ops::Three, head);
    AddTextRow(12, "工事場所", E_KOJI_BASYO, Ops::Three, head);
    AddEmployeeRow(5, E_SYAIN_CD, E_SYAIN_NAME, SQL_SYAIN_ID, head);
    AddTextRow(6, "メモ", E_BIKOU, Ops::Three, head);
    QGridLayout *lines = AddGroup(QStringLiteral(" 内訳 "));
    AddTextRow(9, "項目", E_KOMOKU_NAME, Ops::Three, lines);
    AddTextRow(10, "規格・摘要", E_SHIYO, Ops::Three, lines);
    AddTextRow(11, "備考", E_TEKIYO, Ops::Three, lines);
    if (E_HATTYUSAKI_CD)
        AddCodeRow(13, "予定発注先", E_HATTYUSAKI_CD, E_HATTYUSAKI_NAME, lines);
    AddTextRow(14, "メモ", E_MEMO, Ops::Three, lines);

    const QString call = word;
    SetPicker(E_JYOKYO_FLG, [this] { pickStatus(this, E_JYOKYO_FLG); });
    SetPicker(E_CUST_NAME, [this] { pickCustomer(this, E_CUST_NAME); });
    if (E_HATTYUSAKI_CD)
        SetPicker(E_HATTYUSAKI_CD, [this] { pickSupplier(this, E_HATTYUSAKI_CD, SQL_HATTYUSAKI_ID); });
    SetPicker(E_KOMOKU_NAME, [this, call] { pickPhrase(this, PickKind::Komoku, E_KOMOKU_NAME, QString(), call); });
    // The item is read when the picker runs, not when it is attached, so the specification list
    // follows whatever item the box holds at that moment. The remarks picker below does the same.
    SetPicker(E_SHIYO, [this, call] { pickPhrase(this, PickKind::Shiyo, E_SHIYO, E_KOMOKU_NAME->text(), call); });
    SetPicker(E_TEKIYO, [this, call] { pickPhrase(this, PickKind::Tekiyo, E_TEKIYO, E_KOMOKU_NAME->text(), call); });
    if (E_HATTYUSAKI_CD)
        connect(E_HATTYUSAKI_CD, &QLineEdit::textChanged, this, &TDocumentSqlDialog::E_HATTYUSAKI_CDChange);
    // Has to stay last: it loads the saved conditions, which needs every row present and the
    // supplier handler connected.
    FinishBuilding();
}

// Runs on each change of the supplier code, whether typed, picked or loaded. An unknown or empty
// code clears both the name and the id, so the id never belongs to an earlier code.
void TDocumentSqlDialog::E_HATTYUSAKI_CDChange()
{
    if (!E_HATTYUSAKI_CD)
        return;
    const CodeMatch m = FindSupplier(E_HATTYUSAKI_CD->text());
    E_HATTYUSAKI_NAME->setText(m.name);
    SQL_HATTYUSAKI_ID = m.id;
}

// Reads the boxes anew on every call, so the result follows the dialog's present state. The
// numbers are those given to the rows in the constructor. The employee and supplier rows also need
// the id their handlers keep, because the row itself holds only code and name.
DocumentConditions TDocumentSqlDialog::State() const
{
    DocumentConditions c;
    c.jyokyo = Text(8);
    c.no = Text(7);
    c.date = Date(3);
    c.custName = Text(2);
    c.saki = Text(1);
    c.kojiName = Text(4);
    c.kojiBasyo = Text(12);
    c.syain = Id(5, SQL_SYAIN_ID);
    c.bikou = Text(6);
    c.komokuName = Text(9);
    c.shiyo = Text(10);
    c.tekiyo = Text(11);
    // Without a supplier line there is no row 13 to read, and the condition keeps its default.
    if (E_HATTYUSAKI_CD)
        c.hattyusaki = Id(13, SQL_HATTYUSAKI_ID);
    c.memo = Text(14);
    return c;
}

// Clauses and Summary each take a fresh State, so both describe the same conditions as long as
// nothing is changed between the two calls.
ConditionClauses TDocumentSqlDialog::Clauses() const { return DocumentClauses(State(), kind_); }
QString TDocumentSqlDialog::Summary() const { return DocumentSummary(State(), kind_); }

// The numbers are the width, the height and the status length: a window of 480 by 530 with at most
// 18 typed characters in the status box.
TF_mitsumori_sql::TF_mitsumori_sql(QWidget *owner)
    : TDocumentSqlDialog({QStringLiteral("F_mitsumori_sql"), QStringLiteral("F_mitsumori"),
                          QStringLiteral("見積書抽出条件"), QStringLiteral("表示する見積書を絞り込む条件を指定してください。"),
                          480, 530, 18, &EstimateConditionKind()},
                         owner)
{
}

TF_mitsumori_sql::~TF_mitsumori_sql()
{
    if (F_mitsumori_sql == this)
        F_mitsumori_sql = nullptr;
}

// Differs from the estimate dialog only in its form data: other texts and keys, a height of 500, a
// status limit of 20 and the invoice kind.
TF_seikyu_sql::TF_seikyu_sql(QWidget *owner)
    : TDocumentSqlDialog({QStringLiteral("F_seikyu_sql"), QStringLiteral("F_seikyu"), QStringLiteral("請求書抽出条件"),
                          QStringLiteral("表示する請求書を絞り込む条件を指定してください。"), 480, 500, 20,
                          &InvoiceConditionKind()},
                         owner)
{
}

TF_seikyu_sql::~TF_seikyu_sql()
{
    if (F_seikyu_sql == this)
        F_seikyu_sql = nullptr;
}

// ---------------------------------------------------------------- orders

TF_tyumon_sql::TF_tyumon_sql(QWidget *owner)
    : TConditionDialog(QStringLiteral("F_tyumon_sql"), QStringLiteral("F_tyumon"), QStringLiteral("注文書抽出条件"),
                       QStringLiteral("表示する注文書を絞り込む条件を指定してください。"), owner)
{
    resize(475, 322);
    E_JYOKYO_FLG = MakeButtonEdit("E_JYOKYO_FLG", 20, "状況を入力します。", true);
    E_T_NO = MakeEdit("E_T_NO", 38, "注文Noを入力します。", false);
    E_HATTYUSAKI_CD = MakeButtonEdit("E_HATTYUSAKI_CD", 10, "発注先のコード番号を入力します。", false, true);
    E_HATTYUSAKI_NAME = MakeNameBox("E_HATTYUSAKI_NAME");
    E_KOJI_NAME = MakeEdit("E_KOJI_NAME", 198, "工事名を入力します。", true);
    E_BASYO = MakeEdit("E_BASYO", 198, "工事場所を入力します。", true);
    MakeEmployeeBoxes(E_SYAIN_CD, E_SYAIN_NAME);
    E_BIKOU = MakeEdit("E_BIKOU", 400, "メモを入力します。", true);

    // Row numbers count per dialog: 2 is the supplier here but the customer name in the estimate
    // and invoice dialogs. No grid is passed, so all rows go into the dialog's own grid.
    AddTextRow(8, "状況", E_JYOKYO_FLG, Ops::Two);
    AddTextRow(7, "注文No", E_T_NO, Ops::Three);
    AddDateRow(3, "注文日", "注文日", "見積日を入力します。");
    AddCodeRow(2, "発注先", E_HATTYUSAKI_CD, E_HATTYUSAKI_NAME);
    AddTextRow(1, "工事場所", E_BASYO, Ops::Three);
    AddTextRow(4, "工事名", E_KOJI_NAME, Ops::Three);
    AddEmployeeRow(5, E_SYAIN_CD, E_SYAIN_NAME, SQL_SYAIN_ID);
    AddTextRow(6, "備考", E_BIKOU, Ops::Three);

    SetPicker(E_JYOKYO_FLG, [this] { pickStatus(this, E_JYOKYO_FLG); });
    SetPicker(E_HATTYUSAKI_CD, [this] { pickSupplier(this, E_HATTYUSAKI_CD, SQL_HATTYUSAKI_ID); });
    // An empty name box is the sign of an unknown code, so this relies on E_HATTYUSAKI_CDChange
    // refreshing the name at each change of the code.
    PickOnEnterWhenUnknown(E_HATTYUSAKI_CD, E_HATTYUSAKI_NAME);
    connect(E_HATTYUSAKI_CD, &QLineEdit::textChanged, this, &TF_tyumon_sql::E_HATTYUSAKI_CDChange);
    FinishBuilding();
}

TF_tyumon_sql::~TF_tyumon_sql()
{
    if (F_tyumon_sql == this)
        F_tyumon_sql = nullptr;
}

// The supplier boxes are built unconditionally in this dialog, so no null test is needed here.
void TF_tyumon_sql::E_HATTYUSAKI_CDChange()
{
    const CodeMatch m = FindSupplier(E_HATTYUSAKI_CD->text());
    E_HATTYUSAKI_NAME->setText(m.name);
    SQL_HATTYUSAKI_ID = m.id;
}

// The supplier is row 2 and the employee row 5; both pass the id kept by their handlers along with
// the row.
OrderConditions TF_tyumon_sql::State() const
{
    OrderConditions c;
    c.jyokyo = Text(8);
    c.tNo = Text(7);
    c.hakkoDate = Date(3);
    c.hattyusaki = Id(2, SQL_HATTYUSAKI_ID);
    c.kojiName = Text(4);
    c.kojiBasyo = Text(1);
    c.syain = Id(5, SQL_SYAIN_ID);
    c.bikou = Text(6);
    return c;
}

ConditionClauses TF_tyumon_sql::Clauses() const { return OrderClauses(State()); }
QString TF_tyumon_sql::Summary() const { return OrderSummary(State()); }

// ---------------------------------------------------------------- payments

TF_nyukin_sql::TF_nyukin_sql(QWidget *owner)
    : TConditionDialog(QStringLiteral("F_nyukin_sql"), QStringLiteral("F_nyukin"), QStringLiteral("入金伝票抽出条件"),
                       QStringLiteral("表示する入金伝票を絞り込む条件を指定してください。"), owner)
{
    resize(475, 298);
    E_S_NO = MakeButtonEdit("E_S_NO", 40, "請求Noを入力します。", false, true);
    E_KOJI_NAME2 = MakeNameBox("E_KOJI_NAME2");
    E_CUST_NAME = MakeButtonEdit("E_CUST_NAME", 398, "顧客名を入力します。", true);
    E_KOJI_NAME = MakeEdit("E_KOJI_NAME", 198, "工事名を入力します。", true);
    E_BASYO = MakeEdit("E_BASYO", 198, "工事場所を入力します。", true);
    // A fixed text in a read-only box. Row 5 has no code box, so the user can change only its tick
    // and its operator.
    E_UCHIKIN_FLG = MakeNameBox("E_UCHIKIN_FLG");
    E_UCHIKIN_FLG->setText(QStringLiteral("内金"));
    E_BIKOU = MakeEdit("E_BIKOU", 198, "メモを入力します。", true);

    AddCodeRow(7, "請求No", E_S_NO, E_KOJI_NAME2);
    AddDateRow(3, "入金日", "入金日", "入金日を入力します。");
    AddTextRow(2, "顧客名", E_CUST_NAME, Ops::Three);
    AddTextRow(4, "工事名", E_KOJI_NAME, Ops::Three);
    AddTextRow(1, "工事場所", E_BASYO, Ops::Three);
    AddCodeRow(5, "入金区分", nullptr, E_UCHIKIN_FLG);
    AddTextRow(6, "備考", E_BIKOU, Ops::Three);

    // The invoice has a picker of its own because the picked row sets number, project name and id
    // together, under the flag that silences E_S_NOChange.
    SetPicker(E_S_NO, [this] { A_SEIKYU_LISTExecute(); });
    SetPicker(E_CUST_NAME, [this] { pickCustomer(this, E_CUST_NAME); });
    connect(E_S_NO, &QLineEdit::textChanged, this, &TF_nyukin_sql::E_S_NOChange);
    // Must be called from this constructor and not from the base's: during base construction a
    // virtual call would reach the base's LoadRow instead of the one below, and the invoice row
    // needs its own.
    FinishBuilding();
}

TF_nyukin_sql::~TF_nyukin_sql()
{
    if (F_nyukin_sql == this)
        F_nyukin_sql = nullptr;
}

// Resolves a typed invoice number to an id. One match fills in id and project name, no match
// clears both, and several matches open the pick list. It runs at every change of the text, so
// each keystroke queries the database.
void TF_nyukin_sql::E_S_NOChange()
{
    // The flag is set while code writes the number together with its id and name. Without it that
    // write would start a new lookup, which could replace the id or open the pick list again.
    if (E_S_NO_CHANGE_FLG || !connected())
        return;
    struct Invoice {
        QString id, no, kojiName;
    };
    std::vector<Invoice> found;
    try {
        fb::Statement s(DM_db_m->SQLC_DB, QStringLiteral("SELECT S_ID, S_NO, KOJI_NAME FROM T_SEIKYU WHERE S_NO = :S_NO"));
        s.set(QStringLiteral("S_NO"), E_S_NO->text());
        s.open();
        while (s.fetch())
            found.push_back({s.asString(0), s.asString(1), s.asString(2)});
    } catch (...) {
        // Drops rows read before the failure. If the query broke after the first of two rows, the
        // single row left would otherwise pass for a unique match.
        found.clear();
    }
    if (found.size() == 1) {
        SQL_S_ID = found.front().id;
        E_KOJI_NAME2->setText(found.front().kojiName);
        return;
    }
    // Cleared before the pick list opens, so cancelling it leaves no id or name from the previous
    // number.
    SQL_S_ID.clear();
    E_KOJI_NAME2->clear();
    if (found.empty() || !PickLists)
        return;
    // Several invoices share the number: the user picks one.
    PickRequest rq;
    rq.locate = E_S_NO->text();
    std::optional<PickResult> r;
    {
        WaitCursor wait;
        r = PickLists->Pick(PickKind::Seikyu, rq, this);
    }
    if (!r)
        return;
    // From here on the number is written by code, and textChanged fires during that write. The
    // scope guard resets the flag on every way out, including an exception.
    E_S_NO_CHANGE_FLG = true;
    auto restore = qScopeGuard([this] { E_S_NO_CHANGE_FLG = false; });
    SetTextWhole(E_S_NO, r->row.value(QStringLiteral("S_NO")).toString());
    E_KOJI_NAME2->setText(r->row.value(QStringLiteral("KOJI_NAME")).toString());
    // The id comes from the picked row, since the number alone doesn't tell apart the invoices
    // that share it.
    SQL_S_ID = r->row.value(QStringLiteral("S_ID")).toString();
}

void TF_nyukin_sql::A_SEIKYU_LISTExecute()
{
    if (!PickLists || !connected())
        return;
    // Set before the pick list opens, so it also covers any change of the number while the list is
    // up. Returning without a result leaves number, name and id untouched, and the guard still
    // resets the flag.
    E_S_NO_CHANGE_FLG = true;
    auto restore = qScopeGuard([this] { E_S_NO_CHANGE_FLG = false; });
    std::optional<PickResult> r;
    {
        WaitCursor wait;
        r = PickLists->Pick(PickKind::Seikyu, {}, this);
    }
    if (!r)
        return;
    SetTextWhole(E_S_NO, r->row.value(QStringLiteral("S_NO")).toString());
    E_KOJI_NAME2->setText(r->row.value(QStringLiteral("KOJI_NAME")).toString());
    SQL_S_ID = r->row.value(QStringLiteral("S_ID")).toString();
}

// Puts a known invoice into the dialog: ticks row 7, selects its first operator and writes number,
// name and id under the flag. No lookup runs, so the three arguments must belong to the same
// invoice.
void TF_nyukin_sql::SetInvoice(const QString &sId, const QString &sNo, const QString &kojiName)
{
    E_S_NO_CHANGE_FLG = true;
    auto restore = qScopeGuard([this] { E_S_NO_CHANGE_FLG = false; });
    JOKEN_ON_SUB(7);
    CB(7)->setCurrentIndex(0);
    SetTextWhole(E_S_NO, sNo);
    E_KOJI_NAME2->setText(kojiName);
    SQL_S_ID = sId;
}

void TF_nyukin_sql::SaveRow(const Row &row, os::Registry &reg)
{
    // Row 5 has no value to store, only tick and operator: ticked with the first operator it saves
    // CheckBox5 = 1 and CB5 = 0.
    if (row.n == 5) {
        reg.WriteInteger(QStringLiteral("CheckBox5"), row.check->isChecked() ? 1 : 0);
        reg.WriteInteger(QStringLiteral("CB5"), row.op->currentIndex());
        return;
    }
    TConditionDialog::SaveRow(row, reg);
    // Saved beside the number because several invoices may share that number; LoadRow finds the
    // invoice again by this id.
    if (row.n == 7)
        reg.WriteString(QStringLiteral("SQL_S_ID"), SQL_S_ID);
}

// Only the invoice row is loaded specially; the others, row 5 included, go to the base.
void TF_nyukin_sql::LoadRow(const Row &row, const os::Registry &reg)
{
    if (row.n != 7) {
        TConditionDialog::LoadRow(row, reg);
        return;
    }
    // A missing value compares unequal to 1 as well, so a row never saved or saved unticked stays
    // as it was built.
    if (reg.ReadInteger(QStringLiteral("CheckBox7")) != std::optional<int>(1))
        return;
    // Keeps the restored number from starting a lookup, which could open the pick list while the
    // dialog is still being built.
    E_S_NO_CHANGE_FLG = true;
    auto restore = qScopeGuard([this] { E_S_NO_CHANGE_FLG = false; });
    JOKEN_ON_SUB(7);
    SQL_S_ID = reg.ReadString(QStringLiteral("SQL_S_ID")).value_or(QString());
    // With a saved id the number and name are read afresh, so an invoice renumbered since the last
    // save shows its present number. If the query fails or finds no row, both boxes are left
    // empty.
    if (!SQL_S_ID.isEmpty()) {
        // The invoice's current number and project name.
        QString no, name;
        try {
            if (DM_db_m) {
                fb::Statement s(DM_db_m->SQLC_DB,
                                QStringLiteral("SELECT S_NO, KOJI_NAME FROM T_SEIKYU WHERE S_ID = :S_ID"));
                s.set(QStringLiteral("S_ID"), SQL_S_ID);
                s.open();
                if (s.fetch()) {
                    no = s.asString(0);
                    name = s.asString(1);
                }
            }
        } catch (...) {
        }
        SetTextWhole(E_S_NO, no);
        E_KOJI_NAME2->setText(name);
    } else {
        // Without an id only the saved number returns; the flag is still set, so no lookup adds a
        // project name.
        SetTextWhole(E_S_NO, reg.ReadString(QStringLiteral("E_S_NO")).value_or(QString()));
    }
    const std::optional<int> op = reg.ReadInteger(QStringLiteral("CB7"));
    // Accepts only an index the box really has: with two entries, 0 and 1 are taken, while -1 or 2
    // leaves the selection alone.
    if (op && *op >= 0 && *op < row.op->count())
        row.op->setCurrentIndex(*op);
}

// The invoice's id and project name are added separately, because Text(7) receives only the row
// number and can't know the id.
PaymentConditions TF_nyukin_sql::State() const
{
    PaymentConditions c;
    c.sNo = Text(7);
    c.sId = SQL_S_ID;
    c.sKojiName = E_KOJI_NAME2->text();
    c.nyukinDate = Date(3);
    c.custName = Text(2);
    c.kojiName = Text(4);
    c.kojiBasyo = Text(1);
    c.uchikin = Text(5);
    c.bikou = Text(6);
    return c;
}

ConditionClauses TF_nyukin_sql::Clauses() const { return PaymentClauses(State()); }
QString TF_nyukin_sql::Summary() const { return PaymentSummary(State()); }

// ---------------------------------------------------------------- projects

TF_koji_sql::TF_koji_sql(QWidget *owner)
    : TConditionDialog(QStringLiteral("F_koji_sql"), QStringLiteral("F_koji"), QStringLiteral("工事抽出条件"),
                       QStringLiteral("表示する工事を絞り込む条件を指定してください。"), owner)
{
    resize(475, 360);
    E_KOJI_CD = MakeEdit("E_KOJI_CD", 10, "工事のコードNoを入力します。", false);
    E_CUST_NAME = MakeButtonEdit("E_CUST_NAME", 398, "顧客名を入力します。", true);
    E_KOJI_NAME = MakeEdit("E_KOJI_NAME", 198, "工事名を入力します。", true);
    E_BASYO = MakeEdit("E_BASYO", 198, "工事場所を入力します。", true);
    E_JYOKYO_FLG = MakeButtonEdit("E_JYOKYO_FLG", 20, "状況を入力します。", true);
    MakeEmployeeBoxes(E_SYAIN_CD, E_SYAIN_NAME);
    E_BIKOU = MakeEdit("E_BIKOU", 400, "メモを入力します。", true);

    AddTextRow(7, "工事No", E_KOJI_CD, Ops::Two);
    AddTextRow(2, "顧客名", E_CUST_NAME, Ops::Three);
    AddTextRow(4, "工事名", E_KOJI_NAME, Ops::Three);
    AddTextRow(1, "工事場所", E_BASYO, Ops::Three);
    AddTextRow(5, "状況", E_JYOKYO_FLG, Ops::Two);
    // The boxes are taken out before the next row is added. The rows are kept in a vector, and its
    // growth can move them and leave this reference dangling. As the first date row, these boxes
    // also serve as E_S_DATE and E_E_DATE; the explicit names keep the three ranges apart.
    const Row &kokiS = AddDateRow(8, "着工日", "着工日", "着工日を入力します。", nullptr, "E_KOKI_S_S", "E_KOKI_S_E");
    E_KOKI_S_S = kokiS.values[0];
    E_KOKI_S_E = kokiS.values[1];
    const Row &kokiE = AddDateRow(3, "完成日", "完成日", "完成日を入力します。", nullptr, "E_KOKI_E_S", "E_KOKI_E_E");
    E_KOKI_E_S = kokiE.values[0];
    E_KOKI_E_E = kokiE.values[1];
    const Row &kDate = AddDateRow(9, "契約日", "契約日", "契約日を入力します。", nullptr, "E_K_DATE_S", "E_K_DATE_E");
    E_K_DATE_S = kDate.values[0];
    E_K_DATE_E = kDate.values[1];
    // The employee is row 10 here, because 5 is already the status in this dialog.
    AddEmployeeRow(10, E_SYAIN_CD, E_SYAIN_NAME, SQL_SYAIN_ID);
    AddTextRow(6, "備考", E_BIKOU, Ops::Three);

    SetPicker(E_CUST_NAME, [this] { pickCustomer(this, E_CUST_NAME); });
    SetPicker(E_JYOKYO_FLG, [this] { pickStatus(this, E_JYOKYO_FLG); });
    // Employee codes are typed in upper case.
    connect(E_SYAIN_CD, &QLineEdit::textEdited, this, [this](const QString &t) {
        // textEdited fires for the user's typing only, so the setText below doesn't call this
        // handler again. It does fire textChanged, and the employee lookup then sees the
        // upper-case code.
        if (t != t.toUpper()) {
            // setText moves the caret to the end, so its place is kept. Typing b after the A of A2
            // gives Ab2 with the caret at 2; the text becomes AB2, and the caret returns to 2
            // instead of ending up at 3.
            const int at = E_SYAIN_CD->cursorPosition();
            E_SYAIN_CD->setText(t.toUpper());
            E_SYAIN_CD->setCursorPosition(at);
        }
    });
    FinishBuilding();
}

TF_koji_sql::~TF_koji_sql()
{
    if (F_koji_sql == this)
        F_koji_sql = nullptr;
}

// Three date ranges are read here: row 8 for the start of work, row 3 for its completion and row 9
// for the contract.
ProjectConditions TF_koji_sql::State() const
{
    ProjectConditions c;
    c.kojiCd = Text(7);
    c.custName = Text(2);
    c.kojiName = Text(4);
    c.kojiBasyo = Text(1);
    c.jyokyo = Text(5);
    c.kokiS = Date(8);
    c.kokiE = Date(3);
    c.kDate = Date(9);
    c.bikou = Text(6);
    c.syain = Id(10, SQL_SYAIN_ID);
    return c;
}

ConditionClauses TF_koji_sql::Clauses() const { return ProjectClauses(State()); }
QString TF_koji_sql::Summary() const { return ProjectSummary(State()); }

}  // namespace lists::conditions
