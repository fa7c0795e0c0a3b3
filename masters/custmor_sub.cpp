#include "masters/custmor_sub.h"

#include "app/common/main_helpers.h"
#include "data/modules/dm_db_m.h"
#include "masters/code_update.h"
#include "masters/zip_search.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace masters {

TF_custmor_sub *F_custmor_sub = nullptr;

namespace {

const QString kBusyText = QStringLiteral("すでに顧客登録画面が開かれています。");

RecordDialogSpec specOf()
{
    RecordDialogSpec s;
    s.formName = QStringLiteral("F_custmor_sub");
    s.caption = QStringLiteral("顧客登録");
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_CUSTMOR : nullptr; };
    s.keyParam = QStringLiteral("CUST_ID");
    s.required = {{QStringLiteral("CUST_CD"), QStringLiteral("コードNoを入力して下さい。")},
                  {QStringLiteral("CUST_NAME"), QStringLiteral("顧客名を入力してください。")}};
    s.failureText = kRegisterConflictText;
    return s;
}

// The estimate's customer fields a new customer starts with, in this order
// (the postal code before the address, whose lookup it would overwrite).
const char *const kFromEstimate[] = {"CUST_NAME", "KEISYO",   "M_SAKI",   "YUBIN", "ADDRESS1", "ADDRESS2",
                                     "ADDRESS3",  "ADDRESS4", "ADDRESS5", "TEL",   "FAX"};

}  // namespace

TF_custmor_sub::TF_custmor_sub(QWidget *owner) : TRecordDialog(specOf(), owner)
{
    auto buttonEdit = [this](const char *name, const char *field, const QString &title, const QString &hint) {
        AddTitlePanel(title);
        auto *e = new ui::ButtonEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        Body()->addWidget(e);
        Bind(e, QLatin1String(field));
        return e;
    };
    DBE_CUST_CD = buttonEdit("DBE_CUST_CD", "CUST_CD", QStringLiteral("コードNo"),
                             QStringLiteral("この顧客のコード番号を入力します。　[F4]キーで自動採番します。"));
    MainHelpers::SetImeMode(DBE_CUST_CD, imClose);
    connect(DBE_CUST_CD, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper()) {
            const int at = DBE_CUST_CD->cursorPosition();
            DBE_CUST_CD->setText(t.toUpper());
            DBE_CUST_CD->setCursorPosition(at);
        }
    });
    DBE_CUST_NAME_KANA = AddTextEdit(QStringLiteral("DBE_CUST_NAME_KANA"), QStringLiteral("CUST_NAME_KANA"),
                                     QStringLiteral("ふりがな"), QStringLiteral("顧客名のふりがなを入力します。"));
    DBE_CUST_NAME = AddTextEdit(QStringLiteral("DBE_CUST_NAME"), QStringLiteral("CUST_NAME"),
                                QStringLiteral("顧客名"), QStringLiteral("顧客名を入力します。"));
    DBC_KEISYO = new QComboBox(this);
    DBC_KEISYO->setObjectName(QStringLiteral("DBC_KEISYO"));
    DBC_KEISYO->setEditable(true);
    DBC_KEISYO->addItems({QStringLiteral("御中"), QStringLiteral("様")});
    DBC_KEISYO->setCompleter(nullptr);
    DBC_KEISYO->setToolTip(QStringLiteral("敬称を入力します。"));
    Body()->addWidget(DBC_KEISYO);
    Bind(DBC_KEISYO, QStringLiteral("KEISYO"));
    DBE_M_SAKI = AddTextEdit(QStringLiteral("DBE_M_SAKI"), QStringLiteral("M_SAKI"), QStringLiteral("見積・請求先"),
                             QStringLiteral("見積先・請求先を入力します。"));
    DBE_TEL = AddTextEdit(QStringLiteral("DBE_TEL"), QStringLiteral("TEL"), QStringLiteral("TEL"),
                          QStringLiteral("電話番号を入力します。"));
    DBE_FAX = AddTextEdit(QStringLiteral("DBE_FAX"), QStringLiteral("FAX"), QStringLiteral("FAX"),
                          QStringLiteral("FAX番号を入力します。"));
    DBE_MAIL = AddTextEdit(QStringLiteral("DBE_MAIL"), QStringLiteral("MAIL"), QStringLiteral("E-mail"),
                           QStringLiteral("E-mailアドレスを入力します。"));
    DBE_YUBIN = buttonEdit("DBE_YUBIN", "YUBIN", QStringLiteral("〒"),
                           QStringLiteral("住所の郵便番号を入力します。　[F4]キーで住所検索フォームを表示します。"));
    DBE_ADDRESS1 = AddTextEdit(QStringLiteral("DBE_ADDRESS1"), QStringLiteral("ADDRESS1"), QStringLiteral("都道府県"),
                               QStringLiteral("住所の都道府県を入力します。"));
    DBE_ADDRESS2 = AddTextEdit(QStringLiteral("DBE_ADDRESS2"), QStringLiteral("ADDRESS2"), QStringLiteral("市区町村"),
                               QStringLiteral("住所の市区町村を入力します。"));
    DBE_ADDRESS3 = AddTextEdit(QStringLiteral("DBE_ADDRESS3"), QStringLiteral("ADDRESS3"), QStringLiteral("町域"),
                               QStringLiteral("住所の町域を入力します。"));
    DBE_ADDRESS4 = AddTextEdit(QStringLiteral("DBE_ADDRESS4"), QStringLiteral("ADDRESS4"), QStringLiteral("番地"),
                               QStringLiteral("住所の番地を入力します。"));
    DBE_ADDRESS5 = AddTextEdit(QStringLiteral("DBE_ADDRESS5"), QStringLiteral("ADDRESS5"), QStringLiteral("ビル名等"),
                               QStringLiteral("住所のビル名等を入力します。"));
    AddTitlePanel(QStringLiteral("備考"));
    DBM_CUST_BIKOU = new QPlainTextEdit(this);
    DBM_CUST_BIKOU->setObjectName(QStringLiteral("DBM_CUST_BIKOU"));
    DBM_CUST_BIKOU->setToolTip(QStringLiteral("備考欄です。"));
    DBM_CUST_BIKOU->setTabChangesFocus(true);
    DBM_CUST_BIKOU->setFixedHeight(60);
    Body()->addWidget(DBM_CUST_BIKOU);
    Bind(DBM_CUST_BIKOU, QStringLiteral("CUST_BIKOU"));

    for (QLineEdit *e : {static_cast<QLineEdit *>(DBE_TEL), DBE_FAX, DBE_MAIL, static_cast<QLineEdit *>(DBE_YUBIN),
                         DBE_ADDRESS4})
        MainHelpers::SetImeMode(e, imClose);
    for (QWidget *e : {static_cast<QWidget *>(DBE_CUST_NAME_KANA), static_cast<QWidget *>(DBE_CUST_NAME),
                       static_cast<QWidget *>(DBC_KEISYO), static_cast<QWidget *>(DBE_M_SAKI),
                       static_cast<QWidget *>(DBE_ADDRESS1), static_cast<QWidget *>(DBE_ADDRESS2),
                       static_cast<QWidget *>(DBE_ADDRESS3), static_cast<QWidget *>(DBE_ADDRESS5),
                       static_cast<QWidget *>(DBM_CUST_BIKOU)})
        MainHelpers::SetImeMode(e, imOpen);

    A_MAX_CODENO = new QAction(this);
    A_MAX_CODENO->setObjectName(QStringLiteral("A_MAX_CODENO"));
    A_YUBIN = new QAction(QStringLiteral("〒検索"), this);
    A_YUBIN->setObjectName(QStringLiteral("A_YUBIN"));
    connect(A_MAX_CODENO, &QAction::triggered, this, [this] { A_MAX_CODENOExecute(); });
    connect(A_YUBIN, &QAction::triggered, this, [this] { A_YUBINExecute(); });
    // The buttons and F4 of the two fields.
    connect(DBE_CUST_CD, &ui::ButtonEdit::buttonClicked, A_MAX_CODENO, &QAction::trigger);
    connect(DBE_YUBIN, &ui::ButtonEdit::buttonClicked, A_YUBIN, &QAction::trigger);
}

QVariantMap TF_custmor_sub::StartValues() const { return {{QStringLiteral("LIST_FLG"), QStringLiteral("●")}}; }

void TF_custmor_sub::showEvent(QShowEvent *event)
{
    const bool first = !property("qv_cust_shown").toBool();
    TRecordDialog::showEvent(event);
    if (!first)
        return;
    setProperty("qv_cust_shown", true);
    ds::ClientDataSet *d = DataSet();
    ds::ClientDataSet *estimate = DM_db_m ? DM_db_m->CDS_MITSUMORI : nullptr;
    if (IsNew() && d && d->Active() && estimate && estimate->Active() && !estimate->IsEmpty()) {
        for (const char *name : kFromEstimate) {
            ds::Field *from = estimate->FindField(QLatin1String(name));
            ds::Field *to = d->FindField(QLatin1String(name));
            if (from && to && !from->IsNull())
                to->SetText(from->AsString());
        }
    }
    DBE_CUST_CD->setFocus();
}

bool TF_custmor_sub::ExtraChecks()
{
    ds::ClientDataSet *d = DataSet();
    if (!d || !DM_db_m)
        return false;
    const QString code = d->FieldByName(QStringLiteral("CUST_CD")).AsString().trimmed();
    if (!CodeIsFree(CodeTable{"T_CUSTMOR", "CUST_CD", ""}, code, OLD_CD, DBE_CUST_CD, this))
        return false;
    TrimCodeAndName(*d, QStringLiteral("CUST_CD"), QStringLiteral("CUST_NAME"));
    return true;
}

void TF_custmor_sub::A_MAX_CODENOExecute()
{
    ProposeCodeInto(CodeTable{"T_CUSTMOR", "CUST_CD", "CUST_ID"}, DBE_CUST_CD);
}

void TF_custmor_sub::A_YUBINExecute()
{
    FillAddressFromZip(DBE_ADDRESS4);
}

std::optional<SavedRow> RunCustomerEditor(QWidget *owner, const QString &id, const QString &oldCode)
{
    return RunCodedEditor<TF_custmor_sub>(F_custmor_sub, owner, kBusyText, id, oldCode, QStringLiteral("CUST_ID"), QStringLiteral("CUST_CD"));
}

}  // namespace masters
