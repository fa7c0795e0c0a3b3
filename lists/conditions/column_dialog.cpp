/*
 * Lets the user choose which columns of a list's grid are visible. Each list has a static table of
 * boxes, and the shared dialog class builds its check boxes from that table. showEvent copies the
 * grid's column visibility into the boxes, and Button1Click writes the result back to the same
 * grid; nothing reaches the grid before that. When the table has a tax choice, one box stands for
 * two grid columns, the plain amount and its "_KOMI" twin.
 */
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
TF_seikyu_column *F_seikyu_column = nullptr;
TF_koji_column *F_koji_column = nullptr;

namespace {

const QString kKomi = QStringLiteral("_KOMI");

// Takes both endings because with a tax choice the caller passes the name already cut to
// Y_RIEKI_RITSU, while the project table's own field is Y_RIEKI_RITSU_KOMI. Testing the first
// ending alone would give the project rates the width of money columns.
bool isRate(const QString &amount)
{
    return amount.endsWith(QLatin1String("_RITSU")) || amount.endsWith(QLatin1String("_RITSU_KOMI"));
}

bool isDate(const QString &f) { return f == QLatin1String("INSERT_DATE") || f == QLatin1String("UPDATE_DATE"); }

}  // namespace

const ColumnTable &MitsumoriColumnTable()
{
    // Static because a dialog keeps only a reference to its table, which has to outlive it.
    // Entries fill a dialog column from top to bottom in this order, and the letters after &
    // should differ from each other and from the Z and Y of the tax buttons.
    static const ColumnTable t{
        "F_mitsumori_column",
        {
            {"LOCK_FLG", "ロック(&A)", 0, false},         {"JYOKYO_FLG", "状況(&B)", 0, false},
            {"M_FOLDER_NAME", "フォルダ(&C)", 0, false},  {"KOJI_CD", "工事No(&D)", 0, false},
            {"KEIYAKU_FLG", "契約(&E)", 0, false},        {"M_NO", "見積No(&F)", 0, false},
            {"M_DATE", "見積日(&G)", 0, false},           {"CUST_NAME", "顧客名(&H)", 0, false},
            {"M_SAKI", "見積先(&I)", 0, false},           {"KOJI_NAME", "工事名(&J)", 0, false},
            {"KOJI_BASYO", "工事場所(&K)", 0, false},     {"M_KEI", "見積金額(&L)", 1, true},
            {"Y_KEI", "実行金額(&M)", 1, true},           {"T_KEI", "注文金額(&N)", 1, true},
            {"Y_ZAN", "予算残高(&O)", 1, true},           {"Y_RIEKI", "実行利益(&P)", 1, true},
            {"Y_RIEKI_RITSU", "実行利益率(&Q)", 1, true}, {"T_RIEKI", "注文利益(&R)", 1, true},
            {"T_RIEKI_RITSU", "注文利益率(&S)", 1, true}, {"M_BIKOU", "見積書メモ(&T)", 2, false},
            {"Y_BIKOU", "実行予算メモ(&U)", 2, false},    {"SYAIN_NAME", "担当者(&V)", 2, false},
            {"INSERT_DATE", "作成日時(&W)", 2, false},    {"UPDATE_DATE", "更新日時(&X)", 2, false},
        },
        true,
        QSize(593, 356)};
    return t;
}

const ColumnTable &SeikyuColumnTable()
{
    static const ColumnTable t{
        "F_seikyu_column",
        {
            {"LOCK_FLG", "ロック(&A)", 0, false},        {"JYOKYO_FLG", "状況(&B)", 0, false},
            {"S_FOLDER_NAME", "フォルダ(&C)", 0, false}, {"KOJI_CD", "工事No(&D)", 0, false},
            {"S_NO", "請求No(&E)", 0, false},            {"S_DATE", "請求日(&F)", 0, false},
            {"CUST_NAME", "顧客名(&G)", 0, false},       {"S_SAKI", "請求先(&H)", 0, false},
            {"KOJI_NAME", "工事名(&I)", 0, false},       {"KOJI_BASYO", "工事場所(&J)", 1, false},
            {"S_KEI_KOMI", "請求金額(&K)", 1, true},     {"NYUKIN", "入金額(&L)", 1, true},
            {"MISYU", "未収入金額(&M)", 1, true},        {"S_BIKOU", "請求書メモ(&N)", 1, false},
            {"SYAIN_NAME", "担当者(&O)", 2, false},      {"INSERT_DATE", "作成日時(&P)", 2, false},
            {"UPDATE_DATE", "更新日時(&Q)", 2, false},
        },
        false,
        QSize(420, 300)};
    return t;
}

TColumnDialog::TColumnDialog(const ColumnTable &table, grid::TMultiTitleJvDBGrid *grid, QWidget *owner)
    : QDialog(owner), table_(table), grid_(grid)
{
    setObjectName(QLatin1String(table.formName));
    setWindowTitle(QStringLiteral("表示する列"));
    resize(table.size);
    auto *layout = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    auto *gridBox = new QGroupBox(QStringLiteral(" グリッド "), this);
    auto *boxes = new QGridLayout(gridBox);
    // Next free line of each dialog column. The table's column value indexes this array, so it has
    // to be 0, 1 or 2.
    int lines[3] = {0, 0, 0};
    for (const ColumnBox &b : table.boxes) {
        auto *cb = new QCheckBox(QString::fromUtf8(b.caption), gridBox);
        cb->setObjectName(QStringLiteral("CB_") + QLatin1String(b.field));
        boxes->addWidget(cb, lines[b.column]++, b.column);
        Boxes.insert(QLatin1String(b.field), cb);
    }
    groups->addWidget(gridBox, 1);
    if (table.taxChoice) {
        auto *tax = new QGroupBox(QStringLiteral(" 金額 "), this);
        auto *taxLayout = new QVBoxLayout(tax);
        RB_NUKI = new QRadioButton(QStringLiteral("税抜(&Z)"), tax);
        RB_KOMI = new QRadioButton(QStringLiteral("税込(&Y)"), tax);
        // Unless the opener changes the choice before showing, the first showEvent therefore reads
        // the amount boxes from the _KOMI columns.
        RB_KOMI->setChecked(true);
        taxLayout->addWidget(RB_NUKI);
        taxLayout->addWidget(RB_KOMI);
        taxLayout->addStretch();
        groups->addWidget(tax);
    }
    layout->addLayout(groups);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TColumnDialog::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &TColumnDialog::Button2Click);
}

TColumnDialog::~TColumnDialog() = default;

QStringList TColumnDialog::AmountFieldsOf() const
{
    QStringList l;
    for (const ColumnBox &b : table_.boxes)
        if (b.amount)
            l << QLatin1String(b.field);
    return l;
}

// Also false for a list without tax buttons; the callers test taxChoice first, so that false is
// not taken for "without tax".
bool TColumnDialog::komi() const { return RB_KOMI && RB_KOMI->isChecked(); }

void TColumnDialog::showEvent(QShowEvent *event)
{
    // Cleared on each show because Esc and the window's close button do not pass through
    // Button2Click, and an earlier OK would otherwise still be reported.
    OK_FLG = false;
    const QStringList amounts = AmountFieldsOf();
    for (const grid::GridColumn &c : grid_->columns()) {
        const QString &f = c.fieldName;
        // Only the grid column of the chosen kind sets an amount's box. With tax chosen,
        // M_KEI_KOMI is cut to M_KEI and sets that box, while the plain M_KEI column falls into
        // the next branch and is ignored; otherwise the twin could overwrite the state.
        if (table_.taxChoice && f.endsWith(kKomi) && amounts.contains(f.chopped(kKomi.size()))) {
            if (komi())
                Boxes.value(f.chopped(kKomi.size()))->setChecked(c.visible);
        } else if (table_.taxChoice && amounts.contains(f)) {
            if (!komi())
                Boxes.value(f)->setChecked(c.visible);
        } else if (QCheckBox *cb = Boxes.value(f)) {
            cb->setChecked(c.visible);
        }
    }
    QDialog::showEvent(event);
}

void TColumnDialog::Button1Click()
{
    const QStringList amounts = AmountFieldsOf();
    // A snapshot from before the changes: its visible flags tell which columns were hidden when OK
    // was pressed.
    const QList<grid::GridColumn> cols = grid_->columns();
    for (int i = 0; i < cols.size(); ++i) {
        const QString &f = cols[i].fieldName;
        const bool isKomi = table_.taxChoice && f.endsWith(kKomi) && amounts.contains(f.chopped(kKomi.size()));
        const QString amount = isKomi ? f.chopped(kKomi.size()) : f;
        if (isKomi || amounts.contains(f)) {
            // With a tax choice only the amounts of the chosen kind are shown.
            const bool kindShown = !table_.taxChoice || isKomi == komi();
            // The box cannot be null here: amount is one of the table's amount fields, and the
            // constructor made a box for every entry of that table.
            const bool show = kindShown && Boxes.value(amount)->isChecked();
            // The width is set only when a hidden column comes back, so one that was already
            // visible keeps its present width. Switching from with tax to without hides M_KEI_KOMI
            // and brings M_KEI back at 80.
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
        // Unlike the amounts, a ticked date column gets its width on every OK, even if it was
        // visible before.
        if (cb->isChecked() && isDate(f))
            grid_->setColumnWidthAt(i, 130);
    }
    OK_FLG = true;
    accept();
}

void TColumnDialog::Button2Click()
{
    OK_FLG = false;
    reject();
}

// ---------------------------------------------------------------- the lists' dialogs

const ColumnTable &KojiColumnTable()
{
    static const ColumnTable t{
        "F_koji_column",
        {
            {"JYOKYO_FLG", "状況(&A)", 0, false},           {"K_FOLDER_NAME", "フォルダ(&B)", 0, false},
            {"KOJI_CD", "工事No(&C)", 0, false},            {"KOJI_NAME", "工事名(&D)", 0, false},
            {"CUST_NAME", "顧客名(&E)", 0, false},          {"KOJI_BASYO", "工事場所(&F)", 0, false},
            {"KOKI_S", "着工日(&G)", 0, false},             {"KOKI_E", "完成日(&H)", 0, false},
            {"K_DATE", "契約日(&I)", 1, false},             {"M_KEI_KOMI", "契約金額(&J)", 1, true},
            {"S_KEI_KOMI", "請求金額(&K)", 1, true},        {"N_KEI_KOMI", "入金額(&L)", 1, true},
            {"MISEIKYU_KOMI", "未請求金額(&M)", 1, false},  {"MISYU_KOMI", "未収入金額(&N)", 1, false},
            {"Y_KEI_KOMI", "実行金額(&O)", 1, true},        {"T_KEI_KOMI", "注文金額(&P)", 2, true},
            {"Y_ZAN_KOMI", "予算残高(&Q)", 2, true},        {"Y_RIEKI_KOMI", "実行利益(&R)", 2, true},
            {"Y_RIEKI_RITSU_KOMI", "実行利益率(&S)", 2, true}, {"T_RIEKI_KOMI", "注文利益(&T)", 2, true},
            {"T_RIEKI_RITSU_KOMI", "注文利益率(&U)", 2, true}, {"SYAIN_NAME", "担当者(&V)", 2, false},
            {"BIKOU", "備考(&W)", 2, false},
        },
        false,
        QSize(460, 330)};
    return t;
}

TF_mitsumori_column::TF_mitsumori_column(grid::TMultiTitleJvDBGrid *grid, QWidget *owner)
    : TColumnDialog(MitsumoriColumnTable(), grid, owner)
{
}

TF_mitsumori_column::~TF_mitsumori_column()
{
    // The global pointer is cleared only if it still names this dialog, so destroying an older
    // dialog does not lose a newer one.
    if (F_mitsumori_column == this)
        F_mitsumori_column = nullptr;
}

const QStringList &TF_mitsumori_column::AmountFields()
{
    // Built once, on first use, from the table entries marked as amounts; the names carry no
    // _KOMI.
    static const QStringList fields = [] {
        QStringList l;
        for (const ColumnBox &b : MitsumoriColumnTable().boxes)
            if (b.amount)
                l << QLatin1String(b.field);
        return l;
    }();
    return fields;
}

TF_seikyu_column::TF_seikyu_column(grid::TMultiTitleJvDBGrid *grid, QWidget *owner)
    : TColumnDialog(SeikyuColumnTable(), grid, owner)
{
}

TF_seikyu_column::~TF_seikyu_column()
{
    if (F_seikyu_column == this)
        F_seikyu_column = nullptr;
}

}  // namespace lists::conditions

namespace lists::conditions {

TF_koji_column::TF_koji_column(grid::TMultiTitleJvDBGrid *grid, QWidget *owner)
    : TColumnDialog(KojiColumnTable(), grid, owner)
{
}

TF_koji_column::~TF_koji_column()
{
    // Same rule as in the other two destructors: a pointer to another dialog is left alone.
    if (F_koji_column == this)
        F_koji_column = nullptr;
}

}  // namespace lists::conditions
