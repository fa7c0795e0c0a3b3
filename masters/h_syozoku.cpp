/*
 * Builds the supplier category editor and its pick list mostly out of specs: editorSpec and
 * listSpec fill in texts, columns, SQL heads and callbacks, and the shared base classes do the
 * rest. The list's recordDialog callback opens the editor through runEditor, and the editor's
 * ExtraChecks refuses duplicates and tidies the fields. Rows are filtered by a code prefix alone,
 * which HSyozokuPrefixCondition turns into a bound condition. CreateHSyozokuList and PickHSyozoku
 * both open the list and both take a set F_h_syozoku_list as the sign that one is already open.
 */
#include "masters/h_syozoku.h"

#include "app/common/main_helpers.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "masters/code_update.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTabBar>
#include <QVBoxLayout>

namespace masters {

// listSpec's dialogOpen takes a non-null value to mean that an editor is open.
TF_h_syozoku_sub *F_h_syozoku_sub = nullptr;
TF_h_syozoku_list *F_h_syozoku_list = nullptr;

namespace {

const QString kBusyText = QStringLiteral("すでに登録画面が開かれています。");

QString duplicateCodeText(const QString &code)
{
    return QStringLiteral("No： ") + code + QStringLiteral(" はすでに登録されています。");
}

// Rows of T_H_SYOZOKU other than the one opened with `oldCode` holding
// `value` in `field` (the program's column name); values are bound.
qint64 countOthers(const char *field, const QString &value, const QString &oldCode)
{
    // Only the column name goes into the text, since a name cannot be a parameter; it must
    // therefore be a literal of this code. Leaving out the old code keeps a record from clashing
    // with itself: "05" opened and left as "05" counts 0, while a new category typed as "05"
    // counts the existing row.
    fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT COUNT(*) AS SU FROM T_H_SYOZOKU WHERE %1 = :V "
                                                     "AND SYOZOKU_CD <> :OLD_CD")
                                          .arg(QLatin1String(field)));
    q.set(QStringLiteral("V"), value);
    // A new category's empty old code is compared as a text, not as NULL.
    q.set(QStringLiteral("OLD_CD"), oldCode.isNull() ? QStringLiteral("") : oldCode);
    q.open();
    return q.fetch() ? q.asInt64(0) : 0;
}

void refreshLookup()
{
    // The supplier pick list fills its category drop-down from this lookup, so it is reread after
    // a change here. A lookup that is not open stays closed.
    if (DM_db_lookup && DM_db_lookup->CDS_T_H_SYOZOKU && DM_db_lookup->CDS_T_H_SYOZOKU->Active())
        DM_db_lookup->CDS_T_H_SYOZOKU->Refresh();
}

RecordDialogSpec editorSpec()
{
    RecordDialogSpec s;
    s.formName = QStringLiteral("F_h_syozoku_sub");
    s.caption = QStringLiteral("発注先区分登録");
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_H_SYOZOKU : nullptr; };
    s.keyParam = QStringLiteral("SYOZOKU_ID");
    s.required = {{QStringLiteral("SYOZOKU_CD"), QStringLiteral("コードNoを入力して下さい。")},
                  {QStringLiteral("SYOZOKU_NAME"), QStringLiteral("発注先区分を入力してください。")}};
    s.closeQuestion = CloseQuestion::Always;
    s.closeQuestionText = QStringLiteral("内容を保存しますか？");
    s.closeNoAsksCancel = true;
    return s;
}

std::optional<SavedRow> runEditor(QWidget *owner, const QString &id, const QString &oldCode)
{
    return RunCodedEditor<TF_h_syozoku_sub>(F_h_syozoku_sub, owner, kBusyText, id, oldCode,
                                            QStringLiteral("SYOZOKU_ID"), QStringLiteral("SYOZOKU_CD"));
}

KanaPickListSpec listSpec()
{
    KanaPickListSpec k;
    PickListSpec &s = k.list;
    s.formName = QStringLiteral("F_h_syozoku_list");
    s.caption = QStringLiteral("発注者区分リスト");
    s.clientSize = {330, 400};
    s.minimumSize = {330, 100};
    s.masterDataSet = [] { return DM_db_list ? DM_db_list->CDS_H_SYOZOKU_LIST : nullptr; };
    s.masterTable = QStringLiteral("T_H_SYOZOKU");
    s.keyField = QStringLiteral("SYOZOKU_ID");
    s.keyWidth = 10;
    s.masterColumns = {grid::Column("SYOZOKU_CD", QStringLiteral("コードNo"), 80, Qt::AlignCenter),
                       grid::Column("SYOZOKU_NAME", QStringLiteral("発注先区分"), 220)};
    s.insertHint = QStringLiteral("発注先区分を新規登録します。");
    s.loadHint = QStringLiteral("選択している発注先区分を編集します。");
    s.deleteHint = QStringLiteral("選択している発注先区分を削除します。");
    s.deleteQuestion =
        QStringLiteral("選択している区分を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
    k.codeField = QStringLiteral("SYOZOKU_CD");
    // The WHERE is there so that the prefix condition, which begins with AND, can be appended as
    // it stands.
    k.selectHead = QStringLiteral("SELECT  * FROM  T_H_SYOZOKU WHERE  SYOZOKU_ID IS NOT NULL ");
    k.orderBy = QStringLiteral(" SYOZOKU_CD ");
    k.conditions = [](const TKanaPickList &, const QString &prefix) { return HSyozokuPrefixCondition(prefix); };
    // SYOZOKU_ID comes second in each sort, so that rows with equal names keep a fixed order.
    k.titleSort = {{QStringLiteral("SYOZOKU_CD"), QStringLiteral("SYOZOKU_CD;SYOZOKU_ID")},
                   {QStringLiteral("SYOZOKU_NAME"), QStringLiteral("SYOZOKU_NAME;SYOZOKU_ID")}};
    // Adding needs the customer master's right, deleting the category
    // master's; editing needs none.
    k.rightsAction = QStringLiteral("A_M_CUSTMOR");
    k.editNeedsRight = false;
    k.deleteRightsAction = QStringLiteral("A_M_G_SYOZOKU");
    k.dialogOpen = [] { return F_h_syozoku_sub != nullptr; };
    k.busyText = kBusyText;
    k.savedCodeToWordBox = false;
    k.recordDialog = [](TKanaPickList &list, const RecordRequest &rq) -> std::optional<SavedRow> {
        const bool edit = rq.kind == RecordRequest::Edit;
        // Read from the list's current row before the editor opens, because ExtraChecks needs it
        // to leave the edited row out of its counts. An insert passes an empty key and an empty
        // old code.
        const QString oldCode =
            edit ? list.MasterDataSet()->FieldByName(QStringLiteral("SYOZOKU_CD")).AsString() : QString();
        return runEditor(&list, edit ? rq.key : QString(), oldCode);
    };
    k.deleteAllowed = [](TKanaPickList &list) {
        const QString id = list.MasterDataSet()->FieldByName(QStringLiteral("SYOZOKU_ID")).AsString();
        // One supplier carrying the category's id is enough to refuse the deletion, which would
        // otherwise leave that supplier pointing to a missing category.
        fb::Statement q(DM_db_m->SQLC_DB,
                        QStringLiteral("SELECT COUNT(*) AS SU FROM T_HATTYUSAKI WHERE SYOZOKU_ID = :SYOZOKU_ID "));
        q.set(QStringLiteral("SYOZOKU_ID"), id);
        q.open();
        if (q.fetch() && q.asInt64(0) > 0) {
            MessageBox::warning(kHSyozokuInUseText, &list);
            return false;
        }
        return true;
    };
    k.refreshLookup = refreshLookup;
    return k;
}

}  // namespace

// ---------------------------------------------------------------- editor

TF_h_syozoku_sub::TF_h_syozoku_sub(QWidget *owner) : TRecordDialog(editorSpec(), owner)
{
    AddTitlePanel(QStringLiteral("コードNo"));
    DBE_SYOZOKU_CD = new ui::ButtonEdit(this);
    DBE_SYOZOKU_CD->setObjectName(QStringLiteral("DBE_SYOZOKU_CD"));
    DBE_SYOZOKU_CD->setToolTip(
        QStringLiteral("この発注先区分のコード番号を入力します。　[F4]キーで自動採番します。"));
    Body()->addWidget(DBE_SYOZOKU_CD);
    Bind(DBE_SYOZOKU_CD, QStringLiteral("SYOZOKU_CD"));
    MainHelpers::SetImeMode(DBE_SYOZOKU_CD, imClose);
    DBE_SYOZOKU_NAME = AddTextEdit(QStringLiteral("DBE_SYOZOKU_NAME"), QStringLiteral("SYOZOKU_NAME"),
                                   QStringLiteral("発注先区分"), QStringLiteral("発注先区分を入力します。"));
    MainHelpers::SetImeMode(DBE_SYOZOKU_NAME, imOpen);

    A_MAX_CODENO = new QAction(this);
    A_MAX_CODENO->setObjectName(QStringLiteral("A_MAX_CODENO"));
    connect(A_MAX_CODENO, &QAction::triggered, this, [this] { A_MAX_CODENOExecute(); });
    // The button goes through the action instead of calling the method, so disabling the action
    // stops the button too.
    connect(DBE_SYOZOKU_CD, &ui::ButtonEdit::buttonClicked, A_MAX_CODENO, &QAction::trigger);
}

void TF_h_syozoku_sub::showEvent(QShowEvent *event)
{
    // The base handler runs first, so that the focus set afterwards is the one that stays.
    TRecordDialog::showEvent(event);
    DBE_SYOZOKU_CD->setFocus();
}

// Checks trimmed copies first and writes the trimmed values back only when code and name both
// pass, so a refusal leaves the typed text as it was. Each duplicate puts the focus on the field
// to correct. Without a data set or data module nothing can be compared, and the answer is false.
bool TF_h_syozoku_sub::ExtraChecks()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !DM_db_m)
        return false;
    const QString code = d->FieldByName(QStringLiteral("SYOZOKU_CD")).AsString().trimmed();
    const QString name = d->FieldByName(QStringLiteral("SYOZOKU_NAME")).AsString().trimmed();
    // The typed code and name are compared as values, never spliced.
    if (countOthers("SYOZOKU_CD", code, OLD_CD) > 0) {
        MessageBox::warning(duplicateCodeText(code), this);
        DBE_SYOZOKU_CD->setFocus();
        return false;
    }
    if (countOthers("SYOZOKU_NAME", name, OLD_CD) > 0) {
        MessageBox::warning(name + QStringLiteral(" はすでに登録されています。"), this);
        DBE_SYOZOKU_NAME->setFocus();
        return false;
    }
    // Fields can be written only in an editing state, so a browsing data set is switched before
    // the loop below.
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
    for (const char *field : {"SYOZOKU_CD", "SYOZOKU_NAME"}) {
        ds::Field &f = d->FieldByName(QLatin1String(field));
        const QString trimmed = f.AsString().trimmed();
        // " 05 " becomes "05"; a value without outer blanks is not assigned again.
        if (trimmed != f.AsString())
            f.SetAsString(trimmed);
    }
    return true;
}

void TF_h_syozoku_sub::A_MAX_CODENOExecute()
{
    ProposeCodeInto(CodeTable{"T_H_SYOZOKU", "SYOZOKU_CD", "SYOZOKU_ID"}, DBE_SYOZOKU_CD);
}

// ---------------------------------------------------------------- pick list

SearchStatement HSyozokuPrefixCondition(const QString &prefix)
{
    SearchStatement st;
    if (prefix.isEmpty())
        return st;
    // "0" finds "01" and "05", while "A%" finds only codes that really begin with those two
    // characters, as STARTING WITH knows no wildcards. The empty statement returned above for an
    // empty prefix lists every category.
    st.sql = QStringLiteral("AND  SYOZOKU_CD STARTING WITH :P ");
    st.params.insert(QStringLiteral("P"), prefix);
    return st;
}

TF_h_syozoku_list::TF_h_syozoku_list(QWidget *owner) : TKanaPickList(listSpec(), owner)
{
    // No word box and no kana rows: the code prefix is the caller's.
    E_ID->setVisible(false);
    E_ID->setEnabled(false);
    TC_KANA->setVisible(false);
    SB_HINT->setText(QStringLiteral("行ダブルクリックで書込み"));
    RxDBGrid1->setToolTip(QStringLiteral("行ダブルクリックで書き込みます。"));
}

TF_h_syozoku_list::~TF_h_syozoku_list()
{
    // The data set belongs to the data module and outlives this window, so it is closed here
    // unless that has already happened.
    if (ds::ClientDataSet *d = MasterDataSet(); d && d->Active())
        d->Close();
}

// The returned call object owns the window; the global merely points to it. The callback handed
// over resets the global, without which the next call would find it set and return null.
std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *owner)
{
    if (F_h_syozoku_list)
        return nullptr;
    auto list = std::make_unique<TF_h_syozoku_list>(owner);
    F_h_syozoku_list = list.get();
    return std::make_unique<TKanaPickListCall>(std::move(list), [] { F_h_syozoku_list = nullptr; });
}

std::optional<QString> PickHSyozoku(QWidget *owner, const QString &currentCode)
{
    if (F_h_syozoku_list || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return std::nullopt;
    TF_h_syozoku_list list(owner);
    F_h_syozoku_list = &list;
    // Declared after the list, so it runs before the list is destroyed, on every way out; the
    // global never points to a dead window.
    auto clear = qScopeGuard([] { F_h_syozoku_list = nullptr; });
    {
        WaitCursor wait;
        list.H_SYOZOKU_LIST_OPEN(QString());
        ds::ClientDataSet *d = list.MasterDataSet();
        // With "05" present, the full list stays and the cursor stands on it. If "0" is no code of
        // its own, the second query narrows the list to codes such as "01" and "05".
        if (!d->Locate(QStringLiteral("SYOZOKU_CD"), currentCode))
            list.H_SYOZOKU_LIST_OPEN(currentCode);
    }
    list.exec();
    if (!list.SELECT_FLG)
        return std::nullopt;
    // SYOZOKU_ID refers to a member of the local window; the optional takes its own copy before
    // that window goes away.
    return list.SYOZOKU_ID;
}

}  // namespace masters
