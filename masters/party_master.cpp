/*
 * Turns one PartyKind into the settings of its pick list and master window and into the rows and
 * checks of its record dialog. Field names are put together from the kind's prefix, and datasets
 * are reached through member pointers that are resolved at each call, giving null while the data
 * module does not exist. List and window both open the record dialog through the kind's runEditor
 * and share the same lookup refresh. A derived dialog adds its rows in the order of entry, with
 * AddCodeRow before AddMemoRow, because the memo row completes the tab order the code row began.
 * ExtraChecks then tests the code before it trims the fields.
 */
#include "masters/party_master.h"

#include "masters/code_update.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/field_names.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace masters {

namespace {

RecordDialogSpec dialogSpec(const PartyKind &kind)
{
    RecordDialogSpec s;
    // The dialog's name follows from the window's: "F_custmor" gives "F_custmor_sub".
    s.formName = kind.windowForm + QStringLiteral("_sub");
    s.caption = kind.noun + QStringLiteral("登録");
    // Only the member pointer is copied into the lambda, so it does not depend on how long `kind`
    // lives.
    s.dataSet = [set = kind.recordSet] { return DM_db_m ? DM_db_m->*set : nullptr; };
    s.keyParam = kind.Field("ID");
    s.required = {{kind.Field("CD"), QStringLiteral("コードNoを入力して下さい。")},
                  {kind.Field("NAME"), kind.nameCaption + QStringLiteral("を入力してください。")}};
    s.failureText = kRegisterConflictText;
    s.closeQuestion = kind.closeQuestion;
    return s;
}

CodeTable codeTable(const PartyKind &kind)
{
    // A new kind has to be known to FindCodeTable under the same table, code field and id field
    // before its dialog can check or propose a code.
    const std::optional<CodeTable> t = FindCodeTable(kind.table, kind.Field("CD"), kind.Field("ID"));
    Q_ASSERT(t);
    return *t;
}

}  // namespace

void RefreshPartyLookup(const PartyKind &kind)
{
    // A lookup that is closed stays closed; there are no loaded rows to bring up to date.
    ds::ClientDataSet *d = DM_db_lookup ? DM_db_lookup->*kind.lookupSet : nullptr;
    if (d && d->Active())
        d->Refresh();
}

QString PartyDeleteQuestion(const PartyKind &kind)
{
    return QStringLiteral("選択している%1を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。").arg(kind.noun);
}

// ---------------------------------------------------------------- pick list

KanaPickListSpec PartyListSpec(const PartyKind &kind, int nameWidth)
{
    KanaPickListSpec k;
    // A reference into `k`, so what is set through `s` is part of the returned spec.
    PickListSpec &s = k.list;
    s.formName = kind.listForm;
    s.caption = kind.noun + QStringLiteral("リスト");
    s.clientSize = {330, 400};
    s.minimumSize = {330, 100};
    s.masterDataSet = [set = kind.listSet] { return DM_db_list ? DM_db_list->*set : nullptr; };
    s.masterTable = kind.table;
    s.keyField = kind.Field("ID");
    s.keyWidth = 10;
    // Kept in named variables because the columns below are given bare char pointers, which are
    // valid only as long as these arrays live.
    const QByteArray code = kind.Field("CD").toLatin1(), name = kind.Field("NAME").toLatin1();
    s.masterColumns = {grid::Column(code.constData(), QStringLiteral("コードNo"), 80, Qt::AlignCenter),
                       grid::Column(name.constData(), kind.nameCaption, nameWidth)};
    s.insertHint = kind.noun + QStringLiteral("を新規登録します。");
    s.loadHint = QStringLiteral("選択している%1を編集します。").arg(kind.noun);
    s.deleteHint = QStringLiteral("選択している%1を削除します。").arg(kind.noun);
    s.deleteQuestion = PartyDeleteQuestion(kind);
    k.codeField = kind.Field("CD");
    k.kanaField = kind.Field("NAME_KANA");
    // For customers this reads SELECT * FROM T_CUSTMOR WHERE CUST_ID IS NOT NULL. With the WHERE
    // and the closing space in place, further conditions can be joined on with AND.
    k.selectHead = QStringLiteral("SELECT  * FROM  %1 WHERE  %2 IS NOT NULL ").arg(kind.table, kind.Field("ID"));
    k.orderBy = u' ' + kind.Field("CD") + u' ';
    // Names are sorted by their reading, since kanji do not sort by sound. The id comes last in
    // both keys, so rows with equal readings or codes keep a fixed order.
    k.titleSort = {{kind.Field("NAME"), kind.Field("NAME_KANA") + u';' + kind.Field("ID")},
                   {kind.Field("CD"), kind.Field("CD") + u';' + kind.Field("ID")}};
    // Drops the two characters "T_" from the table name: T_CUSTMOR gives A_M_CUSTMOR. A kind's
    // table name must therefore begin with such a prefix.
    k.rightsAction = QStringLiteral("A_M_") + kind.table.mid(2);
    k.dialogOpen = kind.editorOpen;
    k.busyText = kind.busyText;
    // Any request other than Edit opens a new row, with empty id and empty old code. For an edit
    // the old code is read from the dataset's current row, so the list must stand on the row whose
    // key is in `rq`. The lambda holds its own copy of the kind.
    k.recordDialog = [kind](TKanaPickList &list, const RecordRequest &rq) -> std::optional<SavedRow> {
        const bool edit = rq.kind == RecordRequest::Edit;
        const QString oldCode = edit ? list.MasterDataSet()->FieldByName(kind.Field("CD")).AsString() : QString();
        return kind.runEditor(&list, edit ? rq.key : QString(), oldCode);
    };
    k.refreshLookup = [kind] { RefreshPartyLookup(kind); };
    return k;
}

// ---------------------------------------------------------------- master window

QList<grid::GridColumn> PartyContactColumns()
{
    // The titles stay empty here; the captions of these four fields stand in the labels of
    // PartyWindowSpec.
    return {grid::Column("TEL", {}, 90, Qt::AlignCenter), grid::Column("FAX", {}, 90, Qt::AlignCenter),
            grid::Column("MAIL", {}, 200), grid::Column("ADDRESS", {}, 300)};
}

MasterWindowSpec PartyWindowSpec(const PartyKind &kind, const QList<MasterWindowSpec::FieldLabel> &extraHead,
                                 const QList<MasterWindowSpec::FieldLabel> &extraTail)
{
    MasterWindowSpec s;
    const QString &noun = kind.noun;
    s.formName = kind.windowForm;
    s.caption = noun;
    s.title = QStringLiteral("【%1】").arg(noun);
    s.menuTitle = noun + QStringLiteral("(&A)");
    s.dataSet = [set = kind.windowSet] { return DM_db_m ? DM_db_m->*set : nullptr; };
    s.table = kind.table;
    s.idField = kind.Field("ID");
    s.codeField = kind.Field("CD");
    s.kanaField = kind.Field("NAME_KANA");
    s.searchHead = QStringLiteral("SELECT  * FROM  %1 WHERE  %2 IS NOT NULL ").arg(kind.table, kind.Field("ID"));
    // Names are sorted by their reading, and the joined address by its postal code, which keeps
    // places of one area together.
    s.sortColumnOf = {{kind.Field("NAME"), kind.Field("NAME_KANA")}, {QStringLiteral("ADDRESS"), QStringLiteral("YUBIN")}};
    s.labels = {{kind.Field("CD"), QStringLiteral("コードNo")},
                {kind.Field("NAME"), kind.nameCaption},
                {kind.Field("NAME_KANA"), QStringLiteral("ふりがな")}};
    s.labels += extraHead;
    s.labels += {{QStringLiteral("TEL"), QStringLiteral("TEL")},
                 {QStringLiteral("FAX"), QStringLiteral("FAX")},
                 {QStringLiteral("MAIL"), QStringLiteral("E-mail")},
                 {QStringLiteral("YUBIN"), QStringLiteral("郵便番号")},
                 {QStringLiteral("ADDRESS1"), QStringLiteral("都道府県")},
                 {QStringLiteral("ADDRESS2"), QStringLiteral("市区町村")},
                 {QStringLiteral("ADDRESS3"), QStringLiteral("町域")},
                 {QStringLiteral("ADDRESS4"), QStringLiteral("番地")},
                 {QStringLiteral("ADDRESS5"), QStringLiteral("ビル名等")},
                 {kind.Field("BIKOU"), QStringLiteral("備考")}};
    s.labels += extraTail;
    // The joined address comes last; its parts are already in the list as ADDRESS1 to ADDRESS5.
    s.labels.append({QStringLiteral("ADDRESS"), QStringLiteral("住所"), false});
    // The window needs only the id of the saved row, so the rest of SavedRow is dropped here. No
    // saved row is passed on as no value.
    s.recordDialog = [kind](TMasterWindow &w, const QString &id, const QString &code) -> std::optional<QString> {
        const std::optional<SavedRow> saved = kind.runEditor(&w, id, code);
        return saved ? std::optional<QString>(saved->id) : std::nullopt;
    };
    s.dialogOpen = kind.editorOpen;
    s.busyText = kind.busyText;
    s.deleteQuestion = PartyDeleteQuestion(kind);
    s.refreshLookup = [kind] { RefreshPartyLookup(kind); };
    // The noun serves both as caption and as the name given to import, print and book: "顧客" prints
    // as "顧客一覧表". Rewording a kind's noun therefore changes these names too.
    s.importCall = noun;
    s.printCall = noun + QStringLiteral("一覧表");
    s.printCaption = QStringLiteral("一覧表");
    s.printHint = noun + QStringLiteral("一覧表を印刷します。");
    s.bookCall = noun;
    s.gridHint = QStringLiteral("ダブルクリックで選択している%1を編集します。").arg(noun);
    s.insertHint = noun + QStringLiteral("を新規登録します。");
    s.loadHint = QStringLiteral("選択している%1を編集します。").arg(noun);
    s.deleteHint = QStringLiteral("選択している%1を削除します。").arg(noun);
    s.allHint = QStringLiteral("登録されているすべての%1を表示します。").arg(noun);
    return s;
}

// ---------------------------------------------------------------- record dialog

TPartyDialog::TPartyDialog(const PartyKind &kind, QWidget *owner) : TRecordDialog(dialogSpec(kind), owner), kind_(kind)
{
    columns_ = new QHBoxLayout;
    Body()->addLayout(columns_);
    rows_ = new QGridLayout;
    // Column 1 holds the fields and takes all spare width; the captions in column 0 keep theirs.
    rows_->setColumnMinimumWidth(1, 300);
    rows_->setColumnStretch(1, 1);
    columns_->addLayout(rows_, 1);

    // Both actions must exist before any rows are added, because AddCodeRow and AddContactRows
    // connect their edit buttons to them.
    A_MAX_CODENO = new QAction(this);
    A_MAX_CODENO->setObjectName(QStringLiteral("A_MAX_CODENO"));
    A_YUBIN = new QAction(QStringLiteral("〒検索"), this);
    A_YUBIN->setObjectName(QStringLiteral("A_YUBIN"));
    connect(A_MAX_CODENO, &QAction::triggered, this, [this] { A_MAX_CODENOExecute(); });
    connect(A_YUBIN, &QAction::triggered, this, [this] { A_YUBINExecute(); });
}

QLabel *TPartyDialog::AddRow(const QString &caption, QWidget *field, QWidget *beside)
{
    // An empty QGridLayout already reports one row, so the count alone cannot tell a fresh grid
    // from one with a single row. The first call finds cell (0, 0) empty and uses row 0; the
    // second finds it taken and uses row 1.
    const int row = rows_->rowCount() == 1 && !rows_->itemAtPosition(0, 0) ? 0 : rows_->rowCount();
    QLabel *label = CaptionPanel(caption);
    // The memo is several lines tall, so its caption is aligned with its first line.
    rows_->addWidget(label, row, 0, field->inherits("QPlainTextEdit") ? Qt::AlignTop : Qt::Alignment());
    if (beside) {
        // Enter and Tab go from the field to what stands beside it.
        if (beside->focusPolicy() != Qt::NoFocus)
            setTabOrder(field, beside);
        auto *h = new QHBoxLayout;
        h->addWidget(field, 1);
        h->addWidget(beside, 1);
        rows_->addLayout(h, row, 1);
    } else {
        rows_->addWidget(field, row, 1);
    }
    ui::NameInputs(label, {field, beside});
    return label;
}

// Makes the edit and binds it to its dataset field but does not place it; the caller hands it to
// AddRow.
QLineEdit *TPartyDialog::Line(const char *name, const QString &field, const QString &hint, TImeMode ime)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    Bind(e, field);
    MainHelpers::SetImeMode(e, ime);
    return e;
}

// Works as Line does, for an edit with a button; the caller connects buttonClicked to an action.
ui::ButtonEdit *TPartyDialog::ButtonLine(const char *name, const QString &field, const QString &hint, TImeMode ime)
{
    auto *e = new ui::ButtonEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    Bind(e, field);
    MainHelpers::SetImeMode(e, ime);
    return e;
}

QComboBox *TPartyDialog::KeisyoBox()
{
    auto *c = new QComboBox(this);
    c->setObjectName(QStringLiteral("DBC_KEISYO"));
    // Must come before setCompleter, since the completer belongs to the line edit that only an
    // editable box has. Removing it keeps a typed honorific from being completed to one of the two
    // entries.
    c->setEditable(true);
    c->addItems({QStringLiteral("御中"), QStringLiteral("様")});
    c->setCompleter(nullptr);
    c->setToolTip(QStringLiteral("敬称を入力します。"));
    // The box has no caption of its own when it stands beside another field, so it carries its
    // name itself.
    c->setAccessibleName(QStringLiteral("敬称"));
    Bind(c, QStringLiteral("KEISYO"));
    MainHelpers::SetImeMode(c, imOpen);
    DBC_KEISYO = c;
    return c;
}

void TPartyDialog::AddCodeRow(QWidget *beside)
{
    const QByteArray name = "DBE_" + kind_.Field("CD").toLatin1();
    CodeEdit = ButtonLine(name.constData(), kind_.Field("CD"),
                          QStringLiteral("この%1のコード番号を入力します。　[F4]キーで自動採番します。").arg(kind_.noun),
                          imClose);
    if (kind_.upperCaseCode)
        connect(CodeEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
            // textEdited is sent for the user's typing and not for setText, so the change made
            // here does not call this again. setText moves the cursor to the end, so its place is
            // put back: "b" typed between A and C gives "ABC" with the cursor still after the B.
            if (t != t.toUpper()) {
                const int at = CodeEdit->cursorPosition();
                CodeEdit->setText(t.toUpper());
                CodeEdit->setCursorPosition(at);
            }
        });
    connect(CodeEdit, &ui::ButtonEdit::buttonClicked, A_MAX_CODENO, &QAction::trigger);
    AddRow(QStringLiteral("コードNo"), CodeEdit);
    if (beside) {
        // A check box beside the code is no field of the order of entry:
        // Enter after the code goes on to the reading, Tab reaches the box
        // after the memo.
        auto *h = new QHBoxLayout;
        // AddRow has just put the edit alone into the last row. It is taken out of that cell, not
        // deleted, and goes back in together with `beside`. Passing `beside` to AddRow instead
        // would place it directly after the code in the tab order.
        rows_->removeWidget(CodeEdit);
        h->addWidget(CodeEdit, 1);
        h->addWidget(beside, 1);
        rows_->addLayout(h, rows_->rowCount() - 1, 1);
        // Remembered for AddMemoRow, which puts the box behind the memo in the tab order.
        codeBeside_ = beside;
    }
}

void TPartyDialog::AddNameRows(QWidget *besideName)
{
    const QByteArray kana = "DBE_" + kind_.Field("NAME_KANA").toLatin1();
    const QByteArray name = "DBE_" + kind_.Field("NAME").toLatin1();
    // The reading is entered before the name, unlike the labels of the master window, where the
    // name comes first.
    KanaEdit = Line(kana.constData(), kind_.Field("NAME_KANA"),
                    kind_.nameCaption + QStringLiteral("のふりがなを入力します。"), imOpen);
    AddRow(QStringLiteral("ふりがな"), KanaEdit);
    NameEdit = Line(name.constData(), kind_.Field("NAME"), kind_.nameCaption + QStringLiteral("を入力します。"), imOpen);
    AddRow(kind_.nameCaption, NameEdit, besideName);
}

void TPartyDialog::AddContactRows()
{
    DBE_TEL = Line("DBE_TEL", QStringLiteral("TEL"), QStringLiteral("電話番号を入力します。"), imClose);
    AddRow(QStringLiteral("TEL"), DBE_TEL);
    DBE_FAX = Line("DBE_FAX", QStringLiteral("FAX"), QStringLiteral("FAX番号を入力します。"), imClose);
    AddRow(QStringLiteral("FAX"), DBE_FAX);
    DBE_MAIL = Line("DBE_MAIL", QStringLiteral("MAIL"), QStringLiteral("E-mailアドレスを入力します。"), imClose);
    AddRow(QStringLiteral("E-mail"), DBE_MAIL);
    DBE_YUBIN = ButtonLine("DBE_YUBIN", QStringLiteral("YUBIN"),
                           QStringLiteral("住所の郵便番号を入力します。　[F4]キーで住所検索フォームを表示します。"), imClose);
    connect(DBE_YUBIN, &ui::ButtonEdit::buttonClicked, A_YUBIN, &QAction::trigger);
    AddRow(QStringLiteral("〒"), DBE_YUBIN);
    // One address row; the member pointer lets the loop below store each edit in its own member of
    // the dialog.
    struct Address {
        QLineEdit *TPartyDialog::*edit;
        const char *name;
        const char *caption;
        TImeMode ime;
    };
    // The house number opens with the input method closed, as the telephone and postal code do;
    // the other parts are usually typed in Japanese.
    static const Address addresses[] = {{&TPartyDialog::DBE_ADDRESS1, "ADDRESS1", "都道府県", imOpen},
                                        {&TPartyDialog::DBE_ADDRESS2, "ADDRESS2", "市区町村", imOpen},
                                        {&TPartyDialog::DBE_ADDRESS3, "ADDRESS3", "町域", imOpen},
                                        {&TPartyDialog::DBE_ADDRESS4, "ADDRESS4", "番地", imClose},
                                        {&TPartyDialog::DBE_ADDRESS5, "ADDRESS5", "ビル名等", imOpen}};
    for (const Address &a : addresses) {
        const QString caption = QString::fromUtf8(a.caption);
        const QByteArray name = QByteArray("DBE_") + a.name;
        // The same name serves twice: "ADDRESS1" is the bound field and, with its prefix, the
        // object name DBE_ADDRESS1.
        this->*a.edit = Line(name.constData(), QLatin1String(a.name),
                             QStringLiteral("住所の%1を入力します。").arg(caption), a.ime);
        AddRow(caption, this->*a.edit);
    }
}

void TPartyDialog::AddMemoRow()
{
    MemoEdit = new QPlainTextEdit(this);
    MemoEdit->setObjectName(QStringLiteral("DBM_") + kind_.Field("BIKOU"));
    MemoEdit->setToolTip(QStringLiteral("備考欄です。"));
    // Tab then leaves the memo instead of writing a tab character into it, which the tab order set
    // below relies on.
    MemoEdit->setTabChangesFocus(true);
    MemoEdit->setFixedHeight(60);
    Bind(MemoEdit, kind_.Field("BIKOU"));
    MainHelpers::SetImeMode(MemoEdit, imOpen);
    AddRow(QStringLiteral("備考"), MemoEdit);
    // Takes effect only if AddCodeRow ran earlier with a widget beside the code.
    if (codeBeside_)
        setTabOrder(MemoEdit, codeBeside_);
}

void TPartyDialog::showEvent(QShowEvent *event)
{
    TRecordDialog::showEvent(event);
    if (focused_)
        return;
    // Set before FirstShown, so a further show event during that call does not run it a second
    // time.
    focused_ = true;
    FirstShown();
    // Comes after FirstShown, so the code gets the focus whatever that did. It needs the edit made
    // by AddCodeRow.
    CodeEdit->setFocus();
}

bool TPartyDialog::ExtraChecks()
{
    ds::ClientDataSet *d = DataSet();
    // Without an open module or dataset the code cannot be tested, so the check fails.
    if (!d || !DM_db_m)
        return false;
    // Tested in its trimmed form, the form that is kept: " A1 " is looked up as "A1".
    const QString code = d->FieldByName(kind_.Field("CD")).AsString().trimmed();
    const CodeTable t = codeTable(kind_);
    if (!CodeIsFree(CodeTable{t.table, t.cdField, ""}, code, OLD_CD, CodeEdit, this))
        return false;
    // Reached only with a free code, so after a refusal the fields still hold what the user typed.
    TrimCodeAndName(*d, kind_.Field("CD"), kind_.Field("NAME"));
    return true;
}

// Needs AddCodeRow to have run, since CodeEdit is null until then.
void TPartyDialog::A_MAX_CODENOExecute() { ProposeCodeInto(codeTable(kind_), CodeEdit); }

// Needs AddContactRows to have run. It hands over the house number field, the first address part
// that a postal code does not usually settle.
void TPartyDialog::A_YUBINExecute() { FillAddressFromZip(DBE_ADDRESS4); }

}  // namespace masters
