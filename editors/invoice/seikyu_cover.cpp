#include "editors/invoice/seikyu_cover.h"

#include "editors/window/code_field.h"
#include "editors/window/cover_form.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/edit_widgets.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace seikyu_cover {

namespace {

constexpr int kCodeWidth = 110;

}  // namespace

Cover Build(ds::ClientDataSet &h, fb::Connection &db, QWidget *sheet, RunCommand run)
{
    Cover c;
    window::CoverForm f(h, sheet, run, c.bindings);
    QFormLayout *form = f.Form();
    auto lineEdit = [&f](const char *object, const char *field, const QString &caption, const char *pick = nullptr,
                         bool readOnly = false) { return f.LineEdit(object, field, caption, pick, readOnly); };
    auto row = [&f](const QString &caption, std::initializer_list<QWidget *> widgets,
                    const char *labelName = nullptr) { f.Row(caption, widgets, labelName); };
    const auto narrow = &window::CoverForm::Narrow;

    row(QStringLiteral("請求番号"), {narrow(lineEdit("DBE_S_NO", "S_NO", QStringLiteral("請求番号")), 160)});
    c.sDate = lineEdit("DBE_S_DATE", "S_DATE", QStringLiteral("請求日"), "A_S_DATE");
    static_cast<ui::ButtonEdit *>(c.sDate)->setGlyph(ui::ButtonEdit::Glyph::Calendar);
    row(QStringLiteral("請求日"), {narrow(c.sDate, 160)});

    c.custName = lineEdit("DBE_CUST_NAME", "CUST_NAME", QStringLiteral("顧客名"), "A_CUST_LIST");
    row(QStringLiteral("顧客名"), {c.custName, narrow(lineEdit("DBE_KEISYO", "KEISYO", QStringLiteral("敬称")), 80)});
    row(QStringLiteral("見積・請求先"), {lineEdit("DBE_S_SAKI", "S_SAKI", QStringLiteral("見積・請求先"))});
    f.AddressRow();
    row(QStringLiteral("TEL"), {narrow(lineEdit("DBE_TEL", "TEL", QStringLiteral("TEL")), 200),
                                new QLabel(QStringLiteral("FAX"), sheet),
                                narrow(lineEdit("DBE_FAX", "FAX", QStringLiteral("FAX")), 200)});

    row(QStringLiteral("工事名"), {lineEdit("DBE_KOJI_NAME", "KOJI_NAME", QStringLiteral("工事名"))});
    row(QStringLiteral("工事場所"), {lineEdit("DBE_KOJI_BASYO", "KOJI_BASYO", QStringLiteral("工事場所"))});
    row(QStringLiteral("表題"), {lineEdit("DBE_S_TITLE", "S_TITLE", QStringLiteral("表題"))});
    row(QStringLiteral("状況"),
        {narrow(lineEdit("DBE_JYOKYO_FLG", "JYOKYO_FLG", QStringLiteral("状況"), "A_JYOKYO_FLG_LIST"), 200)});

    auto codeRow = [&](const QString &caption, const window::CodeFieldSpec &spec, const char *pick) {
        const window::CodeField cf = window::MakeCodeField(h, sheet, spec);
        QObject::connect(cf.code, &ui::ButtonEdit::buttonClicked, sheet, f.Runner(pick));
        c.bindings << cf.binding;
        row(caption, {narrow(cf.code, kCodeWidth), cf.name});
    };
    codeRow(QStringLiteral("担当者"),
            {"DBE_SYAIN_ID", "SYAIN_ID", QStringLiteral("担当者"), "DBE_SYAIN_NAME", "SYAIN_NAME"}, "A_SYAIN_LIST");
    codeRow(QStringLiteral("工事"),
            {"DBE_KOJI_ID", "KOJI_ID", QStringLiteral("工事"), "DBE_KOJI_ID_NAME", nullptr,
             [&db](const QString &id) { return window::ProjectName(db, id); }},
            "A_KOJI_LIST");
    codeRow(QStringLiteral("書式"),
            {"DBE_FORMAT_ID", "FORMAT_ID", QStringLiteral("書式"), "DBE_FORMAT_NAME", "FORMAT_NAME"},
            "A_FORMAT_LIST");

    // The ten free items under their titles (S_KOMOKUn_STR).
    for (int i = 1; i <= 10; ++i) {
        const QByteArray object = "DBE_S_KOMOKU" + QByteArray::number(i);
        const QByteArray field = "S_KOMOKU" + QByteArray::number(i);
        const QByteArray label = "L_S_KOMOKU" + QByteArray::number(i);
        const QString caption = QStringLiteral("項目%1").arg(i);
        if (i == 7) {
            row(caption, {f.Memo("DBM_S_KOMOKU7", field.constData(), caption)}, label.constData());
            continue;
        }
        row(caption, {lineEdit(object.constData(), field.constData(), caption,
                               i <= 6 ? "A_MIDASHI_KOMOKU_LIST" : nullptr)},
            label.constData());
    }
    f.TitlesButton("A_S_STR_TITLE_EDIT");

    c.taxRitsu = f.TaxRow();
    row(QStringLiteral("請求金額"),
        {lineEdit("DBE_S_KEI", "S_KEI", QStringLiteral("請求金額"), nullptr, true),
         new QLabel(QStringLiteral("消費税"), sheet),
         lineEdit("DBE_S_KEI_TAX", "S_KEI_TAX", QStringLiteral("消費税"), nullptr, true),
         new QLabel(QStringLiteral("税込金額"), sheet),
         lineEdit("DBE_S_KEI_KOMI", "S_KEI_KOMI", QStringLiteral("税込金額"), nullptr, true)});
    form->addRow(QStringLiteral("請求書メモ"), f.Memo("DBM_S_BIKOU", "S_BIKOU", QStringLiteral("請求書メモ")));

    c.folder = f.FolderRow("DBText5");
    f.Follow(QStringLiteral("S"), 1, true);
    return c;
}

}  // namespace seikyu_cover
