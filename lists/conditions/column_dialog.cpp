#include "lists/conditions/column_dialog.h"

#include "app/grid/multi_title_grid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lists::conditions {

TF_mitsumori_column *F_mitsumori_column = nullptr;

namespace {

const QString kKomi = QStringLiteral("_KOMI");

struct BoxDef {
    const char *field;
    const char *caption;
    int column;  // 0 left, 1 amounts, 2 right
};

const BoxDef kBoxes[] = {
    {"LOCK_FLG", "ロック(&A)", 0},        {"JYOKYO_FLG", "状況(&B)", 0},
    {"M_FOLDER_NAME", "フォルダ(&C)", 0}, {"KOJI_CD", "工事No(&D)", 0},
    {"KEIYAKU_FLG", "契約(&E)", 0},       {"M_NO", "見積No(&F)", 0},
    {"M_DATE", "見積日(&G)", 0},          {"CUST_NAME", "顧客名(&H)", 0},
    {"M_SAKI", "見積先(&I)", 0},          {"KOJI_NAME", "工事名(&J)", 0},
    {"KOJI_BASYO", "工事場所(&K)", 0},    {"M_KEI", "見積金額(&L)", 1},
    {"Y_KEI", "実行金額(&M)", 1},         {"T_KEI", "注文金額(&N)", 1},
    {"Y_ZAN", "予算残高(&O)", 1},         {"Y_RIEKI", "実行利益(&P)", 1},
    {"Y_RIEKI_RITSU", "実行利益率(&Q)", 1}, {"T_RIEKI", "注文利益(&R)", 1},
    {"T_RIEKI_RITSU", "注文利益率(&S)", 1}, {"M_BIKOU", "見積書メモ(&T)", 2},
    {"Y_BIKOU", "実行予算メモ(&U)", 2},   {"SYAIN_NAME", "担当者(&V)", 2},
    {"INSERT_DATE", "作成日時(&W)", 2},   {"UPDATE_DATE", "更新日時(&X)", 2},
};

bool isRate(const QString &amount) { return amount.endsWith(QLatin1String("_RITSU")); }

}  // namespace

const QStringList &TF_mitsumori_column::AmountFields()
{
    static const QStringList fields = [] {
        QStringList l;
        for (const BoxDef &b : kBoxes)
            if (b.column == 1)
                l << QLatin1String(b.field);
        return l;
    }();
    return fields;
}

TF_mitsumori_column::TF_mitsumori_column(grid::TMultiTitleJvDBGrid *grid, QWidget *owner)
    : QDialog(owner), grid_(grid)
{
    setObjectName(QStringLiteral("F_mitsumori_column"));
    setWindowTitle(QStringLiteral("表示する列"));
    resize(593, 356);
    auto *layout = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    auto *gridBox = new QGroupBox(QStringLiteral(" グリッド "), this);
    auto *boxes = new QGridLayout(gridBox);
    int lines[3] = {0, 0, 0};
    for (const BoxDef &b : kBoxes) {
        auto *cb = new QCheckBox(QString::fromUtf8(b.caption), gridBox);
        cb->setObjectName(QStringLiteral("CB_") + QLatin1String(b.field));
        boxes->addWidget(cb, lines[b.column]++, b.column);
        Boxes.insert(QLatin1String(b.field), cb);
    }
    groups->addWidget(gridBox, 1);
    auto *tax = new QGroupBox(QStringLiteral(" 金額 "), this);
    auto *taxLayout = new QVBoxLayout(tax);
    RB_NUKI = new QRadioButton(QStringLiteral("税抜(&Z)"), tax);
    RB_KOMI = new QRadioButton(QStringLiteral("税込(&Y)"), tax);
    RB_KOMI->setChecked(true);
    taxLayout->addWidget(RB_NUKI);
    taxLayout->addWidget(RB_KOMI);
    taxLayout->addStretch();
    groups->addWidget(tax);
    layout->addLayout(groups);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TF_mitsumori_column::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &TF_mitsumori_column::Button2Click);
}

TF_mitsumori_column::~TF_mitsumori_column()
{
    if (F_mitsumori_column == this)
        F_mitsumori_column = nullptr;
}

void TF_mitsumori_column::showEvent(QShowEvent *event)
{
    OK_FLG = false;
    const bool komi = RB_KOMI->isChecked();
    for (const grid::GridColumn &c : grid_->columns()) {
        const QString &f = c.fieldName;
        if (f.endsWith(kKomi) && AmountFields().contains(f.chopped(kKomi.size()))) {
            if (komi)
                Boxes.value(f.chopped(kKomi.size()))->setChecked(c.visible);
        } else if (AmountFields().contains(f)) {
            if (!komi)
                Boxes.value(f)->setChecked(c.visible);
        } else if (QCheckBox *cb = Boxes.value(f)) {
            cb->setChecked(c.visible);
        }
    }
    QDialog::showEvent(event);
}

void TF_mitsumori_column::Button1Click()
{
    const bool komi = RB_KOMI->isChecked();
    const QList<grid::GridColumn> cols = grid_->columns();
    for (int i = 0; i < cols.size(); ++i) {
        const QString &f = cols[i].fieldName;
        const bool isKomi = f.endsWith(kKomi) && AmountFields().contains(f.chopped(kKomi.size()));
        const QString amount = isKomi ? f.chopped(kKomi.size()) : f;
        if (isKomi || AmountFields().contains(f)) {
            const bool show = isKomi == komi && Boxes.value(amount)->isChecked();
            if (show && !cols[i].visible) {
                grid_->setColumnVisible(i, true);
                grid_->setColumnWidthAt(i, isRate(amount) ? 50 : 80);
            } else if (!show) {
                grid_->setColumnVisible(i, false);
            }
            continue;
        }
        QCheckBox *cb = Boxes.value(f);
        if (!cb)
            continue;
        grid_->setColumnVisible(i, cb->isChecked());
        if (cb->isChecked() && (f == QLatin1String("INSERT_DATE") || f == QLatin1String("UPDATE_DATE")))
            grid_->setColumnWidthAt(i, 130);
    }
    OK_FLG = true;
    accept();
}

void TF_mitsumori_column::Button2Click()
{
    OK_FLG = false;
    reject();
}

}  // namespace lists::conditions
