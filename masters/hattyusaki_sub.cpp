/*
 * Edits one supplier record in a dialog built on the shared party dialog, which gets its names,
 * texts and datasets from one static description. The constructor lays out the fields, while the
 * order-default rows are filled once later, through FirstShown, because the company lookup data
 * decides whether a row shows the record's own item or a read-only company text. The list switch
 * is kept outside the record: DataSetOpened sets it and BeforePost writes it back. Code that
 * changes the record first moves it from Browse into edit state and leaves an edit or insert
 * already under way alone.
 */
#include "masters/hattyusaki_sub.h"

#include "app/common/main_helpers.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_m.h"
#include "masters/code_update.h"
#include "masters/h_syozoku.h"
#include "masters/zip_search.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/db/fbdb.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masters {

TF_hattyusaki_sub *F_hattyusaki_sub = nullptr;

namespace {

const QString kListMark = QStringLiteral("●");

// Gives the lookup set only if the module exists and the set is open with at least one row,
// otherwise null. lookupText turns that null into an empty text, so callers need no checks of
// their own.
ds::ClientDataSet *lookupSet(ds::ClientDataSet *TDM_db_lookup::*member)
{
    ds::ClientDataSet *d = DM_db_lookup ? DM_db_lookup->*member : nullptr;
    return d && d->Active() && !d->IsEmpty() ? d : nullptr;
}

QString lookupText(ds::ClientDataSet *d, const QString &field)
{
    ds::Field *f = d ? d->FindField(field) : nullptr;
    return f ? f->AsString() : QString();
}

}  // namespace

// Built on the first call and shared from then on, so the reference stays valid. editorOpen is a
// lambda so that it reads F_hattyusaki_sub at the time of asking and not the value the pointer had
// when the description was built.
const PartyKind &SupplierKind()
{
    static const PartyKind kind{.noun = QStringLiteral("発注先"), .prefix = QStringLiteral("HATTYUSAKI"),
                                .table = QStringLiteral("T_HATTYUSAKI"), .nameCaption = QStringLiteral("発注先名"),
                                .busyText = kSupplierBusyText, .windowForm = QStringLiteral("F_hattyusaki"),
                                .listForm = QStringLiteral("F_hattyusaki_list"), .recordSet = &TDM_db_m::CDS_HATTYUSAKI, .windowSet = &TDM_db_m::CDS_Q_HATTYUSAKI,
                                .listSet = &TDM_db_list::CDS_HATTYUSAKI_LIST, .lookupSet = &TDM_db_lookup::CDS_T_HATTYUSAKI,
                                .editorOpen = [] { return F_hattyusaki_sub != nullptr; }, .runEditor = RunSupplierEditor};
    return kind;
}

TF_hattyusaki_sub::TF_hattyusaki_sub(QWidget *owner) : TPartyDialog(SupplierKind(), owner)
{
    setMinimumWidth(807);
    CB_LIST_FLG = new QCheckBox(QStringLiteral("リストに表示(&L)"), this);
    CB_LIST_FLG->setObjectName(QStringLiteral("CB_LIST_FLG"));
    AddCodeRow(CB_LIST_FLG);
    AddNameRows(KeisyoBox());
    DBE_SYOZOKU_ID = ButtonLine("DBE_SYOZOKU_ID", QStringLiteral("SYOZOKU_ID"),
                                QStringLiteral("発注先区分のコード番号を入力します。　[F4]キーでリストを表示します。"), imClose);
    DBE_SYOZOKU_NAME = new QLineEdit(this);
    DBE_SYOZOKU_NAME->setObjectName(QStringLiteral("DBE_SYOZOKU_NAME"));
    DBE_SYOZOKU_NAME->setReadOnly(true);
    DBE_SYOZOKU_NAME->setFocusPolicy(Qt::NoFocus);
    Bind(DBE_SYOZOKU_NAME, QStringLiteral("SYOZOKU_NAME"));
    AddRow(QStringLiteral("発注先区分"), DBE_SYOZOKU_ID, DBE_SYOZOKU_NAME);
    AddContactRows();
    AddMemoRow();

    // The order defaults: titles down first, then the values, then the button.
    GB_TYUMON = new QGroupBox(QStringLiteral(" 注文書・初期設定 "), this);
    GB_TYUMON->setObjectName(QStringLiteral("GB_TYUMON"));
    Columns()->addWidget(GB_TYUMON, 1);
    auto *g = new QGridLayout(GB_TYUMON);
    // Index i stands for item i + 1. Items 1 to 6 get a single-line edit and 7 to 9 a memo, so i =
    // 6 makes DBM_T_KOMOKU7.
    for (int i = 0; i < 9; ++i) {
        auto *t = new QLineEdit(GB_TYUMON);
        t->setObjectName(QStringLiteral("DBE_T_KOMOKU%1_STR").arg(i + 1));
        t->setToolTip(QStringLiteral("タイトルを入力します。"));
        MainHelpers::SetImeMode(t, imOpen);
        TitleEdit[i] = t;
        QWidget *v;
        if (i < 6) {
            v = new QLineEdit(GB_TYUMON);
            v->setObjectName(QStringLiteral("DBE_T_KOMOKU%1").arg(i + 1));
        } else {
            auto *m = new QPlainTextEdit(GB_TYUMON);
            m->setObjectName(QStringLiteral("DBM_T_KOMOKU%1").arg(i + 1));
            m->setFixedHeight(3 * m->fontMetrics().lineSpacing() + 10);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Without this the Tab key would type a tab character into the memo and the tab order
            // set below would stop there.
            m->setTabChangesFocus(true);
            v = m;
        }
        v->setToolTip(QStringLiteral("初期値を入力します。"));
        MainHelpers::SetImeMode(v, imOpen);
        ValueEdit[i] = v;
        g->addWidget(t, i, 0);
        g->addWidget(v, i, 1);
    }
    g->setColumnStretch(1, 2);
    BB_TYUMON_INI = new QPushButton(QStringLiteral("初期化(&D)"), GB_TYUMON);
    BB_TYUMON_INI->setObjectName(QStringLiteral("BB_TYUMON_INI"));
    BB_TYUMON_INI->setToolTip(QStringLiteral("注文書の設定を初期化します。"));
    // An auto-default button in a dialog can be pressed by Enter, which would bring up the reset
    // question while the user is only filling in fields.
    BB_TYUMON_INI->setAutoDefault(false);
    g->addWidget(BB_TYUMON_INI, 9, 1, Qt::AlignRight);
    for (int i = 0; i + 1 < 9; ++i)
        setTabOrder(TitleEdit[i], TitleEdit[i + 1]);
    setTabOrder(TitleEdit[8], ValueEdit[0]);
    for (int i = 0; i + 1 < 9; ++i)
        setTabOrder(ValueEdit[i], ValueEdit[i + 1]);
    setTabOrder(ValueEdit[8], BB_TYUMON_INI);
    setTabOrder(BB_TYUMON_INI, CB_LIST_FLG);

    A_H_SYOZOKU_LIST = new QAction(this);
    A_H_SYOZOKU_LIST->setObjectName(QStringLiteral("A_H_SYOZOKU_LIST"));
    A_TYUMON_INI = new QAction(QStringLiteral("初期化(&D)"), this);
    A_TYUMON_INI->setObjectName(QStringLiteral("A_TYUMON_INI"));
    connect(A_H_SYOZOKU_LIST, &QAction::triggered, this, [this] { A_H_SYOZOKU_LISTExecute(); });
    connect(A_TYUMON_INI, &QAction::triggered, this, [this] { A_TYUMON_INIExecute(); });
    connect(DBE_SYOZOKU_ID, &ui::ButtonEdit::buttonClicked, A_H_SYOZOKU_LIST, &QAction::trigger);
    connect(BB_TYUMON_INI, &QPushButton::clicked, A_TYUMON_INI, &QAction::trigger);
}

// Uses the same mark that DataSetOpened compares with, so a row started with these values comes up
// with the box ticked.
QVariantMap TF_hattyusaki_sub::StartValues() const { return {{QStringLiteral("LIST_FLG"), kListMark}}; }

void TF_hattyusaki_sub::DataSetOpened()
{
    ds::ClientDataSet *d = DataSet();
    // Only the exact mark ticks the box; null, any other text or a dataset that is not open clears
    // it.
    CB_LIST_FLG->setChecked(d && d->Active() && d->FieldByName(QStringLiteral("LIST_FLG")).AsString() == kListMark);
}

bool TF_hattyusaki_sub::CompanyItem(int n) const
{
    ds::ClientDataSet *k = lookupSet(&TDM_db_lookup::CDS_T_KAISYA);
    // Item 9 falls outside the range, so it stays the supplier's own whatever the settings hold.
    // With no company row the flag reads as empty text, which is not "1", and items 1 to 8 are the
    // supplier's own too.
    return n >= 1 && n <= 8 && lookupText(k, QStringLiteral("T_TENKI_FLG%1").arg(n)) == u"1";
}

// Runs its body once per dialog. A company switch changed afterwards has no effect on a dialog
// whose rows are already set up.
void TF_hattyusaki_sub::A_TYUMON_TENKI_VIEWExecute()
{
    if (tenkiBound_)
        return;
    tenkiBound_ = true;
    ds::ClientDataSet *m = lookupSet(&TDM_db_lookup::CDS_T_KAISYA_M);
    for (int n = 1; n <= 9; ++n) {
        QLineEdit *title = TitleEdit[n - 1];
        QWidget *value = ValueEdit[n - 1];
        if (!CompanyItem(n)) {
            // The title and its value are bound as a pair. Each new binding is refreshed at once
            // so that the widget shows the record's current value without waiting for a later
            // change.
            for (auto [w, field] : {std::pair<QWidget *, QString>{title, QStringLiteral("T_KOMOKU%1_STR").arg(n)},
                                    std::pair<QWidget *, QString>{value, QStringLiteral("T_KOMOKU%1").arg(n)}})
                if (ds::FieldBinding *b = Bind(w, field))
                    b->refresh();
            continue;
        }
        // Taken from the estimate settings: shown, not edited; the
        // supplier's own item stays in the row unchanged.
        title->setText(lookupText(m, QStringLiteral("M_KOMOKU%1_STR").arg(n)));
        title->setReadOnly(true);
        const QString text = lookupText(m, QStringLiteral("M_KOMOKU%1").arg(n));
        // ValueEdit holds plain QWidget pointers, so the cast finds the real type. Here the memo
        // branch serves items 7 and 8, as item 9 was bound above.
        if (auto *e = qobject_cast<QLineEdit *>(value)) {
            e->setText(text);
            e->setReadOnly(true);
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(value)) {
            p->setPlainText(text);
            p->setReadOnly(true);
        }
        MainHelpers::RefreshFieldColor(title);
        MainHelpers::RefreshFieldColor(value);
    }
}

void TF_hattyusaki_sub::BeforePost(ds::ClientDataSet &d)
{
    // The list switch is no data field: it is written only at the save.
    ds::Field &f = d.FieldByName(QStringLiteral("LIST_FLG"));
    const bool on = CB_LIST_FLG->isChecked();
    // Returns when the field already says what the box says, so an unchanged switch does not put
    // the row into edit state. Ticked with the mark stored, or unticked with null, ends here;
    // unticked with an empty but non-null text goes on and is cleared, so "off" is stored as null.
    if (on == (f.AsString() == kListMark) && (on || f.IsNull()))
        return;
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
    if (on)
        f.SetAsString(kListMark);
    else
        f.Clear();
}

void TF_hattyusaki_sub::A_H_SYOZOKU_LISTExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    const QString code = d->FieldByName(QStringLiteral("SYOZOKU_CD")).AsString();
    // The list is opened on the code, but what comes back and is stored is the id. No result
    // leaves the record untouched, while an empty id is a real answer and sets the category to
    // null.
    const std::optional<QString> id = PickHSyozoku(this, code);
    if (!id)
        return;
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
    ds::Field &f = d->FieldByName(QStringLiteral("SYOZOKU_ID"));
    if (id->isEmpty())
        f.Clear();
    else
        f.SetAsString(*id);
    DBE_SYOZOKU_ID->setFocus();
    DBE_SYOZOKU_ID->end(false);
}

// Overwrites the record's order items with the company defaults after a Yes. The change stays in
// the edited row; nothing is posted here.
void TF_hattyusaki_sub::A_TYUMON_INIExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    MessageBox::Request question;
    question.icon = MessageBox::Icon::Question;
    question.buttons = MessageBox::Buttons::YesNo;
    question.defaultButton = MessageBox::Result::Yes;
    question.text = kTyumonIniQuestion;
    const MessageBox::Result r = MessageBox::show(question, this);
    if (r != MessageBox::Result::Yes)
        return;
    // If this set is missing, closed or empty, t is null and every order item the record has is
    // cleared instead of copied.
    ds::ClientDataSet *t = lookupSet(&TDM_db_lookup::CDS_T_KAISYA_T);
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
    // Goes to 10, one further than the widgets, so that item 10, which has no field on the form,
    // is reset with the others. CompanyItem is not asked: items displayed from the estimate
    // settings are reset in the record as well, although their widgets are not bound to it and
    // keep their text.
    for (int n = 1; n <= 10; ++n) {
        for (const QString &name : {QStringLiteral("T_KOMOKU%1_STR").arg(n), QStringLiteral("T_KOMOKU%1").arg(n)}) {
            ds::Field *to = d->FindField(name);
            ds::Field *from = t ? t->FindField(name) : nullptr;
            if (!to)
                continue;
            if (!from || from->IsNull())
                to->Clear();
            else
                to->SetValue(from->Value());
        }
    }
}

// Hands over the same global pointer that editorOpen in SupplierKind tests, so both must go on
// naming one dialog.
std::optional<SavedRow> RunSupplierEditor(QWidget *owner, const QString &id, const QString &oldCode)
{
    return RunPartyEditor(F_hattyusaki_sub, SupplierKind(), owner, id, oldCode);
}

}  // namespace masters
