#include "editors/estimate/mitsumori_footer.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"
#include "platform/dataset/format_float.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace mitsumori_footer {

namespace {

constexpr int kRowHeight = 19;
// Grid columns of a panel: the row label, then these.
enum Column { Label = 0, Estimate = 1, Budget = 2, Rate = 3, Profit = 4, Note = 5, TaxRate = 6 };

struct Cell {
    const char *field;
    Column column;
    const char *hint = nullptr;  // editable when set
};

struct Row {
    const char *label;
    std::initializer_list<Cell> cells;
};

const char *const kBeforeHint = "税前値引の金額をマイナスをつけて入力します。";
const char *const kAfterHint = "税後値引の金額をマイナスをつけて入力します。";
const char *const kNoteHint = "値引の備考欄です。";
const char *const kTaxHint = "消費税率を入力します。";

const Row kWelfareRows[] = {
    {"[工　事　計]", {{"M_KOJI_KEI", Estimate}, {"Y_KOJI_KEI", Budget}, {"KOJI_KEI_RIEKI_RITSU", Rate},
                      {"KOJI_KEI_RIEKI", Profit}}},
    {"[うち労務費]", {{"M_ROUMUHI", Estimate}, {"Y_ROUMUHI", Budget}}},
    {"[法定福利費]", {{"M_H_FUKURIHI", Estimate}, {"Y_H_FUKURIHI", Budget}}},
};
const Row kTotalRow = {"[税込み合計]", {{"M_KEI_KOMI", Estimate}, {"Y_KEI_KOMI", Budget},
                                       {"KEI_KOMI_RIEKI_RITSU", Rate}, {"KEI_KOMI_RIEKI", Profit}}};
const Row kHikazeiRow = {"[うち非課税]", {{"M_HIKAZEI", Estimate}, {"Y_HIKAZEI", Budget}}};
const Row kTaxRow = {"[消　費　税]", {{"M_TAX", Estimate}, {"Y_TAX", Budget}, {"TAX_RITSU", TaxRate, kTaxHint}}};

QWidget *panel(QWidget *parent, const char *name, std::initializer_list<Row> rows, bool captions,
               ds::ClientDataSet &header, const QString &suffix)
{
    auto *p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(name));
    auto *grid = new QGridLayout(p);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    int r = 0;
    if (captions) {
        const char *titles[] = {"見積金額", "実行金額", "利益率", "粗利益", "備考", "税率"};
        for (int c = 0; c < 6; ++c) {
            auto *t = new QLabel(QString::fromUtf8(titles[c]), p);
            t->setAlignment(Qt::AlignCenter);
            grid->addWidget(t, r, c + 1);
        }
        ++r;
    }
    for (const Row &row : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), p), r, Label);
        for (const Cell &cell : row.cells) {
            auto *edit = new QLineEdit(p);
            edit->setObjectName(QStringLiteral("DBE_") + QLatin1String(cell.field) + suffix);
            const bool editable = cell.hint != nullptr;
            edit->setAlignment(cell.column == Note ? Qt::AlignLeft : Qt::AlignRight);
            auto *binding = new ds::FieldBinding(header, QString::fromLatin1(cell.field), edit);
            if (editable)
                edit->setToolTip(QString::fromUtf8(cell.hint));
            else
                binding->setReadOnly(true);
            grid->addWidget(edit, r, cell.column);
        }
        ++r;
    }
    p->setFixedHeight(r * kRowHeight);
    return p;
}

// The left part: how an estimate price is proposed from the cost price
// (method, rate, rounding) and the button that recomputes the focused line's.
QWidget *priceSettings(QWidget *parent, ds::ClientDataSet &header)
{
    auto *p = new QWidget(parent);
    p->setObjectName(QStringLiteral("P_TANKA_HOU"));
    p->setFixedWidth(136);
    auto *v = new QVBoxLayout(p);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    auto *method = new QComboBox(p);
    method->setObjectName(QStringLiteral("DBCB_TANKA_HOU"));
    method->addItems({QStringLiteral("利益率"), QStringLiteral("上乗せ率")});
    method->setToolTip(QStringLiteral("実行単価から見積単価を計算する方法を選択します。"));
    new ds::FieldBinding(header, QStringLiteral("TANKA_HOU"), method);
    v->addWidget(method);
    auto *rateRow = new QHBoxLayout;
    auto *rate = new QLineEdit(p);
    rate->setObjectName(QStringLiteral("DBE_INI_RIEKI_RITSU"));
    rate->setAlignment(Qt::AlignRight);
    rate->setToolTip(QStringLiteral("見積単価の計算に使用する率を入力します。"));
    new ds::FieldBinding(header, QStringLiteral("INI_RIEKI_RITSU"), rate);
    rateRow->addWidget(rate, 1);
    rateRow->addWidget(new QLabel(QStringLiteral("%"), p));
    v->addLayout(rateRow);
    auto *marume = new QLabel(p);
    marume->setObjectName(QStringLiteral("L_MARUME"));
    marume->setToolTip(QStringLiteral("見積単価の丸め桁数を設定します。"));  // a link: see the recalculation commands
    v->addWidget(marume);
    auto *recalc = new QToolButton(p);
    recalc->setObjectName(QStringLiteral("SpeedButton3"));
    recalc->setText(QStringLiteral("見積単価の再計算"));
    recalc->setToolTip(QStringLiteral("現在選択している行の見積単価を実行単価から再計算します。"));
    v->addWidget(recalc);
    v->addStretch();
    return p;
}

}  // namespace

QString MarumeCaption(const QVariant &keta, const QString &hasu)
{
    return ds::FormatFloat(QStringLiteral(",0"), keta.isNull() ? 0.0 : keta.toDouble()) + QStringLiteral("円未満") + hasu;
}

void Build(QWidget *footer, ds::ClientDataSet &header, bool execFirst)
{
    footer->setObjectName(QStringLiteral("P_FOOTER"));
    auto *outer = footer->layout() ? static_cast<QBoxLayout *>(footer->layout()) : new QVBoxLayout(footer);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(row);
    row->addWidget(priceSettings(footer, header));
    auto *tabs = new QTabWidget(footer);
    tabs->setObjectName(QStringLiteral("PC_TOTAL"));
    tabs->setTabPosition(QTabWidget::West);
    row->addWidget(tabs, 1);

    // "税抜": discount before tax, welfare, totals with tax and the discount after it.
    auto *nuki = new QWidget(tabs);
    nuki->setObjectName(QStringLiteral("TabSheet1"));
    auto *nl = new QVBoxLayout(nuki);
    nl->setContentsMargins(0, 0, 0, 0);
    nl->setSpacing(0);
    nl->addStretch();
    nl->addWidget(panel(nuki, "P_BE_NEBIKI_NUKI",
                        {{"[値　　　引]", {{"M_BE_NEBIKI", Estimate, kBeforeHint}, {"M_BE_NEBIKI_TEKIYO", Note, kNoteHint}}}},
                        true, header, QString()));
    nl->addWidget(panel(nuki, "P_H_FUKURIHI_NUKI", {kWelfareRows[0], kWelfareRows[1], kWelfareRows[2]}, false,
                        header, QString()));
    nl->addWidget(panel(nuki, "P_AF_NEBIKI_NUKI",
                        {{"[合　　　計]", {{"M_KEI", Estimate}, {"Y_KEI", Budget}, {"KEI_RIEKI_RITSU", Rate},
                                          {"KEI_RIEKI", Profit}}},
                         kHikazeiRow,
                         kTaxRow,
                         {"[値　　　引]", {{"M_AF_NEBIKI", Estimate, kAfterHint}, {"M_AF_NEBIKI_TEKIYO", Note, kNoteHint}}},
                         kTotalRow},
                        false, header, QString()));
    tabs->addTab(nuki, QStringLiteral("税抜"));

    // "税込": discount after tax, welfare, the total with its tax share.
    auto *komi = new QWidget(tabs);
    komi->setObjectName(QStringLiteral("TabSheet2"));
    auto *kl = new QVBoxLayout(komi);
    kl->setContentsMargins(0, 0, 0, 0);
    kl->setSpacing(0);
    kl->addStretch();
    const QString second = QStringLiteral("2");
    kl->addWidget(panel(komi, "P_BE_NEBIKI_KOMI",
                        {{"[値　　　引]", {{"M_AF_NEBIKI", Estimate, kAfterHint}, {"M_AF_NEBIKI_TEKIYO", Note, kNoteHint}}}},
                        true, header, second));
    kl->addWidget(panel(komi, "P_H_FUKURIHI_KOMI", {kWelfareRows[0], kWelfareRows[1], kWelfareRows[2]}, false,
                        header, second));
    kl->addWidget(panel(komi, "P_AF_NEBIKI_KOMI", {kTotalRow, kHikazeiRow, kTaxRow}, false, header, second));
    tabs->addTab(komi, QStringLiteral("税込"));
    ArrangeColumns(footer, execFirst);
}

void ArrangeColumns(QWidget *footer, bool execFirst)
{
    for (auto *grid : footer->findChildren<QGridLayout *>()) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            QLayoutItem *a = grid->itemAtPosition(r, Estimate);
            QLayoutItem *b = grid->itemAtPosition(r, Budget);
            QWidget *first = a ? a->widget() : nullptr;
            QWidget *second = b ? b->widget() : nullptr;
            // The estimate's widget names start "DBE_M_" (or is the caption "見積金額").
            auto isEstimate = [](QWidget *w) {
                if (!w)
                    return false;
                if (auto *l = qobject_cast<QLabel *>(w))
                    return l->text() == QStringLiteral("見積金額");
                return w->objectName().startsWith(QLatin1String("DBE_M_"));
            };
            const bool estimateFirst = first ? isEstimate(first) : !isEstimate(second);
            if (estimateFirst == !execFirst)
                continue;
            if (first)
                grid->removeWidget(first);
            if (second)
                grid->removeWidget(second);
            if (first)
                grid->addWidget(first, r, Budget);
            if (second)
                grid->addWidget(second, r, Estimate);
        }
    }
}

}  // namespace mitsumori_footer
