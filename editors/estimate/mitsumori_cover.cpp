#include "editors/estimate/mitsumori_cover.h"

#include "data/modules/dm_db_m.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/window/code_field.h"
#include "editors/window/cover_form.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/db/fbdb.h"
#include "platform/ui/edit_widgets.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace mitsumori_cover {

namespace {

constexpr int kCodeWidth = 110;  // a code box beside its name

void trigger(TF_mitsumori_sub &w, const char *name)
{
    if (w.ACTIONS)
        if (QAction *a = w.ACTIONS->Action(QString::fromLatin1(name)))
            a->trigger();
}

}  // namespace

Cover Build(TF_mitsumori_sub &w, QWidget *sheet)
{
    Cover c;
    ds::ClientDataSet &h = w.Document().Header();
    window::CoverForm f(h, sheet, [&w](const char *action) { trigger(w, action); }, c.bindings);
    f.readOnlyTakesFocus = true;
    QFormLayout *form = f.Form();
    auto lineEdit = [&f](const char *object, const char *field, const QString &caption, bool button = false,
                         bool readOnly = false) {
        return f.LineEdit(object, field, caption, button ? "" : nullptr, readOnly);
    };
    auto row = [&f](const QString &caption, std::initializer_list<QWidget *> widgets,
                    const char *labelName = nullptr) { f.Row(caption, widgets, labelName); };
    const auto narrow = &window::CoverForm::Narrow;

    row(QStringLiteral("見積番号"), {narrow(lineEdit("DBE_M_NO", "M_NO", QStringLiteral("見積番号")), 160)});
    row(QStringLiteral("見積日"), {narrow(lineEdit("DBE_M_DATE", "M_DATE", QStringLiteral("見積日"), true), 160)});

    c.custName = lineEdit("DBE_CUST_NAME", "CUST_NAME", QStringLiteral("顧客名"), true);
    row(QStringLiteral("顧客名"),
        {c.custName, narrow(lineEdit("DBE_KEISYO", "KEISYO", QStringLiteral("敬称")), 80)});
    row(QStringLiteral("見積・請求先"), {lineEdit("DBE_M_SAKI", "M_SAKI", QStringLiteral("見積・請求先"))});
    f.AddressRow();
    row(QStringLiteral("TEL"), {narrow(lineEdit("DBE_TEL", "TEL", QStringLiteral("TEL")), 200),
                                new QLabel(QStringLiteral("FAX"), sheet),
                                narrow(lineEdit("DBE_FAX", "FAX", QStringLiteral("FAX")), 200)});

    row(QStringLiteral("工事名"), {lineEdit("DBE_KOJI_NAME", "KOJI_NAME", QStringLiteral("工事名"))});
    row(QStringLiteral("工事場所"), {lineEdit("DBE_KOJI_BASYO", "KOJI_BASYO", QStringLiteral("工事場所"))});
    row(QStringLiteral("表題"), {lineEdit("DBE_M_TITLE", "M_TITLE", QStringLiteral("表題"))});
    row(QStringLiteral("状況"), {narrow(lineEdit("DBE_JYOKYO_FLG", "JYOKYO_FLG", QStringLiteral("状況"), true), 200)});

    // Codes with their names beside them.
    auto codeRow = [&](const QString &caption, const window::CodeFieldSpec &spec) {
        const window::CodeField cf = window::MakeCodeField(h, sheet, spec);
        c.bindings << cf.binding;
        row(caption, {narrow(cf.code, kCodeWidth), cf.name});
    };
    codeRow(QStringLiteral("担当者"), {"DBE_SYAIN_ID", "SYAIN_ID", QStringLiteral("担当者"), "DBE_SYAIN_NAME",
                                       "SYAIN_NAME"});
    codeRow(QStringLiteral("工事"), {"DBE_KOJI_ID", "KOJI_ID", QStringLiteral("工事"), "DBE_KOJI_ID_NAME", nullptr,
                                     [&w](const QString &id) {
                                         return window::ProjectName(w.Document().Module().SQLC_DB, id);
                                     }});
    codeRow(QStringLiteral("書式"), {"DBE_FORMAT_ID", "FORMAT_ID", QStringLiteral("書式"), "DBE_FORMAT_NAME",
                                     "FORMAT_NAME"});

    // The ten free items under their titles (M_KOMOKUn_STR): 1 to 6 with the
    // heading picker, 7 a memo, 8 to 10 plain.
    for (int i = 1; i <= 10; ++i) {
        const QByteArray object = "DBE_M_KOMOKU" + QByteArray::number(i);
        const QByteArray field = "M_KOMOKU" + QByteArray::number(i);
        const QByteArray label = "L_M_KOMOKU" + QByteArray::number(i);
        const QString caption = QStringLiteral("項目%1").arg(i);
        if (i == 7) {
            row(caption, {f.Memo("DBM_M_KOMOKU7", field.constData(), caption)}, label.constData());
            continue;
        }
        row(caption, {lineEdit(object.constData(), field.constData(), caption, i <= 6)}, label.constData());
    }
    f.TitlesButton("A_M_STR_TITLE_EDIT");

    c.taxRitsu = f.TaxRow();
    row(QStringLiteral("見積金額"), {lineEdit("DBE_M_KEI3", "M_KEI", QStringLiteral("見積金額"), false, true),
                                     new QLabel(QStringLiteral("消費税"), sheet),
                                     lineEdit("DBE_M_TAX3", "M_TAX", QStringLiteral("消費税"), false, true),
                                     new QLabel(QStringLiteral("税込金額"), sheet),
                                     lineEdit("DBE_M_KEI_KOMI3", "M_KEI_KOMI", QStringLiteral("税込金額"), false,
                                              true)});
    form->addRow(QStringLiteral("見積書メモ"), f.Memo("DBM_M_BIKOU", "M_BIKOU", QStringLiteral("見積書メモ")));

    // The folder the estimate lies in; a click shows the properties.
    c.folder = f.FolderRow("DBText4");
    // What the cover shows of the header beyond its edits.
    f.Follow(QStringLiteral("M"), 7, false);
    return c;
}

}  // namespace mitsumori_cover
