#include "masters/hattyusaki_sub.h"

#include "app/common/main_helpers.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "masters/code_update.h"
#include "masters/custmor_sub.h"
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

RecordDialogSpec specOf()
{
    RecordDialogSpec s;
    s.formName = QStringLiteral("F_hattyusaki_sub");
    s.caption = QStringLiteral("発注先登録");
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_HATTYUSAKI : nullptr; };
    s.keyParam = QStringLiteral("HATTYUSAKI_ID");
    s.required = {{QStringLiteral("HATTYUSAKI_CD"), QStringLiteral("コードNoを入力して下さい。")},
                  {QStringLiteral("HATTYUSAKI_NAME"), QStringLiteral("発注先名を入力してください。")}};
    s.failureText = kRegisterConflictText;
    return s;
}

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

QLabel *captionPanel(QWidget *owner, const QString &title)
{
    auto *l = new QLabel(title, owner);
    MainHelpers::PaintCaptionPanel(l);
    return l;
}

}  // namespace

TF_hattyusaki_sub::TF_hattyusaki_sub(QWidget *owner) : TRecordDialog(specOf(), owner)
{
    setMinimumWidth(807);
    auto *columns = new QHBoxLayout;
    Body()->addLayout(columns);
    auto *left = new QGridLayout;
    columns->addLayout(left, 1);
    int row = 0;
    auto put = [&](const QString &title, QWidget *w, QWidget *beside = nullptr) {
        left->addWidget(captionPanel(this, title), row, 0);
        if (beside) {
            auto *h = new QHBoxLayout;
            h->addWidget(w, 1);
            h->addWidget(beside, 1);
            left->addLayout(h, row, 1);
        } else {
            left->addWidget(w, row, 1);
        }
        ++row;
    };
    auto line = [this](const char *name, const char *field, const QString &hint, TImeMode ime) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        Bind(e, QLatin1String(field));
        MainHelpers::SetImeMode(e, ime);
        return e;
    };
    auto button = [this](const char *name, const char *field, const QString &hint) {
        auto *e = new ui::ButtonEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        Bind(e, QLatin1String(field));
        MainHelpers::SetImeMode(e, imClose);
        return e;
    };

    DBE_HATTYUSAKI_CD = button("DBE_HATTYUSAKI_CD", "HATTYUSAKI_CD",
                               QStringLiteral("この発注先のコード番号を入力します。　[F4]キーで自動採番します。"));
    connect(DBE_HATTYUSAKI_CD, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper()) {
            const int at = DBE_HATTYUSAKI_CD->cursorPosition();
            DBE_HATTYUSAKI_CD->setText(t.toUpper());
            DBE_HATTYUSAKI_CD->setCursorPosition(at);
        }
    });
    CB_LIST_FLG = new QCheckBox(QStringLiteral("リストに表示(&L)"), this);
    CB_LIST_FLG->setObjectName(QStringLiteral("CB_LIST_FLG"));
    put(QStringLiteral("コードNo"), DBE_HATTYUSAKI_CD, CB_LIST_FLG);
    DBE_HATTYUSAKI_NAME_KANA = line("DBE_HATTYUSAKI_NAME_KANA", "HATTYUSAKI_NAME_KANA",
                                    QStringLiteral("発注先名のふりがなを入力します。"), imOpen);
    put(QStringLiteral("ふりがな"), DBE_HATTYUSAKI_NAME_KANA);
    DBE_HATTYUSAKI_NAME = line("DBE_HATTYUSAKI_NAME", "HATTYUSAKI_NAME", QStringLiteral("発注先名を入力します。"), imOpen);
    DBC_KEISYO = new QComboBox(this);
    DBC_KEISYO->setObjectName(QStringLiteral("DBC_KEISYO"));
    DBC_KEISYO->setEditable(true);
    DBC_KEISYO->addItems({QStringLiteral("御中"), QStringLiteral("様")});
    DBC_KEISYO->setCompleter(nullptr);
    DBC_KEISYO->setToolTip(QStringLiteral("敬称を入力します。"));
    Bind(DBC_KEISYO, QStringLiteral("KEISYO"));
    MainHelpers::SetImeMode(DBC_KEISYO, imOpen);
    put(QStringLiteral("発注先名"), DBE_HATTYUSAKI_NAME, DBC_KEISYO);

    DBE_SYOZOKU_ID = button("DBE_SYOZOKU_ID", "SYOZOKU_ID",
                            QStringLiteral("発注先区分のコード番号を入力します。　[F4]キーでリストを表示します。"));
    DBE_SYOZOKU_NAME = new QLineEdit(this);
    DBE_SYOZOKU_NAME->setObjectName(QStringLiteral("DBE_SYOZOKU_NAME"));
    DBE_SYOZOKU_NAME->setReadOnly(true);
    DBE_SYOZOKU_NAME->setFocusPolicy(Qt::NoFocus);
    Bind(DBE_SYOZOKU_NAME, QStringLiteral("SYOZOKU_NAME"));
    put(QStringLiteral("発注先区分"), DBE_SYOZOKU_ID, DBE_SYOZOKU_NAME);

    DBE_TEL = line("DBE_TEL", "TEL", QStringLiteral("電話番号を入力します。"), imClose);
    put(QStringLiteral("TEL"), DBE_TEL);
    DBE_FAX = line("DBE_FAX", "FAX", QStringLiteral("FAX番号を入力します。"), imClose);
    put(QStringLiteral("FAX"), DBE_FAX);
    DBE_MAIL = line("DBE_MAIL", "MAIL", QStringLiteral("E-mailアドレスを入力します。"), imClose);
    put(QStringLiteral("E-mail"), DBE_MAIL);
    DBE_YUBIN = button("DBE_YUBIN", "YUBIN",
                       QStringLiteral("住所の郵便番号を入力します。　[F4]キーで住所検索フォームを表示します。"));
    put(QStringLiteral("〒"), DBE_YUBIN);
    DBE_ADDRESS1 = line("DBE_ADDRESS1", "ADDRESS1", QStringLiteral("住所の都道府県を入力します。"), imOpen);
    put(QStringLiteral("都道府県"), DBE_ADDRESS1);
    DBE_ADDRESS2 = line("DBE_ADDRESS2", "ADDRESS2", QStringLiteral("住所の市区町村を入力します。"), imOpen);
    put(QStringLiteral("市区町村"), DBE_ADDRESS2);
    DBE_ADDRESS3 = line("DBE_ADDRESS3", "ADDRESS3", QStringLiteral("住所の町域を入力します。"), imOpen);
    put(QStringLiteral("町域"), DBE_ADDRESS3);
    DBE_ADDRESS4 = line("DBE_ADDRESS4", "ADDRESS4", QStringLiteral("住所の番地を入力します。"), imClose);
    put(QStringLiteral("番地"), DBE_ADDRESS4);
    DBE_ADDRESS5 = line("DBE_ADDRESS5", "ADDRESS5", QStringLiteral("住所のビル名等を入力します。"), imOpen);
    put(QStringLiteral("ビル名等"), DBE_ADDRESS5);
    DBM_HATTYUSAKI_BIKOU = new QPlainTextEdit(this);
    DBM_HATTYUSAKI_BIKOU->setObjectName(QStringLiteral("DBM_HATTYUSAKI_BIKOU"));
    DBM_HATTYUSAKI_BIKOU->setToolTip(QStringLiteral("備考欄です。"));
    DBM_HATTYUSAKI_BIKOU->setTabChangesFocus(true);
    DBM_HATTYUSAKI_BIKOU->setFixedHeight(60);
    Bind(DBM_HATTYUSAKI_BIKOU, QStringLiteral("HATTYUSAKI_BIKOU"));
    MainHelpers::SetImeMode(DBM_HATTYUSAKI_BIKOU, imOpen);
    put(QStringLiteral("備考"), DBM_HATTYUSAKI_BIKOU);

    // The order defaults: titles down first, then the values, then the button.
    GB_TYUMON = new QGroupBox(QStringLiteral(" 注文書・初期設定 "), this);
    GB_TYUMON->setObjectName(QStringLiteral("GB_TYUMON"));
    columns->addWidget(GB_TYUMON, 1);
    auto *g = new QGridLayout(GB_TYUMON);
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
    BB_TYUMON_INI->setAutoDefault(false);
    g->addWidget(BB_TYUMON_INI, 9, 1, Qt::AlignRight);
    for (int i = 0; i + 1 < 9; ++i)
        setTabOrder(TitleEdit[i], TitleEdit[i + 1]);
    setTabOrder(TitleEdit[8], ValueEdit[0]);
    for (int i = 0; i + 1 < 9; ++i)
        setTabOrder(ValueEdit[i], ValueEdit[i + 1]);
    setTabOrder(ValueEdit[8], BB_TYUMON_INI);
    setTabOrder(BB_TYUMON_INI, CB_LIST_FLG);

    A_MAX_CODENO = new QAction(this);
    A_MAX_CODENO->setObjectName(QStringLiteral("A_MAX_CODENO"));
    A_YUBIN = new QAction(QStringLiteral("〒検索"), this);
    A_YUBIN->setObjectName(QStringLiteral("A_YUBIN"));
    A_H_SYOZOKU_LIST = new QAction(this);
    A_H_SYOZOKU_LIST->setObjectName(QStringLiteral("A_H_SYOZOKU_LIST"));
    A_TYUMON_INI = new QAction(QStringLiteral("初期化(&D)"), this);
    A_TYUMON_INI->setObjectName(QStringLiteral("A_TYUMON_INI"));
    connect(A_MAX_CODENO, &QAction::triggered, this, [this] { A_MAX_CODENOExecute(); });
    connect(A_YUBIN, &QAction::triggered, this, [this] { A_YUBINExecute(); });
    connect(A_H_SYOZOKU_LIST, &QAction::triggered, this, [this] { A_H_SYOZOKU_LISTExecute(); });
    connect(A_TYUMON_INI, &QAction::triggered, this, [this] { A_TYUMON_INIExecute(); });
    // The buttons and F4 of the three fields.
    connect(DBE_HATTYUSAKI_CD, &ui::ButtonEdit::buttonClicked, A_MAX_CODENO, &QAction::trigger);
    connect(DBE_YUBIN, &ui::ButtonEdit::buttonClicked, A_YUBIN, &QAction::trigger);
    connect(DBE_SYOZOKU_ID, &ui::ButtonEdit::buttonClicked, A_H_SYOZOKU_LIST, &QAction::trigger);
    connect(BB_TYUMON_INI, &QPushButton::clicked, A_TYUMON_INI, &QAction::trigger);
}

QVariantMap TF_hattyusaki_sub::StartValues() const { return {{QStringLiteral("LIST_FLG"), kListMark}}; }

void TF_hattyusaki_sub::DataSetOpened()
{
    ds::ClientDataSet *d = DataSet();
    CB_LIST_FLG->setChecked(d && d->Active() && d->FieldByName(QStringLiteral("LIST_FLG")).AsString() == kListMark);
}

void TF_hattyusaki_sub::showEvent(QShowEvent *event)
{
    const bool first = !tenkiBound_;
    TRecordDialog::showEvent(event);
    if (!first)
        return;
    A_TYUMON_TENKI_VIEWExecute();
    DBE_HATTYUSAKI_CD->setFocus();
}

bool TF_hattyusaki_sub::CompanyItem(int n) const
{
    ds::ClientDataSet *k = lookupSet(&TDM_db_lookup::CDS_T_KAISYA);
    return n >= 1 && n <= 8 && lookupText(k, QStringLiteral("T_TENKI_FLG%1").arg(n)) == u"1";
}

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

bool TF_hattyusaki_sub::ExtraChecks()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !DM_db_m)
        return false;
    const QString code = d->FieldByName(QStringLiteral("HATTYUSAKI_CD")).AsString().trimmed();
    if (!CodeIsFree(CodeTable{"T_HATTYUSAKI", "HATTYUSAKI_CD", ""}, code, OLD_CD, DBE_HATTYUSAKI_CD, this))
        return false;
    TrimCodeAndName(*d, QStringLiteral("HATTYUSAKI_CD"), QStringLiteral("HATTYUSAKI_NAME"));
    return true;
}

void TF_hattyusaki_sub::BeforePost(ds::ClientDataSet &d)
{
    // The list switch is no data field: it is written only at the save.
    ds::Field &f = d.FieldByName(QStringLiteral("LIST_FLG"));
    const bool on = CB_LIST_FLG->isChecked();
    if (on == (f.AsString() == kListMark) && (on || f.IsNull()))
        return;
    if (d.State() == ds::DataSetState::Browse)
        d.Edit();
    if (on)
        f.SetAsString(kListMark);
    else
        f.Clear();
}

void TF_hattyusaki_sub::A_MAX_CODENOExecute()
{
    ProposeCodeInto(CodeTable{"T_HATTYUSAKI", "HATTYUSAKI_CD", "HATTYUSAKI_ID"}, DBE_HATTYUSAKI_CD);
}

void TF_hattyusaki_sub::A_YUBINExecute()
{
    FillAddressFromZip(DBE_ADDRESS4);
}

void TF_hattyusaki_sub::A_H_SYOZOKU_LISTExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active() || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    const QString code = d->FieldByName(QStringLiteral("SYOZOKU_CD")).AsString();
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

void TF_hattyusaki_sub::A_TYUMON_INIExecute()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !d->Active())
        return;
    const MessageBox::Result r = MessageBox::show(
        {MessageBox::Icon::Question, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, kTyumonIniQuestion, {}},
        this);
    if (r != MessageBox::Result::Yes)
        return;
    ds::ClientDataSet *t = lookupSet(&TDM_db_lookup::CDS_T_KAISYA_T);
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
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

std::optional<SavedRow> RunSupplierEditor(QWidget *owner, const QString &id, const QString &oldCode)
{
    return RunCodedEditor<TF_hattyusaki_sub>(F_hattyusaki_sub, owner, kSupplierBusyText, id, oldCode, QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("HATTYUSAKI_CD"));
}

}  // namespace masters
