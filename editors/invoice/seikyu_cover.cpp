#include "editors/invoice/seikyu_cover.h"

#include "editors/window/code_field.h"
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
    auto *form = new QFormLayout(sheet);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto runner = [run](const char *name) {
        return [run, name] {
            if (run)
                run(name);
        };
    };

    auto bind = [&](QWidget *edit, const char *field, const QString &caption, bool readOnly) {
        auto *b = new ds::FieldBinding(h, QString::fromLatin1(field), edit);
        b->setCaption(caption);
        if (readOnly)
            b->setReadOnly(true);
        else
            c.bindings << b;
        return b;
    };
    // An edit; `pick` names the command its button runs.
    auto lineEdit = [&](const char *object, const char *field, const QString &caption, const char *pick = nullptr,
                        bool readOnly = false) -> QLineEdit * {
        QLineEdit *e = nullptr;
        if (pick) {
            auto *b = new ui::ButtonEdit(sheet);
            QObject::connect(b, &ui::ButtonEdit::buttonClicked, sheet, runner(pick));
            e = b;
        } else {
            e = new QLineEdit(sheet);
        }
        e->setObjectName(QString::fromLatin1(object));
        e->setReadOnly(readOnly);
        if (readOnly)
            e->setFocusPolicy(Qt::NoFocus);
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
            hl->addStretch();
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
    auto memo = [&](const char *object, const char *field, const QString &caption) {
        auto *m = new QPlainTextEdit(sheet);
        m->setObjectName(QString::fromLatin1(object));
        m->setTabChangesFocus(true);
        m->setFixedHeight(m->fontMetrics().lineSpacing() * 4 + 12);
        bind(m, field, caption, false);
        return m;
    };

    row(QStringLiteral("請求番号"), {narrow(lineEdit("DBE_S_NO", "S_NO", QStringLiteral("請求番号")), 160)});
    c.sDate = lineEdit("DBE_S_DATE", "S_DATE", QStringLiteral("請求日"), "A_S_DATE");
    static_cast<ui::ButtonEdit *>(c.sDate)->setGlyph(ui::ButtonEdit::Glyph::Calendar);
    row(QStringLiteral("請求日"), {narrow(c.sDate, 160)});

    c.custName = lineEdit("DBE_CUST_NAME", "CUST_NAME", QStringLiteral("顧客名"), "A_CUST_LIST");
    row(QStringLiteral("顧客名"), {c.custName, narrow(lineEdit("DBE_KEISYO", "KEISYO", QStringLiteral("敬称")), 80)});
    row(QStringLiteral("見積・請求先"), {lineEdit("DBE_S_SAKI", "S_SAKI", QStringLiteral("見積・請求先"))});

    auto *address = new QLabel(sheet);
    address->setObjectName(QStringLiteral("DBT_ADDRESS1234"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *address5 = new QLabel(sheet);
    address5->setObjectName(QStringLiteral("DBT_ADDRESS5"));
    auto *addressButton = new QPushButton(QStringLiteral("住所"), sheet);
    addressButton->setObjectName(QStringLiteral("SB_ADDRESS"));
    addressButton->setToolTip(QStringLiteral("顧客の住所を入力します。"));
    addressButton->setFocusPolicy(Qt::NoFocus);
    QObject::connect(addressButton, &QPushButton::clicked, sheet, runner("A_ADDRESS"));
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
    row(QStringLiteral("表題"), {lineEdit("DBE_S_TITLE", "S_TITLE", QStringLiteral("表題"))});
    row(QStringLiteral("状況"),
        {narrow(lineEdit("DBE_JYOKYO_FLG", "JYOKYO_FLG", QStringLiteral("状況"), "A_JYOKYO_FLG_LIST"), 200)});

    auto codeRow = [&](const QString &caption, const window::CodeFieldSpec &spec, const char *pick) {
        const window::CodeField f = window::MakeCodeField(h, sheet, spec);
        QObject::connect(f.code, &ui::ButtonEdit::buttonClicked, sheet, runner(pick));
        c.bindings << f.binding;
        row(caption, {narrow(f.code, kCodeWidth), f.name});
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
            row(caption, {memo("DBM_S_KOMOKU7", field.constData(), caption)}, label.constData());
            continue;
        }
        row(caption, {lineEdit(object.constData(), field.constData(), caption,
                               i <= 6 ? "A_MIDASHI_KOMOKU_LIST" : nullptr)},
            label.constData());
    }
    auto *titles = new QPushButton(QStringLiteral("項目タイトルの編集"), sheet);
    titles->setObjectName(QStringLiteral("SpeedButton2"));
    titles->setToolTip(QStringLiteral("各項目のタイトルを編集します。"));
    titles->setFocusPolicy(Qt::NoFocus);
    QObject::connect(titles, &QPushButton::clicked, sheet, runner("A_S_STR_TITLE_EDIT"));
    form->addRow(QString(), titles);

    auto *taxPrint = new QComboBox(sheet);
    taxPrint->setObjectName(QStringLiteral("DBE_TAX_PRINT"));
    taxPrint->setEditable(true);
    taxPrint->addItems({QStringLiteral("消費税別途"), QStringLiteral("消費税出力")});
    taxPrint->setMaximumWidth(160);
    bind(taxPrint, "TAX_PRINT", QStringLiteral("消費税"), false);
    c.taxRitsu = lineEdit("DBE_TAX_RITSU3", "TAX_RITSU", QStringLiteral("消費税率"));
    row(QStringLiteral("消費税"), {taxPrint, new QLabel(QStringLiteral("消費税率"), sheet), narrow(c.taxRitsu, 80)});
    row(QStringLiteral("請求金額"),
        {lineEdit("DBE_S_KEI", "S_KEI", QStringLiteral("請求金額"), nullptr, true),
         new QLabel(QStringLiteral("消費税"), sheet),
         lineEdit("DBE_S_KEI_TAX", "S_KEI_TAX", QStringLiteral("消費税"), nullptr, true),
         new QLabel(QStringLiteral("税込金額"), sheet),
         lineEdit("DBE_S_KEI_KOMI", "S_KEI_KOMI", QStringLiteral("税込金額"), nullptr, true)});
    form->addRow(QStringLiteral("請求書メモ"), memo("DBM_S_BIKOU", "S_BIKOU", QStringLiteral("請求書メモ")));

    c.folder = new window::ClickLabel(runner("A_MEMO"), sheet);
    c.folder->setObjectName(QStringLiteral("DBText5"));
    c.folder->setToolTip(QStringLiteral("プロパティを表示します。"));
    form->addRow(QStringLiteral("フォルダ"), c.folder);

    QLabel *folder = c.folder;
    auto show = [&h, address, address5, folder, sheet](const QString &field) {
        const bool all = field.isEmpty();
        if (all || field == QLatin1String("YUBIN") || field.startsWith(QLatin1String("ADDRESS"))) {
            address->setText(window::AddressText(window::HeaderText(h, QStringLiteral("YUBIN")),
                                         window::HeaderText(h, QStringLiteral("ADDRESS1234"))));
            const QString five = window::HeaderText(h, QStringLiteral("ADDRESS5"));
            address5->setText(five);
            address5->setVisible(!five.isEmpty());
        }
        if (all || field == QLatin1String("S_FOLDER_ID"))
            folder->setText(window::HeaderText(h, QStringLiteral("S_FOLDER_NAME")));
        if (all || field.startsWith(QLatin1String("S_KOMOKU")))
            for (int i = 1; i <= 10; ++i)
                if (auto *l = sheet->findChild<QLabel *>(QStringLiteral("L_S_KOMOKU%1").arg(i))) {
                    const QString title = window::HeaderText(h, QStringLiteral("S_KOMOKU%1_STR").arg(i));
                    l->setText(title.isEmpty() ? QStringLiteral("項目%1").arg(i) : title);
                }
    };
    QObject::connect(&h, &ds::ClientDataSet::fieldChanged, sheet,
                     [show](ds::Field *f) { show(f ? f->FieldName() : QString()); });
    for (auto signal : {&ds::ClientDataSet::dataSetChanged, &ds::ClientDataSet::currentChanged})
        QObject::connect(&h, signal, sheet, [show] { show(QString()); });
    show(QString());
    return c;
}

}  // namespace seikyu_cover
