#include "editors/estimate/mitsumori_cover.h"

#include "data/modules/dm_db_m.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/window/code_field.h"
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
    auto *form = new QFormLayout(sheet);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    auto bind = [&](QWidget *edit, const char *field, const QString &caption, bool readOnly) {
        auto *b = new ds::FieldBinding(h, QString::fromLatin1(field), edit);
        b->setCaption(caption);
        if (readOnly)
            b->setReadOnly(true);
        else
            c.bindings << b;
        return b;
    };
    auto lineEdit = [&](const char *object, const char *field, const QString &caption, bool button = false,
                        bool readOnly = false) -> QLineEdit * {
        QLineEdit *e = button ? new ui::ButtonEdit(sheet) : new QLineEdit(sheet);
        e->setObjectName(QString::fromLatin1(object));
        e->setReadOnly(readOnly);
        bind(e, field, caption, readOnly);
        return e;
    };
    auto row = [&](const QString &caption, std::initializer_list<QWidget *> widgets, const char *labelName = nullptr) {
        auto *box = new QWidget(sheet);
        auto *hl = new QHBoxLayout(box);
        hl->setContentsMargins(0, 0, 0, 0);
        bool grows = false;
        for (QWidget *x : widgets) {
            const bool stretch = !qobject_cast<QLabel *>(x) && x->maximumWidth() == QWIDGETSIZE_MAX;
            hl->addWidget(x, stretch ? 1 : 0);
            grows = grows || stretch;
        }
        if (!grows)
            hl->addStretch();  // narrow boxes stand at the left
        if (labelName) {
            auto *label = new QLabel(caption, sheet);
            label->setObjectName(QString::fromLatin1(labelName));
            form->addRow(label, box);
        } else {
            form->addRow(caption, box);
        }
    };
    auto narrow = [](QWidget *x, int width) {
        x->setMaximumWidth(width);
        return x;
    };

    row(QStringLiteral("見積番号"), {narrow(lineEdit("DBE_M_NO", "M_NO", QStringLiteral("見積番号")), 160)});
    row(QStringLiteral("見積日"), {narrow(lineEdit("DBE_M_DATE", "M_DATE", QStringLiteral("見積日"), true), 160)});

    c.custName = lineEdit("DBE_CUST_NAME", "CUST_NAME", QStringLiteral("顧客名"), true);
    row(QStringLiteral("顧客名"),
        {c.custName, narrow(lineEdit("DBE_KEISYO", "KEISYO", QStringLiteral("敬称")), 80)});
    row(QStringLiteral("見積・請求先"), {lineEdit("DBE_M_SAKI", "M_SAKI", QStringLiteral("見積・請求先"))});

    // The address: one text with the postal code, the building on a line of
    // its own when there is one, and the address dialog's button.
    auto *address = new QLabel(sheet);
    address->setObjectName(QStringLiteral("DBT_ADDRESS1234"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *address5 = new QLabel(sheet);
    address5->setObjectName(QStringLiteral("DBT_ADDRESS5"));
    auto *addressButton = new QPushButton(QStringLiteral("住所"), sheet);
    addressButton->setObjectName(QStringLiteral("SB_ADDRESS"));
    addressButton->setToolTip(QStringLiteral("顧客の住所を入力します。"));
    addressButton->setFocusPolicy(Qt::NoFocus);
    QObject::connect(addressButton, &QPushButton::clicked, &w, [&w] { trigger(w, "A_ADDRESS"); });
    {
        auto *box = new QWidget(sheet);
        auto *hl = new QHBoxLayout(box);
        hl->setContentsMargins(0, 0, 0, 0);
        auto *lines = new QWidget(box);
        auto *vl = new QVBoxLayout(lines);
        vl->setContentsMargins(0, 0, 0, 0);
        vl->setSpacing(0);
        vl->addWidget(address);
        vl->addWidget(address5);
        hl->addWidget(lines, 1);
        hl->addWidget(addressButton);
        form->addRow(QStringLiteral("住所"), box);
    }
    row(QStringLiteral("TEL"), {narrow(lineEdit("DBE_TEL", "TEL", QStringLiteral("TEL")), 200),
                                new QLabel(QStringLiteral("FAX"), sheet),
                                narrow(lineEdit("DBE_FAX", "FAX", QStringLiteral("FAX")), 200)});

    row(QStringLiteral("工事名"), {lineEdit("DBE_KOJI_NAME", "KOJI_NAME", QStringLiteral("工事名"))});
    row(QStringLiteral("工事場所"), {lineEdit("DBE_KOJI_BASYO", "KOJI_BASYO", QStringLiteral("工事場所"))});
    row(QStringLiteral("表題"), {lineEdit("DBE_M_TITLE", "M_TITLE", QStringLiteral("表題"))});
    row(QStringLiteral("状況"), {narrow(lineEdit("DBE_JYOKYO_FLG", "JYOKYO_FLG", QStringLiteral("状況"), true), 200)});

    // Codes with their names beside them.
    auto codeRow = [&](const QString &caption, const window::CodeFieldSpec &spec) {
        const window::CodeField f = window::MakeCodeField(h, sheet, spec);
        c.bindings << f.binding;
        row(caption, {narrow(f.code, kCodeWidth), f.name});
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
            auto *memo = new QPlainTextEdit(sheet);
            memo->setObjectName(QStringLiteral("DBM_M_KOMOKU7"));
            memo->setTabChangesFocus(true);
            memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 12);
            bind(memo, field.constData(), caption, false);
            row(caption, {memo}, label.constData());
            continue;
        }
        row(caption, {lineEdit(object.constData(), field.constData(), caption, i <= 6)}, label.constData());
    }
    auto *titles = new QPushButton(QStringLiteral("項目タイトルの編集"), sheet);
    titles->setObjectName(QStringLiteral("SpeedButton2"));
    titles->setToolTip(QStringLiteral("各項目のタイトルを編集します。"));
    titles->setFocusPolicy(Qt::NoFocus);
    QObject::connect(titles, &QPushButton::clicked, &w, [&w] { trigger(w, "A_M_STR_TITLE_EDIT"); });
    form->addRow(QString(), titles);

    auto *taxPrint = new QComboBox(sheet);
    taxPrint->setObjectName(QStringLiteral("DBE_TAX_PRINT"));
    taxPrint->setEditable(true);
    taxPrint->addItems({QStringLiteral("消費税別途"), QStringLiteral("消費税出力")});
    taxPrint->setMaximumWidth(160);
    bind(taxPrint, "TAX_PRINT", QStringLiteral("消費税"), false);
    c.taxRitsu = lineEdit("DBE_TAX_RITSU3", "TAX_RITSU", QStringLiteral("消費税率"));
    row(QStringLiteral("消費税"), {taxPrint, new QLabel(QStringLiteral("消費税率"), sheet), narrow(c.taxRitsu, 80)});
    row(QStringLiteral("見積金額"), {lineEdit("DBE_M_KEI3", "M_KEI", QStringLiteral("見積金額"), false, true),
                                     new QLabel(QStringLiteral("消費税"), sheet),
                                     lineEdit("DBE_M_TAX3", "M_TAX", QStringLiteral("消費税"), false, true),
                                     new QLabel(QStringLiteral("税込金額"), sheet),
                                     lineEdit("DBE_M_KEI_KOMI3", "M_KEI_KOMI", QStringLiteral("税込金額"), false,
                                              true)});

    auto *bikou = new QPlainTextEdit(sheet);
    bikou->setObjectName(QStringLiteral("DBM_M_BIKOU"));
    bikou->setTabChangesFocus(true);
    bikou->setFixedHeight(bikou->fontMetrics().lineSpacing() * 4 + 12);
    bind(bikou, "M_BIKOU", QStringLiteral("見積書メモ"), false);
    form->addRow(QStringLiteral("見積書メモ"), bikou);

    // The folder the estimate lies in; a click shows the properties.
    c.folder = new window::ClickLabel([&w] { trigger(w, "A_MEMO"); }, sheet);
    c.folder->setObjectName(QStringLiteral("DBText4"));
    c.folder->setToolTip(QStringLiteral("プロパティを表示します。"));
    form->addRow(QStringLiteral("フォルダ"), c.folder);

    // What the cover shows of the header beyond its edits.
    QLabel *folder = c.folder;
    auto show = [&h, address, address5, folder, sheet](const QString &field) {
        const bool all = field.isEmpty();
        if (all || field == QLatin1String("YUBIN") || field.startsWith(QLatin1String("ADDRESS"))) {
            address->setText(window::AddressText(window::HeaderText(h, QStringLiteral("YUBIN")), window::HeaderText(h, QStringLiteral("ADDRESS1234"))));
            const QString five = window::HeaderText(h, QStringLiteral("ADDRESS5"));
            address5->setText(five);
            address5->setVisible(!five.isEmpty());
        }
        if (all || field == QLatin1String("M_FOLDER_ID"))
            folder->setText(window::HeaderText(h, QStringLiteral("M_FOLDER_NAME")));
        if (all || field.startsWith(QLatin1String("M_KOMOKU")))
            for (int i = 7; i <= 10; ++i)
                if (auto *l = sheet->findChild<QLabel *>(QStringLiteral("L_M_KOMOKU%1").arg(i))) {
                    const QString title = window::HeaderText(h, QStringLiteral("M_KOMOKU%1_STR").arg(i));
                    l->setText(title.isEmpty() ? QStringLiteral("項目%1").arg(i) : title);
                }
    };
    QObject::connect(&h, &ds::ClientDataSet::fieldChanged, sheet,
                     [show](ds::Field *f) { show(f ? f->FieldName() : QString()); });
    for (auto signal : {&ds::ClientDataSet::dataSetChanged, &ds::ClientDataSet::currentChanged})
        QObject::connect(&h, signal, sheet, [show] { show(QString()); });
    return c;
}

}  // namespace mitsumori_cover
